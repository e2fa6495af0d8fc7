// Retrigger cancel: after a hit, the level that a new hit of the band must
// reach follows the hit down. It starts `dropDecibels` below the hit's peak
// (following the envelope up while the hit still rises) and falls at
// `decayDecibelsPerSecond` until it meets the band's trigger level; then it
// is idle (0) until the next hit. The ring of a drum, which decays about as
// fast as the level, stays below it; a new hit rises above it.
//
// A rate of 0 is off: the level never starts, and the band triggers as the
// plain onset detector does.
//
// Settings on any thread, never concurrently with the running calls; the
// running calls (start, follow, reset) on the audio thread.
#pragma once

class QzDecayingLevel
{
public:
    QzDecayingLevel();
    virtual ~QzDecayingLevel() = default;

    // After a change of the settings below.
    void updateCoefficients();
    bool isOn() const { return decayDecibelsPerSecond > 0.0f; }

    // The level in force for the next sample, linear; 0 while idle.
    float getLevel() const { return level; }
    // At a trigger on envelope value e: the level starts below it.
    void start(float e)
    {
        if (isOn())
            level = e * dropGain;
    }
    // On every other sample: the level rises with the envelope where that
    // lies more than the drop above it (the hit still rising), otherwise falls
    // by one sample's decay and goes idle once it falls below `floorLevel`
    // (the band's trigger level).
    void follow(float e, float floorLevel)
    {
        if (level == 0.0f)
            return;
        const float decayed = level * decayFactor;
        const float followed = e * dropGain;
        if (followed > decayed)
            level = followed;
        else
            level = decayed >= floorLevel ? decayed : 0.0f;
    }
    void reset() { level = 0.0f; }
    // The running state, for a bank that computes it elsewhere.
    void setLevel(float value) { level = value; }

    float sampleRate = 44100.0f;
    float dropDecibels = 12.0f;          // below the hit's peak, 0 or more
    float decayDecibelsPerSecond = 0.0f; // 0: off
    float dropGain;                      // 10^(-drop / 20)
    float decayFactor;                   // per sample, 10^(-rate / (20 fs))

private:
    float level = 0.0f;
};
