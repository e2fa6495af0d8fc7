#include "QzTempoEstimator.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{

constexpr double cPi = 3.14159265358979323846;
// Fewer notes than this tell no tempo.
constexpr std::size_t cMinimumNotes = 8;
// The coarse search looks at the notes of the first this many seconds;
// the fine search at all of them.
constexpr double cCoarseSeconds = 120.0;
// Kicks and snares each, for the backbeat to decide among the pulses.
constexpr std::size_t cMinimumBackbeatNotes = 4;
// The coarse search steps the period by this share; the fine search then
// narrows each candidate down to a small fraction of it.
constexpr double cCoarseStep = 0.002;
constexpr int cFineSteps = 40;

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

struct Classes
{
    std::vector<Weighted> all, kicks, snares;

    // The notes before the time.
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
        keep(kicks, early.kicks);
        keep(snares, early.snares);
        return early;
    }
};

// Kicks and snares opposite each other at two beats: positive for a
// backbeat at this beat period, negative or small at half or double it.
double backbeat(const Classes& c, double beat)
{
    const std::complex<double> k = resultant(c.kicks, 2.0 * beat);
    const std::complex<double> s = resultant(c.snares, 2.0 * beat);
    return -(k * std::conj(s)).real();
}

// The score the beat period is chosen by: the backbeat where there are
// kicks and snares, weighed with how firmly all notes keep to the beat;
// else the beat grid alone.
double score(const Classes& c, double beat, bool withBackbeat)
{
    const double grid = std::abs(resultant(c.all, beat));
    if (!withBackbeat)
        return grid;
    return std::max(0.0, backbeat(c, beat)) * (0.5 + grid);
}

// The best period of the score in [low, high], searched coarsely on a
// logarithmic grid and refined around the best few.
double bestPeriod(const Classes& c, double low, double high, bool withBackbeat, double& best)
{
    std::vector<std::pair<double, double>> coarse;
    const Classes early = c.before(c.all.front().seconds + cCoarseSeconds);
    for (double p = low; p <= high; p *= 1.0 + cCoarseStep)
        coarse.push_back({score(early, p, withBackbeat), p});
    std::sort(coarse.begin(), coarse.end(),
              [](const std::pair<double, double>& a, const std::pair<double, double>& b)
              { return a.first > b.first; });
    best = -1.0;
    double period = low;
    const std::size_t candidates = std::min<std::size_t>(coarse.size(), 8);
    for (std::size_t k = 0; k < candidates; ++k)
        for (int f = -cFineSteps; f <= cFineSteps; ++f)
        {
            const double p =
                coarse[k].second * (1.0 + cCoarseStep * static_cast<double>(f) / cFineSteps);
            const double s = score(c, p, withBackbeat);
            if (s > best)
            {
                best = s;
                period = p;
            }
        }
    return period;
}

double wrap(double seconds, double period)
{
    const double r = std::fmod(seconds, period);
    return r < 0.0 ? r + period : r;
}

} // namespace

QzTempoEstimator::Estimate QzTempoEstimator::estimate(const std::vector<Note>& notes)
{
    Estimate result;
    if (notes.size() < cMinimumNotes)
        return result;
    Classes c;
    std::vector<Note> sorted(notes);
    std::sort(sorted.begin(), sorted.end(),
              [](const Note& a, const Note& b) { return a.seconds < b.seconds; });
    for (const Note& n : sorted)
    {
        const Weighted w = {n.seconds, std::max(1, std::min(127, n.velocity)) / 127.0};
        c.all.push_back(w);
        if (isKick(n.note))
            c.kicks.push_back(w);
        else if (isSnare(n.note))
            c.snares.push_back(w);
    }
    const bool withBackbeat =
        c.kicks.size() >= cMinimumBackbeatNotes && c.snares.size() >= cMinimumBackbeatNotes;
    double best = 0.0;
    double beat = 0.0;
    if (withBackbeat)
    {
        beat = bestPeriod(c, 60.0 / cMaximumBpm, 60.0 / cMinimumBpm, true, best);
        if (best <= 0.0)
            beat = 0.0;
    }
    if (beat == 0.0)
        beat = bestPeriod(c, 60.0 / 160.0, 60.0 / 80.0, false, best);
    result.found = true;
    result.bpm = 60.0 / beat;
    result.confidence = std::abs(resultant(c.all, beat));

    // The beats' phase: that of the kicks and snares where there are any,
    // else of all notes.
    std::vector<Weighted> both = c.kicks;
    both.insert(both.end(), c.snares.begin(), c.snares.end());
    const std::vector<Weighted>& onBeats = both.size() >= cMinimumBackbeatNotes ? both : c.all;
    const double beatPhase = wrap(std::arg(resultant(onBeats, beat)) / (2.0 * cPi) * beat, beat);
    // Of the bar's four beats, the first is a kick beat (beats 1 and 3 take
    // the kicks, 2 and 4 the snares) and of the two kick beats the one the
    // kicks favour over the bar.
    const std::vector<Weighted>& kicks = c.kicks.empty() ? c.all : c.kicks;
    double bestBar = -1e300;
    double downbeat = beatPhase;
    for (int b = 0; b < 4; ++b)
    {
        const double start = beatPhase + b * beat;
        const std::complex<double> bar = resultant(kicks, 4.0 * beat) *
                                         std::polar(1.0, -2.0 * cPi * start / (4.0 * beat));
        const std::complex<double> half = resultant(kicks, 2.0 * beat) *
                                          std::polar(1.0, -2.0 * cPi * start / (2.0 * beat));
        const double s = half.real() + 0.5 * bar.real();
        if (s > bestBar)
        {
            bestBar = s;
            downbeat = start;
        }
    }
    result.firstDownbeatSeconds = wrap(downbeat, 4.0 * beat);
    return result;
}
