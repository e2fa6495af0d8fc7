// A band's onset decision with the detector extensions chained in: the plain
// onset detector's two states, levels and minimum time (QzOnsetDetector),
// with the trigger level raised to the retrigger cancel's decaying level
// (QzDecayingLevel) and, while disarmed, a trigger allowed on a new attack
// (QzAttackRearm). With both extensions off it gives exactly the plain
// detector's results; the engine runs it only for bands with one of them on
// and takes the plain detector's results of the band kernels for the others.
//
// Results per sample: +1 a trigger, -1 the re-arm, 0 nothing. A trigger on a
// new attack comes while disarmed, so two +1 may follow each other without a
// -1 between: the band's note then ends where the next begins.
//
// Settings on any thread, never concurrently with the running calls; the
// running calls on the audio thread.
#pragma once

#include "QzAttackRearm.h"
#include "QzDecayingLevel.h"
#include "QzOnsetDetector.h"

#include <cstddef>
#include <cstdint>

class QzBandTrigger
{
public:
    virtual ~QzBandTrigger() = default;

    // The plain detector's levels and minimum time.
    void setLevels(float trigger, float rearm, std::uint32_t minimum)
    {
        triggerLevel = trigger;
        rearmLevel = rearm;
        minimumSamples = minimum;
    }
    // The running state of the plain detector, taken over or handed back
    // when the extensions are switched on or off.
    void setDetectorState(std::uint32_t count, bool isArmed)
    {
        countdown = count;
        armed = isArmed;
    }
    bool isOn() const { return retrigger.isOn() || attack.isOn(); }

    // Audio thread: one envelope value after this sample's update.
    std::int32_t process(float e)
    {
        const bool newAttack = attack.process(e);
        const float cancelLevel = retrigger.getLevel();
        const float gate = cancelLevel > triggerLevel ? cancelLevel : triggerLevel;
        std::int32_t result = 0;
        if (armed)
        {
            if (e >= gate && countdown == 0)
            {
                armed = false;
                countdown = minimumSamples;
                result = 1;
            }
        }
        else if (newAttack && e >= gate && countdown == 0)
        {
            countdown = minimumSamples;
            result = 1;
        }
        else if (e <= rearmLevel)
        {
            armed = true;
            result = -1;
        }
        if (result == 1)
            retrigger.start(e);
        else
            retrigger.follow(e, triggerLevel);
        countdown -= countdown > 0 ? 1 : 0;
        return result;
    }

    // process() over `count` samples: envelopes[j * stride] in, the result
    // to results[j * stride].
    void processRun(const float* envelopes, std::int32_t* results, std::size_t stride, int count);

    // Back to armed and idle.
    void reset()
    {
        countdown = 0;
        armed = true;
        retrigger.reset();
        attack.reset();
    }

    QzDecayingLevel retrigger;
    QzAttackRearm attack;
    float triggerLevel = 0.5f;
    float rearmLevel = 0.25f;
    std::uint32_t minimumSamples = 0;
    std::uint32_t countdown = 0;
    bool armed = true;
};
