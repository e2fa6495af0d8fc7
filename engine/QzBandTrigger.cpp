/*
 * Applies process() to strided envelopes in sample order, since each decision depends on the state
 * left before it.
 */
#include "QzBandTrigger.h"

void QzBandTrigger::processRun(const float* envelopes, std::int32_t* results, std::size_t stride,
                               int count)
{
    for (int j = 0; j < count; ++j)
        results[std::size_t(j) * stride] = process(envelopes[std::size_t(j) * stride]);
}
