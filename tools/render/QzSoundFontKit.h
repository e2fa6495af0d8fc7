// One drum kit of a SoundFont, played offline through libfluidsynth: the
// sound of a single hit of a General MIDI drum note at a velocity, mono, at
// the songs' sample rate or another one. Every hit sound is rendered once from a reset
// synthesiser and kept, so a song's hits do not depend on the hits before
// them and two runs give the same samples.
#pragma once

#include "QzDrumSong.h"

#include <fluidsynth/types.h>

#include <map>
#include <string>
#include <vector>

class QzSoundFontKit
{
public:
    QzSoundFontKit() = default;
    ~QzSoundFontKit();
    QzSoundFontKit(const QzSoundFontKit&) = delete;
    QzSoundFontKit& operator=(const QzSoundFontKit&) = delete;

    // Loads the SoundFont file and selects the preset; bank 128 is the
    // General MIDI drum bank, played on the drum channel, any other bank a
    // melodic preset that holds a kit (as the AVL kits do). false with a
    // one-line reason when the file or the preset is missing. The hits are
    // rendered at sampleRate (the synthesiser plays at any rate natively).
    bool open(const std::string& path, int bank, int preset, std::string& error,
              int sampleRate = QzDrumSong::cSampleRate);

    // The hit as the kit plays it, from its first audible sample (the first
    // at least 60 dB above the sound's peak; sampled kits begin with some
    // near-silence) for at most cMaxHitSeconds. Empty for a note the kit has
    // no sound for.
    const std::vector<float>& hitSound(int note, int velocity);

    static constexpr double cMaxHitSeconds = 3.0;

private:
    std::vector<float> render(int note, int velocity);
    void selectPreset();

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int bank = 0;
    int preset = 0;
    int channel = 0;
    int rate = QzDrumSong::cSampleRate;
    std::map<int, std::vector<float>> sounds; // by note × 128 + velocity
};
