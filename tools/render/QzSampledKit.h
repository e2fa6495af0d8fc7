// The sampled acoustic drum kits the renderer plays songs on: presets of
// Debian's SoundFont packages (avldrums.lv2-soundfont, fluid-soundfont-gm,
// timgm6mb-soundfont, musescore-general-soundfont-small). Each kit belongs
// either to the fitting set or to the held-out set, never both, so settings
// fitted on the first are judged on kits they have never heard.
#pragma once

#include <string>
#include <vector>

struct QzSampledKit
{
    const char* name;      // used in file names, e.g. "fluidr3-standard"
    const char* soundFont; // file below the SoundFont folder
    int bank;              // 128: the General MIDI drum bank
    int preset;
    bool heldOut;

    static const std::vector<QzSampledKit>& all();
    // nullptr for an unknown name.
    static const QzSampledKit* find(const std::string& name);
};
