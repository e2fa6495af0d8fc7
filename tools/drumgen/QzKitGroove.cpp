#include "QzKitGroove.h"

#include "QzHitList.h"
#include "QzRandom.h"

namespace
{

constexpr int cBarsPerSection = 4;

// The cymbal or hi-hat that keeps time in one bar.
// The caller plays the bar's downbeat (a crash or a closed hi-hat).
void playTime(QzRandom& r, QzHitList& list, double t0, double beat, bool ride, int sixteenths)
{
    const bool rideEighths = r.chance(0.6);
    for (int s = 2; s < sixteenths; s += 2)
    {
        const double t = t0 + s * beat / 4.0;
        const bool onBeat = s % 4 == 0;
        if (ride)
        {
            if (!onBeat && !rideEighths)
                continue;
            // The bell on the beat now and then, as an accent.
            const bool bell = onBeat && r.chance(0.25);
            list.add(bell ? QzVoice::RideBell : QzVoice::Ride, t,
                     bell ? r.uniform(90.0, 120.0)
                          : (onBeat ? r.uniform(80.0, 110.0) : r.uniform(60.0, 90.0)));
            if (s == 4 || s == 12)
                list.add(QzVoice::HiHatPedal, t, r.uniform(55.0, 85.0));
            continue;
        }
        const bool open = !onBeat && r.chance(0.28);
        list.add(open ? QzVoice::HiHatOpen : QzVoice::HiHatClosed, t,
                 onBeat ? r.uniform(90.0, 120.0)
                        : (open ? r.uniform(80.0, 110.0) : r.uniform(60.0, 90.0)));
        // An open-closed figure: the foot closes the open hats on the beat.
        if (open && s + 2 < sixteenths && r.chance(0.5))
        {
            list.add(QzVoice::HiHatPedal, t + beat / 2.0, r.uniform(60.0, 90.0));
            s += 2;
        }
    }
}

void playKickAndSnare(QzRandom& r, QzHitList& list, double t0, double beat, int sixteenths)
{
    for (int s = 0; s < sixteenths; ++s)
    {
        const double t = t0 + s * beat / 4.0;
        if (s == 0 || (s == 8 && r.chance(0.85)) ||
            (s % 2 == 0 && s != 4 && s != 12 && r.chance(0.18)))
            list.add(QzVoice::Kick, t, s == 0 ? r.uniform(105.0, 125.0) : r.uniform(80.0, 115.0));
        if (s == 4 || s == 12)
            list.add(QzVoice::Snare, t, r.uniform(100.0, 125.0));
        else if (s % 2 == 1 && r.chance(0.12))
            list.add(QzVoice::Snare, t, r.uniform(40.0, 60.0));
    }
}

// A fill of beats beats at the end of the bar: sixteenths moving down the
// toms, now and then back to the snare, and a kick on every beat under it.
void playFill(QzRandom& r, QzHitList& list, double t0, double beat, int beats)
{
    static const QzVoice cToms[5] = {QzVoice::TomHighMid, QzVoice::TomMid, QzVoice::TomLowMid,
                                     QzVoice::TomLow, QzVoice::TomFloor};
    const int strokes = 4 * beats;
    const double start = t0 + (4 - beats) * beat;
    int tom = r.integer(0, 1);
    for (int s = 0; s < strokes; ++s)
    {
        const double t = start + s * beat / 4.0;
        if (s % 4 == 0)
            list.add(QzVoice::Kick, t, r.uniform(90.0, 115.0));
        if (r.chance(0.15))
            list.add(QzVoice::Snare, t, r.uniform(85.0, 120.0));
        else
            list.add(cToms[tom], t, r.uniform(80.0, 120.0));
        // Two strokes on a drum, then on down the kit.
        if (s % 2 == 1 && tom < 4)
            tom += r.integer(1, 2) == 1 || tom == 3 ? 1 : 2;
    }
}

} // namespace

void QzKitGroove::play(QzRandom& r, QzHitList& list, int bars, double beat)
{
    const double bar = 4.0 * beat;
    bool ride = false;
    for (int b = 0; b < bars; ++b)
    {
        const double t0 = b * bar;
        const int inSection = b % cBarsPerSection;
        if (inSection == 0)
        {
            ride = r.chance(0.4);
            // The section opens on a crash over the kick.
            list.add(QzVoice::Crash, t0, r.uniform(95.0, 125.0));
        }
        else
            list.add(ride ? QzVoice::Ride : QzVoice::HiHatClosed, t0, r.uniform(90.0, 120.0));
        const bool fill = inSection == cBarsPerSection - 1 && r.chance(0.8);
        const int fillBeats = fill ? r.integer(1, 2) : 0;
        const int sixteenths = 16 - 4 * fillBeats;
        playTime(r, list, t0, beat, ride, sixteenths);
        playKickAndSnare(r, list, t0, beat, sixteenths);
        if (fill)
            playFill(r, list, t0, beat, fillBeats);
        else if (!ride && inSection == 1 && r.chance(0.3))
        {
            // A crash accent with the kick on the last "and" of the bar.
            const double t = t0 + 3.5 * beat;
            list.add(QzVoice::Crash, t, r.uniform(95.0, 120.0));
            list.add(QzVoice::Kick, t, r.uniform(95.0, 120.0));
        }
    }
}
