// Adds a song's hits as a drummer plays them: each a few milliseconds off
// the grid and a few steps of velocity off the intended one, drawn from the
// song's random stream in a fixed order (the time first, then the velocity).
#pragma once

#include "QzDrumSong.h"
#include "QzRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class QzHitList
{
public:
    // swing: the share of a beat by which every offbeat eighth comes late
    // (0: straight), the sixteenths around it moving with it.
    QzHitList(QzRandom& random, std::vector<QzSongHit>& hits, double leadInSeconds,
              double jitterSeconds, double beatSeconds, double swing)
        : random(random), hits(hits), leadInSeconds(leadInSeconds), jitterSeconds(jitterSeconds),
          beatSeconds(beatSeconds), swing(swing)
    {
    }

    // A hit offsetSeconds after the song's first bar, at about velocity.
    void add(QzVoice voice, double offsetSeconds, double velocity)
    {
        const double t =
            leadInSeconds + swung(offsetSeconds) + random.uniform(-jitterSeconds, jitterSeconds);
        const std::int64_t sample =
            static_cast<std::int64_t>(std::floor(std::max(0.0, t) * QzDrumSong::cSampleRate + 0.5));
        const double played = velocity + random.uniform(-6.0, 6.0);
        hits.push_back(
            {voice, sample, std::max(1, std::min(127, static_cast<int>(std::lround(played))))});
    }

private:
    // Swing stretches the first half of every beat and shrinks the second.
    double swung(double offsetSeconds) const
    {
        if (swing == 0.0)
            return offsetSeconds;
        const double offbeat = 0.5 + swing;
        const double beats = offsetSeconds / beatSeconds;
        const double whole = std::floor(beats);
        const double part = beats - whole;
        const double moved =
            part < 0.5 ? part * offbeat / 0.5 : offbeat + (part - 0.5) * (1.0 - offbeat) / 0.5;
        return (whole + moved) * beatSeconds;
    }

    QzRandom& random;
    std::vector<QzSongHit>& hits;
    double leadInSeconds;
    double jitterSeconds;
    double beatSeconds;
    double swing;
};
