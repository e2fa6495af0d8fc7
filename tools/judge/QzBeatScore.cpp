/*
 * Adds up, over one call per recording, the snare notes that fall on strikes and the ghost and
 * accent snares that were found. Each kick is first tested against the hi-hat, snare and note
 * lists; after that the snare notes are paired with the snare hits and the pairs are sorted by hit
 * velocity. The velocity differences pile up across calls, so the medians cover all recordings
 * added so far.
 */
#include "QzBeatScore.h"

#include "QzNoteMatch.h"

#include <cmath>

namespace
{

// Needs static lifetime, because hitsOf returns a reference to it for a note number the map lacks.
const std::vector<QzTruthHit> cNone;

const std::vector<QzTruthHit>& hitsOf(const QzGroundTruth& truth, int note)
{
    const auto found = truth.notes.find(note);
    return found == truth.notes.end() ? cNone : found->second;
}

bool anyWithin(const std::vector<QzTruthHit>& hits, double seconds, double reach)
{
    for (const QzTruthHit& hit : hits)
        if (std::fabs(hit.seconds - seconds) <= reach)
            return true;
    return false;
}

double medianOf(std::vector<double> values)
{
    return median(values);
}

} // namespace

void QzBeatScore::add(const QzGroundTruth& truth, const QzGroundTruth& notes)
{
    const std::vector<QzTruthHit>& kicks = hitsOf(truth, cKick);
    const std::vector<QzTruthHit>& snares = hitsOf(truth, cSnare);
    const std::vector<QzTruthHit>& closed = hitsOf(truth, cClosedHiHat);
    const std::vector<QzTruthHit>& open = hitsOf(truth, cOpenHiHat);
    const std::vector<QzTruthHit>& snareNotes = hitsOf(notes, cSnare);
    for (const QzTruthHit& kick : kicks)
    {
        // A hi-hat 4 ms from the kick makes it a candidate strike, one 6 ms away does not.
        if (!anyWithin(closed, kick.seconds, cTogetherSeconds) &&
            !anyWithin(open, kick.seconds, cTogetherSeconds))
            continue;
        if (anyWithin(snares, kick.seconds, cWideSeconds))
            continue;
        ++strikes;
        // A snare note within reach of two strikes is counted once for each of them.
        for (const QzTruthHit& note : snareNotes)
            if (std::fabs(note.seconds - kick.seconds) <= cStrikeSeconds &&
                !anyWithin(snares, note.seconds, cWideSeconds))
                ++snareOnStrikes;
    }

    // The pairs of the per-note scores; a pair's hit velocity tells a
    // ghost from an accent.
    std::vector<QzDetectedNote> detected;
    for (const QzTruthHit& note : snareNotes)
        detected.push_back({note.seconds, static_cast<int>(note.velocity), note.seconds});
    for (const QzTruthHit& hit : snares)
        if (!hit.optional)
        {
            ghosts += hit.velocity < cGhostVelocity ? 1 : 0;
            accents += hit.velocity >= cAccentVelocity ? 1 : 0;
        }
    const QzMatchResult match = matchNotes(detected, snares, cWideSeconds);
    for (const auto& pair : match.velocities)
    {
        // A ghost hit of 40 paired with a note of 55 adds +15.
        if (pair.first < cGhostVelocity)
        {
            ++ghostsFound;
            ghostVelocityOffsets.push_back(pair.second - pair.first);
        }
        else if (pair.first >= cAccentVelocity)
        {
            ++accentsFound;
            accentVelocityOffsets.push_back(pair.second - pair.first);
        }
    }
}

double QzBeatScore::ghostVelocityOffset() const
{
    return medianOf(ghostVelocityOffsets);
}

double QzBeatScore::accentVelocityOffset() const
{
    return medianOf(accentVelocityOffsets);
}
