// qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N]: writes the drum
// recording as mono 32-bit float WAV at 44100 Hz and one CSV line per hit.
#include "QzDrumRecording.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

int fail(const std::string& message)
{
    std::fprintf(stderr, "qztympora-drumgen: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string wavPath;
    std::string csvPath;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
        {
            std::printf("Usage: qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N]\n"
                        "Writes a 9.5 s drum recording (kick, snare, hi-hat at 120 BPM) and\n"
                        "its ground truth: time in seconds, sample, instrument, note, level.\n");
            return 0;
        }
        if (arg == "--seed")
        {
            if (i + 1 >= argc)
                return fail("--seed needs a number");
            char* end = nullptr;
            errno = 0;
            seed = std::strtoull(argv[++i], &end, 10);
            if (errno != 0 || *end != '\0')
                return fail(std::string("--seed needs a number, got '") + argv[i] + "'");
        }
        else if (wavPath.empty())
            wavPath = arg;
        else if (csvPath.empty())
            csvPath = arg;
        else
            return fail("unexpected argument '" + arg + "'");
    }
    if (wavPath.empty() || csvPath.empty())
        return fail("usage: qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N]");

    const QzDrumRecording recording(seed);
    const std::vector<float> samples = recording.render();

    SF_INFO info = {};
    info.samplerate = QzDrumRecording::cSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(wavPath.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return fail("cannot write '" + wavPath + "': " + sf_strerror(nullptr));
    const sf_count_t written =
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    if (sf_close(file) != 0 || written != static_cast<sf_count_t>(samples.size()))
        return fail("cannot write '" + wavPath + "'");

    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (csv == nullptr)
        return fail("cannot write '" + csvPath + "': " + std::strerror(errno));
    std::fprintf(csv, "time_s,sample,instrument,note,level\n");
    for (const QzDrumHit& hit : recording.getHits())
        std::fprintf(csv, "%.6f,%lld,%s,%d,%.4f\n",
                     static_cast<double>(hit.sample) / QzDrumRecording::cSampleRate,
                     static_cast<long long>(hit.sample), QzDrumRecording::nameOf(hit.instrument),
                     QzDrumRecording::noteFor(hit.instrument), hit.level);
    if (std::fclose(csv) != 0)
        return fail("cannot write '" + csvPath + "'");
    return 0;
}
