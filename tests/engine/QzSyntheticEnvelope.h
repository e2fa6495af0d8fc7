// Envelopes of made-up hits with a known shape, for the detector tests: each
// hit rises linearly to its peak and then falls at a fixed rate in dB per
// second, optionally with a ripple; hits that overlap add up.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

struct QzEnvelopeHit
{
    double seconds; // start of the rise
    double peak;    // linear
    double decayDbPerSecond;
    double attackSeconds = 0.001;
    double rippleDb = 0.0; // peak deviation of a ripple on the decay
    double rippleHz = 0.0;
};

inline std::vector<float> qzSyntheticEnvelope(float fs, double length,
                                              const std::vector<QzEnvelopeHit>& hits)
{
    std::vector<float> envelope(static_cast<std::size_t>(length * fs), 0.0f);
    for (std::size_t n = 0; n < envelope.size(); ++n)
    {
        const double t = static_cast<double>(n) / fs;
        double sum = 0.0;
        for (const QzEnvelopeHit& hit : hits)
        {
            const double since = t - hit.seconds;
            if (since < 0.0)
                continue;
            if (since < hit.attackSeconds)
            {
                sum += hit.peak * since / hit.attackSeconds;
                continue;
            }
            const double after = since - hit.attackSeconds;
            double db = -hit.decayDbPerSecond * after;
            if (hit.rippleDb > 0.0)
                db += hit.rippleDb * std::sin(2.0 * M_PI * hit.rippleHz * after);
            sum += hit.peak * std::pow(10.0, db / 20.0);
        }
        envelope[n] = static_cast<float>(sum);
    }
    return envelope;
}
