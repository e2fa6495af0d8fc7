/*
 * Plays whole recordings through hosted plug-in instances and turns the note-ons they send into
 * timed notes, one list per note number. An instance is loaded once and then run repeatedly: a run
 * writes the plan, renders the audio in blocks, and only then collects the events and corrects
 * their times for latency, attack and shift before any bleed rejection. The pool numbers all plan
 * and recording pairs and lets its threads draw the numbers from one shared atomic counter. Each
 * pair has its own slot in the results, so the threads need no lock.
 */
#include "QzFitInstances.h"

#include "QzNoteBands.h"

#include "QzParameterValue.h"
#include "QzToolError.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// Serves both as the block size announced to the host and as the length of the buffers in run, so
// no block can outgrow them.
constexpr VstInt32 cBlockFrames = 4096;
constexpr std::uint8_t cNoteOnStatus = 0x90;
} // namespace

void QzFitInstance::load(const std::string& path)
{
    std::string error;
    if (!host.load(path, error))
        throw QzToolError(error);
    host.setBlockSize(cBlockFrames);
}

void QzFitInstance::run(const QzPassPlan* plan, const QzFitLayout& layout,
                        const QzRecording& recording, const std::map<int, double>& shifts,
                        QzPassNotes& notes)
{
    // The rate starts at 0, so the first recording sets it; later runs repeat the call only when
    // the rate changes.
    if (recording.sampleRate != rate)
    {
        host.setSampleRate(recording.sampleRate);
        rate = recording.sampleRate;
    }
    // Without a plan the instance keeps the settings it has, which is how a program is judged as
    // it stands.
    if (plan != nullptr)
        writeBandPlan(host, layout, *plan, QzPlanAudio::Silent);
    for (auto& n : notes)
        n.clear();
    std::vector<float> out0(cBlockFrames), out1(cBlockFrames), in0(cBlockFrames), in1(cBlockFrames);
    float* inputs[QzPluginHost::cChannels] = {in0.data(), in1.data()};
    float* outputs[QzPluginHost::cChannels] = {out0.data(), out1.data()};
    host.resume();
    // The left channel sets the length, and the right is read at the same indices, so it must be
    // at least as long.
    const std::int64_t frames = static_cast<std::int64_t>(recording.left.size());
    // Silence after the end lets the last hits come out.
    const std::int64_t total = frames + std::max<VstInt32>(host.getLatency(), 0);
    // With 10000 frames and a latency of 500 the total is 10500, run as blocks of 4096, 4096 and
    // 2308 frames.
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
        throw QzToolError("out of memory while collecting the plug-in's MIDI events");
    // A program that sends its notes on their attacks itself (its attack
    // window shows above 0) has them there already.
    double window = 0.0;
    int decimals = 0;
    const bool placedByPlugin =
        layout.attackWindow >= 0 &&
        parseDisplayNumber(host.getParameterDisplay(layout.attackWindow), window, decimals) &&
        window > 0.0;
    // No refiner means that a note's attack is its trigger, either because the plug-in has placed
    // it already or because the recording carries no attack data.
    const QzOnsetRefiner* const refiner = placedByPlugin ? nullptr : recording.attacks.get();
    // The wait for ring notes lies after the scan window: no attack there.
    const long ringWait = refiner != nullptr ? qzRingWaitFrames(host, rate) : 0;
    for (const QzHostMidiEvent& event : events)
    {
        // In MIDI a note-on with velocity 0 is a note-off; the mask drops the channel, so notes of
        // every channel count.
        if ((event.data[0] & 0xF0) != cNoteOnStatus || event.data[2] == 0)
            continue;
        const int note = event.data[1] & 0x7F;
        const auto shift = shifts.find(note);
        const double shiftSeconds = shift != shifts.end() ? shift->second : 0.0;
        // Takes the latency out again: block start 8192, delta 100 and latency 480 give frame
        // 7812, which is 0.16275 s at 48 kHz.
        const std::int64_t trigger = event.blockStart + event.deltaFrames - event.latency;
        const std::int64_t attack =
            refiner != nullptr
                ? refiner->attackOf(trigger, std::max<long>(event.latency - ringWait, 0))
                : trigger;
        notes[static_cast<std::size_t>(note)].push_back(
            {attack / static_cast<double>(rate) + shiftSeconds, event.data[2],
             trigger / static_cast<double>(rate) + shiftSeconds});
    }
    // The attack search moves each note by its own amount, so the order of arrival need not be the
    // order in time.
    for (auto& n : notes)
        std::stable_sort(n.begin(), n.end(),
                         [](const QzDetectedNote& a, const QzDetectedNote& b)
                         { return a.seconds < b.seconds; });
    if (!recording.bleed)
        return;
    // The session's bleed rejection judges a band's notes as those of the
    // note its plan names, where the band sends another (a candidate's).
    std::array<int, cMidiNotes> judgedAs;
    for (int n = 0; n < cMidiNotes; ++n)
        judgedAs[static_cast<std::size_t>(n)] = n;
    // If two active bands send the same note, the later band in the plan decides what it is judged
    // as.
    if (plan != nullptr)
        for (const QzBandPlan& band : *plan)
            if (band.on && band.noteNumber >= 0 && band.bleedNote >= 0)
                judgedAs[static_cast<std::size_t>(band.noteNumber)] = band.bleedNote;
    for (std::size_t note = 0; note < notes.size(); ++note)
    {
        std::vector<QzDetectedNote>& found = notes[note];
        if (found.empty())
            continue;
        std::vector<double> seconds;
        for (const QzDetectedNote& n : found)
            seconds.push_back(n.seconds);
        const std::vector<bool> kept = recording.bleed(judgedAs[note], seconds);
        std::size_t keptCount = 0;
        // Compacts in place: keptCount never passes n, so no note is overwritten before it has
        // been read.
        for (std::size_t n = 0; n < found.size(); ++n)
            if (kept[n])
                found[keptCount++] = found[n];
        found.resize(keptCount);
    }
}

void QzFitInstancePool::load(int count, const std::string& path)
{
    instances.resize(static_cast<std::size_t>(std::max(1, count)));
    for (auto& instance : instances)
    {
        instance.reset(new QzFitInstance);
        instance->load(path);
    }
}

void QzFitInstancePool::run(const std::vector<QzPassPlan>* plans,
                            const std::vector<QzRecording>& recordings, const QzFitLayout& layout,
                            const std::map<int, double>& shifts,
                            std::vector<std::vector<QzPassNotes>>& results)
{
    const std::size_t passes = plans != nullptr ? plans->size() : 1;
    // Sized in full before any thread starts, because the threads hold references into it while
    // they run.
    results.assign(passes, std::vector<QzPassNotes>(recordings.size()));
    const std::size_t jobs = passes * recordings.size();
    std::atomic<std::size_t> next(0);
    std::vector<std::string> failures(instances.size());
    auto work = [&](std::size_t t)
    {
        try
        {
            // With 3 recordings, job 7 is plan 2 and recording 1. Without recordings there are no
            // jobs, so the division is never reached.
            for (std::size_t j = next++; j < jobs; j = next++)
            {
                const std::size_t p = j / recordings.size();
                const std::size_t r = j % recordings.size();
                instances[t]->run(plans != nullptr ? &(*plans)[p] : nullptr, layout, recordings[r],
                                  shifts, results[p][r]);
            }
        }
        catch (const std::exception& failure)
        {
            failures[t] = failure.what();
            // Moves the counter to the end, so the other threads finish the pass they are in and
            // take no more.
            next = jobs;
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < instances.size(); ++t)
        threads.emplace_back(work, t);
    // The calling thread drives instance 0 itself, which is why load makes at least one instance
    // and the loop above starts at 1.
    work(0);
    for (std::thread& thread : threads)
        thread.join();
    // Thrown only after every thread has joined; of several failures the one of the lowest thread
    // number is reported, and the totals below stay as they were.
    for (const std::string& failure : failures)
        if (!failure.empty())
            throw QzToolError(failure);
    passesRun += jobs;
    for (const QzRecording& r : recordings)
        audioSecondsRun += (plans != nullptr ? passes : 1) * r.left.size() / r.sampleRate;
}

void QzFitInstancePool::unload()
{
    for (auto& instance : instances)
        instance->getHost().unload();
}
