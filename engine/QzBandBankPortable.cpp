// The band kernel in plain C++, one band after the other: for processors
// without the vector kernels, and as their reference in the tests.
#include "QzBandBank.h"

#include <cmath>

void qzBandKernelPortable(QzBandBank& bank, const float* input, int count)
{
    constexpr float cEnvelopeFlushLevel = 0x1.19799ap-40f;
    for (int j = 0; j < count; ++j)
    {
        QzBandBank::Outputs& o = bank.outputs[j];
        for (int b = 0; b < cNumOfBands; ++b)
        {
            QzBandBank::Group& g = bank.groups[b / QzBandBank::cLanes];
            const int l = b % QzBandBank::cLanes;
            if (g.laneOn[l] == 0)
                continue;

            float sample = input[j];
            for (QzBandBank::Section& s : g.sections)
            {
                const double x = sample;
                double y = s.b0[l] * x + s.b1[l] * s.x1[l] + s.b2[l] * s.x2[l] - s.a1[l] * s.y1[l] -
                           s.a2[l] * s.y2[l];
                y = std::abs(y) < 1e-12 ? 0.0 : y;
                s.x2[l] = s.x1[l];
                s.x1[l] = x;
                s.y2[l] = s.y1[l];
                s.y1[l] = y;
                sample = static_cast<float>(y);
            }

            const float r = std::abs(sample);
            const float previous = g.envelope[l];
            const float coefficient =
                r >= previous ? g.attackCoefficient[l] : g.releaseCoefficient[l];
            float e = r + (previous - r) * coefficient;
            e = std::abs(e) < cEnvelopeFlushLevel ? 0.0f : e;
            g.envelope[l] = e;

            std::int32_t result = 0;
            if (g.armed[l] != 0)
            {
                if (e >= g.triggerLevel[l] && g.countdown[l] == 0)
                {
                    g.armed[l] = 0;
                    g.countdown[l] = g.minimumSamples[l];
                    result = 1;
                }
            }
            else if (e <= g.rearmLevel[l])
            {
                g.armed[l] = -1;
                result = -1;
            }
            g.countdown[l] -= g.countdown[l] != 0 ? 1 : 0;

            o.envelope[b] = e;
            o.detection[b] = result;
            o.mixProduct[b] = g.mixMask[l] != 0 ? g.mixGain[l] * sample : 0.0f;
        }
    }
}
