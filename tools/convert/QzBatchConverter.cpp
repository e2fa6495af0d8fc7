/*
 * Converts several recordings on a pool of worker threads while the calling thread prints.
 * runBatch makes the folders, gives each input its own copy of the options and starts the workers,
 * which take inputs by a shared counter and keep what each conversion printed in memory. The
 * calling thread waits for finished results, prints them whole and redraws the progress bar, then
 * joins the workers. One mutex guards the results and the finishing order; the frame count and the
 * next index are atomics.
 */
#include "QzBatchConverter.h"

#include "QzAudioReader.h"
#include "QzConverter.h"
#include "QzCountText.h"
#include "QzProgressBar.h"
#include "QzTemporaryFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr auto cProgressInterval = std::chrono::milliseconds(100);

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What one file's conversion printed, to be shown when it is done.
struct QzBatchResult
{
    int status = -1;
    std::string out, err;
};

// Runs a conversion with its standard output and error kept in memory.
QzBatchResult convertKeeping(const QzConvertOptions& options, std::atomic<std::int64_t>& frames)
{
    QzBatchResult result;
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    // open_memstream settles its buffer and size when the stream is closed, so the texts are
    // copied after fclose; the buffers then belong to this function and are released with free.
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    if (out == nullptr || err == nullptr)
    {
        if (out != nullptr)
            std::fclose(out);
        if (err != nullptr)
            std::fclose(err);
        std::free(outText);
        std::free(errText);
        result.status = 1;
        result.err = "qztympora-convert: " + options.input + ": out of memory\n";
        return result;
    }
    result.status = runConverterCounting(options, out, err, frames);
    std::fclose(out);
    std::fclose(err);
    result.out.assign(outText, outSize);
    result.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return result;
}

bool makeFolder(const std::string& path, std::string& error)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
    {
        if (S_ISDIR(status.st_mode))
            return true;
        error = "'" + path + "' is not a folder";
        return false;
    }
    // mkdir makes one level, so the parent must exist. EEXIST passes because the folder may have
    // appeared since the stat above.
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    error = "cannot make the folder '" + path + "': " + std::strerror(errno);
    return false;
}

} // namespace

bool qzNamesFolder(const std::string& path)
{
    if (path.empty())
        return false;
    // A trailing slash is enough even where nothing exists yet; runBatch makes the folder later.
    if (path.back() == '/')
        return true;
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string qzBatchOutputName(const std::string& folder, const std::string& input,
                              const std::string& extension)
{
    std::string name = baseName(input);
    const std::string::size_type dot = name.find_last_of('.');
    // Just the last extension goes: "in/take.1.wav" becomes "take.1". A dot in first place begins
    // a name, so ".wav" stays whole. The folder must not be empty, as back() is called on it.
    if (dot != std::string::npos && dot != 0)
        name.resize(dot);
    return folder + (folder.back() == '/' ? "" : "/") + name + extension;
}

int runBatch(const QzConvertOptions& options, std::FILE* out, std::FILE* err)
{
    std::string error;
    for (const std::string& folder : {options.output, options.csvDir})
        if (!folder.empty() && !makeFolder(folder, error))
        {
            std::fprintf(err, "qztympora-convert: %s\n", error.c_str());
            return 1;
        }
    const std::vector<std::string>& inputs = options.batchInputs;
    // Every file as alone, one instance each: the notes of an instance do
    // not depend on how many share the bands.
    std::vector<QzConvertOptions> each(inputs.size(), options);
    std::int64_t totalFrames = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k)
    {
        QzConvertOptions& one = each[k];
        one.batchInputs.clear();
        one.input = inputs[k];
        one.output = qzBatchOutputName(options.output, inputs[k], ".mid");
        one.csvPath =
            options.csvDir.empty() ? "" : qzBatchOutputName(options.csvDir, inputs[k], ".csv");
        one.csvDir.clear();
        // The parallel work is over files, so each gets one instance; quiet keeps their progress
        // bars and warnings out of the batch's own output.
        one.threads = 1;
        one.quiet = true;
        QzAudioReader reader;
        // The lengths only scale the progress bar: an input that fails to open or has no known
        // length adds nothing and is still converted below.
        if (reader.open(inputs[k], error) && reader.getFrames() > 0)
            totalFrames += reader.getFrames();
    }

    // hardware_concurrency may return 0 when it cannot tell, so one core is the least. With 3
    // inputs and no --threads on 8 cores, at most 3 workers run.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Each file has at most two outputs on their temporary files at once,
    // which the run's table of temporary files must hold.
    const int workers =
        std::min({static_cast<int>(inputs.size()), options.threads > 0 ? options.threads : cores,
                  QzTemporaryFiles::cMaxFiles / 2});
    std::atomic<std::int64_t> frames{0};
    std::atomic<std::size_t> next{0};
    std::vector<QzBatchResult> results(inputs.size());
    std::vector<std::size_t> finished; // in the order they finished
    std::mutex lock;
    std::condition_variable done;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back(
            [&]
            {
                // The atomic post-increment gives each index to one worker. With two workers and
                // three files, they take 0 and 1, the first one free takes 2, and then 3 and 4 end
                // their loops.
                for (std::size_t k = next++; k < inputs.size(); k = next++)
                {
                    QzBatchResult result = convertKeeping(each[k], frames);
                    std::lock_guard<std::mutex> hold(lock);
                    results[k] = std::move(result);
                    finished.push_back(k);
                    done.notify_one();
                }
            });

    // The summaries and failures as the files finish, between redraws of
    // the one progress bar.
    QzProgressBar progress(!options.quiet && isatty(fileno(err)) != 0, err);
    std::size_t shown = 0;
    int failed = 0;
    std::unique_lock<std::mutex> hold(lock);
    while (shown < inputs.size())
    {
        // Waiting releases the lock so that workers can deliver; it ends at the first new result
        // or after 100 ms, which keeps the bar moving during long files.
        done.wait_for(hold, cProgressInterval, [&] { return finished.size() > shown; });
        while (shown < finished.size())
        {
            const QzBatchResult& result = results[finished[shown++]];
            progress.clear();
            std::fputs(result.out.c_str(), out);
            std::fflush(out);
            std::fputs(result.err.c_str(), err);
            failed += result.status != 0 ? 1 : 0;
        }
        char text[96];
        // The total may miss inputs, so the fraction is capped at 1; -1 stands for an unknown
        // total, and the text then shows 0%.
        const double fraction =
            totalFrames > 0 ? std::min(1.0, static_cast<double>(frames) / totalFrames) : -1.0;
        std::snprintf(text, sizeof(text), "%3d%%  %zu of %s",
                      static_cast<int>(std::max(0.0, fraction) * 100.0), shown,
                      qzCountText(static_cast<long>(inputs.size()), "file").c_str());
        progress.show(fraction, text, shown == inputs.size());
    }
    // All results are in, but a worker may still be on its way out of its loop; the threads must
    // be joined before the locals they refer to go away.
    hold.unlock();
    for (std::thread& t : threads)
        t.join();
    if (failed > 0 && inputs.size() == 1)
        std::fprintf(err, "qztympora-convert: the file failed\n");
    else if (failed > 0)
        std::fprintf(err, "qztympora-convert: %d of %zu files failed; the others are written\n",
                     failed, inputs.size());
    return failed > 0 ? 1 : 0;
}
