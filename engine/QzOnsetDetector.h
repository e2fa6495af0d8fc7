// Two-state hit detector on a band's envelope: +1 when the envelope reaches
// the trigger level while armed and the minimum time since the last trigger
// has passed, -1 when it has fallen back to the re-arm level (trigger level
// minus the hysteresis), 0 otherwise. +1 and -1 strictly alternate.
//
// Setters run on any thread, never concurrently with process(); they take
// effect on the next sample and never change `armed`.
#pragma once

#include <cstdint>

class QzOnsetDetector
{
public:
    QzOnsetDetector();
    virtual ~QzOnsetDetector() = default;

    void setThreshold(float thresholdDb);
    // The re-arm level follows; the trigger level stays.
    void setHysteresis(float hysteresisDb);
    // Keeps the time already passed since the last trigger.
    void setMinimumTime(float seconds);
    // Rescales a running countdown to the new rate.
    void setSampleRate(float fs);
    void reset()
    {
        countdown = 0;
        armed = true;
    }

    // Audio thread; `envelope` is the band's envelope after this sample.
    std::int32_t process(float envelope)
    {
        return step(envelope, triggerLevel, rearmLevel, minimumSamples, armed, countdown);
    }

    // The arithmetic of process() on levels and a running state that the
    // caller keeps.
    static std::int32_t step(float envelope, float triggerLevel, float rearmLevel,
                             std::uint32_t minimumSamples, bool& armed, std::uint32_t& countdown)
    {
        std::int32_t result = 0;
        if (armed)
        {
            if (envelope >= triggerLevel && countdown == 0)
            {
                armed = false;
                countdown = minimumSamples;
                result = 1;
            }
        }
        else if (envelope <= rearmLevel)
        {
            armed = true;
            result = -1;
        }
        countdown -= countdown > 0 ? 1 : 0;
        return result;
    }

    float sampleRate = 44100.0f;
    float threshold = -6.0f;   // dB
    float hysteresis = 3.0f;   // dB below the threshold
    float triggerLevel;        // linear
    float rearmLevel;          // linear
    float minimumTime = 0.05f; // seconds between two triggers
    std::uint32_t minimumSamples;
    std::uint32_t countdown = 0; // samples before another trigger is allowed
    bool armed = true;
};
