// Notes on the attacks of their hits. While the attack window is on, the
// engine's latency is the scan window and the attack window together, and a
// band's decisions (taken, as always, a scan window after the trigger, with
// the velocity window complete) are held back in noteDelay: a note-off the
// whole attack window, a note-on that less the samples its hit's rise began
// before the trigger, so that it lands on the rise. A note-on sent ahead of
// its trigger is still paired: the band's queue keeps its notes in order.
#include "QzTriggerEngine.h"

#include <cmath>

namespace
{

// Long enough for a low band's sections to settle (six time constants of a
// 40 Hz section).
constexpr float cSectionWarmUpSeconds = 0.025f;

} // namespace

std::uint32_t QzTriggerEngine::attackLead(int b, std::uint32_t newestAge) const
{
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (!isValidBand(b) || h == nullptr)
        return 0;
    const QzHistoryRows& rows = h->rows[b / QzHistoryRows::cBands];
    const int lane = b % QzHistoryRows::cBands;
    const std::uint32_t size = rows.getSize();
    const std::uint32_t newest = rows.getPosition();
    const std::uint32_t triggerAge = newestAge + scanLength;
    if (triggerAge >= size)
        return 0;
    const std::uint32_t inBand = attackFinder.samplesBeforeTrigger(
        [&](std::uint32_t i)
        { return rows.getEnvelopeAtSlot(lane, rows.slotOf(triggerAge + i, newest)); },
        [&](std::uint32_t i)
        { return rows.getTriggerAtSlot(lane, rows.slotOf(triggerAge + i, newest)); },
        size - 1 - triggerAge);
    // The band's rise is late by its filter's and follower's rise; the
    // input's own transients show where the hit starts.
    const QzRingBuffer<float>& input = h->input;
    const std::uint32_t inputSize = input.getSize();
    if (inputSize == 0)
        return inBand;
    const std::uint32_t start =
        transientRise.startOf([&](std::uint32_t age) { return input.getUnchecked(age); },
                              triggerAge + inBand, newestAge, inputSize - 1);
    return start > triggerAge ? start - triggerAge : 0;
}

float QzTriggerEngine::bandAttackPeak(int b, std::uint32_t newestAge, std::uint32_t attackAge) const
{
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (!isValidBand(b) || h == nullptr || h->input.getSize() == 0)
        return 0.0f;
    const QzRingBuffer<float>& input = h->input;
    const QzHistoryRows& rows = h->rows[b / QzHistoryRows::cBands];
    const int lane = b % QzHistoryRows::cBands;
    const std::uint32_t newest = rows.getPosition();
    const std::uint32_t oldest = input.getSize() - 1;
    if (attackAge > oldest)
        attackAge = oldest;
    const std::uint32_t first =
        attackAge + sectionWarmUp < oldest ? attackAge + sectionWarmUp : oldest;
    const QzBiquad& s1 = firstSections[b];
    const QzBiquad& s2 = secondSections[b];
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    const auto bandAt = [&](std::uint32_t age)
    {
        const double y = QzBiquad::step(input.getUnchecked(age), s1.nb0, s1.nb1, s1.nb2, s1.na1,
                                        s1.na2, x1, x2, y1, y2);
        return QzBiquad::step(y, s2.nb0, s2.nb1, s2.nb2, s2.na1, s2.na2, u1, u2, v1, v2);
    };
    for (std::uint32_t age = first; age > attackAge; --age)
        bandAt(age);
    // From the attack on, towards the newest entry; each step of the
    // sections is taken once, in order.
    return attackPeak.peakOf(
        [&](std::uint32_t i)
        {
            const double v = bandAt(attackAge - i);
            return static_cast<float>(v < 0.0 ? -v : v);
        },
        [&](std::uint32_t i)
        { return rows.getTriggerAtSlot(lane, rows.slotOf(attackAge - i, newest)); },
        attackAge - newestAge);
}

void QzTriggerEngine::generateDelayedEvents(const std::uint64_t* results, std::uint32_t withResult,
                                            std::uint32_t newestAge, std::uint64_t now)
{
    eventCount = 0;
    QzCrosstalkCancel::Memo crosstalkMemo;
    // Every note waits the attack window and the ring window; a note-on
    // less the lead of its rise.
    const std::uint32_t wait = attackWindow + ringWindow;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        const std::int32_t r = resultOfBand(results, withResult, b, newestAge, crosstalkMemo);
        const bool midiOn = applied(par_MIDIXState + b) != 0.0f;
        const bool hit = midiOn && r == 1;
        std::uint32_t lead = 0;
        if (hit)
            lead = attackLead(b, newestAge);
        const std::uint64_t onDue = now + wait - (lead < attackWindow ? lead : attackWindow);
        if (hit && now >= scanLength)
            judgeBeforeHit(b, now - scanLength);
        if (sounding[b] && (pendingNoteOff[b] || (midiOn && r != 0)))
        {
            pendingNoteOff[b] = false;
            sounding[b] = false;
            // Before a new note-on, the note ends with it.
            noteDelay.holdOff(b, hit ? onDue : now + wait,
                              static_cast<std::uint8_t>(soundingNote[b]),
                              static_cast<std::uint8_t>(soundingChannel[b]), soundingJudged[b]);
        }
        if (hit)
        {
            const auto note = static_cast<std::uint8_t>(applied(par_DrumXMIDINoteNumber + b));
            const auto channel = static_cast<std::uint8_t>(applied(par_DrumXMIDIChannel + b));
            const auto velocity = static_cast<std::uint8_t>(computeVelocity(b, newestAge, lead));
            const QzRingNote& ring = ringNotes[b];
            const bool judged = ring.isOn() && now >= scanLength;
            bool held = false;
            if (judged)
            {
                // The trigger lies a scan length before now.
                const float peak = ring.peakOf(
                    [&](std::uint32_t k) { return envelopeAt(b, newestAge + scanLength - k); },
                    scanLength);
                held = noteDelay.holdJudgedOn(b, onDue, note, channel, velocity,
                                              static_cast<std::uint8_t>(applied(par_RingXNote + b)),
                                              now - scanLength + ring.getJudgeSamples(),
                                              ring.ringLevelOf(peak), peak, ring.getJudgeSamples());
            }
            else
            {
                held = noteDelay.holdOn(b, onDue, note, channel, velocity);
            }
            if (held)
            {
                soundingNote[b] = note;
                soundingChannel[b] = channel;
                soundingJudged[b] = judged;
                sounding[b] = true;
            }
        }
    }
    noteDelay.sendDue(now,
                      [&](int b, const QzNoteDelay::Note& n)
                      {
                          if (n.isNoteOn != 0)
                          {
                              const std::uint8_t note =
                                  n.judged != 0 ? judgedNote(b, n, newestAge, now) : n.note;
                              holdNote(note, n.channel, n.velocity);
                              sent[b] = true;
                              sentNote[b] = note;
                              sentChannel[b] = n.channel;
                          }
                          else
                          {
                              releaseNote(n.judged != 0 ? sentNote[b] : n.note, n.channel);
                              sent[b] = false;
                          }
                      });
}

void QzTriggerEngine::releaseDelayedNotes()
{
    eventCount = 0;
    noteDelay.clear();
    for (int b = 0; b < cNumOfBands; ++b)
    {
        pendingNoteOff[b] = false;
        sounding[b] = false;
        if (sent[b])
        {
            sent[b] = false;
            releaseNote(sentNote[b], sentChannel[b]);
        }
    }
}

void QzTriggerEngine::markDueSample(std::uint32_t from)
{
    const std::uint64_t due = noteDelay.earliestDue();
    const std::uint64_t first = blockStart + from;
    const std::uint64_t at = due > first ? due : first;
    if (at < blockStart + blockLength)
        blockEventSamples |= std::uint64_t(1) << (at - blockStart);
}

float QzTriggerEngine::envelopeAt(int b, std::uint32_t age) const
{
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (h == nullptr)
        return 0.0f;
    const QzHistoryRows& rows = h->rows[b / QzHistoryRows::cBands];
    if (age >= rows.getSize())
        return 0.0f;
    return rows.getEnvelopeAtSlot(b % QzHistoryRows::cBands, rows.slotOf(age, rows.getPosition()));
}

std::uint8_t QzTriggerEngine::judgedNote(int b, const QzNoteDelay::Note& n, std::uint32_t newestAge,
                                         std::uint64_t now) const
{
    // A note due before its judgement, or so late that the judgement has
    // left the histories (a band's envelope beyond them reads 0), keeps the
    // band's note.
    if (now < n.ringAt || now - n.ringAt >= 0x7fffffff)
        return n.note;
    const std::uint32_t judgementAge = newestAge + static_cast<std::uint32_t>(now - n.ringAt);
    const bool rings = ringNotes[b].rings(
        [&](std::uint32_t k) { return envelopeAt(b, judgementAge + k); }, n.ringLevel);
    return rings ? n.ringNote : n.note;
}

void QzTriggerEngine::judgeBeforeHit(int b, std::uint64_t trigger)
{
    QzNoteDelay::Note* const n = noteDelay.newestJudgedOn(b);
    if (n == nullptr || n->ringSpan == 0)
        return;
    const std::uint64_t from = n->ringAt - n->ringSpan;
    const std::uint32_t guard = ringNotes[b].getGuardSamples();
    // Judged before the new hit's rise, if that leaves more than the
    // judgement's own span after the earlier trigger.
    if (trigger < from + 2 * guard || trigger - guard >= n->ringAt)
        return;
    const std::uint64_t at = trigger - guard;
    const auto span = static_cast<std::uint32_t>(at - from);
    // The fall asked for is that of the same decay rate over the shorter
    // time: in dB it shrinks with the time.
    if (n->ringPeak > 0.0f && n->ringLevel > 0.0f)
        n->ringLevel = n->ringPeak *
                       static_cast<float>(std::pow(static_cast<double>(n->ringLevel / n->ringPeak),
                                                   static_cast<double>(span) / n->ringSpan));
    n->ringAt = at;
    n->ringSpan = span;
}

void QzTriggerEngine::updateRingNote(int b)
{
    QzRingNote& ring = ringNotes[b];
    const float fs = getSampleRate();
    ring.sampleRate = fs;
    ring.timeSeconds = applied(par_RingXTime + b);
    ring.fallDecibels = applied(par_RingXFall + b);
    ring.updateCoefficients();
    std::uint32_t longest = 0;
    for (const QzRingNote& r : ringNotes)
        if (r.getJudgeSamples() > longest)
            longest = r.getJudgeSamples();
    ringWindow = longest;
}

void QzTriggerEngine::updateAttackSettings()
{
    const float fs = getSampleRate();
    // The two settings are in milliseconds; less than a sample is off.
    attackWindow = windowSamplesFor(applied(par_AttackWindow), fs);
    velocityFromAttack = windowSamplesFor(applied(par_VelocityAttackTime), fs) > 0;
    if (fs > 0.0f)
    {
        attackFinder.sampleRate = fs;
        attackPeak.sampleRate = fs;
    }
    attackFinder.spanSeconds = cMaximumAttackSeconds;
    attackFinder.updateCoefficients();
    sectionWarmUp = fs > 0.0f ? scanLengthFor(cSectionWarmUpSeconds, fs) : 0;
    transientRise.sampleRate = attackFinder.sampleRate;
    transientRise.updateCoefficients();
    attackPeak.lengthSeconds = applied(par_VelocityAttackTime) * 0.001f;
    attackPeak.updateCoefficients();
}
