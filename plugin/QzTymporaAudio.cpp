/*
 * Turns the host's audio blocks into engine runs and the engine's notes into MIDI events.
 * processBlock mixes the connected inputs to mono, sends each run through handleSamples and puts
 * the same result on each connected output. Notes come back through a callback into
 * queueNoteEvents. Blocks and suspend share one event queue, whose count stays set after the send
 * that ends a block, so each use starts by zeroing it.
 */
#include "QzTympora.h"

#include "QzNoteEvent.h"

#include <cstring>

template <bool Accumulate>
void QzTympora::processBlock(float** inputs, float** outputs, VstInt32 frames)
{
    // Bit 0 is the first channel and bit 1 the second. When either mask is 0, the engine does not
    // run and the outputs stay untouched.
    const int inputMask = (isInputConnected(1) ? 2 : 0) + (isInputConnected(0) ? 1 : 0);
    const int outputMask = (isOutputConnected(1) ? 2 : 0) + (isOutputConnected(0) ? 1 : 0);
    eventBlock.numEvents = 0;

    if (inputMask != 0 && outputMask != 0 && inputs != nullptr && outputs != nullptr)
    {
        const float* in0 = inputs[0];
        const float* in1 = inputs[1];
        float* out0 = (outputMask & 1) != 0 ? outputs[0] : nullptr;
        float* out1 = (outputMask & 2) != 0 ? outputs[1] : nullptr;
        float x[cSamplesPerRun];
        float y[cSamplesPerRun];
        for (VstInt32 first = 0; first < frames; first += cSamplesPerRun)
        {
            // The last run may be shorter: if runs were 64 samples, 150 frames would give 64, 64
            // and 22.
            const VstInt32 count =
                frames - first < cSamplesPerRun ? frames - first : cSamplesPerRun;
            // The run is copied before any output is written, so inputs and outputs may share
            // memory. Two inputs are averaged: 0.5 and 0.3 give 0.4.
            for (VstInt32 j = 0; j < count; ++j)
            {
                const VstInt32 i = first + j;
                if (inputMask == 1)
                    x[j] = in0[i];
                else if (inputMask == 2)
                    x[j] = in1[i];
                else
                    x[j] = (in0[i] + in1[i]) * 0.5f;
            }
            handleSamples(x, y, count, first);
            for (VstInt32 j = 0; j < count; ++j)
            {
                const VstInt32 i = first + j;
                if (Accumulate)
                {
                    if (out0 != nullptr)
                        out0[i] += y[j];
                    if (out1 != nullptr)
                        out1[i] += y[j];
                }
                else
                {
                    if (out0 != nullptr)
                        out0[i] = y[j];
                    if (out1 != nullptr)
                        out1[i] = y[j];
                }
            }
        }
    }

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

void QzTympora::handleSamples(const float* input, float* output, VstInt32 count,
                              VstInt32 firstIndex)
{
    // The engine counts j from the start of the run. With firstIndex 128, j = 5 becomes position
    // 133 in the host's block.
    engine.processBlock(
        input, output, static_cast<std::uint32_t>(count),
        [this, firstIndex](std::uint32_t j, const QzNoteEvent* noteEvents, std::int32_t noteCount)
        { queueNoteEvents(noteEvents, noteCount, firstIndex + static_cast<VstInt32>(j)); });
}

void QzTympora::queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count,
                                VstInt32 deltaFrames)
{
    for (std::int32_t n = 0; n < count; ++n)
    {
        // A full block goes to the host at once, within the same call, so a
        // block with more than cMaxNumOfEvents events loses none of them.
        if (eventBlock.numEvents == cMaxNumOfEvents)
            flushEvents();
        const QzNoteEvent& note = noteEvents[n];
        VstMidiEvent& midi = midiEvents[eventBlock.numEvents++];
        std::memset(&midi, 0, sizeof(midi));
        midi.type = kVstMidiType;
        // VST counts an event's size without its type and byteSize fields.
        midi.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent) - 2 * sizeof(VstInt32));
        midi.deltaFrames = deltaFrames;
        // Channels count from 1 here but from 0 in MIDI: a note-on for channel 10 gives 0x99, its
        // note-off 0x89.
        const int status = (note.isNoteOn != 0 ? 0x90 : 0x80) + ((note.channel - 1) & 0x0f);
        midi.midiData[0] = static_cast<char>(status);
        // MIDI data bytes need a clear top bit. The mask wraps and does not clamp: 128 becomes 0.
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
    if (!engine.releaseAllNotes())
        return;
    std::int32_t count = 0;
    const QzNoteEvent* noteEvents = engine.getNoteEvents(count);
    // Without this, the last block's events would go to the host a second time.
    eventBlock.numEvents = 0;
    queueNoteEvents(noteEvents, count, 0);
    flushEvents();
}

void QzTympora::resume()
{
    wantEvents(1);
    engine.reset();
}
