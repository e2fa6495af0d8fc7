// The band kernel for processors with AVX: the four doubles of a group in one
// register. Chosen at run time; the rest of the plug-in needs only SSE2.
//
// This file alone is compiled for AVX. It must not use any function with
// external linkage that other files also compile inline (from a header):
// the linker could pick its AVX copy for them. Everything it defines beyond
// its entry point has internal linkage.
#include "QzAvxDoubles.h"
#include "QzBandKernel.h"

void qzBandKernelAvx(QzBandBank& bank, const float* x, int count)
{
    processBands<AvxDoubles>(bank, x, count);
}
