/*
 * Prints the outcome of a fit as text on an open stream: how well the notes match the truth, the
 * settings of each band and the speed of the search. The match report plays each non-empty set of
 * recordings through the instance pool, levels the velocities in place, then scores note by note.
 * Its median offsets come back in milliseconds, the form in which the settings report takes
 * offsets and turns them into shift options for the converter. The settings report uses the
 * plug-in itself to format values, so it borrows the host's parameters and puts them back.
 */
#include "QzFitReport.h"

#include "QzCountText.h"
#include "QzNoteMatch.h"
#include "QzParameterValue.h"
#include "QzVelocityLevel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// Results of one note over a set of recordings.
struct QzNoteReport
{
    QzMatchCounts tight, loose;
    // Offsets and velocity pairs come from the loose matches alone, so a hit found too late for
    // the tight tolerance still counts in the median and the correlation.
    std::vector<double> offsets;
    std::vector<std::pair<double, double>> velocities;
    // Optional hits are left out, so this can be 0 although the truth lists some.
    long hits = 0;

    // Called once per recording. Counts are summed, so the scores pool all recordings and a long
    // one weighs more than a short one.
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

// A value as the plug-in shows it with its unit; a word ("Off") has none.
std::string withUnit(const std::string& text, const std::string& label)
{
    // Both outputs are discarded; only whether the text parses matters. "12.5" with label "ms"
    // gives "12.5 ms", while "Off" stays "Off".
    double number = 0.0;
    int decimals = 0;
    return label.empty() || !parseDisplayNumber(text, number, decimals) ? text : text + " " + label;
}

} // namespace

// The returned map and offsetsAtTriggersMs get entries only for notes with hits in the training
// set, so a caller must expect missing notes. A null plan is passed on to the pool as null.
std::map<int, double>
reportMatches(std::FILE* out, const QzPassPlan* plan, const std::vector<int>& notes,
              const std::vector<QzRecording>& train, const std::vector<QzRecording>& judge,
              QzFitInstancePool& instances, const QzFitLayout& layout,
              const std::map<int, double>& shifts, std::map<int, double>* offsetsAtTriggersMs,
              const std::map<int, double>& velocityLevels)
{
    std::map<int, double> offsets;
    std::fprintf(out, "%-4s %-9s %5s  %-17s  %-17s  %9s  %5s\n", "note", "set", "hits",
                 "+-20 ms: F  P  R", "+-50 ms: F  P  R", "offset", "vel.r");
    // Training comes first: s == 0 below means the fitted set.
    const std::vector<QzRecording>* sets[2] = {&train, &judge};
    const char* setNames[2] = {"fit", "held-out"};
    // Indexed by set, plan, recording and note. At most one plan is run, hence the fixed 0 below.
    std::vector<std::vector<QzPassNotes>> results[2];
    std::vector<QzPassPlan> plans;
    if (plan != nullptr)
        plans.push_back(*plan);
    for (int s = 0; s < 2; ++s)
        if (!sets[s]->empty())
        {
            instances.run(plan != nullptr ? &plans : nullptr, *sets[s], layout, shifts, results[s]);
            // Must precede the scoring, which collects the velocities for the vel.r column.
            levelVelocities(results[s][0], velocityLevels);
        }
    for (std::size_t i = 0; i < notes.size(); ++i)
        for (int s = 0; s < 2; ++s)
        {
            // An empty set was never run, so results[s][0] does not exist for it.
            if (sets[s]->empty())
                continue;
            QzNoteReport r;
            std::vector<double> triggerOffsets;
            for (std::size_t k = 0; k < sets[s]->size(); ++k)
            {
                const std::vector<QzDetectedNote>& found =
                    results[s][0][k][static_cast<std::size_t>(notes[i])];
                r.add(found, hitsOf((*sets[s])[k], notes[i]));
                // A copy is moved back to the trigger times and matched again, which gives the
                // offset without attack placement and leaves the scored notes alone.
                std::vector<QzDetectedNote> atTriggers(found);
                for (QzDetectedNote& n : atTriggers)
                    n.seconds = n.triggerSeconds;
                const QzMatchResult m =
                    matchNotes(atTriggers, hitsOf((*sets[s])[k], notes[i]), cLooseTolerance);
                triggerOffsets.insert(triggerOffsets.end(), m.offsets.begin(), m.offsets.end());
            }
            const double offsetMs = 1000.0 * median(r.offsets);
            // Without hits there is nothing to score: F, precision and recall
            // of nothing would read as a perfect score.
            if (r.hits == 0)
            {
                std::fprintf(out, "%-4d %-9s %5ld  no hits of note %d in the truth (%s sent)\n",
                             notes[i], setNames[s], r.hits, notes[i],
                             qzCountText(r.loose.falsePositives, "note").c_str());
                continue;
            }
            std::fprintf(out, "%-4d %-9s %5ld  %.3f %.3f %.3f  %.3f %.3f %.3f  %+6.1f ms  %5.3f\n",
                         notes[i], setNames[s], r.hits, r.tight.fMeasure(), r.tight.precision(),
                         r.tight.recall(), r.loose.fMeasure(), r.loose.precision(),
                         r.loose.recall(), offsetMs, correlation(r.velocities));
            // Held-out offsets are printed but never returned, so no shift is derived from them.
            if (s == 0)
            {
                offsets[notes[i]] = offsetMs;
                if (offsetsAtTriggersMs != nullptr)
                    (*offsetsAtTriggersMs)[notes[i]] = 1000.0 * median(triggerOffsets);
            }
        }
    std::fflush(out);
    return offsets;
}

// Changes the notes in place. A note without an entry in velocityLevels keeps its velocities, and
// an empty map changes nothing.
void levelVelocities(std::vector<QzPassNotes>& results, const std::map<int, double>& velocityLevels)
{
    for (QzPassNotes& recording : results)
        for (const auto& level : velocityLevels)
        {
            std::vector<QzDetectedNote>& notes = recording[static_cast<std::size_t>(level.first)];
            std::vector<int> velocities;
            for (const QzDetectedNote& n : notes)
                velocities.push_back(n.velocity);
            // One shift per note and recording, worked out from all its velocities before any of
            // them is changed.
            const int shift = QzVelocityLevel::shiftFor(velocities, level.second);
            for (QzDetectedNote& n : notes)
                n.velocity = QzVelocityLevel::shifted(n.velocity, shift);
        }
}

// best and notes run in parallel, guards included: best needs at least as many bands as there are
// notes.
void reportSettings(std::FILE* out, QzPluginHost& host, const QzFitLayout& layout,
                    const QzPassPlan& best, const std::vector<int>& notes,
                    const std::map<int, double>& offsetsMs)
{
    std::string shifts;
    for (std::size_t c = 0; c < notes.size(); ++c)
    {
        const QzBandPlan& plan = best[c];
        std::string line = "band " + std::to_string(c + 1) + (plan.midi ? " note " : " guard ") +
                           std::to_string(notes[c]) + ":";
        for (int k = 0; k < cSearched; ++k)
        {
            // The first band's parameter formats the values of every band, which relies on all
            // bands showing a setting alike.
            const VstInt32 index = layout.band[k][0];
            const float before = host.getParameter(index);
            host.setParameter(index, plan.settings[static_cast<std::size_t>(k)]);
            const std::string label = host.getParameterLabel(index);
            line += std::string(" ") + cKindTitles[k] + " " +
                    withUnit(host.getParameterDisplay(index), label) + ",";
            // Restored only after both display and label have been read.
            host.setParameter(index, before);
        }
        // Sets a value, reads its display text and restores the old value, so the host ends up as
        // it was.
        auto shown = [&](VstInt32 index, float value)
        {
            const float before = host.getParameter(index);
            host.setParameter(index, value);
            const std::string text = host.getParameterDisplay(index);
            host.setParameter(index, before);
            return text;
        };
        if (plan.midi)
            line += " compander ratio " + shown(layout.band[kRatio][0], plan.ratio) + " gain " +
                    shown(layout.band[kCompanderGain][0], plan.companderGain);
        else
            line += " MIDI off";
        if (plan.detector)
            for (int k = 0; k < cDetectorKinds; ++k)
            {
                const VstInt32 index = layout.detector[k][0];
                const std::string text =
                    shown(index, plan.detectorSettings[static_cast<std::size_t>(k)]);
                line += std::string(k == 0 ? ";" : ",") + " " + cDetectorKindTitles[k] + " " +
                        withUnit(text, host.getParameterLabel(index));
            }
        std::fprintf(out, "%s\n", line.c_str());
        // A guard sends no notes, so there is nothing to shift.
        if (!plan.midi)
            continue;
        const auto offset = offsetsMs.find(notes[c]);
        // The shift is the offset negated and rounded: notes 4.2 ms late on note 38 give "--shift
        // 38=-4ms", and an offset of -3.6 gives "+4ms". A missing offset, or one that rounds to 0,
        // adds no option.
        const long shiftMs = std::lround(offset != offsetsMs.end() ? -offset->second : 0.0);
        if (shiftMs != 0 &&
            std::find(notes.begin(), notes.begin() + c, notes[c]) == notes.begin() + c)
            shifts += " --shift " + std::to_string(notes[c]) + "=" + (shiftMs > 0 ? "+" : "") +
                      std::to_string(shiftMs) + "ms";
    }
    std::fprintf(out, "notes onto the hits: qztympora-convert%s\n",
                 shifts.empty() ? " (no shift needed)" : shifts.c_str());
}

// audioSeconds is the total over all passes. With 200 passes, 6000 s of audio and 50 s elapsed it
// prints 30.0 s each, 4.00 passes/s and 120x real time, for all instances together.
void reportSpeed(std::FILE* out, std::size_t passes, double audioSeconds, double seconds,
                 std::size_t instances)
{
    // Both values are divisors below; without them no line is printed.
    if (seconds <= 0.0 || passes == 0)
        return;
    const double secondsPerPass = audioSeconds / passes;
    std::fprintf(out,
                 "search: %s of %d candidates over %.1f s of audio each, %.1f s with "
                 "%s: %.2f passes/s, %.0fx real time\n",
                 qzCountText(static_cast<long>(passes), "pass", "passes").c_str(), cBands,
                 secondsPerPass, seconds,
                 qzCountText(static_cast<long>(instances), "instance").c_str(), passes / seconds,
                 audioSeconds / seconds);
}
