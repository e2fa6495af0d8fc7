/*
 * Keeps a ring of timed note events for each band. The hold methods check the band and the room,
 * then build a Note and pass it to push, which places it, settles its due sample and sets the
 * band's bit in `waiting`. earliestDue uses those bits to visit just the rings in use.
 */
#include "QzNoteDelay.h"

bool QzNoteDelay::holdOn(int b, std::uint64_t due, std::uint8_t note, std::uint8_t channel,
                         std::uint8_t velocity)
{
    if (b < 0 || b >= cBands || queues[b].count > cCapacity - 2)
        return false;
    push(b, Note{due, 0, 0.0f, 0.0f, 0, 1, note, channel, velocity, note, 0});
    return true;
}

bool QzNoteDelay::holdJudgedOn(int b, std::uint64_t due, std::uint8_t note, std::uint8_t channel,
                               std::uint8_t velocity, std::uint8_t ringNote, std::uint64_t ringAt,
                               float ringLevel, float ringPeak, std::uint32_t ringSpan)
{
    if (b < 0 || b >= cBands || queues[b].count > cCapacity - 2)
        return false;
    push(b,
         Note{due, ringAt, ringLevel, ringPeak, ringSpan, 1, note, channel, velocity, ringNote, 1});
    return true;
}

QzNoteDelay::Note* QzNoteDelay::newestJudgedOn(int b)
{
    if (b < 0 || b >= cBands)
        return nullptr;
    Queue& q = queues[b];
    for (int k = q.count - 1; k >= 0; --k)
    {
        // Goes from the newest entry back past note-offs to the first note-on. The pointer is into
        // the ring, so it serves only while that entry stays queued.
        Note& n = q.notes[(q.first + k) % cCapacity];
        if (n.isNoteOn != 0)
            return n.judged != 0 ? &n : nullptr;
    }
    return nullptr;
}

void QzNoteDelay::holdOff(int b, std::uint64_t due, std::uint8_t note, std::uint8_t channel,
                          bool endsJudged)
{
    if (b < 0 || b >= cBands || queues[b].count >= cCapacity)
        return;
    push(b, Note{due, 0, 0.0f, 0.0f, 0, 0, note, channel, 127, note,
                 std::uint8_t(endsJudged ? 1 : 0)});
}

void QzNoteDelay::push(int b, const Note& n)
{
    Queue& q = queues[b];
    Note& slot = q.notes[(q.first + q.count) % cCapacity];
    // With the last due sample at 500, a note asked for 480 is moved to 500; an empty queue sets
    // no such limit.
    slot = n;
    // A band's notes go out in the order it decided them.
    if (q.count > 0 && slot.due < q.lastDue)
        slot.due = q.lastDue;
    q.lastDue = slot.due;
    ++q.count;
    waiting |= std::uint32_t(1) << b;
}

std::uint64_t QzNoteDelay::earliestDue() const
{
    std::uint64_t earliest = ~std::uint64_t(0);
    for (std::uint32_t rest = waiting; rest != 0; rest &= rest - 1)
    {
        const Queue& q = queues[__builtin_ctz(rest)];
        // Looking at the front is enough, since due samples do not decrease within a queue.
        if (q.notes[q.first].due < earliest)
            earliest = q.notes[q.first].due;
    }
    return earliest;
}

void QzNoteDelay::clear()
{
    for (Queue& q : queues)
    {
        q.first = 0;
        q.count = 0;
        q.lastDue = 0;
    }
    waiting = 0;
}
