// The plug-in while one thread processes and another does everything a host
// or an editor does meanwhile: set parameters, switch programs, save and
// restore chunks, read texts and the bands' display views, or set any
// parameter to any value. Run under ThreadSanitizer these show the absence
// of data races; in every build they check the note pairing and that a save
// changes nothing of the sound.
#include "FakeHost.h"
#include "QzDrumSignal.h"
#include "QzNoteLedger.h"
#include "QzSettingsChunk.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{

constexpr float cRate = 44100.0f;

// The length of the stress run can be set from the environment. A missing, non-numeric, zero or
// negative value falls back to 1.5 seconds, because atof gives 0 for text it cannot read.
double stressSeconds()
{
    const char* text = std::getenv("QZ_STRESS_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 1.5;
}

// setParameter takes values from 0 to 1, so real values such as Hz or dB are first converted with
// the range of the parameter at that index.
float normalised(const QzTympora& plugin, std::int32_t index, float real)
{
    return plugin.getEngine().normalize(index, real);
}

// Band b's notes come from a range of its own, so that pairs of note-on and
// note-off can be told apart whatever the other thread sets.
float noteOfBand(int b, unsigned pick)
{
    // Band 0 gets notes 0 to 4 and band 23 gets 115 to 119, so the ranges never overlap and stay
    // within MIDI's 0 to 127.
    return static_cast<float>(b * 5 + static_cast<int>(pick % 5));
}

// Every program: all 24 bands on, each tuned to its own part of the
// spectrum, with a note of its range.
void setUpAllPrograms(QzTympora& plugin)
{
    // Counting down leaves program 0 as the current one when the set-up is done.
    for (int p = QzTympora::cNumOfPrograms - 1; p >= 0; --p)
    {
        plugin.setProgram(p);
        for (int b = 0; b < cNumOfBands; ++b)
        {
            // The bands of a kind lie next to each other, so kind + b is the index for band b. The
            // value goes to the program selected just above.
            const auto set = [&](int kind, float real)
            { plugin.setParameter(kind + b, normalised(plugin, kind + b, real)); };
            set(par_BandXState, 1.0f);
            set(par_MIDIXState, 1.0f);
            set(par_AudioXState, 1.0f);
            set(par_FilterXType, 2.0f);
            set(par_FilterXCutoff, 60.0f * static_cast<float>(b + 1));
            set(par_FilterXQ, 3.0f);
            set(par_TriggerXThreshold, -30.0f);
            set(par_DrumXMIDINoteNumber, noteOfBand(b, static_cast<unsigned>(p)));
        }
    }
}

// These must stay equal to the cutoffs in setUpAllPrograms, 60 Hz for the first band up to 1440 Hz
// for the last, so that the test signal reaches each band's filter.
std::vector<double> bandFrequencies()
{
    std::vector<double> f;
    for (int b = 0; b < cNumOfBands; ++b)
        f.push_back(60.0 * (b + 1));
    return f;
}

// getChunk hands back a pointer and a size. The bytes are copied at once, so the saved chunk does
// not depend on what later calls do with that memory.
std::vector<unsigned char> chunkOf(QzTympora& plugin, bool isPreset)
{
    void* data = nullptr;
    const VstInt32 size = plugin.getChunk(&data, isPreset);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

// Reads every band as an editor's displays do; returns a sum so that nothing
// is optimised away.
double readDisplays(const QzTriggerEngine& engine, QzBiquad& section, QzOnsetDetector& detector)
{
    double sum = 0.0;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        engine.readFilter(b, section);
        engine.readDetector(b, detector);
        QzDecayingLevel level;
        engine.readDecayingLevel(b, level);
        sum += section.nb0 + detector.triggerLevel + level.decayFactor;
        const QzHistoryView view(engine, b);
        for (std::uint32_t age = 0; age < view.getSize(); age += 7)
            sum += view.getEnvelope(age) + view.getTrigger(age);
    }
    return sum;
}

// The audio thread of a stress test: blocks of 1 to maxFrames frames (their
// lengths drawn from seed) through signal, over and over, until stop; every
// note the plug-in sends goes into the ledger. beforeBlock gets the block's
// draw of the seed before it is processed.
void playVaryingBlocks(QzTympora& plugin, const FakeHost& host, QzNoteLedger& ledger,
                       const std::vector<float>& signal, unsigned seed, int maxFrames,
                       const std::atomic<bool>& stop, std::atomic<long>& blocks,
                       const std::function<void(unsigned)>& beforeBlock)
{
    std::vector<float> in = signal;
    std::vector<float> out0(static_cast<std::size_t>(maxFrames)),
        out1(static_cast<std::size_t>(maxFrames));
    std::size_t seen = 0, start = 0;
    long position = 0;
    while (!stop.load())
    {
        seed = seed * 1103515245u + 12345u;
        const int frames = 1 + static_cast<int>(seed >> 16) % maxFrames;
        if (start + static_cast<std::size_t>(frames) > in.size())
            start = 0;
        if (beforeBlock)
            beforeBlock(seed);
        float* inputs[2] = {in.data() + start, in.data() + start};
        float* outputs[2] = {out0.data(), out1.data()};
        plugin.processReplacing(inputs, outputs, frames);
        for (; seen < host.sentBlocks.size(); ++seen)
            for (const VstMidiEvent& e : host.sentBlocks[seen])
                ledger.take(e, position + e.deltaFrames);
        start += static_cast<std::size_t>(frames);
        position += frames;
        ++blocks;
    }
}

// After the audio thread has stopped: suspends, which ends what still
// sounds, and checks that every note-on found its note-off.
void suspendAndExpectEveryNotePaired(QzTympora& plugin, const FakeHost& host, QzNoteLedger& ledger)
{
    const std::size_t blocksBeforeSuspend = host.sentBlocks.size();
    plugin.suspend();
    for (std::size_t k = blocksBeforeSuspend; k < host.sentBlocks.size(); ++k)
        for (const VstMidiEvent& e : host.sentBlocks[k])
            ledger.take(e, -1);
    EXPECT_EQ(ledger.firstFault(), "");
    EXPECT_EQ(ledger.soundingCount(), 0u);
    EXPECT_EQ(ledger.noteOffs, ledger.noteOns);
}

TEST(ThreadSafety, ProcessingWhileAnotherThreadChangesEverything)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    plugin.setSampleRate(cRate);
    setUpAllPrograms(plugin);
    // A controller drives band 3's threshold, so MIDI mapping runs too.
    plugin.getSettings()->assign(par_TriggerXThreshold + 2, QzSettingsChunk::cEventTypeController,
                                 0, 7, 0, 0, 0, 0, 0.0f, 0.0f);
    plugin.resume();

    const std::vector<float> signal = qzHitTrain(cRate, 3.0, 0.01, 0.011, bandFrequencies());
    std::atomic<bool> stop{false};
    QzNoteLedger ledger;
    std::atomic<long> blocks{0};

    std::thread audio(
        [&]
        {
            VstMidiEvent controller{};
            controller.type = kVstMidiType;
            controller.byteSize = sizeof(VstMidiEvent);
            controller.midiData[0] = static_cast<char>(0xb0);
            controller.midiData[1] = 7;
            VstEventBlock<1> events;
            events.numEvents = 1;
            events.reserved = 0;
            events.events[0] = reinterpret_cast<VstEvent*>(&controller);
            playVaryingBlocks(plugin, host, ledger, signal, 7, 700, stop, blocks,
                              [&](unsigned seed)
                              {
                                  controller.midiData[2] = static_cast<char>(seed >> 8 & 0x7f);
                                  plugin.processEvents(events.asVstEvents());
                              });
        });

    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    unsigned seed = 11;
    QzBiquad section;
    QzOnsetDetector detector;
    double displaySum = 0.0;
    std::vector<unsigned char> savedBank = chunkOf(plugin, false);
    std::vector<unsigned char> savedPreset = chunkOf(plugin, true);
    long actions = 0;
    // The set time, and on a loaded machine on until the audio thread has
    // played enough blocks for the checks below (bounded all the same).
    const auto limit = end + std::chrono::seconds(60);
    const auto running = [&]
    {
        const auto now = std::chrono::steady_clock::now();
        return now < end || (blocks.load() <= 400 && now < limit);
    };
    while (running())
    {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = seed >> 16;
        const int b = static_cast<int>(pick % cNumOfBands);
        // Any band kind, the appended detector extensions too.
        const int kindNumber =
            static_cast<int>((pick / cNumOfBands) % (cNumOfBandParams + cNumOfExtensionKinds));
        const int kind = kindNumber < cNumOfBandParams
                             ? kindNumber * cNumOfBands
                             : cFirstExtensionIndex + (kindNumber - cNumOfBandParams) * cNumOfBands;
        const float value = static_cast<float>(seed >> 8 & 0xff) / 255.0f;
        switch (pick % 16)
        {
        case 0:
            plugin.setProgram(static_cast<VstInt32>(pick >> 4) % QzTympora::cNumOfPrograms);
            break;
        case 1:
            savedBank = chunkOf(plugin, false);
            break;
        case 2:
            savedPreset = chunkOf(plugin, true);
            break;
        case 3:
            plugin.setChunk(savedBank.data(), static_cast<VstInt32>(savedBank.size()), false);
            break;
        case 4:
            plugin.setChunk(savedPreset.data(), static_cast<VstInt32>(savedPreset.size()), true);
            break;
        case 5:
            displaySum += readDisplays(plugin.getEngine(), section, detector);
            break;
        case 6:
            plugin.setParameter(par_VelocityScanTime, value);
            break;
        case 7:
            plugin.setParameter(par_AudioOutputMode, value);
            break;
        default:
            if (kind == par_DrumXMIDINoteNumber)
                plugin.setParameter(kind + b,
                                    normalised(plugin, kind + b, noteOfBand(b, seed >> 4)));
            else
                plugin.setParameter(kind + b, value);
            char text[24];
            plugin.getParameterDisplay(kind + b, text);
            displaySum += plugin.getParameter(kind + b) + text[0];
            break;
        }
        ++actions;
    }
    stop.store(true);
    audio.join();

    suspendAndExpectEveryNotePaired(plugin, host, ledger);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_GT(actions, 100);
    EXPECT_GT(ledger.noteOns, 10);
    EXPECT_TRUE(displaySum == displaySum);
}

// Any parameter set to any value while the audio thread runs,
// note numbers and channels mostly from a few shared ones: the stream stays
// paired per channel and note, however many bands send the same note.
TEST(ThreadSafety, AnyParameterSetWhileProcessingKeepsEveryNotePaired)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    plugin.setSampleRate(cRate);
    for (int b = 0; b < cNumOfBands; ++b)
    {
        const auto set = [&](int kind, float real)
        { plugin.setParameter(kind + b, normalised(plugin, kind + b, real)); };
        set(par_BandXState, 1.0f);
        set(par_MIDIXState, 1.0f);
        set(par_FilterXType, 2.0f);
        set(par_FilterXCutoff, 60.0f * static_cast<float>(b + 1));
        set(par_TriggerXThreshold, -30.0f);
        set(par_DrumXMIDINoteNumber, static_cast<float>(36 + b % 3));
    }
    plugin.resume();

    const std::vector<float> signal = qzHitTrain(cRate, 3.0, 0.01, 0.011, bandFrequencies());
    std::atomic<bool> stop{false};
    QzNoteLedger ledger;
    std::atomic<long> blocks{0};
    std::thread audio(
        [&] { playVaryingBlocks(plugin, host, ledger, signal, 3, 1000, stop, blocks, nullptr); });

    // Half the stress time: the test above covers the rest of a host's
    // calls.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds() * 0.5);
    unsigned seed = 17;
    long changes = 0;
    // Also until the audio thread has played enough blocks for a few
    // hundred notes (about one in five blocks brings one), however little
    // of the machine it gets: time alone is not enough on a loaded one.
    while (std::chrono::steady_clock::now() < end || blocks.load() < 2000)
    {
        // At most 32 changes per block, so that the audio thread keeps up
        // (a host's automation does not outrun its audio either).
        if (changes > 32 * blocks.load())
        {
            std::this_thread::yield();
            continue;
        }
        seed = seed * 1103515245u + 12345u;
        const VstInt32 index = static_cast<VstInt32>(seed >> 12) % par_NumOfParams;
        float value = static_cast<float>(seed >> 4 & 0xff) / 255.0f;
        const int kind = index < par_AudioInputGain ? index / cNumOfBands : -1;
        if ((seed & 1u) != 0 && kind == par_DrumXMIDINoteNumber / cNumOfBands)
            value = normalised(plugin, index, static_cast<float>(36 + (seed >> 20) % 3));
        else if ((seed & 1u) != 0 && kind == par_DrumXMIDIChannel / cNumOfBands)
            value = normalised(plugin, index, 10.0f);
        plugin.setParameter(index, value);
        ++changes;
    }
    stop.store(true);
    audio.join();

    suspendAndExpectEveryNotePaired(plugin, host, ledger);
    EXPECT_GT(changes, 1000);
    EXPECT_GT(ledger.noteOns, 100);
}

// Notes and audio of a whole run, block by block.
struct RunResult
{
    std::vector<float> audio;
    std::vector<std::vector<VstMidiEvent>> events;
};

// Two runs match when each block holds the same events in the same order, judged by frame offset
// and the three MIDI bytes. The other fields of the record are not compared.
bool sameEvents(const std::vector<std::vector<VstMidiEvent>>& a,
                const std::vector<std::vector<VstMidiEvent>>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        if (a[k].size() != b[k].size())
            return false;
        for (std::size_t i = 0; i < a[k].size(); ++i)
        {
            const VstMidiEvent& x = a[k][i];
            const VstMidiEvent& y = b[k][i];
            if (x.deltaFrames != y.deltaFrames || x.midiData[0] != y.midiData[0] ||
                x.midiData[1] != y.midiData[1] || x.midiData[2] != y.midiData[2])
                return false;
        }
    }
    return true;
}

// The same signal is played twice through fresh plug-ins, the second time with a thread that saves
// the bank over and over. The results must be identical, so any setting of another program that
// reached the audio thread during a save would show.
TEST(ThreadSafety, BankSavesDuringProcessingLeaveNotesAndAudioAlone)
{
    const std::vector<float> signal = qzHitTrain(cRate, 2.0, 0.01, 0.023, bandFrequencies());
    const auto runOnce = [&](bool saveMeanwhile)
    {
        FakeHost host;
        ScopedHost scope(host);
        QzTympora plugin(&FakeHost::callback);
        plugin.setSampleRate(cRate);
        setUpAllPrograms(plugin);
        // Another program differs in what a save used to apply for a moment.
        plugin.setProgram(5);
        // In program 5 every other band is off and the scan time is at its maximum of 0.08 s, so
        // its settings would change both the notes and the delay if they took effect.
        for (int b = 0; b < cNumOfBands; b += 2)
            plugin.setParameter(par_BandXState + b, 0.0f);
        plugin.setParameter(par_VelocityScanTime, 1.0f);
        plugin.setProgram(0);
        plugin.resume();
        // The count is taken after the set-up, so that only reports made during processing or
        // saving can raise it.
        const int ioChangedBefore = host.ioChangedCalls;

        std::atomic<bool> stop{false};
        std::atomic<long> saves{0};
        // Without saves this stays an empty thread, which must not be joined; hence the joinable
        // check further down.
        std::thread saver;
        if (saveMeanwhile)
            saver = std::thread(
                [&]
                {
                    while (!stop.load())
                    {
                        void* data = nullptr;
                        plugin.getChunk(&data, false);
                        ++saves;
                    }
                });
        RunResult result;
        std::vector<float> in = signal;
        result.audio.assign(signal.size(), 0.0f);
        std::vector<float> out1(signal.size());
        // Every eighth block waits for a save to finish after the one before,
        // so that saves fall among the blocks however the threads are
        // scheduled.
        long seen = 0;
        // Waits until more saves have finished than at the last call: if seen is 5, it returns
        // once the count reaches 6. The first call waits for the first save, and in the run
        // without saves it returns at once.
        const auto awaitSave = [&]
        {
            while (saveMeanwhile && saves.load() <= seen)
                std::this_thread::yield();
            seen = saves.load();
        };
        for (std::size_t start = 0, block = 0; start < signal.size(); start += 512, ++block)
        {
            if (block % 8 == 0)
                awaitSave();
            const int frames = static_cast<int>(std::min<std::size_t>(512, signal.size() - start));
            float* inputs[2] = {in.data() + start, in.data() + start};
            float* outputs[2] = {result.audio.data() + start, out1.data() + start};
            plugin.processReplacing(inputs, outputs, frames);
        }
        stop.store(true);
        if (saver.joinable())
            saver.join();
        if (saveMeanwhile)
        {
            EXPECT_GT(saves.load(), 0);
        }
        EXPECT_EQ(host.ioChangedCalls, ioChangedBefore) << "a save reports no latency";
        EXPECT_EQ(plugin.getProgram(), 0);
        // Copied after the saver has been joined and before the host goes out of scope with the
        // end of the run.
        result.events = host.sentBlocks;
        return result;
    };
    const RunResult plain = runOnce(false);
    const RunResult saved = runOnce(true);
    // Two silent runs would also be equal, so the plain run must have produced notes for the
    // comparison to mean anything.
    ASSERT_FALSE(plain.events.empty());
    EXPECT_TRUE(plain.audio == saved.audio);
    EXPECT_TRUE(sameEvents(plain.events, saved.events));
}

} // namespace
