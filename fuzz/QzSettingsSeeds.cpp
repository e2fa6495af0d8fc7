// Writes the fuzzer's seed corpus into the folder given as argument: chunks
// saved by the real plug-in at run time, each behind the input prefix of
// QzFuzzInput.h. Seeds: the default bank, the default preset, and a bank with
// edited programs and one assignment of each kind, with MIDI that matches it.
#include "QzFuzzInput.h"
#include "QzSettingsChunk.h"
#include "QzTympora.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

bool writeSeed(const std::string& path, bool isPreset, const std::vector<std::uint8_t>& midi,
               QzTympora& plugin)
{
    void* data = nullptr;
    const VstInt32 size = plugin.getChunk(&data, isPreset);
    if (data == nullptr || size <= 0)
        return false;
    std::vector<std::uint8_t> seed(1, isPreset ? 1 : 0);
    seed.insert(seed.end(), midi.begin(), midi.end());
    seed.resize(cFuzzPrefixSize, 0);
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    seed.insert(seed.end(), bytes, bytes + size);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(seed.data(), 1, seed.size(), file) == seed.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::uint8_t> noMidi;
    bool ok = true;

    QzTympora fresh(nullptr);
    ok = writeSeed(folder + "/default-bank", false, noMidi, fresh) && ok;
    ok = writeSeed(folder + "/default-preset", true, noMidi, fresh) && ok;

    QzTympora edited(nullptr);
    QzSettingsChunk& settings = *edited.getSettings();
    settings.assign(par_FilterXCutoff, QzSettingsChunk::cEventTypeController, 9, 7, 0,
                    QzSettingsChunk::cBehaviourSteps, 4, 0, 0.0f, 0.0f);
    settings.assign(par_FilterXType, QzSettingsChunk::cEventTypeNote, 9, 36, 48, 0, 0, 0, 0.0f,
                    0.0f);
    settings.assign(par_VelocityScanTime, QzSettingsChunk::cEventTypePitchBend, 9, 0, 0, 0, 0, 0,
                    0.0f, 0.0f);
    settings.assign(par_BandXState + 1, QzSettingsChunk::cEventTypeNote, 9, 60, 60,
                    QzSettingsChunk::cBehaviourHold, 0, 0, 0.0f, 0.0f);
    edited.setProgram(3);
    char name[] = "Edited";
    edited.setProgramName(name);
    edited.setParameter(par_FilterXQ, 0.75f);
    edited.setParameter(par_VelocityScanTime, 1.0f);
    const std::vector<std::uint8_t> matchingMidi = {0xB9, 7, 100, 0x99, 42, 90, 0xE9, 0, 64};
    ok = writeSeed(folder + "/edited-bank", false, matchingMidi, edited) && ok;
    ok = writeSeed(folder + "/edited-preset", true, matchingMidi, edited) && ok;

    if (!ok)
        std::fprintf(stderr, "%s: could not write the seeds into %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
