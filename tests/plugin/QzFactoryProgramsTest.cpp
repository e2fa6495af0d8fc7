/*
 * Compares the programs of a new plug-in instance with those of the bank file named by
 * QZ_DRUM_BANK. The file is parsed to a chunk, which a second instance restores through setChunk;
 * its program p must then equal program p + 1 of the new instance, whose program 0 holds the
 * defaults. Further tests fix the list of names, tie the ring judgement to the reported latency,
 * and show that a restored bank takes the place of the built-in programs.
 */
#include "FakeHost.h"
#include "QzTympora.h"
#include "QzVstFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// ASSERT macros work only in functions returning void, so a failed parse is recorded with EXPECT
// and the caller goes on with whatever chunk the bank holds.
std::vector<std::uint8_t> shippedBankChunk()
{
    std::ifstream in(QZ_DRUM_BANK, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    QzVstFile::Bank bank;
    std::string error;
    EXPECT_TRUE(QzVstFile::parseBank(bytes.data(), bytes.size(), QzTympora::cUniqueId, bank, error))
        << QZ_DRUM_BANK << ": " << error;
    return bank.chunk;
}

std::string programName(QzTympora& plugin, int program)
{
    // Zero-filled, so a call that writes nothing gives an empty name.
    char name[24] = {};
    EXPECT_TRUE(plugin.getProgramNameIndexed(0, program, name));
    return name;
}

// Members are built in order and destroyed in reverse, so the host and its scope exist for the
// whole life of the plug-in.
class FactoryPrograms : public testing::Test
{
protected:
    FakeHost host;
    ScopedHost scope{host};
    std::unique_ptr<QzTympora> fresh = std::make_unique<QzTympora>(&FakeHost::callback);
};

TEST_F(FactoryPrograms, StartAtTheDefaultProgramFollowedByTheShippedBanksPrograms)
{
    EXPECT_EQ(fresh->getProgram(), 0);
    EXPECT_EQ(programName(*fresh, 0), "Default");
    const QzTriggerEngine& engine = fresh->getEngine();
    for (int i = 0; i < par_NumOfParams; ++i)
        ASSERT_EQ(fresh->getParameter(i),
                  engine.normalize(i, engine.getParameterInfo(i).defaultValue))
            << i;

    // The bank as a host would restore it: program p there is p + 1 here.
    auto restored = std::make_unique<QzTympora>(&FakeHost::callback);
    std::vector<std::uint8_t> chunk = shippedBankChunk();
    ASSERT_EQ(restored->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false), 1);
    int named = 0;
    // The shift by one leaves the restored bank's last program without a partner, hence the bound
    // on p + 1.
    for (int p = 0; p + 1 < QzTympora::cNumOfPrograms; ++p)
    {
        EXPECT_EQ(programName(*fresh, p + 1), programName(*restored, p)) << "program " << p + 1;
        // Adds 1 for each name other than "Default"; without this count, two lists made up only of
        // defaults would pass as equal.
        named += programName(*fresh, p + 1) != "Default";
        for (int i = 0; i < par_NumOfParams; ++i)
            ASSERT_EQ(fresh->getStoredParameter(p + 1, i), restored->getStoredParameter(p, i))
                << "program " << p + 1 << ", parameter " << i;
    }
    EXPECT_GE(named, 1) << "the shipped bank names its programs";

    // Selected, a factory program sets the engine and the latency as the
    // bank's program does.
    fresh->setProgram(2);
    restored->setProgram(1);
    for (int i = 0; i < par_NumOfParams; ++i)
        ASSERT_EQ(fresh->getParameter(i), restored->getParameter(i)) << i;
    EXPECT_EQ(fresh->getAeffect()->initialDelay, restored->getAeffect()->initialDelay);
}

// What a host's preset menu of a new instance lists, and what the one
// program that judges its hits' ring sends.
TEST_F(FactoryPrograms, ANewInstanceListsTheShippedProgramsByNameAfterDefault)
{
    const char* const names[] = {"Default",
                                 "Drum kit",
                                 "Full mix",
                                 "Kick close mic",
                                 "Snare close mic",
                                 "Hi-hat close mic",
                                 "Hi-hat open and closed"};
    for (int p = 0; p < static_cast<int>(std::size(names)); ++p)
        EXPECT_EQ(programName(*fresh, p), names[p]) << "program " << p;
    for (int p = static_cast<int>(std::size(names)); p < QzTympora::cNumOfPrograms; ++p)
        EXPECT_EQ(programName(*fresh, p), "Default") << "program " << p;

    // The open and closed hi-hat program is the hi-hat close mic's band
    // with its ring note on: 46 for the hits that ring, 42 for the others.
    const QzTriggerEngine& engine = fresh->getEngine();
    fresh->setProgram(6);
    EXPECT_EQ(engine.getValue(par_DrumXMIDINoteNumber), 42.0f);
    EXPECT_EQ(engine.getValue(par_RingXNote), 46.0f);
    // The engine reference shows the current program, so this time and the latency below must be
    // read before program 5 is selected.
    const float ringSeconds = engine.getValue(par_RingXTime);
    EXPECT_GT(ringSeconds, 0.0f);
    const VstInt32 judged = fresh->getAeffect()->initialDelay;
    fresh->setProgram(5);
    EXPECT_EQ(engine.getValue(par_RingXTime), 0.0f);
    // Covers the indices below par_RingXTime only, since the ring settings are where the two
    // programs may differ.
    for (int i = 0; i < par_RingXTime; ++i)
        EXPECT_EQ(fresh->getStoredParameter(5, i), fresh->getStoredParameter(6, i)) << i;
    // The time is rounded to whole samples: 0.02 s at 44100 Hz, for example, is about 882 samples,
    // and the floor of 882.5 gives 882.
    EXPECT_EQ(judged - fresh->getAeffect()->initialDelay,
              static_cast<VstInt32>(
                  std::floor(static_cast<double>(ringSeconds) * engine.getSampleRate() + 0.5)))
        << "the latency grows by the judgement's time";
}

TEST_F(FactoryPrograms, ARestoredBankReplacesThem)
{
    QzTympora source(&FakeHost::callback);
    source.setProgram(1);
    char name[] = "My kit";
    source.setProgramName(name);
    // The note number spans 0 to 127, so 40 / 127 in normalised form stands for note 40.
    source.setParameter(par_DrumXMIDINoteNumber, 40.0f / 127.0f);
    void* data = nullptr;
    const VstInt32 size = source.getChunk(&data, false);
    // getChunk hands out a pointer instead of filling a buffer, so the bytes are copied before
    // being passed on.
    std::vector<std::uint8_t> bank(static_cast<std::uint8_t*>(data),
                                   static_cast<std::uint8_t*>(data) + size);

    ASSERT_EQ(fresh->setChunk(bank.data(), size, false), 1);
    // The source had program 1 selected, yet the restored instance stands at 0; program 1 has to
    // be selected before getParameter can read it.
    EXPECT_EQ(fresh->getProgram(), 0);
    EXPECT_EQ(programName(*fresh, 1), "My kit");
    fresh->setProgram(1);
    EXPECT_EQ(fresh->getParameter(par_DrumXMIDINoteNumber),
              source.getStoredParameter(1, par_DrumXMIDINoteNumber));
}

} // namespace
