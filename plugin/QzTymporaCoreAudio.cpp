/*
 * Carries a host block through the trigger engine in runs of at most cSamplesPerRun samples. Each
 * run is mixed to mono in a stack buffer, passed through handleSamples and then written or added
 * to the connected outputs. Notes go to the face during the run, with their place counted from the
 * start of the block. The runs must go in order, since the engine's analysis continues from one to
 * the next.
 */
#include "QzTymporaCore.h"

#include "QzNoteEvent.h"
#include "QzTymporaFace.h"

template <bool Accumulate>
void QzTymporaCore::processBlock(const float* const* inputs, float* const* outputs,
                                 std::int32_t frames, int inputMask, int outputMask)
{
    if (inputMask == 0 || outputMask == 0 || inputs == nullptr || outputs == nullptr)
        return;
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    // An unconnected output becomes null here, so the sample loops below need no mask.
    float* out0 = (outputMask & 1) != 0 ? outputs[0] : nullptr;
    float* out1 = (outputMask & 2) != 0 ? outputs[1] : nullptr;
    // The mix of a run is complete in x before its outputs are written, so an input and an output
    // may share one buffer.
    float x[cSamplesPerRun];
    float y[cSamplesPerRun];
    for (std::int32_t first = 0; first < frames; first += cSamplesPerRun)
    {
        const std::int32_t count =
            frames - first < cSamplesPerRun ? frames - first : cSamplesPerRun;
        for (std::int32_t j = 0; j < count; ++j)
        {
            const std::int32_t i = first + j;
            // A single connected input is taken at full level; two are averaged, so 0.6 on both
            // sides gives 0.6 and not 1.2.
            if (inputMask == 1)
                x[j] = in0[i];
            else if (inputMask == 2)
                x[j] = in1[i];
            else
                x[j] = (in0[i] + in1[i]) * 0.5f;
        }
        handleSamples(x, y, count, first);
        for (std::int32_t j = 0; j < count; ++j)
        {
            const std::int32_t i = first + j;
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

// The template's body is in this source, so both variants are instantiated here for callers
// elsewhere to link against.
template void QzTymporaCore::processBlock<false>(const float* const*, float* const*, std::int32_t,
                                                 int, int);
template void QzTymporaCore::processBlock<true>(const float* const*, float* const*, std::int32_t,
                                                int, int);

void QzTymporaCore::handleSamples(const float* input, float* output, std::int32_t count,
                                  std::int32_t firstIndex)
{
    engine.processBlock(
        input, output, static_cast<std::uint32_t>(count),
        [this, firstIndex](std::uint32_t j, const QzNoteEvent* noteEvents, std::int32_t noteCount) {
            // The engine counts j from the start of the run: j = 5 in a run that starts at 64 is
            // sample 69 of the block.
            face.queueNoteEvents(noteEvents, noteCount, firstIndex + static_cast<std::int32_t>(j));
        });
}

const QzNoteEvent* QzTymporaCore::releaseAllNotes(std::int32_t& count)
{
    count = 0;
    if (!engine.releaseAllNotes())
        return nullptr;
    return engine.getNoteEvents(count);
}
