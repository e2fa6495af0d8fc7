// A plain model of one analysis band, written out step by step from the
// definition of the chain (two filter sections, envelope follower, onset
// detector, delayed result and velocity scan), used to check the plug-in's
// notes sample by sample. Filter gain 0 dB and a neutral compander only.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Predicts the notes one band must send for a given input, one sample at a time. The constructor
// turns the settings into filter coefficients, envelope factors, linear levels and sample counts;
// run() then feeds each sample through both sections, the envelope and detect(), and reads the
// detector's results back scanLength samples later to emit notes. Filter memories, envelope,
// countdown and armed state stay in the object between calls of run(), so an independent signal
// needs a new object.
struct ReferenceNote
{
    long sample;
    bool on;
    int note;
    int velocity;
    int channel;
};

struct ReferenceBandSettings
{
    int type; // 0 low pass, 1 high pass, 2 band pass, 3 notch
    float frequency, q;
    float attackSeconds, releaseSeconds;
    float thresholdDb, hysteresisDb, minimumSeconds;
    int note, channel;
    bool measureVelocity;
};

class ReferenceBand
{
public:
    ReferenceBand(const ReferenceBandSettings& s, float sampleRate, float scanSeconds) : settings(s)
    {
        const double w0 = s.frequency * 6.283185307179586 / sampleRate;
        const double cs = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * s.q);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (s.type)
        {
        case 0:
            b0 = (1.0 - cs) / 2.0, b1 = 1.0 - cs, b2 = (1.0 - cs) / 2.0;
            break;
        case 1:
            b0 = (1.0 + cs) / 2.0, b1 = -(1.0 + cs), b2 = (1.0 + cs) / 2.0;
            break;
        case 2:
            // The gain at the centre frequency equals q in each section, since q * alpha ends up
            // divided by alpha there; q 2 doubles the centre twice.
            b0 = static_cast<double>(s.q) * alpha, b1 = 0.0,
            b2 = -(static_cast<double>(s.q) * alpha);
            break;
        default:
            b0 = 1.0, b1 = -2.0 * cs, b2 = 1.0;
            break;
        }
        const double a0 = 1.0 + alpha, a1 = -2.0 * cs, a2 = 1.0 - alpha;
        nb0 = b0 / a0, nb1 = b1 / a0, nb2 = b2 / a0, na1 = a1 / a0, na2 = a2 / a0;

        // Both times are half-lives: after attackSeconds the distance to the input has halved.
        // With 0.01 s at 44100 Hz the factor is 2^(-1/441), and 441 steps multiply to 0.5.
        attack = static_cast<float>(
            std::pow(2.0, -1.0 / (static_cast<double>(s.attackSeconds) * sampleRate)));
        release = static_cast<float>(
            std::pow(2.0, -1.0 / (static_cast<double>(s.releaseSeconds) * sampleRate)));
        const float k = static_cast<float>(std::log(10.0) * 0.05f);
        triggerLevel = static_cast<float>(std::exp(static_cast<double>(s.thresholdDb * k)));
        rearmLevel =
            static_cast<float>(std::exp(static_cast<double>((s.thresholdDb - s.hysteresisDb) * k)));
        minimumSamples = static_cast<std::uint32_t>(s.minimumSeconds * sampleRate);
        scanLength =
            static_cast<long>(std::floor(scanSeconds * static_cast<double>(sampleRate) + 0.5));
    }

    // Runs the whole signal; returns the notes at the samples they are sent.
    std::vector<ReferenceNote> run(const std::vector<float>& input)
    {
        std::vector<ReferenceNote> notes;
        std::vector<float> envelopes;
        std::vector<int> results;
        bool sounding = false;
        for (long n = 0; n < static_cast<long>(input.size()); ++n)
        {
            const float y = second.process(first.process(input[n], *this), *this);
            const float r = std::fabs(y);
            envelope = r + (envelope - r) * (r >= envelope ? attack : release);
            if (std::fabs(envelope) < 1e-12f)
                envelope = 0.0f;
            envelopes.push_back(envelope);
            results.push_back(detect(envelope));

            // Results are acted on scanLength samples late, so that velocityAt() can see the
            // envelope after the onset: with scanLength 44, an onset found at sample 100 is sent
            // at 144.
            const int delayed = n >= scanLength ? results[n - scanLength] : 0;
            if (delayed == 1)
            {
                notes.push_back(
                    {n, true, settings.note, velocityAt(n, envelopes, results), settings.channel});
                sounding = true;
            }
            else if (delayed == -1 && sounding)
            {
                notes.push_back({n, false, settings.note, 127, settings.channel});
                sounding = false;
            }
        }
        return notes;
    }

private:
    struct Section
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float process(float x, const ReferenceBand& band)
        {
            double y = band.nb0 * x + band.nb1 * x1 + band.nb2 * x2 - band.na1 * y1 - band.na2 * y2;
            if (std::fabs(y) < 1e-12)
                y = 0.0;
            // The older values must move first; otherwise the new sample would land in both
            // places.
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return static_cast<float>(y);
        }
    };

    int detect(float e)
    {
        int result = 0;
        if (armed)
        {
            if (e >= triggerLevel && countdown == 0)
            {
                armed = false;
                // The decrement below already runs in this call, so the next onset may come
                // exactly minimumSamples later: 3 leaves 2, 1, 0 and the third sample after this
                // one can trigger.
                countdown = minimumSamples;
                result = 1;
            }
        }
        else if (e <= rearmLevel)
        {
            armed = true;
            result = -1;
        }
        if (countdown > 0)
            --countdown;
        return result;
    }

    int velocityAt(long n, const std::vector<float>& envelopes,
                   const std::vector<int>& results) const
    {
        if (!settings.measureVelocity)
            return 100;
        // Looks back from the sending sample and stops at the newest re-arm, so louder samples
        // before that re-arm do not count.
        float peak = 0.0f;
        for (long i = 0; i < scanLength && n - i >= 0; ++i)
        {
            peak = envelopes[n - i] > peak ? envelopes[n - i] : peak;
            if (results[n - i] == -1)
                break;
        }
        // -60 dB gives 1, and each dB adds 1.8: a peak of 0.5 is -6.02 dB, which gives 98.16 and
        // so 98. A peak of 0 gives minus infinity, which the clamp turns into 1 before the cast.
        double v = (20.0 * std::log10(static_cast<double>(peak)) + 60.0) * 1.8f + 1.0;
        v = v < 1.0 ? 1.0 : (v >= 127.0 ? 127.0 : v);
        return static_cast<int>(v);
    }

    ReferenceBandSettings settings;
    double nb0, nb1, nb2, na1, na2;
    Section first, second;
    float attack, release, envelope = 0.0f;
    float triggerLevel, rearmLevel;
    std::uint32_t minimumSamples, countdown = 0;
    bool armed = true;
    long scanLength;
};
