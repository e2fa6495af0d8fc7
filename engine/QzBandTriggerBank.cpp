/*
 * Turns runs of band envelopes into +1 (trigger), -1 (re-arm) and 0 results, using per-band arrays
 * and one bit per band in the masks. A run goes through the chosen scan and then decide(), which
 * hands the samples that may matter to decideSample(); followTrigger() repairs the level and gate
 * marks after each trigger. A single sample goes through processLane() instead, and both paths
 * must give the same results and state. Settings and state persist in lanes between calls, while
 * marks describe the latest run.
 */
#include "QzBandTriggerBank.h"

#include <cstdint>
#include <cstring>
#include <limits>

void qzTriggerScanPortable(QzBandTriggerBank::Lanes& lanes, QzBandTriggerBank::Marks& marks,
                           QzBandBank::Outputs* outputs, int count, std::uint32_t bands);
#if QZ_TRIGGER_SCAN_SSE2
void qzTriggerScanSse2(QzBandTriggerBank::Lanes& lanes, QzBandTriggerBank::Marks& marks,
                       QzBandBank::Outputs* outputs, int count, std::uint32_t bands);
#endif
#if QZ_TRIGGER_SCAN_AVX
void qzTriggerScanAvx(QzBandTriggerBank::Lanes& lanes, QzBandTriggerBank::Marks& marks,
                      QzBandBank::Outputs* outputs, int count, std::uint32_t bands);
#endif

int QzBandTriggerBank::getScans(ScanChoice* choices, int capacity)
{
    int count = 0;
    const auto offer = [&](const char* name, Scan s)
    {
        // Entries beyond capacity are counted but not written, so the return value can exceed
        // capacity, and a capacity of 1 yields just the fastest scan.
        if (count < capacity)
            choices[count] = {name, s};
        ++count;
    };
#if QZ_TRIGGER_SCAN_AVX
    // Fills in the processor data that the next call reads, in case this runs before the runtime's
    // own start-up code has done so.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
        offer("avx", qzTriggerScanAvx);
#endif
#if QZ_TRIGGER_SCAN_SSE2
    offer("sse2", qzTriggerScanSse2);
#endif
    offer("portable", qzTriggerScanPortable);
    return count;
}

QzBandTriggerBank::QzBandTriggerBank()
{
    // Must come before the loop: setBit() changes one bit of an existing mask, so the masks need a
    // defined start. Zeroed marks also mean no fires before the first process().
    std::memset(&lanes, 0, sizeof(lanes));
    std::memset(&marks, 0, sizeof(marks));
    const QzBandTrigger idle;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        setBand(b, idle);
        setState(b, idle);
    }
    ScanChoice fastest;
    getScans(&fastest, 1);
    scan = fastest.scan;
}

namespace
{

void setBit(std::uint32_t& mask, int b, bool on)
{
    const std::uint32_t bit = std::uint32_t(1) << b;
    mask = on ? mask | bit : mask & ~bit;
}

} // namespace

// A countdown already running keeps its old length; a new minimum time counts from the next
// trigger.
void QzBandTriggerBank::setBand(int b, const QzBandTrigger& t)
{
    lanes.triggerLevel[b] = t.triggerLevel;
    lanes.rearmLevel[b] = t.rearmLevel;
    lanes.minimumSamples[b] = t.minimumSamples;
    lanes.dropGain[b] = t.retrigger.dropGain;
    lanes.decayFactor[b] = t.retrigger.decayFactor;
    setBit(lanes.retriggerOn, b, t.retrigger.isOn());
    lanes.riseGain[b] = t.attack.riseGain;
    lanes.slowCoefficient[b] = t.attack.slowCoefficient;
    setBit(lanes.attackOn, b, t.attack.isOn());
}

void QzBandTriggerBank::setState(int b, const QzBandTrigger& t)
{
    lanes.level[b] = t.retrigger.getLevel();
    lanes.slow[b] = t.attack.getSlowLevel();
    lanes.countdown[b] = t.countdown;
    setBit(lanes.armed, b, t.armed);
}

void QzBandTriggerBank::getState(int b, QzBandTrigger& t) const
{
    t.retrigger.setLevel(lanes.level[b]);
    t.attack.setSlowLevel(lanes.slow[b]);
    t.countdown = lanes.countdown[b];
    t.armed = isArmed(b);
}

// Leaves the decaying level and the slow follower as they are, the counterpart of clearLevels().
void QzBandTriggerBank::setDetectorState(int b, std::uint32_t count, bool isArmed)
{
    lanes.countdown[b] = count;
    setBit(lanes.armed, b, isArmed);
}

void QzBandTriggerBank::clearBand(int b)
{
    lanes.level[b] = 0.0f;
    lanes.slow[b] = 0.0f;
    lanes.countdown[b] = 0;
    setBit(lanes.armed, b, true);
}

// With the level at 0 the gate is the plain trigger level again, until a trigger with the
// retrigger cancel on sets a new level.
void QzBandTriggerBank::clearLevels(int b)
{
    lanes.level[b] = 0.0f;
    lanes.slow[b] = 0.0f;
}

void QzBandTriggerBank::process(QzBandBank::Outputs* outputs, int count, std::uint32_t bands)
{
    // A single sample (processSample) lane by lane, without the set-up.
    if (count == 1)
    {
        processLanes(outputs[0], bands);
        return;
    }
    float startLevel[cNumOfBands];
    // The scan overwrites lanes.level with the levels at the run's end, but followTrigger() has to
    // replay from the start.
    std::memcpy(startLevel, lanes.level, sizeof(startLevel));
    scan(lanes, marks, outputs, count, bands);
    decide(outputs, count, bands, startLevel);
}

void QzBandTriggerBank::decide(QzBandBank::Outputs* outputs, int count, std::uint32_t bands,
                               const float* startLevel)
{
    Decisions d;
    d.outputs = outputs;
    d.count = count;
    d.bands = bands;
    d.startLevel = startLevel;
    d.armed = lanes.armed;
    d.armedOn = d.armed & bands;
    d.disarmedOn = bands & ~d.armed;
    // Visits the set bits from the lowest up: for 0b10100 the lane is 2, then 4, and clearing the
    // last bit ends the loop.
    for (std::uint32_t rest = bands; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        const std::uint32_t c = lanes.countdown[b];
        if (c > 0)
        {
            // A countdown of 3 reads 3, 2, 1 on samples 0 to 2 and 0 on sample 3, so the lane
            // opens at sample 3.
            d.openAt[b] = c;
            d.closed |= std::uint32_t(1) << b;
            d.nextOpen = d.openAt[b] < d.nextOpen ? d.openAt[b] : d.nextOpen;
        }
    }
    // Lanes leave closed as they open but stay in counting, so that a countdown that ran out
    // during the run is still written back as 0.
    d.counting = d.closed;
    marks.fires = 0;
    const std::uint32_t attackOn = lanes.attackOn & bands;
    for (int j = 0; j < count; ++j)
    {
        // Most samples decide nothing for any lane: the lanes at the gate
        // that could trigger there, and the disarmed ones at the re-arm
        // level, are none.
        const std::uint32_t maybe = (marks.gate[j] & (d.armedOn | (marks.attack[j] & attackOn))) |
                                    (marks.rearm[j] & d.disarmedOn);
        // The test leaves the countdowns out, so decideSample() may still find nothing to do.
        if (maybe != 0)
            decideSample(d, j, attackOn);
    }
    // Countdowns that ran or were started; the others stay 0.
    for (std::uint32_t rest = d.counting; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        // A trigger at sample 10 with a minimum of 100 opens at 110; after a run of 64 samples, 46
        // remain for the next one.
        lanes.countdown[b] =
            d.openAt[b] > count ? static_cast<std::uint32_t>(d.openAt[b] - count) : 0;
    }
    lanes.armed = (lanes.armed & ~bands) | (d.armed & bands);
}

void QzBandTriggerBank::decideSample(Decisions& d, int j, std::uint32_t attackOn)
{
    // Samples that decide nothing skip this method, so j may already lie past several openings.
    // With lanes opening at 3 and 40 and j at 10, the first is released and nextOpen becomes 40.
    if (j >= d.nextOpen)
    {
        d.nextOpen = Decisions::cNever;
        for (std::uint32_t rest = d.closed; rest != 0; rest &= rest - 1)
        {
            const int b = __builtin_ctz(rest);
            if (d.openAt[b] <= j)
                d.closed &= ~(std::uint32_t(1) << b);
            else if (d.openAt[b] < d.nextOpen)
                d.nextOpen = d.openAt[b];
        }
    }
    // Armed, a lane triggers at the gate; disarmed, at the gate on a new
    // attack, and otherwise re-arms at or below the re-arm level.
    const std::uint32_t fire =
        marks.gate[j] & ~d.closed & (d.armedOn | (marks.attack[j] & attackOn));
    // A trigger wins over a re-arm on the same sample, as in processLane(). The countdown does not
    // hold back a re-arm, so a lane can be armed and still closed.
    const std::uint32_t rearm = marks.rearm[j] & d.disarmedOn & ~fire;
    if ((fire | rearm) == 0)
        return;
    QzBandBank::Outputs& sample = d.outputs[j];
    for (std::uint32_t rest = rearm; rest != 0; rest &= rest - 1)
        sample.detection[__builtin_ctz(rest)] = -1;
    d.armed = (d.armed | rearm) & ~fire;
    d.armedOn = d.armed & d.bands;
    d.disarmedOn = d.bands & ~d.armed;
    if (fire == 0)
        return;
    marks.fireSample[marks.fires] = j;
    marks.fireBands[marks.fires++] = fire;
    for (std::uint32_t rest = fire; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        const std::uint32_t bit = std::uint32_t(1) << b;
        sample.detection[b] = 1;
        const std::uint32_t minimum = lanes.minimumSamples[b];
        // The triggering sample uses up one count itself, so a minimum of 0 or 1 both allow the
        // next trigger at j + 1.
        d.openAt[b] = j + static_cast<std::int64_t>(minimum > 0 ? minimum : 1);
        d.closed |= bit;
        d.counting |= bit;
        d.nextOpen = d.openAt[b] < d.nextOpen ? d.openAt[b] : d.nextOpen;
        const bool known = (d.followed & bit) != 0;
        // Replays only what is new: with triggers at 5 and 20, the first call starts from
        // startLevel at sample 0, the second from the kept level at sample 6.
        d.fromLevel[b] = followTrigger(b, d.outputs, d.count, j, known ? d.from[b] : 0,
                                       known ? d.fromLevel[b] : d.startLevel[b]);
        d.from[b] = j + 1;
        d.followed |= bit;
    }
}

float QzBandTriggerBank::followTrigger(int b, const QzBandBank::Outputs* outputs, int count, int j,
                                       int from, float fromLevel)
{
    float l = fromLevel;
    for (int k = from; k < j; ++k)
        l = follow(b, l, outputs[k].envelope[b]);
    // The trigger starts the level below the hit, or leaves it for a sample
    // while the retrigger cancel is off.
    if ((lanes.retriggerOn >> b & 1) != 0)
        l = outputs[j].envelope[b] * lanes.dropGain[b];
    const float afterTrigger = l;
    const std::uint32_t bit = std::uint32_t(1) << b;
    const float trigger = lanes.triggerLevel[b];
    for (int k = j + 1; k < count; ++k)
    {
        const float e = outputs[k].envelope[b];
        const float gate = l > trigger ? l : trigger;
        // Bits are set as well as cleared, since the new level may lie above or below the scanned
        // one. decide() reads these marks later in the same walk; the attack and re-arm marks do
        // not depend on the level and stay valid.
        marks.gate[k] = e >= gate ? marks.gate[k] | bit : marks.gate[k] & ~bit;
        l = follow(b, l, e);
    }
    // Replaces the scan's final level; a later trigger of this lane in the run replaces it again.
    lanes.level[b] = l;
    return afterTrigger;
}

void QzBandTriggerBank::processLanes(QzBandBank::Outputs& sample, std::uint32_t bands)
{
    std::uint32_t fire = 0;
    for (std::uint32_t rest = bands; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        const float e = sample.envelope[b];
        processLane(b, e, sample.detection[b]);
        fire |= sample.detection[b] == 1 ? std::uint32_t(1) << b : 0;
        marks.maxima[b] = e > 0.0f ? e : 0.0f;
    }
    // Reports the fires and maxima in the same form as a run does, at sample 0; the scan's
    // per-sample marks are not touched.
    marks.fires = fire != 0 ? 1 : 0;
    marks.fireSample[0] = 0;
    marks.fireBands[0] = fire;
}

void QzBandTriggerBank::processLane(int b, float e, std::int32_t& detection)
{
    // What QzBandTrigger::process computes, on this lane's arrays.
    const std::uint32_t bit = std::uint32_t(1) << b;
    const float s = lanes.slow[b];
    // Compares with the follower from before this sample, or the rise would be measured against a
    // value already pulled towards e.
    const bool attack = (lanes.attackOn & bit) != 0 && e >= s * lanes.riseGain[b];
    const float nextSlow = e + (s - e) * lanes.slowCoefficient[b];
    lanes.slow[b] = nextSlow < 1e-12f ? 0.0f : nextSlow;
    const float l = lanes.level[b];
    const float trigger = lanes.triggerLevel[b];
    const float gate = l > trigger ? l : trigger;
    std::uint32_t& countdown = lanes.countdown[b];
    const bool open = e >= gate && countdown == 0;
    std::int32_t result = 0;
    if ((lanes.armed & bit) != 0)
    {
        if (open)
        {
            lanes.armed &= ~bit;
            countdown = lanes.minimumSamples[b];
            result = 1;
        }
    }
    else if (attack && open)
    {
        countdown = lanes.minimumSamples[b];
        result = 1;
    }
    else if (e <= lanes.rearmLevel[b])
    {
        lanes.armed |= bit;
        result = -1;
    }
    if (result == 1)
    {
        if ((lanes.retriggerOn & bit) != 0)
            lanes.level[b] = e * lanes.dropGain[b];
    }
    else
    {
        lanes.level[b] = follow(b, l, e);
    }
    // Also runs on the triggering sample: a minimum of 3 leaves 2 here, and the lane opens three
    // samples after the trigger. The test keeps the unsigned value from wrapping below 0.
    countdown -= countdown > 0 ? 1 : 0;
    detection = result;
}

void qzTriggerScanPortable(QzBandTriggerBank::Lanes& lanes, QzBandTriggerBank::Marks& marks,
                           QzBandBank::Outputs* outputs, int count, std::uint32_t bands)
{
    // Cleared for the whole run first, because each lane then only adds its own bit.
    for (int j = 0; j < count; ++j)
        marks.gate[j] = marks.attack[j] = marks.rearm[j] = 0;
    for (std::uint32_t rest = bands; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        const std::uint32_t bit = std::uint32_t(1) << b;
        float s = lanes.slow[b];
        float l = lanes.level[b];
        float peak = 0.0f;
        const float trigger = lanes.triggerLevel[b];
        for (int j = 0; j < count; ++j)
        {
            const float e = outputs[j].envelope[b];
            peak = e > peak ? e : peak;
            marks.attack[j] |= e >= s * lanes.riseGain[b] ? bit : 0;
            const float nextSlow = e + (s - e) * lanes.slowCoefficient[b];
            // Flushing tiny values to 0 keeps a follower that decays in silence out of denormal
            // numbers.
            s = nextSlow < 1e-12f ? 0.0f : nextSlow;
            const float gate = l > trigger ? l : trigger;
            marks.gate[j] |= e >= gate ? bit : 0;
            marks.rearm[j] |= e <= lanes.rearmLevel[b] ? bit : 0;
            // The same step as follow(), on a local level. A level of 0 stays 0, so a loud
            // envelope alone cannot start one; that takes a trigger.
            if (l != 0.0f)
            {
                const float decayed = l * lanes.decayFactor[b];
                const float followed = e * lanes.dropGain[b];
                l = followed > decayed ? followed : (decayed >= trigger ? decayed : 0.0f);
            }
            // The decisions write only +1 and -1, so the zeros must be in place before them.
            outputs[j].detection[b] = 0;
        }
        lanes.slow[b] = s;
        lanes.level[b] = l;
        marks.maxima[b] = peak;
    }
}
