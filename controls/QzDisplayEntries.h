// The entries of the two band displays: which value of a display's
// QzMultiControl holds which parameter. The displays' constructors take the
// tags in this order, and the editor sets and reads values by these numbers.
#pragma once

#include <cstdint>

// QzFilterDisplay: cutoff and gain follow the left button, Q the right one;
// the filter type is only reset to its default.
enum QzFilterDisplayEntry : std::int32_t
{
    cFilterEntryCutoff = 0,
    cFilterEntryGain = 1,
    cFilterEntryQ = 2,
    cFilterEntryType = 3,
    cNumOfFilterEntries = 4
};

// QzEnvelopeDisplay: threshold and (with Shift) hysteresis follow the left
// button, the minimum inter-onset time the right one.
enum QzEnvelopeDisplayEntry : std::int32_t
{
    cEnvelopeEntryThreshold = 0,
    cEnvelopeEntryHysteresis = 1,
    cEnvelopeEntryMinimumIot = 2,
    cNumOfEnvelopeEntries = 3
};
