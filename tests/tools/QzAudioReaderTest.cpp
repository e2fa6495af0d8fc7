// The audio reader on files that change or lie: a file cut while it is read
// fails instead of ending early, and a WAV whose data ends before its header
// says is read as far as it goes with a warning that gives both lengths.
#include "QzAudioReader.h"
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <unistd.h>
#include <vector>

namespace
{

void writeSilence(const std::string& path, long frames)
{
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const std::vector<float> samples(static_cast<std::size_t>(frames), 0.25f);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

TEST(QzAudioReader, FileCutWhileReadFails)
{
    QzTempDir dir;
    const std::string path = dir.file("a.wav");
    writeSilence(path, 44100);
    QzAudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, error)) << error;
    std::vector<float> block(4096);
    ASSERT_EQ(reader.read(block.data(), 4096, error), 4096);
    ASSERT_EQ(truncate(path.c_str(), 20000), 0);
    long got = 0;
    for (int reads = 0; reads < 100 && (got = reader.read(block.data(), 4096, error)) > 0; ++reads)
    {
    }
    EXPECT_EQ(got, -1);
    EXPECT_NE(error.find("shrank while it was read"), std::string::npos) << error;
}

TEST(QzAudioReader, WholeFileEndsWithoutAnError)
{
    QzTempDir dir;
    const std::string path = dir.file("a.wav");
    writeSilence(path, 10000);
    QzAudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, error)) << error;
    EXPECT_EQ(reader.truncationWarning(), "");
    std::vector<float> block(4096);
    long total = 0, got = 0;
    while ((got = reader.read(block.data(), 4096, error)) > 0)
        total += got;
    EXPECT_EQ(got, 0) << error;
    EXPECT_EQ(total, 10000);
}

TEST(QzAudioReader, CutFileWarnsWithBothLengths)
{
    QzTempDir dir;
    const std::string path = dir.file("a.wav");
    writeSilence(path, 44100);
    std::vector<std::uint8_t> bytes = readBytes(path);
    bytes.resize(bytes.size() / 4);
    writeBytes(path, bytes);
    QzAudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, error)) << error;
    const std::string warning = reader.truncationWarning();
    EXPECT_NE(warning.find("its header says 1.000 s, it holds 0.250 s"), std::string::npos)
        << warning;
}

} // namespace
