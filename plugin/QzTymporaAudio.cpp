/*
 * Carries the core's notes to the host as VST MIDI events. While the core runs a block, it hands
 * notes to queueNoteEvents, which fills one shared event block; that goes out when the core
 * returns, or earlier if it fills up. Suspending sends its note-offs the same way, outside any
 * audio block.
 */
#include "QzTympora.h"

#include "QzNoteEvent.h"

#include <cstring>

template <bool Accumulate>
void QzTympora::processBlock(float** inputs, float** outputs, VstInt32 frames)
{
    // Bit 0 is channel 0 and bit 1 is channel 1, so both connected gives 3.
    const int inputMask = (isInputConnected(1) ? 2 : 0) + (isInputConnected(0) ? 1 : 0);
    const int outputMask = (isOutputConnected(1) ? 2 : 0) + (isOutputConnected(0) ? 1 : 0);
    eventBlock.numEvents = 0;

    core.processBlock<Accumulate>(inputs, outputs, frames, inputMask, outputMask);

    if (eventBlock.numEvents > 0)
        sendVstEventsToHost(eventBlock.asVstEvents());
}

void QzTympora::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    processBlock<true>(inputs, outputs, sampleFrames);
}

void QzTympora::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    processBlock<false>(inputs, outputs, sampleFrames);
}

void QzTympora::queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count,
                                std::int32_t deltaFrames)
{
    for (std::int32_t n = 0; n < count; ++n)
    {
        // A full block goes to the host at once, within the same call, so a
        // block with more than cMaxNumOfEvents events loses none of them.
        if (eventBlock.numEvents == cMaxNumOfEvents)
            flushEvents();
        const QzNoteEvent& note = noteEvents[n];
        // The constructor pointed each event slot at its midiEvents entry, so filling the entry is
        // enough.
        VstMidiEvent& midi = midiEvents[eventBlock.numEvents++];
        std::memset(&midi, 0, sizeof(midi));
        midi.type = kVstMidiType;
        // VST leaves the type and byteSize fields out of this size: 32 - 8 = 24.
        midi.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent) - 2 * sizeof(VstInt32));
        midi.deltaFrames = deltaFrames;
        // Channels count from 1 here but from 0 in MIDI: a note-on for channel 10 gives 0x99.
        const int status = (note.isNoteOn != 0 ? 0x90 : 0x80) + ((note.channel - 1) & 0x0f);
        midi.midiData[0] = static_cast<char>(status);
        midi.midiData[1] = static_cast<char>(note.note & 0x7f);
        midi.midiData[2] = static_cast<char>(note.velocity & 0x7f);
    }
}

void QzTympora::flushEvents()
{
    sendVstEventsToHost(eventBlock.asVstEvents());
    eventBlock.numEvents = 0;
}

void QzTympora::suspend()
{
    std::int32_t count = 0;
    const QzNoteEvent* noteEvents = core.releaseAllNotes(count);
    if (noteEvents == nullptr)
        return;
    // processBlock leaves its count standing after sending; without this reset the last block's
    // events would go out again.
    eventBlock.numEvents = 0;
    queueNoteEvents(noteEvents, count, 0);
    flushEvents();
}

void QzTympora::resume()
{
    wantEvents(1);
    core.reset();
}
