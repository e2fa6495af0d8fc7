// Layout of one fuzzer input, shared by the fuzz target and the seed writer:
//   byte 0      form: bit 0 set for a preset chunk, clear for a bank
//   bytes 1..9  three MIDI messages of three bytes, sent after the restore
//   the rest    the chunk, handed over with exactly its own length
// An input of 10 bytes or fewer has no MIDI part: all after byte 0 is chunk.
#pragma once

#include "VstTypes.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t cFuzzMidiMessages = 3;
constexpr std::size_t cFuzzPrefixSize = 1 + 3 * cFuzzMidiMessages;

struct QzFuzzInput
{
    bool isPreset = false;
    const std::uint8_t* midi = nullptr; // 3 * cFuzzMidiMessages bytes, or null
    const std::uint8_t* chunk = nullptr;
    std::size_t chunkSize = 0;
};

inline QzFuzzInput splitFuzzInput(const std::uint8_t* data, std::size_t size)
{
    QzFuzzInput input;
    if (size == 0)
        return input;
    input.isPreset = (data[0] & 1) != 0;
    const std::size_t chunkStart = size > cFuzzPrefixSize ? cFuzzPrefixSize : 1;
    if (chunkStart == cFuzzPrefixSize)
        input.midi = data + 1;
    input.chunk = data + chunkStart;
    input.chunkSize = size - chunkStart;
    return input;
}

// The host's event block for the MIDI part: a VstEvents header and pointers.
struct QzFuzzEvents
{
    explicit QzFuzzEvents(const std::uint8_t* midi)
    {
        block.numEvents = midi != nullptr ? static_cast<VstInt32>(cFuzzMidiMessages) : 0;
        block.reserved = 0;
        for (std::size_t e = 0; e < cFuzzMidiMessages; ++e)
        {
            records[e] = VstMidiEvent{};
            records[e].type = kVstMidiType;
            records[e].byteSize = sizeof(VstMidiEvent);
            records[e].deltaFrames = static_cast<VstInt32>(e);
            for (std::size_t b = 0; b < 3 && midi != nullptr; ++b)
                records[e].midiData[b] = static_cast<char>(midi[3 * e + b]);
            block.events[e] = reinterpret_cast<VstEvent*>(&records[e]);
        }
    }

    VstEventBlock<cFuzzMidiMessages> block;
    VstMidiEvent records[cFuzzMidiMessages];
};
