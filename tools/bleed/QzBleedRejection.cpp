#include "QzBleedRejection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// A note this quiet in its own band measures nothing.
constexpr double cSilentLevel = 1e-9;
// The level of a moment a channel's recording does not reach.
constexpr double cNotRecorded = -1.0;

// Leakage only ever adds to what a band hears, so a ratio measured at one
// note can be too high (the other band's own ring, noise or drum) but
// hardly too low: the lower part of the measured ratios is the better
// estimate.
constexpr double cLeakageQuantile = 0.25;
// A microphone hears every other drum at least this many dB below the
// loudest it hears (its own drum's loud hits): anything louder is its own.
constexpr double cOwnHitDb = 6.0;
// Whether a channel still sounds just before a note: within this many dB of
// its loudest, in this span before the note's window.
constexpr double cSoundingDb = 30.0;
constexpr double cBeforeSeconds = 0.010;
// The channel's loud hits, which learningRangeDb counts down from.
constexpr double cLoudQuantile = 0.9;

double quantile(std::vector<double>& values, double q)
{
    if (values.empty())
        return 0.0;
    const std::size_t k = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

} // namespace

double QzBleedRejection::peakOf(const QzBleedChannel& channel, double fromSeconds,
                                double toSeconds) const
{
    const double first = std::floor(fromSeconds * framesPerSecond);
    const double last = std::ceil(toSeconds * framesPerSecond);
    const double size = static_cast<double>(channel.levels.size());
    if (last < 0.0 || first >= size)
        return cNotRecorded;
    const std::size_t begin = static_cast<std::size_t>(std::max(first, 0.0));
    const std::size_t end = static_cast<std::size_t>(std::min(last, size));
    float peak = 0.0f;
    for (std::size_t i = begin; i < end; ++i)
        peak = std::max(peak, channel.levels[i]);
    return peak;
}

double QzBleedRejection::peakAround(const QzBleedChannel& channel, double seconds) const
{
    return peakOf(channel, seconds - windowBeforeSeconds, seconds + windowAfterSeconds);
}

bool QzBleedRejection::hasNoteNear(const QzBleedChannel& channel, std::size_t index,
                                   double seconds) const
{
    const std::vector<double>& times = channel.noteSeconds;
    auto it = std::lower_bound(times.begin(), times.end(), seconds - coincidenceSeconds);
    for (; it != times.end() && *it <= seconds + coincidenceSeconds; ++it)
        if (results[index][static_cast<std::size_t>(it - times.begin())].kept)
            return true;
    return false;
}

void QzBleedRejection::run(const std::vector<QzBleedChannel>& channels)
{
    channelCount = channels.size();
    pairs.assign(channelCount * channelCount, Pair());
    ownLevel.assign(channelCount, {});
    crossLevel.assign(channelCount * channelCount, {});
    crossBefore.assign(channelCount * channelCount, {});
    loudest.assign(channelCount, 0.0);
    results.assign(channelCount, {});
    for (std::size_t a = 0; a < channelCount; ++a)
        for (float level : channels[a].levels)
            loudest[a] = std::max(loudest[a], static_cast<double>(level));
    for (std::size_t a = 0; a < channelCount; ++a)
    {
        const std::vector<double>& times = channels[a].noteSeconds;
        results[a].assign(times.size(), Verdict());
        for (double t : times)
            ownLevel[a].push_back(std::max(peakAround(channels[a], t), 0.0));
        for (std::size_t n = 0; n < times.size(); ++n)
            results[a][n].ownLevel = ownLevel[a][n];
        for (std::size_t b = 0; b < channelCount; ++b)
            if (channels[b].microphone != channels[a].microphone)
                for (double t : times)
                {
                    crossLevel[a * channelCount + b].push_back(peakAround(channels[b], t));
                    crossBefore[a * channelCount + b].push_back(
                        std::max(peakOf(channels[b], t - windowBeforeSeconds - cBeforeSeconds,
                                        t - windowBeforeSeconds),
                                 0.0));
                }
    }
    for (int round = 0; round < std::max(rounds, 1); ++round)
    {
        learn(channels);
        judge(channels);
    }
}

void QzBleedRejection::learn(const std::vector<QzBleedChannel>& channels)
{
    for (std::size_t a = 0; a < channelCount; ++a)
    {
        const std::vector<double>& times = channels[a].noteSeconds;
        // Which of a's notes no other microphone's (kept) note lies near.
        std::vector<bool> alone(times.size(), true);
        // Soft hits measure mostly what the other bands hear anyway (their
        // own rings, noise): only hits near the channel's loud ones teach.
        std::vector<double> kept;
        for (std::size_t n = 0; n < times.size(); ++n)
            if (results[a][n].kept)
                kept.push_back(ownLevel[a][n]);
        const double loudEnough = std::max(
            quantile(kept, cLoudQuantile) * std::pow(10.0, -learningRangeDb / 20.0), cSilentLevel);
        for (std::size_t c = 0; c < channelCount; ++c)
            if (channels[c].microphone != channels[a].microphone)
                for (std::size_t n = 0; n < times.size(); ++n)
                    if (alone[n] && hasNoteNear(channels[c], c, times[n]))
                        alone[n] = false;
        for (std::size_t b = 0; b < channelCount; ++b)
        {
            Pair& pair = pairs[a * channelCount + b];
            pair = Pair();
            if (channels[b].microphone == channels[a].microphone)
                continue;
            const std::vector<double>& cross = crossLevel[a * channelCount + b];
            const std::vector<double>& before = crossBefore[a * channelCount + b];
            const double sounding = loudest[b] * std::pow(10.0, -cSoundingDb / 20.0);
            const double ownHit = loudest[b] * std::pow(10.0, -cOwnHitDb / 20.0);
            std::vector<double> aloneRatios, withoutNoteRatios;
            for (std::size_t n = 0; n < times.size(); ++n)
            {
                // A copy found in the last round is no hit of a's drum;
                // where b's recording has ended it hears nothing of it; and
                // where b still sounds from before (a ring, an open hi-hat)
                // or hears a hit of its own (caught or not), what it hears
                // is not a's leakage.
                if (ownLevel[a][n] < loudEnough || !results[a][n].kept ||
                    cross[n] == cNotRecorded || before[n] > sounding || cross[n] > ownHit)
                    continue;
                const double ratio = cross[n] / ownLevel[a][n];
                if (alone[n])
                    aloneRatios.push_back(ratio);
                else if (!hasNoteNear(channels[b], b, times[n]))
                    withoutNoteRatios.push_back(ratio);
            }
            // Notes alone have no note of b near either.
            withoutNoteRatios.insert(withoutNoteRatios.end(), aloneRatios.begin(),
                                     aloneRatios.end());
            const std::size_t enough = static_cast<std::size_t>(std::max(minAloneNotes, 1));
            if (aloneRatios.size() >= enough)
            {
                pair.ratio = quantile(aloneRatios, cLeakageQuantile);
                pair.samples = static_cast<int>(aloneRatios.size());
                pair.alone = true;
            }
            else if (withoutNoteRatios.size() >= enough)
            {
                pair.ratio = quantile(withoutNoteRatios, cLeakageQuantile);
                pair.samples = static_cast<int>(withoutNoteRatios.size());
            }
            else
            {
                pair.samples = static_cast<int>(withoutNoteRatios.size());
            }
        }
    }
}

QzBleedRejection::Verdict QzBleedRejection::judgeNote(const std::vector<QzBleedChannel>& channels,
                                                      std::size_t a, double seconds,
                                                      double own) const
{
    const double margin = std::pow(10.0, marginDb / 20.0);
    Verdict verdict;
    verdict.ownLevel = own;
    // Per other channel its note that leaks most into a here; the leakage
    // of several drums adds up as powers.
    double power = 0.0, strongest = 0.0;
    for (std::size_t b = 0; b < channelCount; ++b)
    {
        if (channels[b].microphone == channels[a].microphone)
            continue;
        const double toA = pairs[b * channelCount + a].ratio;
        const double toB = pairs[a * channelCount + b].ratio;
        const std::vector<double>& other = channels[b].noteSeconds;
        double leak = 0.0;
        std::size_t leaking = 0;
        auto it = std::lower_bound(other.begin(), other.end(), seconds - coincidenceSeconds);
        for (; it != other.end() && *it <= seconds + coincidenceSeconds; ++it)
        {
            const std::size_t m = static_cast<std::size_t>(it - other.begin());
            const double predicted = ownLevel[b][m] * toA;
            if (predicted <= 0.0)
                continue;
            // Of two notes that could each be the other's copy, the one
            // nearer to the other's leakage is the copy.
            const double aboveLeakage = own / predicted;
            const double otherAboveLeakage = toB > 0.0 && own > 0.0
                                                 ? ownLevel[b][m] / (own * toB)
                                                 : std::numeric_limits<double>::infinity();
            if (aboveLeakage >= otherAboveLeakage)
                continue;
            if (predicted > leak)
            {
                leak = predicted;
                leaking = m;
            }
        }
        power += leak * leak;
        if (leak > strongest)
        {
            strongest = leak;
            verdict.causeChannel = static_cast<int>(b);
            verdict.causeNote = leaking;
        }
    }
    verdict.predictedLeakage = std::sqrt(power);
    verdict.kept = !(verdict.predictedLeakage > 0.0 && own < verdict.predictedLeakage * margin);
    if (verdict.kept)
        verdict.causeChannel = -1;
    return verdict;
}

void QzBleedRejection::judge(const std::vector<QzBleedChannel>& channels)
{
    std::vector<std::vector<Verdict>> judged(results);
    for (std::size_t a = 0; a < channelCount; ++a)
        for (std::size_t n = 0; n < channels[a].noteSeconds.size(); ++n)
            judged[a][n] = judgeNote(channels, a, channels[a].noteSeconds[n], ownLevel[a][n]);
    results.swap(judged);
}

std::vector<bool> QzBleedRejection::keepsInstead(const std::vector<QzBleedChannel>& channels,
                                                 std::size_t channel,
                                                 const std::vector<double>& seconds) const
{
    std::vector<bool> kept;
    for (double t : seconds)
        kept.push_back(
            judgeNote(channels, channel, t, std::max(peakAround(channels[channel], t), 0.0)).kept);
    return kept;
}

double QzBleedRejection::leakageRatio(std::size_t from, std::size_t to) const
{
    return pairs[from * channelCount + to].ratio;
}

int QzBleedRejection::leakageSamples(std::size_t from, std::size_t to) const
{
    return pairs[from * channelCount + to].samples;
}

bool QzBleedRejection::leakageFromAloneNotes(std::size_t from, std::size_t to) const
{
    return pairs[from * channelCount + to].alone;
}

const std::vector<QzBleedRejection::Verdict>& QzBleedRejection::verdicts(std::size_t channel) const
{
    return results[channel];
}

std::size_t QzBleedRejection::keptCount(std::size_t channel) const
{
    return static_cast<std::size_t>(std::count_if(results[channel].begin(), results[channel].end(),
                                                  [](const Verdict& v) { return v.kept; }));
}

std::size_t QzBleedRejection::droppedCount(std::size_t channel) const
{
    return results[channel].size() - keptCount(channel);
}
