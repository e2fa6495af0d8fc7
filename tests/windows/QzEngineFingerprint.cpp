// Prints what the trigger engine computes for a fixed setting and signal: the
// filter coefficients and detector levels of every band (exact bit patterns),
// a hash of the audio output per 0.1 s, and every note event. The Windows
// build is compared with the same program built for the build machine, so
// that any difference in floating-point results between the two shows up
// (math library, x87 arithmetic, fused multiply-add).
//
// The signal is made without the math library, so both programs hear exactly
// the same input.
#include "QzParameterIndex.h"
#include "QzTriggerEngine.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

const float cSampleRate = 44100.0f;
const int cLength = 3 * 44100;
const int cChunk = 4410;

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct Setting
{
    std::int32_t firstIndex; // of the parameter kind, band 1
    float normalised;
};

// Every band on, each with its own filter, envelope, detector and velocity
// settings, spread over the ranges as normalised values.
void configure(QzTriggerEngine& engine)
{
    std::vector<std::int32_t> changed;
    engine.setSampleRate(cSampleRate);
    for (int b = 0; b < cNumOfBands; ++b)
    {
        const float f = static_cast<float>(b) / static_cast<float>(cNumOfBands - 1);
        const Setting settings[] = {
            {par_FilterXType, static_cast<float>(b % 4) / 3.0f},
            {par_FilterXCutoff, 0.05f + 0.9f * f},
            {par_FilterXQ, 0.3f + 0.4f * f},
            {par_FilterXGain, 0.2f + 0.6f * f},
            {par_EnvFollowerXAttack, 0.1f + 0.5f * f},
            {par_EnvFollowerXRelease, 0.6f - 0.3f * f},
            {par_TriggerXThreshold, 0.45f + 0.4f * f},
            {par_TriggerXHysteresis, 0.1f + 0.2f * f},
            {par_TriggerXMinimumIOT, 0.2f + 0.3f * f},
            {par_DrumXUseMIDIVelocity, 1.0f},
            {par_MIDIXCompanderRatio, 0.3f + 0.4f * f},
            {par_MIDIXCompanderThreshold, 0.4f},
            {par_MIDIXCompanderGain, 0.45f + 0.1f * f},
            {par_MIDIXState, 1.0f},
            {par_AudioXState, 1.0f},
            {par_AudioXOutputGain, 0.4f + 0.4f * f},
            {par_BandXState, 1.0f},
        };
        for (const Setting& setting : settings)
            engine.setParameter(setting.firstIndex + b, setting.normalised, changed);
    }
    engine.setParameter(par_AudioInputGain, 0.7f, changed);
    engine.setParameter(par_AudioOutputGain, 0.6f, changed);
    engine.setParameter(par_MIDIOutputGainFactor, 0.55f, changed);
    engine.setParameter(par_VelocityScanTime, 0.3f, changed);
}

// Hits every 0.11 s to 0.2 s: decaying noise bursts and two decaying tones
// from a recursive oscillator, at varying levels.
std::vector<float> makeSignal()
{
    std::vector<float> signal(cLength, 0.0f);
    std::uint32_t noise = 12345u;
    int start = 500;
    for (int hit = 0; start < cLength; ++hit)
    {
        double level = 0.1 + 0.15 * (hit % 6);
        double y1 = 0.0, y2 = 0.0;
        const double k = (hit % 3 == 1) ? 1.9990 : 1.9600; // 2 cos(w): about 320 Hz and 2000 Hz
        for (int i = 0; i < 6000 && start + i < cLength; ++i)
        {
            double x;
            if (hit % 3 == 0)
            {
                noise = noise * 1664525u + 1013904223u;
                x = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
            }
            else
            {
                x = i == 0 ? 1.0 : k * y1 - y2;
                y2 = y1;
                y1 = x;
            }
            signal[start + i] += static_cast<float>(level * x);
            level *= 0.9993;
        }
        start += 4851 + 441 * (hit % 9);
    }
    return signal;
}

} // namespace

int main()
{
    QzTriggerEngine engine;
    configure(engine);

    for (int b = 0; b < cNumOfBands; ++b)
    {
        const QzBiquad& filter = engine.getBandFilter(b);
        const QzOnsetDetector& detector = engine.getOnsetDetector(b);
        std::printf("band %2d: %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64
                    " %016" PRIx64 " levels %08" PRIx32 " %08" PRIx32 " minimum %" PRIu32 "\n",
                    b + 1, bitsOf(filter.nb0), bitsOf(filter.nb1), bitsOf(filter.nb2),
                    bitsOf(filter.na1), bitsOf(filter.na2), bitsOf(detector.triggerLevel),
                    bitsOf(detector.rearmLevel), detector.minimumSamples);
    }
    std::printf("scan length %" PRIu32 "\n", engine.getScanLength());

    const std::vector<float> signal = makeSignal();
    std::uint64_t hash = 14695981039346656037ull;
    int events = 0;
    for (int i = 0; i < cLength; ++i)
    {
        float out = 0.0f;
        if (engine.processSample(signal[i], &out))
        {
            std::int32_t count = 0;
            const QzNoteEvent* queued = engine.getNoteEvents(count);
            for (std::int32_t n = 0; n < count; ++n, ++events)
                std::printf("sample %6d: %s note %3d velocity %3d channel %2d\n", i,
                            queued[n].isNoteOn ? "on " : "off", queued[n].note, queued[n].velocity,
                            queued[n].channel);
        }
        hash = (hash ^ bitsOf(out)) * 1099511628211ull;
        if ((i + 1) % cChunk == 0)
        {
            std::printf("output up to %6d: %016" PRIx64 "\n", i + 1, hash);
            hash = 14695981039346656037ull;
        }
    }
    std::printf("%d note events\n", events);
    return events > 0 ? 0 : 1;
}
