// libFuzzer target for the chunk reader alone: arbitrary bytes of arbitrary
// length restored into a QzSettingsChunk over the tests' fake plug-in, which
// is cheap enough to build afresh for every input, so this target runs many
// times faster than the one over the real plug-in. A refused chunk must leave
// every program, name and assignment as it was; afterwards values stay
// normalised, names terminated and saves keep their fixed sizes. Inputs are
// laid out as QzFuzzInput.h describes.
#include "QzFakePlugin.h"
#include "QzFuzzInput.h"
#include "QzSettingsChunk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "settings chunk fuzzer: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

bool sameRecords(const QzSettingsChunk& a, const QzSettingsChunk& b)
{
    for (int i = 0; i < QzFakePlugin::cParameterCount; ++i)
    {
        const QzMidiAssignment x = a.getAssignment(i);
        const QzMidiAssignment y = b.getAssignment(i);
        if (std::memcmp(&x, &y, sizeof(x)) != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr int cN = QzFakePlugin::cParameterCount;
    constexpr int cP = QzFakePlugin::cProgramCount;
    const QzFuzzInput input = splitFuzzInput(data, size);

    QzFakePlugin plugin;
    plugin.fillDistinct(0.3f);
    plugin.setProgram(5);
    QzSettingsChunk settings(cN, cP, QzFakePlugin::cMagic, &plugin, 0);
    settings.setUseChannel(true);
    settings.setAllowNotes(true);
    settings.setAllowPitchBend(true);
    settings.assign(7, QzSettingsChunk::cEventTypeController, 0, 7, 0, 0, 0, 0, 0.0f, 0.0f);
    // The same assignments, untouched, to compare with.
    QzFakePlugin unused;
    QzSettingsChunk reference(cN, cP, QzFakePlugin::cMagic, &unused, 0);
    reference.assign(7, QzSettingsChunk::cEventTypeController, 0, 7, 0, 0, 0, 0, 0.0f, 0.0f);
    const QzFakePlugin::Snapshot before = plugin.snapshot();

    const bool loaded =
        settings.restore(input.chunk != nullptr ? input.chunk : data,
                         static_cast<std::int32_t>(input.chunkSize), input.isPreset);
    check(plugin.getProgram() == 5, "restore changed the current program");
    if (!loaded)
    {
        check(plugin.changes == 0, "a refused chunk set parameters or names");
        const QzFakePlugin::Snapshot after = plugin.snapshot();
        check(after.names == before.names && after.values == before.values,
              "a refused chunk changed programs");
        check(sameRecords(settings, reference), "a refused chunk changed assignments");
    }
    else if (input.isPreset)
    {
        check(sameRecords(settings, reference), "a preset changed assignments");
    }

    QzFuzzEvents events(input.midi);
    settings.processMidiEvents(events.block.asVstEvents());

    for (int p = 0; p < cP; ++p)
    {
        check(std::memchr(plugin.names[p], 0, QzFakePlugin::cNameSize) != nullptr,
              "program name not terminated");
        for (int i = 0; i < cN; ++i)
            check(plugin.values[p][i] >= 0.0f && plugin.values[p][i] <= 1.0f, "value outside 0..1");
    }
    void* saved = nullptr;
    check(settings.save(&saved, false) == 48488 && saved != nullptr, "bank size");
    check(settings.save(&saved, true) == 3752 && saved != nullptr, "preset size");
    return 0;
}
