#include "QzSampledKit.h"

const std::vector<QzSampledKit>& QzSampledKit::all()
{
    // Electronic, TR-808, brush and orchestra kits are left out: the
    // recordings are of acoustic kits played with sticks. Presets that only
    // rename another one (FluidR3's "Standard 1" to "Standard 7") are left
    // out too. MuseScore General's drums are FluidR3's samples, edited, and
    // a SoundFont's kits share samples (FluidR3's "Room" has the snare and
    // toms of "Standard"), so the sets are split by kick and snare samples:
    // the held-out kits' kicks and snares are in no fitting kit. Hi-hats
    // cannot be kept apart so: the two AVL kits share theirs, and FluidR3's
    // kits share one set of cymbals.
    static const std::vector<QzSampledKit> kits = {
        {"avl-blackpearl", "sf2/Black_Pearl_4_LV2.sf2", 0, 0, false},
        {"fluidr3-standard", "sf2/FluidR3_GM.sf2", 128, 0, false},
        {"fluidr3-room", "sf2/FluidR3_GM.sf2", 128, 8, false},
        {"musescore-standard", "sf3/MuseScore_General_Lite.sf3", 128, 0, false},
        {"musescore-room", "sf3/MuseScore_General_Lite.sf3", 128, 8, false},
        {"timgm6mb-standard", "sf2/TimGM6mb.sf2", 128, 0, false},
        {"timgm6mb-room", "sf2/TimGM6mb.sf2", 128, 8, false},
        {"avl-redzeppelin", "sf2/Red_Zeppelin_4_LV2.sf2", 0, 0, true},
        {"fluidr3-power", "sf2/FluidR3_GM.sf2", 128, 16, true},
        {"musescore-power", "sf3/MuseScore_General_Lite.sf3", 128, 16, true},
        {"fluidr3-jazz", "sf2/FluidR3_GM.sf2", 128, 32, true},
        {"musescore-jazz", "sf3/MuseScore_General_Lite.sf3", 128, 32, true},
    };
    return kits;
}

const QzSampledKit* QzSampledKit::find(const std::string& name)
{
    for (const QzSampledKit& kit : all())
        if (name == kit.name)
            return &kit;
    return nullptr;
}
