/*
 * Runs a tool in a forked child whose standard output and error go to files in a temporary folder,
 * and reads those files back once the child has ended. Beside that it builds the folder a tool
 * works on, flattens a folder tree into a map of names to contents, and writes and reads audio
 * through libsndfile. A child is reaped by wait or, failing that, by the destructor, and pid set
 * to -1 marks that nothing is left to reap.
 */
#include "QzUserFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string readText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

QzChild::QzChild(const std::string& folder, const std::string& program,
                 const std::vector<std::string>& args, int input)
{
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of all, which must not change or go away before execv.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // Only the parent returns from this constructor; the child leaves through execv or _exit, so
    // it never runs on into the test code.
    pid = fork();
    if (pid != 0)
        return;
    // The child: no core file from SIGQUIT, the signals as a shell
    // leaves them.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // An ignored signal stays ignored across execv, so each is put back to its default here.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(s, SIG_DFL);
    // In the sanitizer build, the leak libvorbis leaves on a damaged Ogg
    // file is not the tools' (see the suppressions file), also when the
    // tests are run without the sanitizer script's settings.
    if (std::getenv("LSAN_OPTIONS") == nullptr)
        setenv("LSAN_OPTIONS", "suppressions=" QZ_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
    const int in = input >= 0 ? input : open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output files are opened before chdir, while a relative program path is looked up after
    // it, from folder. A failed step shows up in wait as exit code 127, and _exit keeps the child
    // from flushing stdio buffers copied from the parent.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0)
        _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
}

QzChild::~QzChild()
{
    if (pid > 0)
    {
        // SIGKILL cannot be caught or ignored, so the waitpid after it does not hang on a stubborn
        // tool.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

QzChildResult QzChild::wait()
{
    QzChildResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
    {
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    // Keeps the destructor from signalling a process id the system may have reused. A second wait
    // gives exit code -1 with the same captured text.
    pid = -1;
    result.out = readText(capture.file("out"));
    result.err = readText(capture.file("err"));
    return result;
}

QzChildResult runIn(const std::string& folder, const std::string& program,
                    const std::vector<std::string>& args)
{
    return QzChild(folder, program, args).wait();
}

long linesOf(const std::string& text)
{
    // Counts newlines, so "a\nb" gives 1.
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> all;
    const std::string listing = folder + "/";
    // Holds folders still to be read, relative and with a closing slash: "" is the top, and a
    // folder sub is pushed as "sub/", giving keys such as "sub/x".
    std::vector<std::string> pending{""};
    while (!pending.empty())
    {
        const std::string relative = pending.back();
        pending.pop_back();
        DIR* d = opendir((listing + relative).c_str());
        if (d == nullptr)
            continue;
        while (dirent* entry = readdir(d))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = relative + name;
            struct stat status;
            // lstat looks at a link itself, so links to folders are recorded and not entered, and
            // cannot cause a loop.
            if (lstat((listing + path).c_str(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode))
            {
                all[path] = "<folder>";
                pending.push_back(path + "/");
            }
            else if (S_ISLNK(status.st_mode))
            {
                char text[4096];
                // readlink adds no terminator, so the string is built from the length; a failure
                // leaves the text empty.
                const ssize_t length = readlink((listing + path).c_str(), text, sizeof(text));
                all[path] = "<link>" + std::string(text, length > 0 ? length : 0);
            }
            else
                all[path] = readText(listing + path);
        }
        closedir(d);
    }
    return all;
}

void writeFloatAudio(const std::string& path, const std::vector<float>& samples, int format,
                     int rate)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The PEAK chunk carries a time stamp; without it the same samples give the same bytes. It
    // must be turned off before the first write.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

std::vector<float> demoSamples(const std::string& recording)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(recording.c_str(), SFM_READ, &info);
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    if (file != nullptr)
    {
        sf_readf_float(file, samples.data(), info.frames);
        sf_close(file);
    }
    // Stereo samples are interleaved, so three frames move indexes 0, 2 and 4 to 0, 1 and 2, and
    // the resize cuts the rest. Reading never falls behind writing, so this works in place.
    if (info.channels == 2)
        for (std::size_t f = 0; f < samples.size() / 2; ++f)
            samples[f] = samples[2 * f];
    samples.resize(static_cast<std::size_t>(info.frames));
    return samples;
}

QzUserFolder::QzUserFolder(const std::string& recording, const std::string& truth,
                           const std::string& bank)
{
    // The tools get copies, so overwriting one leaves the source file as it was.
    writeBytes(dir.file("in.wav"), readBytes(recording));
    writeBytes(dir.file("truth.csv"), readBytes(truth));
    writeBytes(dir.file("bank.fxb"), readBytes(bank));
    writeBytes(dir.file("bank.fxb.offsets"), readBytes(bank + ".offsets"));
    mkdir(dir.file("sub").c_str(), 0755);
    // The target is relative to the link's own folder, and snapshot shows it as "<link>in.wav".
    symlink("in.wav", dir.file("link.wav").c_str());
    symlink("bank.fxb", dir.file("banklink").c_str());
}
