// libFuzzer target: the real plug-in driven through its dispatcher and audio
// entry by a random sequence of host calls: blocks of audio (with NaN,
// infinities and huge values among the samples), parameter changes, program
// selection, suspend and resume, sample-rate changes (also ones the plug-in
// must refuse), chunk saves and restores, and MIDI. Invariants after every
// call: the output is finite, every note-on gets exactly one note-off and no
// note starts again while it sounds; at the end a suspend leaves nothing
// sounding.
//
// Each band's notes come from a range of its own, so that the note pairs of
// different bands can be told apart.
#include "QzNoteLedger.h"
#include "QzTympora.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Aborting is what makes libFuzzer treat the run as a crash and keep its input, so a broken
// invariant must end here; the message goes to stderr first.
[[noreturn]] void fail(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "dispatcher fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

// The host callback has no argument for user data, so the ledger of the current run is reached
// through this pointer. It points to a local of LLVMFuzzerTestOneInput and is null outside a run.
QzNoteLedger* ledger = nullptr;

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterProcessEvents:
    {
        const VstEvents* events = static_cast<const VstEvents*>(ptr);
        // The list runs past the two entries the struct declares: read it
        // through a pointer, not the declared array.
        VstEvent* const* const list = events->events;
        for (VstInt32 i = 0; i < events->numEvents && ledger != nullptr; ++i)
            ledger->take(*reinterpret_cast<const VstMidiEvent*>(list[i]), 0);
        return 1;
    }
    default:
        return 0;
    }
}

// Reads the input byte by byte; zeros once it is used up.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    // Past the end this yields 0, so an operation cut short by the end of the input still
    // completes, with zeros for its missing arguments.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    unsigned word() { return static_cast<unsigned>(byte()) << 8 | byte(); }
};

// Five notes per band, without overlap: band 0 has 0..4, band 23 has 115..119. Band 3 with pick 17
// gives 15 + 2 = 17.
float noteOfBand(int band, unsigned pick)
{
    return static_cast<float>(band * 5 + static_cast<int>(pick % 5));
}

// The host entry takes only 0..1, so the real value is first run through the engine's own mapping;
// the engine then converts it back and snaps integer parameters to whole steps.
void setReal(AEffect* effect, QzTympora& plugin, std::int32_t index, float real)
{
    effect->setParameter(effect, index, plugin.getEngine().normalize(index, real));
}

// Uses one byte per sample. Bytes 0..5 pick the extreme values, the last of them subnormal; the
// others map linearly, so 6 gives -0.953125, 128 gives 0 and 255 gives 0.9921875. An exhausted
// input reads as 0 and therefore gives NaN.
float sampleFor(Reader& in)
{
    const std::uint8_t kind = in.byte();
    switch (kind)
    {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return std::numeric_limits<float>::infinity();
    case 2:
        return -std::numeric_limits<float>::infinity();
    case 3:
        return std::numeric_limits<float>::max();
    case 4:
        return 1e30f;
    case 5:
        return 1e-40f;
    default:
        return (static_cast<float>(kind) - 128.0f) / 128.0f;
    }
}

// Half of these lie within the engine's 4000..768000 Hz. The engine refuses the others and keeps
// its current rate; 3999 tests just below the lower bound.
const float cRates[] = {44100.0f, 48000.0f,  8000.0f,
                        96000.0f, 1.0f,      1e-30f,
                        0.0f,     1e9f,      std::numeric_limits<float>::quiet_NaN(),
                        22050.0f, 192000.0f, 3999.0f};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QzNoteLedger notes;
    // Set before the plug-in is built, so that the ledger sees whatever the plug-in sends from its
    // construction on.
    ledger = &notes;
    auto plugin = std::make_unique<QzTympora>(&hostCallback);
    AEffect* effect = plugin->getAeffect();
    // Without a rate the engine has no histories and puts out only zeros, so one is set before
    // anything else.
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    // Every program gets notes from the bands' own ranges, since a later step may select it.
    // Counting down leaves program 0 selected. Program 7 gives band 2 the note 10 + 2 = 12.
    for (VstInt32 p = QzTympora::cNumOfPrograms - 1; p >= 0; --p)
    {
        effect->dispatcher(effect, effSetProgram, 0, p, nullptr, 0.0f);
        for (int b = 0; b < cNumOfBands; ++b)
            setReal(effect, *plugin, par_DrumXMIDINoteNumber + b,
                    noteOfBand(b, static_cast<unsigned>(p)));
    }
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

    Reader in{data, size};
    std::vector<float> left(2048), right(2048), out0(2048), out1(2048);
    std::vector<unsigned char> saved;
    // Tells whether the saved bytes hold one preset or the whole bank; a restore must pass the
    // same kind as the save did.
    bool savedIsPreset = false;
    for (int step = 0; step < 64 && !in.done(); ++step)
    {
        const std::uint8_t op = in.byte();
        switch (op % 10)
        {
        case 0:
        case 1:
        case 2:
        {
            // A block of audio: a few samples from the input, repeated.
            const int frames = 1 + static_cast<int>(in.word() % 2048);
            // At most 16, the size of the pattern array.
            const int distinct = 1 + in.byte() % 16;
            float pattern[16];
            for (int k = 0; k < distinct; ++k)
                pattern[k] = sampleFor(in);
            for (int i = 0; i < frames; ++i)
            {
                left[i] = pattern[i % distinct];
                // The stride of 7 makes the channels differ for many lengths: with 5 distinct
                // samples the left runs 0 1 2 3 4 and the right 0 2 4 1 3. With 1, 2, 3 or 6 both
                // are equal.
                right[i] = pattern[(i * 7) % distinct];
            }
            float* inputs[2] = {left.data(), right.data()};
            float* outputs[2] = {out0.data(), out1.data()};
            effect->processReplacing(effect, inputs, outputs, frames);
            for (int i = 0; i < frames; ++i)
                if (!std::isfinite(out0[i]) || !std::isfinite(out1[i]))
                    fail("output not finite");
            break;
        }
        case 3:
        case 4:
        {
            const std::int32_t index = static_cast<std::int32_t>(in.word() % par_NumOfParams);
            const std::uint8_t v = in.byte();
            const int band = index % cNumOfBands;
            // Rounding the index down to a multiple of the band count gives the start of its
            // per-band block. Note numbers must stay in their band's range, or two bands could
            // share a note and the ledger could not pair them; other parameters take any value.
            if (index < par_AudioInputGain &&
                index / cNumOfBands * cNumOfBands == par_DrumXMIDINoteNumber)
                setReal(effect, *plugin, index, noteOfBand(band, v));
            else
                effect->setParameter(effect, index, static_cast<float>(v) / 255.0f);
            break;
        }
        case 5:
            effect->dispatcher(effect, effSetProgram, 0, in.byte() % 18, nullptr, 0.0f);
            break;
        case 6:
            effect->dispatcher(effect, effMainsChanged, 0, in.byte() & 1, nullptr, 0.0f);
            break;
        case 7:
            effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr,
                               cRates[in.byte() % (sizeof(cRates) / sizeof(cRates[0]))]);
            break;
        case 8:
        {
            const std::uint8_t how = in.byte();
            // Bit 1 asks for a restore, which needs an earlier save; otherwise the step saves. Bit
            // 0 chooses preset or bank and counts only when saving: 1 saves a preset, 2 restores.
            if ((how & 2) == 0 || saved.empty())
            {
                void* chunk = nullptr;
                savedIsPreset = (how & 1) != 0;
                const VstIntPtr length =
                    effect->dispatcher(effect, effGetChunk, savedIsPreset ? 1 : 0, 0, &chunk, 0.0f);
                const unsigned char* bytes = static_cast<const unsigned char*>(chunk);
                saved.assign(bytes, bytes + length);
            }
            else
            {
                // The plug-in gets a copy, so nothing it writes there can alter the saved bytes,
                // which later steps may restore again.
                std::vector<unsigned char> copy = saved;
                effect->dispatcher(effect, effSetChunk, savedIsPreset ? 1 : 0,
                                   static_cast<VstIntPtr>(copy.size()), copy.data(), 0.0f);
            }
            break;
        }
        default:
        {
            VstMidiEvent midi{};
            midi.type = kVstMidiType;
            midi.byteSize = sizeof(VstMidiEvent);
            for (int b = 0; b < 3; ++b)
                midi.midiData[b] = static_cast<char>(in.byte());
            VstEventBlock<1> block;
            block.numEvents = 1;
            block.reserved = 0;
            block.events[0] = reinterpret_cast<VstEvent*>(&midi);
            effect->dispatcher(effect, effProcessEvents, 0, 0, block.asVstEvents(), 0.0f);
            break;
        }
        }
        // Checked after each step, so a pairing fault stops the run at the step that showed it.
        if (!notes.firstFault().empty())
            fail("note pairing:", notes.firstFault());
    }
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    if (notes.soundingCount() != 0)
        fail("notes still sounding after suspend");
    // The suspend can itself send notes, so the pairing is checked once more after it.
    if (!notes.firstFault().empty())
        fail("note pairing:", notes.firstFault());
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    // By VST convention the plug-in deletes itself on effClose, so the pointer is only let go
    // here; deleting through it would free the object twice.
    plugin.release();
    ledger = nullptr;
    return 0;
}
