// Writes the headless render of the editor's main page as a PNG file, for a
// plug-in at the sample rate given (default 44100 Hz) with the normalised
// parameter values given, or the picture of the detector extensions'
// displays:
//   qz_editor_render OUT.png [RATE [INDEX=VALUE...]]
//   qz_editor_render --detector OUT.png
#include "QzEditorRender.h"
#include "QzPngFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// INDEX=VALUE with a parameter index and a value in 0..1.
bool readSetting(const char* text, std::pair<std::int32_t, float>& setting)
{
    char* end = nullptr;
    const long index = std::strtol(text, &end, 10);
    if (end == text || *end != '=' || index < 0 || index >= par_NumOfParams)
        return false;
    const char* valueText = end + 1;
    const float value = std::strtof(valueText, &end);
    if (end == valueText || *end != 0 || !(value >= 0.0f && value <= 1.0f))
        return false;
    setting = {static_cast<std::int32_t>(index), value};
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const bool detector = argc > 1 && std::strcmp(argv[1], "--detector") == 0;
    std::vector<std::pair<std::int32_t, float>> settings(argc > 3 ? argc - 3 : 0);
    bool valid = detector ? argc == 3 : argc >= 2;
    for (int i = 3; valid && i < argc; ++i)
        valid = readSetting(argv[i], settings[static_cast<size_t>(i - 3)]);
    if (!valid)
    {
        std::fprintf(stderr, "usage: qz_editor_render OUT.png [RATE [INDEX=VALUE...]]\n"
                             "       qz_editor_render --detector OUT.png\n");
        return 2;
    }
    const char* const path = detector ? argv[2] : argv[1];
    const float rate = !detector && argc >= 3 ? static_cast<float>(std::atof(argv[2])) : 44100.0f;
    const QzPixelSurface screen =
        detector ? renderDetectorPicture()
                 : renderHeadlessEditor(
                       [&](QzTympora& plugin)
                       {
                           plugin.setSampleRate(rate);
                           for (const auto& setting : settings)
                               plugin.setParameter(setting.first, setting.second);
                       },
                       1);
    if (screen.width == 0 || !qzWritePng(path, screen))
    {
        std::fprintf(stderr, "qz_editor_render: cannot render into %s\n", path);
        return 1;
    }
    return 0;
}
