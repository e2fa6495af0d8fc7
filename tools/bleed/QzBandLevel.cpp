/*
 * Turns a stream of samples into one peak level per frame. The constructor works out the filter
 * coefficients; process runs each sample through all filters side by side and keeps the largest
 * magnitude of the frame; finish closes a frame left incomplete. Filter memories, peak and fill
 * count carry over between calls, so a recording can be fed in blocks of any size with the same
 * result.
 */
#include "QzBandLevel.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double cPi = 3.14159265358979323846;
constexpr double cFrameSeconds = 0.001;
// Keeps a cutoff or centre strictly inside (0, Nyquist), where the section
// stays stable and meaningful.
constexpr double cLowestFrequencyHz = 1.0;
constexpr double cHighestFraction = 0.499;
constexpr double cLowestQ = 0.01;
// Below this a section's output is taken as silence, which keeps long
// silences from decaying into denormal numbers.
constexpr double cFlushLevel = 1e-20;

} // namespace

int QzBandLevel::frameLengthFor(double sampleRate)
{
    // Rounded to whole samples, at least one: 44100 Hz gives 44, so the true frame rate is about
    // 1002.3 per second. Use getFramesPerSecond to convert times.
    return std::max(1, static_cast<int>(std::lround(sampleRate * cFrameSeconds)));
}

QzBandLevel::QzBandLevel(double sampleRate, const std::vector<Filter>& filters)
    : sampleRate(sampleRate), frameLength(frameLengthFor(sampleRate))
{
    for (const Filter& filter : filters)
    {
        const double frequency = std::min(std::max(filter.frequencyHz, cLowestFrequencyHz),
                                          cHighestFraction * sampleRate);
        const double w = 2.0 * cPi * frequency / sampleRate;
        const double cs = std::cos(w);
        const double alpha = std::sin(w) / (2.0 * std::max(filter.q, cLowestQ));
        const double a0 = 1.0 + alpha;
        Section s;
        switch (filter.type)
        {
        case LowPass:
            s.b0 = (1.0 - cs) / 2.0;
            s.b1 = 1.0 - cs;
            s.b2 = s.b0;
            break;
        case HighPass:
            s.b0 = (1.0 + cs) / 2.0;
            s.b1 = -(1.0 + cs);
            s.b2 = s.b0;
            break;
        case BandPass:
            s.b0 = alpha;
            s.b1 = 0.0;
            s.b2 = -alpha;
            break;
        case Notch:
            s.b0 = 1.0;
            s.b1 = -2.0 * cs;
            s.b2 = 1.0;
            break;
        }
        s.b0 /= a0;
        s.b1 /= a0;
        s.b2 /= a0;
        s.a1 = -2.0 * cs / a0;
        s.a2 = (1.0 - alpha) / a0;
        // Stored twice, each copy with its own memory; process relies on the pair lying at 2 * f
        // and 2 * f + 1.
        sections.push_back(s);
        sections.push_back(s);
    }
}

void QzBandLevel::process(const float* samples, long count)
{
    const std::size_t filters = sections.size() / 2;
    for (long i = 0; i < count; ++i)
    {
        float peak = filters == 0 ? std::fabs(samples[i]) : 0.0f;
        for (std::size_t f = 0; f < filters; ++f)
        {
            double y = samples[i];
            for (Section* s : {&sections[2 * f], &sections[2 * f + 1]})
            {
                const double x = y;
                y = s->b0 * x + s->b1 * s->x1 + s->b2 * s->x2 - s->a1 * s->y1 - s->a2 * s->y2;
                // Done before y is stored, so the memories themselves reach zero.
                if (std::fabs(y) < cFlushLevel)
                    y = 0.0;
                s->x2 = s->x1;
                s->x1 = x;
                s->y2 = s->y1;
                s->y1 = y;
            }
            peak = std::max(peak, static_cast<float>(std::fabs(y)));
        }
        framePeak = std::max(framePeak, peak);
        if (++frameFill == frameLength)
        {
            levels.push_back(framePeak);
            framePeak = 0.0f;
            frameFill = 0;
        }
    }
}

void QzBandLevel::finish()
{
    // A second call adds nothing, as the count is zero by then.
    if (frameFill > 0)
        levels.push_back(framePeak);
    framePeak = 0.0f;
    frameFill = 0;
}

std::vector<float> QzBandLevel::takeLevels()
{
    std::vector<float> taken;
    // Leaves levels empty, so getLevels has nothing to show afterwards.
    taken.swap(levels);
    return taken;
}

double QzBandLevel::getFramesPerSecond() const
{
    return sampleRate / frameLength;
}
