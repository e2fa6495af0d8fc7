/*
 * Holds the per-band settings that isCrosstalk() reads, converting the ratio to a gain once and
 * keeping the grouped mask in step with the groups.
 */
#include "QzCrosstalkCancel.h"

#include "QzDecibels.h"

QzCrosstalkCancel::QzCrosstalkCancel()
{
    for (int b = 0; b < cNumOfBands; ++b)
    {
        groups[b] = cNoGroup;
        ratioGains[b] = 1.0f;
        windows[b] = 0;
    }
}

void QzCrosstalkCancel::setBand(int b, std::int32_t group, float ratioDecibels,
                                std::uint32_t windowSamples)
{
    // A band out of range is ignored, before any array is written.
    if (b < 0 || b >= cNumOfBands)
        return;
    groups[b] = group;
    ratioGains[b] = qzDecibelsToGain(ratioDecibels);
    windows[b] = windowSamples;
    const std::uint32_t bit = std::uint32_t(1) << b;
    grouped = group != cNoGroup ? grouped | bit : grouped & ~bit;
}
