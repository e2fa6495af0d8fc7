// The notes of each band held back until the sample they are due, so that a
// note found to begin before its trigger can still be sent on its attack:
// with the engine's latency grown by the attack window, a note-on due
// `window - k` samples after its trigger lands k samples before it.
//
// Each band's notes wait in a queue of their own, in the order the band
// decided them, and go out in that order: a band's due samples never
// decrease (a note asked for before the band's last one goes with it), so a
// note-off never overtakes its note-on. A queue has room for cCapacity
// notes; a note-on is taken only while its note-off will fit too, so no
// note-off is ever refused and every note-on sent gets its note-off.
//
// A note-on may leave its note to be judged when it is sent (the band's
// ring note, decided on the envelope some time after the trigger): its
// note-off then ends whatever note the band sent last.
//
// Samples are counted by the owner's clock (64 bits: it never wraps). All
// operations run on the audio thread, or on a structural call's thread when
// nothing processes; nothing allocates.
#pragma once

#include <cstdint>

class QzNoteDelay
{
public:
    static constexpr int cBands = 24;
    // Room for the hits of a band within the longest wait: the attack
    // window and the ring notes' judgement together.
    static constexpr int cCapacity = 64;

    struct Note
    {
        std::uint64_t due;
        // A judged note-on: the clock of the sample it is judged on, the
        // level the band's envelope must stay above there for the ring
        // note instead of `note`, the hit's peak and the samples from its
        // trigger to the judgement.
        std::uint64_t ringAt;
        float ringLevel;
        float ringPeak;
        std::uint32_t ringSpan;
        std::uint8_t isNoteOn;
        std::uint8_t note;
        std::uint8_t channel;
        std::uint8_t velocity;
        std::uint8_t ringNote;
        // On a note-on: judged when sent; on a note-off: ends the note the
        // band sent last.
        std::uint8_t judged;
    };

    virtual ~QzNoteDelay() = default;

    // Queues a note-on of band b due at sample `due` (or with the band's
    // last note if that is later); false, queuing nothing, when the queue
    // has no room for it and its note-off.
    bool holdOn(int b, std::uint64_t due, std::uint8_t note, std::uint8_t channel,
                std::uint8_t velocity);
    // The same for a note-on judged when it is sent: `note` or, if the
    // band's envelope at ringAt lies above ringLevel, ringNote.
    bool holdJudgedOn(int b, std::uint64_t due, std::uint8_t note, std::uint8_t channel,
                      std::uint8_t velocity, std::uint8_t ringNote, std::uint64_t ringAt,
                      float ringLevel, float ringPeak, std::uint32_t ringSpan);
    // The band's newest queued note-on if it is judged, else null: its
    // judgement may still be moved.
    Note* newestJudgedOn(int b);
    // Queues a note-off, which always fits behind its note-on; one that
    // ends a judged note-on ends whatever note the band sent last.
    void holdOff(int b, std::uint64_t due, std::uint8_t note, std::uint8_t channel,
                 bool endsJudged = false);

    bool isEmpty() const { return waiting == 0; }
    // The earliest due sample of all queues; only when not empty.
    std::uint64_t earliestDue() const;

    // Calls send(b, note) for the notes due at or before `now`, band by band
    // in band order and each band's in its order, at most one note-on of a
    // band (and the note-off before it) per call; the rest stay due.
    template <typename Send> void sendDue(std::uint64_t now, Send&& send)
    {
        for (std::uint32_t rest = waiting; rest != 0; rest &= rest - 1)
        {
            const int b = __builtin_ctz(rest);
            Queue& q = queues[b];
            while (q.count > 0 && q.notes[q.first].due <= now)
            {
                const Note n = q.notes[q.first];
                q.first = (q.first + 1) % cCapacity;
                --q.count;
                send(b, n);
                if (n.isNoteOn != 0)
                    break;
            }
            if (q.count == 0)
                waiting &= ~(std::uint32_t(1) << b);
        }
    }

    // Forgets every queued note (their note-ons were not sent).
    void clear();
    int countOf(int b) const { return b >= 0 && b < cBands ? queues[b].count : 0; }

private:
    struct Queue
    {
        Note notes[cCapacity];
        int first = 0;
        int count = 0;
        std::uint64_t lastDue = 0;
    };
    void push(int b, const Note& n);

    Queue queues[cBands] = {};
    // Bit b: band b's queue is not empty.
    std::uint32_t waiting = 0;
};
