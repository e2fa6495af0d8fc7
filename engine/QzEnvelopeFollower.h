// Positive envelope of a band's filtered signal: rises with an attack time and
// falls with a release time, both half-lives in seconds.
//
// The owner sets attackSeconds, releaseSeconds and sampleRate directly and
// then calls updateCoefficients().
#pragma once

#include "QzFlushLevels.h"

#include <cmath>

class QzEnvelopeFollower
{
public:
    QzEnvelopeFollower();
    virtual ~QzEnvelopeFollower() = default;

    // Any thread, never concurrently with process(); leaves `envelope` alone.
    void updateCoefficients();

    // Audio thread. Advances the envelope by one sample and returns it; the
    // rising coefficient applies on equality, and an envelope below 1e-12
    // becomes exactly 0.
    float process(float x) { return step(x, coefficientWhenRising, envelope); }

    // The arithmetic of process() on the release and attack coefficients
    // (indexed by "rising") and an envelope that the caller keeps.
    static float step(float x, const float (&coefficientWhenRising)[2], float& envelope)
    {
        const float r = std::abs(x);
        // Indexed rather than branched: whether the envelope rises changes
        // from sample to sample and would defeat branch prediction.
        const float coefficient = coefficientWhenRising[r >= envelope ? 1 : 0];
        float e = r + (envelope - r) * coefficient;
        e = std::abs(e) < cEnvelopeFlushLevel ? 0.0f : e;
        envelope = e;
        return e;
    }

    float sampleRate = 44100.0f;
    float attackSeconds = 0.01f;
    float releaseSeconds = 0.01f;
    float attackCoefficient = 0.0f;  // per-sample factor while rising
    float releaseCoefficient = 0.0f; // per-sample factor while falling
    float envelope = 0.0f;           // linear amplitude

private:
    // releaseCoefficient and attackCoefficient, indexed by "rising".
    float coefficientWhenRising[2] = {};
};
