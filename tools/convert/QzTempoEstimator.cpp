#include "QzTempoEstimator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace
{

constexpr double cPi = 3.14159265358979323846;
// Fewer notes than this tell no tempo.
constexpr std::size_t cMinimumNotes = 8;
// Kicks and snares each, for the backbeat to decide among the pulses.
constexpr std::size_t cMinimumBackbeatNotes = 4;
// A backbeat weaker than this decides nothing.
constexpr double cMinimumBackbeat = 0.03;
// A snare note this close to a kick is taken for the kick heard in the
// snare's band (in a mix, kick and hi-hat together often sound so), not
// for a backbeat.
constexpr double cSnareOnKickSeconds = 0.03;
// The coarse search looks at the notes of the first this many seconds,
// the fine search at all of them.
constexpr double cCoarseSeconds = 120.0;
// The coarse search steps the period by this share; the fine search then
// narrows each candidate down to a small fraction of it.
constexpr double cCoarseStep = 0.002;
constexpr int cFineSteps = 40;
// The pulse's multiples that may be the beat.
constexpr double cLevels[] = {0.5, 1.0, 2.0, 3.0, 4.0};
// Without a backbeat, the beat is the pulse's level in this range.
constexpr double cPlainLowBpm = 80.0;
constexpr double cPlainHighBpm = 160.0;

bool isKick(int note)
{
    return note == 35 || note == 36;
}

bool isSnare(int note)
{
    return note >= 37 && note <= 40;
}

struct Weighted
{
    double seconds;
    double weight;
};

// The weighted circular mean of the notes' phases at the period: its
// length tells how firmly they keep to it (1: all on the grid).
std::complex<double> resultant(const std::vector<Weighted>& notes, double period)
{
    std::complex<double> sum(0.0, 0.0);
    double total = 0.0;
    for (const Weighted& n : notes)
    {
        const double phase = 2.0 * cPi * n.seconds / period;
        sum += n.weight * std::complex<double>(std::cos(phase), std::sin(phase));
        total += n.weight;
    }
    return total > 0.0 ? sum / total : sum;
}

// The notes by what they tell: all of them; the kicks and snares, which
// keep to the beats; and the snares of the backbeat, without those on a
// kick.
struct Classes
{
    std::vector<Weighted> all, beats, kicks, snares;

    Classes before(double seconds) const
    {
        Classes early;
        const auto keep = [seconds](const std::vector<Weighted>& from, std::vector<Weighted>& to)
        {
            for (const Weighted& w : from)
                if (w.seconds < seconds)
                    to.push_back(w);
        };
        keep(all, early.all);
        keep(beats, early.beats);
        keep(kicks, early.kicks);
        keep(snares, early.snares);
        return early;
    }
};

// How firmly the notes keep to a grid of the period: the kicks and snares,
// and all notes.
double grid(const Classes& c, double period)
{
    const double all = std::abs(resultant(c.all, period));
    return c.beats.empty() ? all : all + std::abs(resultant(c.beats, period));
}

// Kicks and snares opposite each other at two beats: positive for a
// backbeat at this beat period, negative or small at half or double it.
double backbeat(const Classes& c, double beat)
{
    const std::complex<double> k = resultant(c.kicks, 2.0 * beat);
    const std::complex<double> s = resultant(c.snares, 2.0 * beat);
    return -(k * std::conj(s)).real();
}

// The period of the firmest grid in [low, high]: searched coarsely on a
// logarithmic grid over the first notes, then refined around the best few
// over all of them.
double firmestPeriod(const Classes& c, double low, double high)
{
    std::vector<std::pair<double, double>> coarse;
    const Classes early = c.before(c.all.front().seconds + cCoarseSeconds);
    for (double p = low; p <= high; p *= 1.0 + cCoarseStep)
        coarse.push_back({grid(early, p), p});
    std::sort(coarse.begin(), coarse.end(),
              [](const std::pair<double, double>& a, const std::pair<double, double>& b)
              { return a.first > b.first; });
    double best = -1.0;
    double period = low;
    const std::size_t candidates = std::min<std::size_t>(coarse.size(), 8);
    for (std::size_t k = 0; k < candidates; ++k)
        for (int f = -cFineSteps; f <= cFineSteps; ++f)
        {
            const double p =
                coarse[k].second * (1.0 + cCoarseStep * static_cast<double>(f) / cFineSteps);
            const double s = grid(c, p);
            if (s > best)
            {
                best = s;
                period = p;
            }
        }
    return period;
}

// The period near the given one (within a coarse step) of the firmest grid.
double refined(const Classes& c, double period)
{
    double best = -1.0;
    double found = period;
    for (int f = -cFineSteps; f <= cFineSteps; ++f)
    {
        const double p = period * (1.0 + cCoarseStep * static_cast<double>(f) / cFineSteps);
        const double s = grid(c, p);
        if (s > best)
        {
            best = s;
            found = p;
        }
    }
    return found;
}

double wrap(double seconds, double period)
{
    const double r = std::fmod(seconds, period);
    return r < 0.0 ? r + period : r;
}

Classes classify(const std::vector<QzTempoEstimator::Note>& notes)
{
    std::vector<QzTempoEstimator::Note> sorted(notes);
    std::sort(sorted.begin(), sorted.end(),
              [](const QzTempoEstimator::Note& a, const QzTempoEstimator::Note& b)
              { return a.seconds < b.seconds; });
    Classes c;
    std::vector<double> kickTimes;
    for (const QzTempoEstimator::Note& n : sorted)
        if (isKick(n.note))
            kickTimes.push_back(n.seconds);
    for (const QzTempoEstimator::Note& n : sorted)
    {
        const Weighted w = {n.seconds, std::max(1, std::min(127, n.velocity)) / 127.0};
        c.all.push_back(w);
        if (isKick(n.note))
        {
            c.kicks.push_back(w);
            c.beats.push_back(w);
        }
        else if (isSnare(n.note))
        {
            c.beats.push_back(w);
            const auto near = std::lower_bound(kickTimes.begin(), kickTimes.end(),
                                               n.seconds - cSnareOnKickSeconds);
            if (near == kickTimes.end() || *near > n.seconds + cSnareOnKickSeconds)
                c.snares.push_back(w);
        }
    }
    return c;
}

} // namespace

QzTempoEstimator::Estimate QzTempoEstimator::estimate(const std::vector<Note>& notes)
{
    Estimate result;
    if (notes.size() < cMinimumNotes)
        return result;
    const Classes c = classify(notes);
    const double lowest = 60.0 / cMaximumBpm;
    const double highest = 60.0 / cMinimumBpm;
    // The pulse: the firmest grid, which is the finest level of the meter
    // that the notes keep to well (a finer grid holds every note of a
    // coarser one).
    const double pulse = firmestPeriod(c, lowest, highest);

    // The beat among the pulse's levels: the one of the strongest backbeat,
    // else the one in the plain range.
    const bool withBackbeat =
        c.kicks.size() >= cMinimumBackbeatNotes && c.snares.size() >= cMinimumBackbeatNotes;
    double beat = 0.0;
    double strongest = cMinimumBackbeat;
    double firmest = -1.0;
    double plain = 0.0;
    for (double level : cLevels)
    {
        const double candidate = pulse * level;
        if (candidate < lowest * (1.0 - cCoarseStep) || candidate > highest * (1.0 + cCoarseStep))
            continue;
        const double period = refined(c, candidate);
        if (withBackbeat && backbeat(c, period) > strongest)
        {
            strongest = backbeat(c, period);
            beat = period;
        }
        const double bpm = 60.0 / period;
        if (bpm >= cPlainLowBpm && bpm < cPlainHighBpm && grid(c, period) > firmest)
        {
            firmest = grid(c, period);
            plain = period;
        }
    }
    if (beat == 0.0)
        beat = plain != 0.0 ? plain : pulse;
    result.found = true;
    result.bpm = 60.0 / beat;
    result.confidence = std::abs(resultant(c.all, beat));

    // The beats' phase: that of the kicks and snares where there are any,
    // else of all notes.
    const std::vector<Weighted>& onBeats =
        c.beats.size() >= cMinimumBackbeatNotes ? c.beats : c.all;
    const double beatPhase = wrap(std::arg(resultant(onBeats, beat)) / (2.0 * cPi) * beat, beat);
    // Of the bar's four beats, the first is a kick beat (beats 1 and 3 take
    // the kicks, 2 and 4 the snares) and of the two kick beats the one the
    // kicks favour over the bar.
    const std::vector<Weighted>& kicks = c.kicks.empty() ? c.all : c.kicks;
    const std::complex<double> bar = resultant(kicks, 4.0 * beat);
    const std::complex<double> half = resultant(kicks, 2.0 * beat);
    double bestBar = -1e300;
    double downbeat = beatPhase;
    for (int b = 0; b < 4; ++b)
    {
        const double start = beatPhase + b * beat;
        const double s = (half * std::polar(1.0, -2.0 * cPi * start / (2.0 * beat))).real() +
                         0.5 * (bar * std::polar(1.0, -2.0 * cPi * start / (4.0 * beat))).real();
        if (s > bestBar)
        {
            bestBar = s;
            downbeat = start;
        }
    }
    result.firstDownbeatSeconds = wrap(downbeat, 4.0 * beat);
    return result;
}

std::string QzTempoEstimator::summaryText(const Estimate& estimate, double writtenBpm)
{
    char text[128];
    if (!estimate.found)
        std::snprintf(text, sizeof(text), " at %.1f BPM (too few notes to find a tempo)",
                      writtenBpm);
    else
        std::snprintf(text, sizeof(text),
                      " at %.1f BPM found from the notes, first downbeat at %.3f s", estimate.bpm,
                      estimate.firstDownbeatSeconds);
    return text;
}
