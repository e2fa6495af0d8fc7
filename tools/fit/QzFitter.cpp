#include "QzFitter.h"

#include "QzAudioReader.h"
#include "QzGroundTruth.h"
#include "QzNoteMatch.h"
#include "QzLevelCalibration.h"
#include "QzNoteOffsets.h"
#include "QzOnsetRefiner.h"
#include "QzOutputFile.h"
#include "QzParameterValue.h"
#include "QzPluginHost.h"
#include "QzRandom.h"
#include "QzVstFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

struct QzFitError : std::runtime_error
{
    explicit QzFitError(const std::string& message) : std::runtime_error(message) {}
};

constexpr int cBands = 24;
constexpr int cMidiNotes = 128;
constexpr VstInt32 cBlockFrames = 4096;
constexpr double cTightTolerance = 0.020;
constexpr double cLooseTolerance = 0.050;
constexpr std::size_t cCutNameLength = 23;
constexpr std::uint8_t cNoteOnStatus = 0x90;

// The band parameters the tool touches, by the plug-in's names; the first
// cSearched are the ones the search varies.
enum Kind
{
    kType,
    kCutoff,
    kQ,
    kGain,
    kAttack,
    kRelease,
    kThreshold,
    kHysteresis,
    kMinimumIot,
    kNote,
    kChannel,
    kUseVelocity,
    kRatio,
    kCompanderThreshold,
    kCompanderGain,
    kMidiState,
    kAudioState,
    kBandState,
    cKinds
};
constexpr int cSearched = 9;
const char* const cKindPatterns[cKinds] = {"Filter%dType",
                                           "Filter%dCutoff",
                                           "Filter%dQ",
                                           "Filter%dGain",
                                           "EnvFollower%dAttack",
                                           "EnvFollower%dRelease",
                                           "Trigger%dThreshold",
                                           "Trigger%dHysteresis",
                                           "Trigger%dMinimumIOT",
                                           "Drum%dMIDINoteNumber",
                                           "Drum%dMIDIChannel",
                                           "Drum%dUseMIDIVelocity",
                                           "MIDI%dCompanderRatio",
                                           "MIDI%dCompanderThreshold",
                                           "MIDI%dCompanderGain",
                                           "MIDI%dState",
                                           "Audio%dState",
                                           "Band%dState"};
const char* const cKindTitles[cSearched] = {
    "type", "cutoff", "Q", "gain", "attack", "release", "threshold", "hysteresis", "min. IOT"};
constexpr int cFilterTypes = 4;

typedef std::array<float, cSearched> QzCandidate;

struct QzBandPlan
{
    bool on = false;
    QzCandidate settings = {};
    // Normalised values of the fixed settings.
    float note = 0, channel = 0, ratio = 0, companderThreshold = 0, companderGain = 0;
};
typedef std::array<QzBandPlan, cBands> QzPassPlan;

struct QzRecording
{
    std::string audioPath;
    float sampleRate = 0;
    std::vector<float> left, right;
    QzGroundTruth truth;
    // The recording's transients, to move notes onto the attacks; null
    // with --no-attack.
    std::shared_ptr<QzOnsetRefiner> attacks;
};

// The plug-in's parameter indices, found by name.
struct QzLayout
{
    VstInt32 band[cKinds][cBands];
    VstInt32 outputMode = -1;
    VstInt32 scanTime = -1;
};

// Notes of each note number in one pass of one recording, in time order.
typedef std::array<std::vector<QzDetectedNote>, cMidiNotes> QzPassNotes;

std::vector<std::uint8_t> readFile(const std::string& path, const char* kind)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw QzFitError(std::string("cannot read ") + kind + " '" + path +
                         "': " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        if (bytes.size() > QzVstFile::cMaxFileSize)
            throw QzFitError(std::string(kind) + " '" + path + "' is too large for a VST " + kind);
    }
    return bytes;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    QzOutputFile output;
    std::string error;
    if (!output.create(path, error))
        throw QzFitError(error);
    std::ofstream stream(output.getTemporaryPath(), std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    stream.close();
    if (!stream || !output.commit(error))
        throw QzFitError(error.empty() ? "cannot write '" + path + "'" : error);
}

QzRecording readRecording(const QzFitRecording& files, const QzFitOptions& options)
{
    QzRecording recording;
    recording.audioPath = files.audioPath;
    std::string error;
    if (!readGroundTruth(files.truthPath, options.aliases, recording.truth, error))
        throw QzFitError(error);
    if (options.minimumVelocity > 0)
    {
        if (!recording.truth.hasVelocity)
            throw QzFitError("--min-velocity: ground truth '" + files.truthPath +
                             "' gives no velocities");
        recording.truth.setMinimumVelocity(options.minimumVelocity);
    }
    QzAudioReader reader;
    if (!reader.open(files.audioPath, error))
        throw QzFitError(error);
    recording.sampleRate = static_cast<float>(reader.getSampleRate());
    const int channels = reader.getChannels();
    std::vector<float> block(static_cast<std::size_t>(cBlockFrames) * channels);
    for (;;)
    {
        const long frames = reader.read(block.data(), cBlockFrames, error);
        if (frames < 0)
            throw QzFitError("'" + files.audioPath + "': " + error);
        if (frames == 0)
            break;
        for (long f = 0; f < frames; ++f)
        {
            const float* frame = &block[static_cast<std::size_t>(f) * channels];
            recording.left.push_back(frame[0]);
            recording.right.push_back(channels > 1 ? frame[1] : frame[0]);
        }
    }
    if (recording.left.empty())
        throw QzFitError("audio file '" + files.audioPath + "' is empty: it holds no samples");
    // At the reference level, as the converter has the program hear it.
    if (options.levelCalibration)
    {
        QzLevelCalibration meter(recording.sampleRate);
        meter.add(recording.left.data(), recording.right.data(),
                  static_cast<long>(recording.left.size()));
        const float gain = qzGainFactor(meter.gainDbFor(QzLevelCalibration::cReferenceLevelDb));
        for (std::vector<float>* channel : {&recording.left, &recording.right})
            for (float& x : *channel)
                x *= gain;
    }
    if (options.attack)
    {
        const std::int64_t frames = static_cast<std::int64_t>(recording.left.size());
        // The window is given per note: the scan time varies in the search.
        recording.attacks = std::make_shared<QzOnsetRefiner>(recording.sampleRate, 0, frames + 1);
        recording.attacks->add(recording.left.data(), recording.right.data(),
                               static_cast<long>(frames));
    }
    return recording;
}

// One hosted plug-in instance; each thread of the search owns one.
class QzInstance
{
public:
    void load(const std::string& path)
    {
        std::string error;
        if (!host.load(path, error))
            throw QzFitError(error);
        host.setBlockSize(cBlockFrames);
    }

    QzPluginHost& getHost() { return host; }

    // Runs the recording through the plug-in; with a plan, every band is set
    // to it first. shifts are added to the times of their notes.
    void run(const QzPassPlan* plan, const QzLayout& layout, const QzRecording& recording,
             const std::map<int, double>& shifts, QzPassNotes& notes)
    {
        if (recording.sampleRate != rate)
        {
            host.setSampleRate(recording.sampleRate);
            rate = recording.sampleRate;
        }
        if (plan != nullptr)
            apply(*plan, layout);
        for (auto& n : notes)
            n.clear();
        std::vector<float> out0(cBlockFrames), out1(cBlockFrames), in0(cBlockFrames),
            in1(cBlockFrames);
        float* inputs[QzPluginHost::cChannels] = {in0.data(), in1.data()};
        float* outputs[QzPluginHost::cChannels] = {out0.data(), out1.data()};
        host.resume();
        const std::int64_t frames = static_cast<std::int64_t>(recording.left.size());
        // Silence after the end lets the last hits come out.
        const std::int64_t total = frames + std::max<VstInt32>(host.getLatency(), 0);
        for (std::int64_t start = 0; start < total; start += cBlockFrames)
        {
            const VstInt32 count =
                static_cast<VstInt32>(std::min<std::int64_t>(cBlockFrames, total - start));
            for (VstInt32 f = 0; f < count; ++f)
            {
                const std::int64_t n = start + f;
                in0[f] = n < frames ? recording.left[static_cast<std::size_t>(n)] : 0.0f;
                in1[f] = n < frames ? recording.right[static_cast<std::size_t>(n)] : 0.0f;
            }
            host.processBlock(inputs, outputs, count);
        }
        host.suspend();
        events.clear();
        host.takeEvents(events);
        if (!host.eventsComplete())
            throw QzFitError("out of memory while collecting the plug-in's MIDI events");
        for (const QzHostMidiEvent& event : events)
        {
            if ((event.data[0] & 0xF0) != cNoteOnStatus || event.data[2] == 0)
                continue;
            const int note = event.data[1] & 0x7F;
            const auto shift = shifts.find(note);
            const double shiftSeconds = shift != shifts.end() ? shift->second : 0.0;
            const std::int64_t trigger = event.blockStart + event.deltaFrames - event.latency;
            const std::int64_t attack =
                recording.attacks ? recording.attacks->attackOf(trigger, event.latency) : trigger;
            notes[static_cast<std::size_t>(note)].push_back(
                {attack / static_cast<double>(rate) + shiftSeconds, event.data[2],
                 trigger / static_cast<double>(rate) + shiftSeconds});
        }
        for (auto& n : notes)
            std::stable_sort(n.begin(), n.end(),
                             [](const QzDetectedNote& a, const QzDetectedNote& b)
                             { return a.seconds < b.seconds; });
    }

private:
    void apply(const QzPassPlan& plan, const QzLayout& layout)
    {
        host.setParameter(layout.outputMode, 0.0f);
        for (int b = 0; b < cBands; ++b)
        {
            const QzBandPlan& band = plan[static_cast<std::size_t>(b)];
            if (!band.on)
            {
                host.setParameter(layout.band[kBandState][b], 0.0f);
                host.setParameter(layout.band[kMidiState][b], 0.0f);
                continue;
            }
            for (int k = 0; k < cSearched; ++k)
                host.setParameter(layout.band[k][b], band.settings[static_cast<std::size_t>(k)]);
            host.setParameter(layout.band[kNote][b], band.note);
            host.setParameter(layout.band[kChannel][b], band.channel);
            host.setParameter(layout.band[kUseVelocity][b], 1.0f);
            host.setParameter(layout.band[kRatio][b], band.ratio);
            host.setParameter(layout.band[kCompanderThreshold][b], band.companderThreshold);
            host.setParameter(layout.band[kCompanderGain][b], band.companderGain);
            host.setParameter(layout.band[kAudioState][b], 0.0f);
            host.setParameter(layout.band[kMidiState][b], 1.0f);
            host.setParameter(layout.band[kBandState][b], 1.0f);
        }
    }

    QzPluginHost host;
    float rate = 0.0f;
    std::vector<QzHostMidiEvent> events;
};

// Standard normal numbers from the search's own generator (Box-Muller), so
// the search is the same everywhere.
double gaussian(QzRandom& random)
{
    const double u = std::max(random.uniform(0.0, 1.0), 1e-300);
    const double v = random.uniform(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

float typeValue(int type)
{
    return static_cast<float>(type) / (cFilterTypes - 1);
}

// What the search maximises: F at +-50 ms plus F at +-20 ms, plus a small
// share of the velocity correlation, which picks among settings that catch
// the hits equally well those that measure their loudness best.
struct QzScore
{
    QzMatchCounts tight, loose;
    std::vector<std::pair<double, double>> velocities;
    double value(double velocityWeight) const
    {
        return loose.fMeasure() + tight.fMeasure() + velocityWeight * correlation(velocities);
    }
};

struct QzTried
{
    double score = -1.0;
    double looseF = 0.0;
    QzCandidate candidate = {};
};

// Results of one note over a set of recordings.
struct QzNoteReport
{
    QzMatchCounts tight, loose;
    std::vector<double> offsets;
    std::vector<std::pair<double, double>> velocities;
    long hits = 0;

    void add(const std::vector<QzDetectedNote>& notes, const std::vector<QzTruthHit>& hits_)
    {
        const QzMatchResult t = matchNotes(notes, hits_, cTightTolerance);
        const QzMatchResult l = matchNotes(notes, hits_, cLooseTolerance);
        tight.add(t.counts);
        loose.add(l.counts);
        offsets.insert(offsets.end(), l.offsets.begin(), l.offsets.end());
        velocities.insert(velocities.end(), l.velocities.begin(), l.velocities.end());
        hits += static_cast<long>(std::count_if(hits_.begin(), hits_.end(),
                                                [](const QzTruthHit& h) { return !h.optional; }));
    }
};

const std::vector<QzTruthHit>& hitsOf(const QzRecording& recording, int note)
{
    static const std::vector<QzTruthHit> cNone;
    const auto found = recording.truth.notes.find(note);
    return found == recording.truth.notes.end() ? cNone : found->second;
}

class QzProgressBar
{
public:
    QzProgressBar(bool enabled, std::FILE* err, int total)
        : enabled(enabled), err(err), total(total)
    {
    }

    void show(int done, const std::string& text)
    {
        if (!enabled)
            return;
        constexpr int cWidth = 24;
        const int filled = total > 0 ? done * cWidth / total : cWidth;
        std::string bar(static_cast<std::size_t>(cWidth), '.');
        std::fill(bar.begin(), bar.begin() + filled, '#');
        std::fprintf(err, "\r[%s] %d/%d %s\033[K", bar.c_str(), done, total, text.c_str());
        std::fflush(err);
    }

    void finish()
    {
        if (enabled)
            std::fprintf(err, "\n");
    }

private:
    bool enabled;
    std::FILE* err;
    int total;
};

class QzFitter
{
public:
    QzFitter(const QzFitOptions& options, std::FILE* out, std::FILE* err)
        : options(options), out(out), err(err)
    {
    }

    void run()
    {
        for (const QzFitRecording& r : options.train)
            train.push_back(readRecording(r, options));
        for (const QzFitRecording& r : options.judge)
            judge.push_back(readRecording(r, options));

        setup.load(options.pluginPath);
        setup.getHost().setSampleRate(44100.0f);
        findLayout();
        if (!options.bankPath.empty())
            loadBank(setup.getHost());
        selectProgram(setup.getHost());

        const int threads = std::max(1, options.threads);
        instances.resize(static_cast<std::size_t>(threads));
        for (auto& instance : instances)
        {
            instance.reset(new QzInstance);
            instance->load(options.pluginPath);
            if (options.evaluate)
            {
                if (!options.bankPath.empty())
                    loadBank(instance->getHost());
                selectProgram(instance->getHost());
            }
        }

        shifts = options.shifts;
        if (options.evaluate && options.align)
            alignNotes();
        if (options.evaluate)
            evaluate();
        else
            fit();
        for (auto& instance : instances)
            instance->getHost().unload();
        setup.getHost().unload();
    }

private:
    void findLayout()
    {
        QzPluginHost& host = setup.getHost();
        std::vector<std::string> names;
        for (VstInt32 i = 0; i < host.getNumParams(); ++i)
            names.push_back(host.getParameterName(i));
        auto find = [&](const std::string& wanted) -> VstInt32
        {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == wanted || (names[i].size() >= cCutNameLength &&
                                           wanted.compare(0, names[i].size(), names[i]) == 0))
                    return static_cast<VstInt32>(i);
            throw QzFitError("the plug-in has no parameter named '" + wanted +
                             "': it is not QzTympora");
        };
        for (int k = 0; k < cKinds; ++k)
            for (int b = 0; b < cBands; ++b)
            {
                char name[64];
                std::snprintf(name, sizeof(name), cKindPatterns[k], b + 1);
                layout.band[k][b] = find(name);
            }
        layout.outputMode = find("AudioOutputMode");
        layout.scanTime = find("VelocityScanTime");
    }

    void loadBank(QzPluginHost& host)
    {
        const std::vector<std::uint8_t> bytes = readFile(options.bankPath, "bank");
        QzVstFile::Bank bank;
        std::string error;
        if (!QzVstFile::parseBank(bytes.data(), bytes.size(), host.getUniqueId(), bank, error))
            throw QzFitError("bank '" + options.bankPath + "' " + error);
        if (!host.programsAreChunks() || !host.setChunk(false, bank.chunk))
            throw QzFitError("the plug-in refused the settings in bank '" + options.bankPath + "'");
        bankCurrentProgram = bank.currentProgram;
    }

    void selectProgram(QzPluginHost& host)
    {
        if (options.program >= host.getNumPrograms())
            throw QzFitError("program " + std::to_string(options.program) +
                             " does not exist: the plug-in has programs 0 to " +
                             std::to_string(host.getNumPrograms() - 1));
        host.setProgram(options.program);
    }

    // The normalised value at which the parameter shows real, found from
    // the plug-in's own texts.
    float normalisedFor(VstInt32 index, double real)
    {
        QzPluginHost& host = setup.getHost();
        const float before = host.getParameter(index);
        const QzTextAtValue textAt = [&](float n)
        {
            host.setParameter(index, n);
            return host.getParameterDisplay(index);
        };
        float normalised = 0.0f;
        std::string error;
        const bool found =
            findNormalisedForReal(textAt, real, host.getParameterLabel(index), normalised, error);
        host.setParameter(index, before);
        if (!found)
            throw QzFitError(host.getParameterName(index) + ": " + error);
        return normalised;
    }

    double realOf(VstInt32 index)
    {
        double number = 0.0;
        int decimals = 0;
        parseDisplayNumber(setup.getHost().getParameterDisplay(index), number, decimals);
        return number;
    }

    // The program's bands that send notes: band index by note.
    std::map<int, int> programBands()
    {
        QzPluginHost& host = setup.getHost();
        std::map<int, int> bands;
        for (int b = 0; b < cBands; ++b)
            if (host.getParameter(layout.band[kBandState][b]) > 0.5f &&
                host.getParameter(layout.band[kMidiState][b]) > 0.5f)
                bands.emplace(static_cast<int>(realOf(layout.band[kNote][b])), b);
        return bands;
    }

    // Runs every (plan, recording) pair on the instances' threads.
    void runJobs(const std::vector<QzPassPlan>* plans, const std::vector<QzRecording>& recordings,
                 std::vector<std::vector<QzPassNotes>>& results)
    {
        const std::size_t passes = plans != nullptr ? plans->size() : 1;
        results.assign(passes, std::vector<QzPassNotes>(recordings.size()));
        const std::size_t jobs = passes * recordings.size();
        std::atomic<std::size_t> next(0);
        std::vector<std::string> failures(instances.size());
        auto work = [&](std::size_t t)
        {
            try
            {
                for (std::size_t j = next++; j < jobs; j = next++)
                {
                    const std::size_t p = j / recordings.size();
                    const std::size_t r = j % recordings.size();
                    instances[t]->run(plans != nullptr ? &(*plans)[p] : nullptr, layout,
                                      recordings[r], shifts, results[p][r]);
                }
            }
            catch (const std::exception& failure)
            {
                failures[t] = failure.what();
                next = jobs;
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < instances.size(); ++t)
            threads.emplace_back(work, t);
        work(0);
        for (std::thread& thread : threads)
            thread.join();
        for (const std::string& failure : failures)
            if (!failure.empty())
                throw QzFitError(failure);
        passesRun += jobs;
        for (const QzRecording& r : recordings)
            audioSecondsRun += (plans != nullptr ? passes : 1) * r.left.size() / r.sampleRate;
    }

    QzBandPlan bandPlan(const QzCandidate& candidate, int note)
    {
        QzBandPlan plan;
        plan.on = true;
        plan.settings = candidate;
        plan.note = noteValue[static_cast<std::size_t>(note)];
        plan.channel = channelValue;
        plan.ratio = neutralRatio;
        plan.companderThreshold = neutralCompanderThreshold;
        plan.companderGain = neutralCompanderGain;
        return plan;
    }

    QzCandidate randomCandidate(QzRandom& random, int count)
    {
        QzCandidate c;
        for (float& v : c)
            v = static_cast<float>(random.uniform(0.0, 1.0));
        // Every filter type gets its share of the first candidates.
        c[kType] = typeValue(count % cFilterTypes);
        return c;
    }

    // Each setting moves with probability 0.4 (one at least), by a normal
    // step of sigma in the normalised range; the filter type changes to
    // another at random instead.
    QzCandidate mutate(QzRandom& random, const QzCandidate& parent, double sigma)
    {
        QzCandidate c = parent;
        bool moved = false;
        const int forced = random.integer(0, cSearched - 1);
        for (int k = 0; k < cSearched; ++k)
        {
            const bool move = random.chance(0.4);
            if (!move && (moved || k != cSearched - 1))
                continue;
            const int which = move ? k : forced;
            moved = true;
            if (which == kType)
            {
                c[kType] = typeValue(random.integer(0, cFilterTypes - 1));
                continue;
            }
            const double v = c[static_cast<std::size_t>(which)] + sigma * gaussian(random);
            c[static_cast<std::size_t>(which)] =
                static_cast<float>(std::min(1.0, std::max(0.0, v)));
        }
        return c;
    }

    // Slot s of slots: setting k of best at a point of an even grid over its
    // range (even slots) or a step away from its value (odd slots).
    static QzCandidate sweep(const QzCandidate& best, int k, int s, int slots)
    {
        QzCandidate c = best;
        float& v = c[static_cast<std::size_t>(k)];
        if (k == kType)
            v = typeValue(s % cFilterTypes);
        else if (s % 2 == 0)
            v = (s / 2 + 0.5f) / std::max(1, slots / 2);
        else
        {
            const float step = 0.02f * static_cast<float>(s / 4 + 1);
            v = std::min(1.0f, std::max(0.0f, v + ((s / 2) % 2 == 0 ? step : -step)));
        }
        return c;
    }

    void prepareFixedValues()
    {
        const VstInt32 noteIndex = layout.band[kNote][0];
        for (int n = 0; n < cMidiNotes; ++n)
            noteValue[static_cast<std::size_t>(n)] = normalisedFor(noteIndex, n);
        channelValue = normalisedFor(layout.band[kChannel][0], options.channel);
        neutralRatio = normalisedFor(layout.band[kRatio][0], 1.0);
        neutralCompanderThreshold = normalisedFor(layout.band[kCompanderThreshold][0], 0.0);
        neutralCompanderGain = normalisedFor(layout.band[kCompanderGain][0], 0.0);
    }

    // Each note's bands are fitted in stages: stage k fits the k-th band of
    // every note that has more than k, with the bands of the earlier stages
    // fixed; a candidate is scored by the union of its notes and those of
    // its note's fixed bands, as the plug-in sends them (a hit that two bands
    // catch gives two notes, the second of them false).
    void fit()
    {
        const std::vector<int>& bandNotes = options.notes;
        std::vector<int> notes; // each note once, in the order first given
        for (int note : bandNotes)
            if (std::find(notes.begin(), notes.end(), note) == notes.end())
                notes.push_back(note);
        for (int note : notes)
        {
            bool any = false;
            for (const QzRecording& r : train)
                any = any || !hitsOf(r, note).empty();
            if (!any)
                throw QzFitError("--note " + std::to_string(note) +
                                 ": no ground truth of the recordings to fit on lists a hit of "
                                 "note " +
                                 std::to_string(note));
        }
        prepareFixedValues();
        // The offsets beside the bank the fit starts from, read before the
        // search so that a file that cannot be used stops it early.
        struct stat status;
        std::string error;
        if (!options.saveBankPath.empty() && !options.bankPath.empty() &&
            stat(noteOffsetsPathOf(options.bankPath).c_str(), &status) == 0 &&
            !readNoteOffsets(noteOffsetsPathOf(options.bankPath), startOffsets, error))
            throw QzFitError(error);

        // The program's own band for a note, if it has one, is where the
        // search of the note's first band starts.
        const std::map<int, int> existing = programBands();
        QzRandom random(options.seed * 0x2545F4914F6CDD1Dull + 1);
        // Velocities count only when every recording's truth has them.
        velocityWeight = options.velocityWeight;
        for (const QzRecording& r : train)
            if (!r.truth.hasVelocity)
                velocityWeight = 0.0;
        std::vector<std::vector<int>> stages; // band indices of each stage
        for (std::size_t b = 0; b < bandNotes.size(); ++b)
        {
            const std::size_t stage = static_cast<std::size_t>(
                std::count(bandNotes.begin(), bandNotes.begin() + b, bandNotes[b]));
            if (stages.size() <= stage)
                stages.resize(stage + 1);
            stages[stage].push_back(static_cast<int>(b));
        }
        const int rounds = options.exploreRounds + options.refineRounds;
        QzProgressBar progress(!options.quiet && isatty(fileno(err)) != 0, err,
                               rounds * static_cast<int>(stages.size()));
        // The search measures velocities as the program will.
        setScanTime(setup.getHost().getParameter(layout.scanTime));
        const auto start = std::chrono::steady_clock::now();
        // The bands fitted so far, on their own notes, neutral companders.
        QzPassPlan fixed;
        for (std::size_t stage = 0; stage < stages.size(); ++stage)
        {
            std::vector<std::vector<QzPassNotes>> base;
            if (stage > 0)
            {
                std::vector<QzPassPlan> plans(1, fixed);
                runJobs(&plans, train, base);
            }
            std::vector<int> stageNotes;
            std::vector<const QzCandidate*> starts;
            std::vector<QzCandidate> owns(stages[stage].size());
            for (std::size_t c = 0; c < stages[stage].size(); ++c)
            {
                const int note = bandNotes[static_cast<std::size_t>(stages[stage][c])];
                stageNotes.push_back(note);
                const auto own = existing.find(note);
                starts.push_back(nullptr);
                if (stage == 0 && own != existing.end())
                {
                    for (int k = 0; k < cSearched; ++k)
                        owns[c][static_cast<std::size_t>(k)] =
                            setup.getHost().getParameter(layout.band[k][own->second]);
                    starts[c] = &owns[c];
                }
            }
            const std::vector<QzCandidate> found =
                search(stageNotes, starts, base.empty() ? nullptr : &base[0], random, progress,
                       static_cast<int>(stage) * rounds);
            for (std::size_t c = 0; c < found.size(); ++c)
                fixed[static_cast<std::size_t>(stages[stage][c])] =
                    bandPlan(found[c], stageNotes[c]);
        }
        progress.finish();
        searchSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        searchPasses = passesRun;
        searchAudioSeconds = audioSecondsRun;

        if (!options.scanTimes.empty())
            chooseScanTime(fixed, notes);

        // Each band's compander is fitted to its own notes: one pass with
        // every band on a note of its own.
        QzPassPlan apart = fixed;
        for (std::size_t b = 0; b < bandNotes.size(); ++b)
            apart[b].note = noteValue[b];
        std::vector<QzPassPlan> plans(1, apart);
        std::vector<std::vector<QzPassNotes>> results;
        runJobs(&plans, train, results);
        for (std::size_t b = 0; b < bandNotes.size(); ++b)
            fitCompander(fixed[b], static_cast<int>(b), bandNotes[b], results[0]);

        report(&fixed, notes);
        printSettings(fixed, bandNotes);
        printSpeed();
        writeProgram(fixed, bandNotes);
        writeOffsets(notes);
    }

    void setScanTime(float normalised)
    {
        for (auto& instance : instances)
            instance->getHost().setParameter(layout.scanTime, normalised);
        setup.getHost().setParameter(layout.scanTime, normalised);
    }

    // The scan time changes only the velocities: of those listed, the one
    // whose velocities correlate best with the true ones, summed over the
    // notes, is kept (the first of equals).
    void chooseScanTime(const QzPassPlan& plan, const std::vector<int>& notes)
    {
        std::vector<QzPassPlan> plans(1, plan);
        double bestScore = 0.0;
        float best = 0.0f;
        std::string line = "velocity scan time:";
        for (std::size_t t = 0; t < options.scanTimes.size(); ++t)
        {
            const float value = normalisedFor(layout.scanTime, options.scanTimes[t]);
            setScanTime(value);
            std::vector<std::vector<QzPassNotes>> results;
            runJobs(&plans, train, results);
            double sum = 0.0;
            for (int note : notes)
            {
                std::vector<std::pair<double, double>> velocities;
                for (std::size_t r = 0; r < train.size(); ++r)
                {
                    const QzMatchResult m =
                        matchNotes(results[0][r][static_cast<std::size_t>(note)],
                                   hitsOf(train[r], note), cLooseTolerance);
                    velocities.insert(velocities.end(), m.velocities.begin(), m.velocities.end());
                }
                sum += correlation(velocities);
            }
            char text[64];
            std::snprintf(text, sizeof(text), "%s%.0f ms r %.3f", t == 0 ? " " : ", ",
                          1000.0 * options.scanTimes[t], sum / notes.size());
            line += text;
            if (t == 0 || sum > bestScore)
            {
                bestScore = sum;
                best = value;
            }
        }
        setScanTime(best);
        std::fprintf(out, "%s; kept %s s\n", line.c_str(),
                     setup.getHost().getParameterDisplay(layout.scanTime).c_str());
    }

    // Searches one band for each of notes at once, slots of the 24 each, and
    // returns the best settings of each. starts (null: none) are tried
    // first; base, when given, holds each recording's notes of the bands
    // already fixed, which count with the candidates' notes.
    std::vector<QzCandidate> search(const std::vector<int>& notes,
                                    const std::vector<const QzCandidate*>& starts,
                                    const std::vector<QzPassNotes>* base, QzRandom& random,
                                    QzProgressBar& progress, int roundsBefore)
    {
        const int classes = static_cast<int>(notes.size());
        const int slots = cBands / classes;
        std::vector<std::vector<QzTried>> tried(static_cast<std::size_t>(classes));
        const int rounds = options.exploreRounds + options.refineRounds;
        std::vector<double> sigmas(static_cast<std::size_t>(classes), 0.15);
        std::vector<double> bestScores(static_cast<std::size_t>(classes), -1.0);
        std::vector<QzDetectedNote> merged;
        for (int round = 0; round < rounds; ++round)
        {
            const bool exploring = round < options.exploreRounds;
            // Every so many refining rounds can sweep single settings of the
            // best across their range and near it, which lets a setting stuck
            // at a poor value move where small random steps would not.
            const bool sweeping =
                !exploring && options.sweepEvery > 0 &&
                (round - options.exploreRounds) % options.sweepEvery == options.sweepEvery - 1;
            std::vector<QzPassPlan> plans(static_cast<std::size_t>(options.passesPerRound));
            std::vector<std::vector<QzCandidate>> candidates(static_cast<std::size_t>(classes));
            for (int p = 0; p < options.passesPerRound; ++p)
                for (int c = 0; c < classes; ++c)
                {
                    std::vector<QzTried>& sofar = tried[static_cast<std::size_t>(c)];
                    for (int s = 0; s < slots; ++s)
                    {
                        const int count = p * slots + s;
                        QzCandidate candidate;
                        const QzCandidate* own = starts[static_cast<std::size_t>(c)];
                        if (round == 0 && count == 0 && own != nullptr)
                            candidate = *own;
                        else if (exploring)
                            candidate = randomCandidate(random, count);
                        else if (sweeping)
                            candidate = sweep(sofar.front().candidate, (sweepCount + p) % cSearched,
                                              s, slots);
                        else
                        {
                            // Mutants of the best four so far, the best most.
                            const std::size_t parents = std::min<std::size_t>(4, sofar.size());
                            const std::size_t parent =
                                static_cast<std::size_t>(count) % (parents + 2);
                            candidate =
                                mutate(random, sofar[parent < parents ? parent : 0].candidate,
                                       sigmas[static_cast<std::size_t>(c)]);
                        }
                        candidates[static_cast<std::size_t>(c)].push_back(candidate);
                        plans[static_cast<std::size_t>(p)]
                             [static_cast<std::size_t>(c * slots + s)] =
                                 bandPlan(candidate, c * slots + s);
                    }
                }
            if (sweeping)
                sweepCount += options.passesPerRound;
            std::vector<std::vector<QzPassNotes>> results;
            runJobs(&plans, train, results);

            std::string status;
            for (int c = 0; c < classes; ++c)
            {
                const int note = notes[static_cast<std::size_t>(c)];
                std::vector<QzTried>& sofar = tried[static_cast<std::size_t>(c)];
                for (int p = 0; p < options.passesPerRound; ++p)
                    for (int s = 0; s < slots; ++s)
                    {
                        QzScore score;
                        for (std::size_t r = 0; r < train.size(); ++r)
                        {
                            const std::vector<QzDetectedNote>* detected =
                                &results[static_cast<std::size_t>(p)][r]
                                        [static_cast<std::size_t>(c * slots + s)];
                            if (base != nullptr)
                            {
                                const std::vector<QzDetectedNote>& fixedNotes =
                                    (*base)[r][static_cast<std::size_t>(note)];
                                merged.resize(detected->size() + fixedNotes.size());
                                std::merge(detected->begin(), detected->end(), fixedNotes.begin(),
                                           fixedNotes.end(), merged.begin(),
                                           [](const QzDetectedNote& a, const QzDetectedNote& b)
                                           { return a.seconds < b.seconds; });
                                detected = &merged;
                            }
                            score.tight.add(
                                matchNotes(*detected, hitsOf(train[r], note), cTightTolerance)
                                    .counts);
                            const QzMatchResult loose =
                                matchNotes(*detected, hitsOf(train[r], note), cLooseTolerance);
                            score.loose.add(loose.counts);
                            if (velocityWeight > 0.0)
                                score.velocities.insert(score.velocities.end(),
                                                        loose.velocities.begin(),
                                                        loose.velocities.end());
                        }
                        sofar.push_back({score.value(velocityWeight), score.loose.fMeasure(),
                                         candidates[static_cast<std::size_t>(c)]
                                                   [static_cast<std::size_t>(p * slots + s)]});
                    }
                const double before =
                    sofar.empty() ? -1.0 : bestScores[static_cast<std::size_t>(c)];
                std::stable_sort(sofar.begin(), sofar.end(),
                                 [](const QzTried& a, const QzTried& b)
                                 { return a.score > b.score; });
                // Steps grow while they find better settings and shrink
                // while they do not.
                bestScores[static_cast<std::size_t>(c)] = sofar.front().score;
                double& sigma = sigmas[static_cast<std::size_t>(c)];
                if (!exploring && !sweeping)
                    sigma = sofar.front().score > before ? std::min(0.3, sigma * 1.25)
                                                         : std::max(0.01, sigma * 0.8);
                if (sofar.size() > 16)
                    sofar.resize(16);
                char text[48];
                std::snprintf(text, sizeof(text), " %d: %.3f", note, sofar.front().looseF);
                status += text;
            }
            progress.show(roundsBefore + round + 1, "F at +-50 ms" + status);
        }
        std::vector<QzCandidate> best;
        for (const std::vector<QzTried>& sofar : tried)
            best.push_back(sofar.front().candidate);
        return best;
    }

    // The offsets file beside the written bank: those beside the bank the
    // fit started from, with the fitted program's own in place of its old.
    void writeOffsets(const std::vector<int>& notes)
    {
        if (options.saveBankPath.empty())
            return;
        QzBankCalibration all = startOffsets;
        std::map<int, double>& program = all.offsets[options.program];
        program.clear();
        all.attackOffsets.erase(options.program);
        for (int note : notes)
        {
            program[note] = offsetsAtTriggers[note] / 1000.0;
            if (options.attack)
                all.attackOffsets[options.program][note] = offsets[note] / 1000.0;
        }
        all.levelsDb[options.program] =
            options.levelCalibration ? QzLevelCalibration::cReferenceLevelDb : NAN;
        const std::string text = formatNoteOffsets(all);
        writeFile(noteOffsetsPathOf(options.saveBankPath),
                  std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // --evaluate --align: the program's stored offsets, as shifts for the
    // notes --shift leaves alone.
    void alignNotes()
    {
        QzBankCalibration all;
        std::string error;
        if (!readNoteOffsets(noteOffsetsPathOf(options.bankPath), all, error))
            throw QzFitError("--align: " + error);
        if (!addAligningShifts(options.attack ? all.attackOffsets : all.offsets, options.program,
                               shifts))
            throw QzFitError("--align: " + noteOffsetsPathOf(options.bankPath) +
                             " has no offsets for program " + std::to_string(options.program));
    }

    // Velocities: a straight line from the measured to the true ones, which
    // the compander draws with threshold 0 (out = in / ratio + gain).
    void fitCompander(QzBandPlan& plan, int bandNote, int note,
                      const std::vector<QzPassNotes>& results)
    {
        std::vector<std::pair<double, double>> pairs;
        bool velocities = true;
        for (std::size_t r = 0; r < train.size(); ++r)
        {
            velocities = velocities && train[r].truth.hasVelocity;
            const QzMatchResult m = matchNotes(results[r][static_cast<std::size_t>(bandNote)],
                                               hitsOf(train[r], note), cLooseTolerance);
            pairs.insert(pairs.end(), m.velocities.begin(), m.velocities.end());
        }
        if (!velocities || pairs.size() < 2)
            return;
        double mt = 0, md = 0;
        for (const auto& p : pairs)
        {
            mt += p.first;
            md += p.second;
        }
        mt /= pairs.size();
        md /= pairs.size();
        double sdd = 0, sdt = 0;
        for (const auto& p : pairs)
        {
            sdd += (p.second - md) * (p.second - md);
            sdt += (p.second - md) * (p.first - mt);
        }
        if (sdd <= 0.0 || sdt <= 0.0)
            return;
        const double slope = std::min(8.0, std::max(0.125, sdt / sdd));
        const double ratio = std::min(8.0, std::max(0.125, 1.0 / slope));
        const double gain = std::min(400.0, std::max(-400.0, std::round(mt - md / ratio)));
        plan.ratio = normalisedFor(layout.band[kRatio][0], ratio);
        plan.companderGain = normalisedFor(layout.band[kCompanderGain][0], gain);
    }

    void evaluate()
    {
        const std::map<int, int> bands = programBands();
        std::vector<int> notes = options.notes;
        if (notes.empty())
            for (const auto& b : bands)
                notes.push_back(b.first);
        for (int note : notes)
            if (bands.find(note) == bands.end())
                throw QzFitError("note " + std::to_string(note) + ": no band of program " +
                                 std::to_string(options.program) +
                                 " plays it (its bands that are on play " + describeNotes(bands) +
                                 ")");
        report(nullptr, notes);
    }

    static std::string describeNotes(const std::map<int, int>& bands)
    {
        if (bands.empty())
            return "no notes";
        std::string text;
        for (const auto& b : bands)
            text += (text.empty() ? "" : ", ") + std::to_string(b.first);
        return "notes " + text;
    }

    void report(const QzPassPlan* plan, const std::vector<int>& notes)
    {
        std::fprintf(out, "%-4s %-9s %5s  %-17s  %-17s  %9s  %5s\n", "note", "set", "hits",
                     "+-20 ms: F  P  R", "+-50 ms: F  P  R", "offset", "vel.r");
        const std::vector<QzRecording>* sets[2] = {&train, &judge};
        const char* setNames[2] = {"fit", "held-out"};
        std::vector<std::vector<QzPassNotes>> results[2];
        std::vector<QzPassPlan> plans;
        if (plan != nullptr)
            plans.push_back(*plan);
        for (int s = 0; s < 2; ++s)
            if (!sets[s]->empty())
                runJobs(plan != nullptr ? &plans : nullptr, *sets[s], results[s]);
        for (std::size_t i = 0; i < notes.size(); ++i)
            for (int s = 0; s < 2; ++s)
            {
                if (sets[s]->empty())
                    continue;
                QzNoteReport r;
                std::vector<double> triggerOffsets;
                for (std::size_t k = 0; k < sets[s]->size(); ++k)
                {
                    const std::vector<QzDetectedNote>& found =
                        results[s][0][k][static_cast<std::size_t>(notes[i])];
                    r.add(found, hitsOf((*sets[s])[k], notes[i]));
                    std::vector<QzDetectedNote> atTriggers(found);
                    for (QzDetectedNote& n : atTriggers)
                        n.seconds = n.triggerSeconds;
                    const QzMatchResult m =
                        matchNotes(atTriggers, hitsOf((*sets[s])[k], notes[i]), cLooseTolerance);
                    triggerOffsets.insert(triggerOffsets.end(), m.offsets.begin(), m.offsets.end());
                }
                const double offsetMs = 1000.0 * median(r.offsets);
                std::fprintf(out,
                             "%-4d %-9s %5ld  %.3f %.3f %.3f  %.3f %.3f %.3f  %+6.1f ms  %5.3f\n",
                             notes[i], setNames[s], r.hits, r.tight.fMeasure(), r.tight.precision(),
                             r.tight.recall(), r.loose.fMeasure(), r.loose.precision(),
                             r.loose.recall(), offsetMs, correlation(r.velocities));
                if (s == 0)
                {
                    offsets[notes[i]] = offsetMs;
                    offsetsAtTriggers[notes[i]] = 1000.0 * median(triggerOffsets);
                }
            }
        std::fflush(out);
    }

    void printSettings(const QzPassPlan& best, const std::vector<int>& notes)
    {
        QzPluginHost& host = setup.getHost();
        std::string shifts;
        for (std::size_t c = 0; c < notes.size(); ++c)
        {
            const QzBandPlan& plan = best[c];
            std::string line =
                "band " + std::to_string(c + 1) + " note " + std::to_string(notes[c]) + ":";
            for (int k = 0; k < cSearched; ++k)
            {
                const VstInt32 index = layout.band[k][0];
                const float before = host.getParameter(index);
                host.setParameter(index, plan.settings[static_cast<std::size_t>(k)]);
                const std::string label = host.getParameterLabel(index);
                line += std::string(" ") + cKindTitles[k] + " " + host.getParameterDisplay(index) +
                        (label.empty() ? "" : " " + label) + ",";
                host.setParameter(index, before);
            }
            auto shown = [&](VstInt32 index, float value)
            {
                const float before = host.getParameter(index);
                host.setParameter(index, value);
                const std::string text = host.getParameterDisplay(index);
                host.setParameter(index, before);
                return text;
            };
            line += " compander ratio " + shown(layout.band[kRatio][0], plan.ratio) + " gain " +
                    shown(layout.band[kCompanderGain][0], plan.companderGain);
            std::fprintf(out, "%s\n", line.c_str());
            const long shiftMs = std::lround(-offsets[notes[c]]);
            if (shiftMs != 0 &&
                std::find(notes.begin(), notes.begin() + c, notes[c]) == notes.begin() + c)
                shifts += " --shift " + std::to_string(notes[c]) + "=" + (shiftMs > 0 ? "+" : "") +
                          std::to_string(shiftMs) + "ms";
        }
        std::fprintf(out, "notes onto the hits: qztympora-convert%s\n",
                     shifts.empty() ? " (no shift needed)" : shifts.c_str());
    }

    void printSpeed()
    {
        if (searchSeconds <= 0.0 || searchPasses == 0)
            return;
        const double secondsPerPass = searchAudioSeconds / searchPasses;
        std::fprintf(out,
                     "search: %zu passes of %d candidates over %.1f s of audio each, %.1f s with "
                     "%zu instances: %.2f passes/s, %.0fx real time\n",
                     searchPasses, cBands, secondsPerPass, searchSeconds, instances.size(),
                     searchPasses / searchSeconds, searchAudioSeconds / searchSeconds);
    }

    void writeProgram(const QzPassPlan& best, const std::vector<int>& notes)
    {
        QzPluginHost& host = setup.getHost();
        for (int b = 0; b < cBands; ++b)
        {
            const bool fitted = b < static_cast<int>(notes.size());
            if (!fitted)
            {
                host.setParameter(layout.band[kBandState][b], 0.0f);
                host.setParameter(layout.band[kMidiState][b], 0.0f);
                host.setParameter(layout.band[kAudioState][b], 0.0f);
                continue;
            }
            const QzBandPlan& plan = best[static_cast<std::size_t>(b)];
            for (int k = 0; k < cSearched; ++k)
                host.setParameter(layout.band[k][b], plan.settings[static_cast<std::size_t>(k)]);
            host.setParameter(
                layout.band[kNote][b],
                noteValue[static_cast<std::size_t>(notes[static_cast<std::size_t>(b)])]);
            host.setParameter(layout.band[kChannel][b], plan.channel);
            host.setParameter(layout.band[kUseVelocity][b], 1.0f);
            host.setParameter(layout.band[kRatio][b], plan.ratio);
            host.setParameter(layout.band[kCompanderThreshold][b], plan.companderThreshold);
            host.setParameter(layout.band[kCompanderGain][b], plan.companderGain);
            host.setParameter(layout.band[kMidiState][b], 1.0f);
            host.setParameter(layout.band[kAudioState][b], 1.0f);
            host.setParameter(layout.band[kBandState][b], 1.0f);
        }
        // The filtered bands are what a user hears beside the notes.
        host.setParameter(layout.outputMode, 1.0f);
        if (!options.programName.empty())
            host.setProgramName(options.programName);

        if (!options.savePresetPath.empty())
        {
            QzVstFile::Program program;
            program.fxId = host.getUniqueId();
            program.fxVersion = host.getVendorVersion();
            program.numParams = host.getNumParams();
            program.name = host.getProgramName();
            program.chunk = chunk(true);
            writeFile(options.savePresetPath, QzVstFile::encodeProgram(program));
        }
        if (!options.saveBankPath.empty())
        {
            // The bank loads with the program that was current in the bank
            // it started from, or with the first.
            host.setProgram(bankCurrentProgram >= 0 && bankCurrentProgram < host.getNumPrograms()
                                ? bankCurrentProgram
                                : 0);
            QzVstFile::Bank bank;
            bank.fxId = host.getUniqueId();
            bank.fxVersion = host.getVendorVersion();
            bank.numPrograms = host.getNumPrograms();
            bank.currentProgram = host.getProgram();
            bank.chunk = chunk(false);
            writeFile(options.saveBankPath, QzVstFile::encodeBank(bank));
        }
    }

    std::vector<std::uint8_t> chunk(bool preset)
    {
        QzPluginHost& host = setup.getHost();
        const std::uint8_t* data = nullptr;
        const VstInt32 size = host.programsAreChunks() ? host.getChunk(preset, &data) : 0;
        if (size <= 0 || data == nullptr)
            throw QzFitError("the plug-in gave no settings chunk to save");
        return std::vector<std::uint8_t>(data, data + size);
    }

    const QzFitOptions& options;
    std::FILE* out;
    std::FILE* err;
    std::vector<QzRecording> train, judge;
    QzInstance setup;
    std::vector<std::unique_ptr<QzInstance>> instances;
    QzLayout layout = {};
    VstInt32 bankCurrentProgram = -1;
    std::array<float, cMidiNotes> noteValue = {};
    float channelValue = 0, neutralRatio = 0, neutralCompanderThreshold = 0,
          neutralCompanderGain = 0;
    std::map<int, double> offsets; // ms, by note, of the fitted notes
    // ms, by note, of the fitted notes at the triggers (the same as offsets
    // with --no-attack).
    std::map<int, double> offsetsAtTriggers;
    std::map<int, double> shifts;  // seconds added to the notes' times
    QzBankCalibration startOffsets; // beside --bank, kept for the other programs
    double velocityWeight = 0.0;   // of the fit's score
    int sweepCount = 0;
    std::size_t passesRun = 0;
    double audioSecondsRun = 0.0;
    std::size_t searchPasses = 0;
    double searchAudioSeconds = 0.0;
    double searchSeconds = 0.0;
};

} // namespace

int runFitter(const QzFitOptions& options, std::FILE* out, std::FILE* err)
{
    try
    {
        QzFitter fitter(options, out, err);
        fitter.run();
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(err, "qztympora-fit: out of memory\n");
    }
    catch (const std::exception& failure)
    {
        std::fprintf(err, "qztympora-fit: %s\n", failure.what());
    }
    return 1;
}
