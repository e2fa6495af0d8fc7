// Re-arm on a new attack: tells a new hit on a band whose envelope is still
// above the re-arm level (a second snare on a ringing one, a closed hi-hat
// on an open one) from the ring itself. A slow follower of the envelope, with
// a half-life of `riseSeconds` both ways, trails the envelope; a new attack
// lifts the envelope `riseDecibels` above it within a few milliseconds,
// while the ring's own ripple and decay do not.
//
// A rise of 0 dB is off: no attack is ever reported.
//
// Settings on any thread, never concurrently with the running calls; the
// running calls (process, reset) on the audio thread.
#pragma once

class QzAttackRearm
{
public:
    QzAttackRearm();
    virtual ~QzAttackRearm() = default;

    // After a change of the settings below.
    void updateCoefficients();
    bool isOn() const { return riseDecibels > 0.0f; }

    // Whether envelope value e stands the rise above the slow follower (always
    // false when off); then advances the follower by one sample.
    bool process(float e)
    {
        const bool attack = on && e >= slow * riseGain;
        slow = e + (slow - e) * slowCoefficient;
        if (slow < 1e-12f)
            slow = 0.0f;
        return attack;
    }
    float getSlowLevel() const { return slow; }
    void reset() { slow = 0.0f; }
    // The running state, for a bank that computes it elsewhere.
    void setSlowLevel(float value) { slow = value; }

    float sampleRate = 44100.0f;
    float riseDecibels = 0.0f; // 0: off
    float riseSeconds = 0.01f; // half-life of the slow follower
    float riseGain;            // 10^(rise / 20)
    float slowCoefficient;     // per sample, 2^(-1 / (riseSeconds fs))

private:
    bool on = false;
    float slow = 0.0f;
};
