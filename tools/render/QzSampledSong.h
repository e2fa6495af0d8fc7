// A generated song played on a sampled kit: every hit of the song's list
// (its grooves, accents, ghost notes, flams, hi-hat figures, open hi-hats,
// fills and crashes) is the kit's sound of that General MIDI note at the
// hit's velocity, starting on the hit's sample; an open hi-hat is choked by
// the next hi-hat hit within 8 ms, as a foot closing the hats does.
//
// From the dry sound of each microphone's voices come the full mix (the
// song's bass, keys, room and noise, as the generator mixes them) and the
// close-microphone stems, each with its own drums and the bleed of all the
// others 10 to 25 dB down, 0.5 to 3 ms late and duller. The bleed levels and
// every recording's peak level (-12 to -1 dBFS) are drawn per song and
// microphone, as the sessions of real recordings differ.
#pragma once

#include "QzDrumSong.h"

#include <cstdint>
#include <vector>

class QzSoundFontKit;

class QzSampledSong
{
public:
    // levelSeed draws the levels and bleed of this song's recordings.
    QzSampledSong(const QzDrumSong& song, QzSoundFontKit& kit, std::uint64_t levelSeed);

    std::vector<float> renderMix() const;
    std::vector<float> renderStem(QzMicrophone microphone) const;
    // A pair of overhead microphones above the kit: the cymbals and the
    // hi-hat loud, the snare and toms some 3 to 10 dB down, the kick 10 to
    // 18 dB down and duller, each a little late, and a noise floor.
    std::vector<float> renderOverheads() const;

    // Every other drum bleeds into the stems this many dB down instead of
    // at its drawn level (which is still drawn, so the rest stays as it was).
    void setBleedDb(double db) { bleedDb = db; }

    // The peak level of the dry kit before the mix (the generator's kits
    // peak about there, so its bass and keys sit as loud beside these).
    static constexpr double cDryPeak = 0.8;

private:
    const QzDrumSong& song;
    std::uint64_t levelSeed;
    double bleedDb;
    QzDrumSong::Groups groups;
};
