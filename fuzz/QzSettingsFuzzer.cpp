// libFuzzer target: arbitrary bytes of arbitrary length as a settings chunk
// for the real plug-in, through the host's dispatcher (effSetChunk), then MIDI
// through effProcessEvents. Afterwards the plug-in must still be valid: every
// parameter normalised, every program name terminated, bank and preset saves
// of their fixed sizes; and a refused chunk must have changed nothing.
// Inputs are laid out as QzFuzzInput.h describes.
#include "QzFuzzInput.h"
#include "QzTympora.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// The saved sizes follow the chunk layout: the 32-byte header and the
// parameter IDs, then the programs (a 32-byte name and the values each), and
// in a bank the 36-byte assignment record of every parameter.
constexpr std::size_t cProgramArea = 32 + 4 * par_NumOfParams;
constexpr VstIntPtr cPresetSize = cProgramArea + 32 + 4 * par_NumOfParams;
constexpr VstIntPtr cBankSize =
    cProgramArea + QzTympora::cNumOfPrograms * (32 + 4 * par_NumOfParams) + 36 * par_NumOfParams;
constexpr std::size_t cProgramRecordSize = 32 + 4 * par_NumOfParams;

std::vector<unsigned char> referenceBank;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "settings fuzzer: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

float readFloat(const unsigned char* p)
{
    const std::uint32_t word =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

bool isNormalised(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

std::vector<unsigned char> saveChunk(AEffect* effect, bool isPreset)
{
    void* data = nullptr;
    const VstIntPtr size =
        effect->dispatcher(effect, effGetChunk, isPreset ? 1 : 0, 0, &data, 0.0f);
    check(size == (isPreset ? cPresetSize : cBankSize), "saved chunk has the wrong size");
    check(data != nullptr, "saved chunk has no data");
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

void checkSavedPrograms(const std::vector<unsigned char>& chunk, int programs)
{
    for (int p = 0; p < programs; ++p)
    {
        const unsigned char* record = chunk.data() + cProgramArea + p * cProgramRecordSize;
        check(std::memchr(record, 0, 32) != nullptr, "saved program name is not terminated");
        for (int i = 0; i < par_NumOfParams; ++i)
            check(isNormalised(readFloat(record + 32 + 4 * i)), "saved value outside 0..1");
    }
}

// The current program's values, every name and the preset form; the bank
// has been checked already.
void checkValid(QzTympora& plugin)
{
    AEffect* effect = plugin.getAeffect();
    const VstInt32 program = plugin.getProgram();
    check(program >= 0 && program < QzTympora::cNumOfPrograms, "current program out of range");
    for (int i = 0; i < par_NumOfParams; ++i)
        check(isNormalised(plugin.getParameter(i)), "parameter outside 0..1");
    for (int p = 0; p < QzTympora::cNumOfPrograms; ++p)
    {
        char name[64];
        std::memset(name, 0x7f, sizeof(name));
        check(effect->dispatcher(effect, effGetProgramNameIndexed, p, 0, name, 0.0f) == 1,
              "program name not available");
        check(std::memchr(name, 0, QzTympora::cProgramNameSize) != nullptr,
              "program name is not terminated within 24 bytes");
    }
    checkSavedPrograms(saveChunk(effect, true), 1);
}

// One plug-in for the whole run: building one costs more than a hundred
// restores. Before each input it is brought back to the reference state by
// the reference bank, which sets every program, name and assignment whatever
// came before; an input whose chunk was refused has been shown to leave that
// state in place, so the next one needs no reset.
std::unique_ptr<QzTympora> plugin;
bool needsReset = false;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    plugin = std::make_unique<QzTympora>(nullptr);
    referenceBank = saveChunk(plugin->getAeffect(), false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AEffect* effect = plugin->getAeffect();
    if (needsReset)
    {
        effect->dispatcher(effect, effSetProgram, 0, 0, nullptr, 0.0f);
        check(effect->dispatcher(effect, effSetChunk, 0,
                                 static_cast<VstIntPtr>(referenceBank.size()), referenceBank.data(),
                                 0.0f) == 1,
              "the reference bank was refused");
    }

    // libFuzzer's buffer ends where the input ends: a read beyond the chunk
    // is a read beyond the allocation, which AddressSanitizer reports.
    const QzFuzzInput input = splitFuzzInput(data, size);
    void* chunk = const_cast<std::uint8_t*>(input.chunk != nullptr ? input.chunk : data);
    const VstIntPtr loaded =
        effect->dispatcher(effect, effSetChunk, input.isPreset ? 1 : 0,
                           static_cast<VstIntPtr>(input.chunkSize), chunk, 0.0f);
    check(loaded == 0 || loaded == 1, "setChunk answered neither 0 nor 1");

    const std::vector<unsigned char> bank = saveChunk(effect, false);
    checkSavedPrograms(bank, QzTympora::cNumOfPrograms);
    if (loaded == 0)
    {
        check(bank == referenceBank, "a refused chunk changed programs or assignments");
        check(plugin->getProgram() == 0, "a refused chunk changed the current program");
    }
    needsReset = loaded != 0;

    // Without loaded assignments these change nothing; with them they drive
    // the mapping of MIDI to parameters.
    QzFuzzEvents events(input.midi);
    effect->dispatcher(effect, effProcessEvents, 0, 0, events.block.asVstEvents(), 0.0f);
    checkValid(*plugin);
    return 0;
}
