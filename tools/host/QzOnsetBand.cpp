#include "QzOnsetBand.h"

#include "QzBiquad.h"
#include "QzOnsetRise.h"

#include <algorithm>
#include <cmath>

namespace
{

// The lowest fundamental a low pass band is taken to carry.
constexpr double cLowestHz = 40.0;
// Half a period of the band's frequency, within these.
constexpr double cShortestHoldSeconds = 0.0005;
constexpr double cLongestHoldSeconds = 0.5 / cLowestHz;
// The warm-up lets the band's filter settle, over this many of its time
// constants, and fills its envelope's hold; at most this long.
constexpr double cSettlingTimeConstants = 6.0;
constexpr double cLongestWarmUpSeconds = 0.03;
// How long the response to a click is followed.
constexpr double cClickSeconds = 0.05;

} // namespace

QzOnsetBand::QzOnsetBand(float sampleRateHz, int type, double frequencyHz, double q, double gainDb)
{
    QzBiquad section;
    section.sampleRate = sampleRateHz;
    section.type = type;
    section.frequency = static_cast<float>(std::min(frequencyHz, 0.5 * sampleRateHz));
    section.q = static_cast<float>(q > 0.0 ? q : 0.1);
    section.gain = static_cast<float>(0.5 * gainDb);
    section.computeCoefficients();
    b0 = section.nb0;
    b1 = section.nb1;
    b2 = section.nb2;
    a1 = section.na1;
    a2 = section.na2;

    const double bandHz = type == QzBiquad::cLowPass ? cLowestHz : std::max(cLowestHz, frequencyHz);
    hold = std::max(
        1L, std::lround(std::clamp(0.5 / bandHz, cShortestHoldSeconds, cLongestHoldSeconds) *
                        sampleRateHz));
    // A section rings with a time constant of about q / (pi f), or of
    // 1 / (2 pi f) for the damped ones.
    const double timeConstant =
        std::max(0.5, q) / (M_PI * std::clamp(frequencyHz, cLowestHz, 0.5 * sampleRateHz));
    warmUp = std::max(
        hold, std::lround(std::min(cSettlingTimeConstants * timeConstant, cLongestWarmUpSeconds) *
                          sampleRateHz));

    // The rise of the band's envelope after a click at frame 0.
    std::vector<float> click(
        static_cast<std::size_t>(std::max(2L, std::lround(cClickSeconds * sampleRateHz))), 0.0f);
    click[0] = 1.0f;
    std::vector<float> envelope;
    envelopeOf(click.data(), static_cast<long>(click.size()), envelope);
    const long peak =
        static_cast<long>(std::max_element(envelope.begin(), envelope.end()) - envelope.begin());
    const long start = qzRiseStartOf(envelope.data(), 0, peak, cRiseFraction);
    riseDelay = start > 0 ? start : 0;
}

void QzOnsetBand::envelopeOf(const float* frames, long count, std::vector<float>& envelope) const
{
    const std::size_t n = static_cast<std::size_t>(std::max(0L, count));
    envelope.resize(n);
    // The rectified band signal.
    thread_local std::vector<float> level, suffix;
    level.resize(n);
    suffix.resize(n);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    for (std::size_t f = 0; f < n; ++f)
    {
        const double y = QzBiquad::step(frames[f], b0, b1, b2, a1, a2, x1, x2, y1, y2);
        const double v = QzBiquad::step(y, b0, b1, b2, a1, a2, u1, u2, v1, v2);
        level[f] = static_cast<float>(std::fabs(v));
    }
    // Its running maximum over the hold, in blocks of the hold's length: the
    // maximum of the frames from each one to the end of its block, and from
    // the start of its block to each one; a hold spans at most two blocks.
    const std::size_t width = static_cast<std::size_t>(hold);
    for (std::size_t start = 0; start < n; start += width)
    {
        const std::size_t end = std::min(n, start + width);
        envelope[start] = level[start];
        for (std::size_t f = start + 1; f < end; ++f)
            envelope[f] = std::max(envelope[f - 1], level[f]);
        suffix[end - 1] = level[end - 1];
        for (std::size_t f = end - 1; f > start; --f)
            suffix[f - 1] = std::max(suffix[f], level[f - 1]);
    }
    for (std::size_t f = width; f < n; ++f)
        envelope[f] = std::max(envelope[f], suffix[f + 1 - width]);
}
