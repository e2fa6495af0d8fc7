// The whole kit's songs: sections of four bars, each kept by the hi-hat or
// by the ride. Hi-hat sections play eighths with open hi-hats on the
// off-beats, closed again by the next hi-hat or by the pedal, and now and
// then an open-closed figure (open on the "and", the pedal's chick on the
// beat after). Ride sections play quarters or eighths with bell hits and the
// pedal hat on two and four. Every section begins with a crash over a kick,
// some bars end with a crash accent on the kick, and most sections end with
// a fill of sixteenths over the snare and five toms.
#pragma once

class QzHitList;
class QzRandom;

class QzKitGroove
{
public:
    // Adds bars bars of the whole kit at beat seconds a beat.
    static void play(QzRandom& random, QzHitList& list, int bars, double beat);
};
