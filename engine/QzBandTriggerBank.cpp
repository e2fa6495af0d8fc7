#include "QzBandTriggerBank.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

QzBandTriggerBank::QzBandTriggerBank()
{
    const QzBandTrigger idle;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        setBand(b, idle);
        setState(b, idle);
    }
}

void QzBandTriggerBank::setBand(int b, const QzBandTrigger& t)
{
    triggerLevel[b] = t.triggerLevel;
    rearmLevel[b] = t.rearmLevel;
    minimumSamples[b] = t.minimumSamples;
    dropGain[b] = t.retrigger.dropGain;
    decayFactor[b] = t.retrigger.decayFactor;
    retriggerOn[b] = t.retrigger.isOn() ? 1 : 0;
    riseGain[b] = t.attack.riseGain;
    slowCoefficient[b] = t.attack.slowCoefficient;
    attackOn[b] = t.attack.isOn() ? 1 : 0;
}

void QzBandTriggerBank::setState(int b, const QzBandTrigger& t)
{
    level[b] = t.retrigger.getLevel();
    slow[b] = t.attack.getSlowLevel();
    countdown[b] = t.countdown;
    armed[b] = t.armed ? 1 : 0;
}

void QzBandTriggerBank::getState(int b, QzBandTrigger& t) const
{
    t.retrigger.setLevel(level[b]);
    t.attack.setSlowLevel(slow[b]);
    t.countdown = countdown[b];
    t.armed = armed[b] != 0;
}

void QzBandTriggerBank::setDetectorState(int b, std::uint32_t count, bool isArmed)
{
    countdown[b] = count;
    armed[b] = isArmed ? 1 : 0;
}

void QzBandTriggerBank::clearBand(int b)
{
    level[b] = 0.0f;
    slow[b] = 0.0f;
    countdown[b] = 0;
    armed[b] = 1;
}

void QzBandTriggerBank::process(QzBandBank::Outputs* outputs, int count, std::uint32_t bands)
{
#if defined(__SSE2__)
    // A single sample (processSample) lane by lane, without the set-up.
    if (count == 1)
    {
        processLanes(outputs[0], bands);
        return;
    }
    static_assert(cNumOfBands % 4 == 0, "whole vectors of lanes");
    // Four lanes a vector; vectors of lanes none of which is selected are
    // skipped. Comparisons give all bits set for true; a flag f of 0 or 1 is
    // used as the mask 0 - f. The vectors' running states go side by side
    // through each sample, so that their chains of dependent operations
    // overlap.
    constexpr int cQuads = cNumOfBands / 4;
    const __m128i one = _mm_set1_epi32(1);
    const __m128i zero = _mm_setzero_si128();
    const __m128 tiny = _mm_set1_ps(1e-12f);
    int quads[cQuads];
    int used = 0;
    alignas(16) std::int32_t masks[cQuads][4];
    for (int q = 0; q < cQuads; ++q)
    {
        const std::uint32_t lanes = bands >> (4 * q) & 0xf;
        if (lanes == 0)
            continue;
        for (int k = 0; k < 4; ++k)
            masks[used][k] = -static_cast<std::int32_t>(lanes >> k & 1);
        quads[used++] = 4 * q;
    }
    __m128 l[cQuads], s[cQuads];
    __m128i c[cQuads], a[cQuads];
    for (int u = 0; u < used; ++u)
    {
        const int q = quads[u];
        l[u] = _mm_loadu_ps(level + q);
        s[u] = _mm_loadu_ps(slow + q);
        c[u] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(countdown + q));
        a[u] = _mm_sub_epi32(zero, _mm_loadu_si128(reinterpret_cast<const __m128i*>(armed + q)));
    }
    for (int j = 0; j < count; ++j)
    {
        for (int u = 0; u < used; ++u)
        {
            const int q = quads[u];
            const __m128i on = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[u]));
            const __m128 onF = _mm_castsi128_ps(on);
            const __m128 trigger = _mm_loadu_ps(triggerLevel + q);
            const __m128 e = _mm_loadu_ps(outputs[j].envelope + q);
            const __m128 attackEnabled = _mm_castsi128_ps(_mm_sub_epi32(
                zero, _mm_loadu_si128(reinterpret_cast<const __m128i*>(attackOn + q))));
            const __m128 attack = _mm_and_ps(
                attackEnabled, _mm_cmpge_ps(e, _mm_mul_ps(s[u], _mm_loadu_ps(riseGain + q))));
            __m128 nextSlow =
                _mm_add_ps(e, _mm_mul_ps(_mm_sub_ps(s[u], e), _mm_loadu_ps(slowCoefficient + q)));
            nextSlow = _mm_andnot_ps(_mm_cmplt_ps(nextSlow, tiny), nextSlow);
            const __m128 aboveTrigger = _mm_cmpgt_ps(l[u], trigger);
            const __m128 gate =
                _mm_or_ps(_mm_and_ps(aboveTrigger, l[u]), _mm_andnot_ps(aboveTrigger, trigger));
            const __m128i open =
                _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(e, gate)), _mm_cmpeq_epi32(c[u], zero));
            const __m128i fire = _mm_and_si128(open, _mm_or_si128(a[u], _mm_castps_si128(attack)));
            const __m128i rearm =
                _mm_andnot_si128(_mm_or_si128(a[u], fire),
                                 _mm_castps_si128(_mm_cmple_ps(e, _mm_loadu_ps(rearmLevel + q))));
            // +1 for a trigger, -1 for a re-arm.
            const __m128i result =
                _mm_sub_epi32(_mm_and_si128(fire, one), _mm_and_si128(rearm, one));
            const __m128i nextArmed = _mm_or_si128(_mm_andnot_si128(fire, a[u]), rearm);
            const __m128i minimum =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(minimumSamples + q));
            __m128i nextCount =
                _mm_or_si128(_mm_and_si128(fire, minimum), _mm_andnot_si128(fire, c[u]));
            nextCount =
                _mm_sub_epi32(nextCount, _mm_and_si128(_mm_cmpgt_epi32(nextCount, zero), one));
            const __m128 followed = _mm_mul_ps(e, _mm_loadu_ps(dropGain + q));
            const __m128 decayed = _mm_mul_ps(l[u], _mm_loadu_ps(decayFactor + q));
            const __m128 fallen = _mm_and_ps(_mm_cmpge_ps(decayed, trigger), decayed);
            const __m128 rises = _mm_cmpgt_ps(followed, decayed);
            __m128 follow = _mm_or_ps(_mm_and_ps(rises, followed), _mm_andnot_ps(rises, fallen));
            follow = _mm_andnot_ps(_mm_cmpeq_ps(l[u], _mm_setzero_ps()), follow);
            const __m128 retrigger = _mm_castsi128_ps(_mm_sub_epi32(
                zero, _mm_loadu_si128(reinterpret_cast<const __m128i*>(retriggerOn + q))));
            const __m128 start =
                _mm_or_ps(_mm_and_ps(retrigger, followed), _mm_andnot_ps(retrigger, l[u]));
            const __m128 fireF = _mm_castsi128_ps(fire);
            const __m128 nextLevel =
                _mm_or_ps(_mm_and_ps(fireF, start), _mm_andnot_ps(fireF, follow));

            __m128i* const detection = reinterpret_cast<__m128i*>(outputs[j].detection + q);
            const __m128i old = _mm_loadu_si128(detection);
            _mm_storeu_si128(detection,
                             _mm_or_si128(_mm_and_si128(on, result), _mm_andnot_si128(on, old)));
            s[u] = _mm_or_ps(_mm_and_ps(onF, nextSlow), _mm_andnot_ps(onF, s[u]));
            l[u] = _mm_or_ps(_mm_and_ps(onF, nextLevel), _mm_andnot_ps(onF, l[u]));
            c[u] = _mm_or_si128(_mm_and_si128(on, nextCount), _mm_andnot_si128(on, c[u]));
            a[u] = _mm_or_si128(_mm_and_si128(on, nextArmed), _mm_andnot_si128(on, a[u]));
        }
    }
    for (int u = 0; u < used; ++u)
    {
        const int q = quads[u];
        _mm_storeu_ps(level + q, l[u]);
        _mm_storeu_ps(slow + q, s[u]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(countdown + q), c[u]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(armed + q), _mm_and_si128(a[u], one));
    }
#else
    for (int j = 0; j < count; ++j)
        processLanes(outputs[j], bands);
#endif
}

void QzBandTriggerBank::processLanes(QzBandBank::Outputs& sample, std::uint32_t bands)
{
    for (std::uint32_t rest = bands; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        processLane(b, sample.envelope[b], sample.detection[b]);
    }
}

void QzBandTriggerBank::processLane(int b, float e, std::int32_t& detection)
{
    // What QzBandTrigger::process computes, on this lane's arrays.
    const float s = slow[b];
    const bool attack = attackOn[b] != 0 && e >= s * riseGain[b];
    const float nextSlow = e + (s - e) * slowCoefficient[b];
    slow[b] = nextSlow < 1e-12f ? 0.0f : nextSlow;
    const float l = level[b];
    const float trigger = triggerLevel[b];
    const float gate = l > trigger ? l : trigger;
    const bool open = e >= gate && countdown[b] == 0;
    std::int32_t result = 0;
    if (armed[b] != 0)
    {
        if (open)
        {
            armed[b] = 0;
            countdown[b] = minimumSamples[b];
            result = 1;
        }
    }
    else if (attack && open)
    {
        countdown[b] = minimumSamples[b];
        result = 1;
    }
    else if (e <= rearmLevel[b])
    {
        armed[b] = 1;
        result = -1;
    }
    const float followed = e * dropGain[b];
    if (result == 1)
    {
        if (retriggerOn[b] != 0)
            level[b] = followed;
    }
    else if (l != 0.0f)
    {
        const float decayed = l * decayFactor[b];
        level[b] = followed > decayed ? followed : (decayed >= trigger ? decayed : 0.0f);
    }
    countdown[b] -= countdown[b] > 0 ? 1 : 0;
    detection = result;
}
