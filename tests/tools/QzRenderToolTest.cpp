// The sampled-kit renderer as the fitting scripts run it: one short song on
// the smallest kit (TimGM6mb), rendered twice.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

const std::string cRender = QZ_RENDER_PROGRAM;
const std::string cKit = "timgm6mb-standard";
const std::vector<std::string> cSong = {"--kit", cKit, "--seed", "3", "--seconds", "8"};
const char* const cKinds[] = {"mix", "kick", "snare", "hihat", "toms"};
constexpr int cRate = 44100;

std::vector<float> readWav(const std::string& path)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr)
        return {};
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, cRate);
    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

std::string songFile(const QzTempDir& dir, const std::string& kind, const char* extension = "wav")
{
    return dir.file(kind + "-" + cKit + "-s3." + extension);
}

QzRunResult render(const QzTempDir& dir)
{
    std::vector<std::string> args = cSong;
    args.push_back(dir.path());
    return runProgram(cRender, args);
}

// Loudest sample within 30 ms after each given time.
std::vector<double> peaksAfter(const std::vector<float>& signal, const std::vector<double>& times)
{
    std::vector<double> peaks;
    for (double t : times)
    {
        const std::size_t start = static_cast<std::size_t>(t * cRate);
        const std::size_t end = std::min(signal.size(), start + cRate * 30 / 1000);
        float peak = 0.0f;
        for (std::size_t n = start; n < end; ++n)
            peak = std::max(peak, std::fabs(signal[n]));
        peaks.push_back(peak);
    }
    return peaks;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

TEST(QzRenderTool, SameSongGivesTheSameBytes)
{
    QzTempDir first, second;
    const QzRunResult a = render(first);
    const QzRunResult b = render(second);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    ASSERT_EQ(first.list().size(), 6u);
    ASSERT_EQ(first.list(), second.list());
    for (const std::string& name : first.list())
        EXPECT_TRUE(readBytes(first.file(name)) == readBytes(second.file(name))) << name;

    // Another seed is another song.
    QzTempDir other;
    ASSERT_EQ(runProgram(cRender, {"--kit", cKit, "--seed", "4", "--seconds", "8", other.path()})
                  .exitCode,
              0);
    EXPECT_FALSE(readBytes(other.file("mix-" + cKit + "-s4.wav")) ==
                 readBytes(songFile(first, "mix")));
}

// Every stem hears its own drum well above the bleed of the others, and
// every recording peaks within the renderer's range of levels.
TEST(QzRenderTool, StemsHoldTheirDrumAboveTheBleed)
{
    QzTempDir dir;
    const QzRunResult result = render(dir);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    std::vector<double> kicks, snares;
    for (const std::vector<std::string>& row : readCsvRows(songFile(dir, "truth", "csv")))
    {
        ASSERT_EQ(row.size(), 5u);
        const int note = std::atoi(row[3].c_str());
        const int velocity = std::atoi(row[4].c_str());
        ASSERT_GE(velocity, 1);
        ASSERT_LE(velocity, 127);
        if (note == 36)
            kicks.push_back(std::atof(row[0].c_str()));
        if (note == 38 && velocity >= 90)
            snares.push_back(std::atof(row[0].c_str()));
    }
    ASSERT_GE(kicks.size(), 3u);
    ASSERT_GE(snares.size(), 2u);

    for (const char* kind : cKinds)
    {
        const std::vector<float> samples = readWav(songFile(dir, kind));
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        const double peakDb = 20.0 * std::log10(peak);
        EXPECT_GE(peakDb, -12.01) << kind;
        EXPECT_LE(peakDb, -0.99) << kind;
    }
    // Each drum reaches the other's microphone at least 10 dB down, so the
    // kick-to-snare ratio of the kick microphone exceeds that of the snare
    // microphone by 20 dB, less what the drums' rings add (12 dB is kept).
    const std::vector<float> kick = readWav(songFile(dir, "kick"));
    const std::vector<float> snare = readWav(songFile(dir, "snare"));
    const double kickMicRatio =
        medianOf(peaksAfter(kick, kicks)) / medianOf(peaksAfter(kick, snares));
    const double snareMicRatio =
        medianOf(peaksAfter(snare, kicks)) / medianOf(peaksAfter(snare, snares));
    EXPECT_GT(kickMicRatio, 4.0 * snareMicRatio)
        << "kick microphone " << kickMicRatio << ", snare microphone " << snareMicRatio;
}

TEST(QzRenderTool, RefusesAnUnknownKit)
{
    QzTempDir dir;
    const QzRunResult result =
        runProgram(cRender, {"--kit", "no-such-kit", "--seed", "1", dir.path()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("unknown kit 'no-such-kit'"), std::string::npos) << result.err;
    EXPECT_TRUE(dir.list().empty());
}
