// Bleed rejection between the microphones of one drum session. Every close
// microphone also hears the rest of the kit, so a loud kick can make the
// snare microphone's band fire as if the snare were hit. Such a note is a
// bleed copy: its level in its own band is no more than the other drum's
// hit would leak into that band. A soft hit of the microphone's own drum
// is not: either nothing else was hit at that moment, or it stands out from
// what the other hits leak.
//
// The leakage is learned from the session itself. For the notes a channel
// catches alone (no other microphone has a note near them), the level of
// the same moment in every other channel's band, over the note's own level,
// is the leakage ratio of that pair. Leakage only adds to what a band
// hears, so the lower part of these ratios is taken, and moments that
// cannot tell it teach nothing: soft hits, and moments when the other
// microphone still sounds from before (a ring, an open hi-hat) or hears
// something as loud as its own drum (a hit of its own its band missed). A
// pair without enough such moments learns nothing and drops nothing.
// A note is then dropped when its level
// lies within the margin of the leakage predicted from the simultaneous
// notes of the other microphones, and when it does not itself explain them
// better than they explain it: of a hit and its bleed copy only the copy
// goes. Learning and rejection alternate a few rounds, so that the copies
// found in one round no longer keep the hits that caused them from counting
// as alone in the next.
//
// A channel is one band's view of one microphone: its level envelope (the
// peak of the band-filtered signal in every frame, see QzBandLevel) and the
// note-ons of that band. Channels of the same microphone are never compared:
// telling a microphone's own drums apart is the bands' work.
#pragma once

#include <cstddef>
#include <vector>

struct QzBleedChannel
{
    // Which microphone (track) the channel listens to.
    int microphone = 0;
    // Linear level of the band, one value per frame; a channel whose
    // recording is shorter than the others' simply ends (silence after).
    std::vector<float> levels;
    // Note-on times in seconds, ascending.
    std::vector<double> noteSeconds;
};

class QzBleedRejection
{
public:
    // Settings, set before run.
    double framesPerSecond = 1000.0;
    // The window in which a note's hit and its bleed are measured, around
    // the note time: the notes lie on the hits' attacks, the peaks after
    // them, and the bleed reaches other microphones a few ms later.
    double windowBeforeSeconds = 0.005;
    double windowAfterSeconds = 0.030;
    // Notes of two microphones this close count as simultaneous.
    double coincidenceSeconds = 0.030;
    // A note whose level is less than this many dB above the predicted
    // leakage is a bleed copy.
    double marginDb = 6.0;
    // Notes caught alone needed to learn a pair from them; with fewer, the
    // notes without a note of the other channel near are taken, and with
    // fewer of those too the pair learns nothing and drops nothing.
    int minAloneNotes = 8;
    // Notes this many dB below the channel's loud ones teach no leakage.
    double learningRangeDb = 20.0;
    int rounds = 3;

    // Learns the leakage between the channels and judges every note.
    void run(const std::vector<QzBleedChannel>& channels);

    // Results of the last run.
    // Level of a hit of channel `from` in channel `to`, over its level in
    // `from` (linear; 0 when too few notes of `from` could be measured in
    // `to`, or the channels share a microphone). Notes beyond the end of
    // `to`'s recording are not measured.
    double leakageRatio(std::size_t from, std::size_t to) const;
    // How many notes the ratio was learned from (or were too few), and
    // whether they were caught alone (else: notes without a note of `to`
    // near).
    int leakageSamples(std::size_t from, std::size_t to) const;
    bool leakageFromAloneNotes(std::size_t from, std::size_t to) const;

    struct Verdict
    {
        bool kept = true;
        // Linear levels: the note's own, and the leakage predicted at it
        // from the other channels' simultaneous notes (0 for none).
        double ownLevel = 0.0;
        double predictedLeakage = 0.0;
        // For a dropped note, the channel and note that leaked most.
        int causeChannel = -1;
        std::size_t causeNote = 0;
    };
    const std::vector<Verdict>& verdicts(std::size_t channel) const;
    std::size_t keptCount(std::size_t channel) const;
    std::size_t droppedCount(std::size_t channel) const;

    // After run, with the same channels: which of other notes of one
    // channel, in place of its own (a fitting candidate's, ascending), would
    // be kept, with the leakage learned and the other channels' notes.
    std::vector<bool> keepsInstead(const std::vector<QzBleedChannel>& channels, std::size_t channel,
                                   const std::vector<double>& seconds) const;

private:
    // The peak of the frames from one time to another; cNotRecorded when
    // the channel's recording does not reach there.
    double peakOf(const QzBleedChannel& channel, double fromSeconds, double toSeconds) const;
    // The peak in a note's window.
    double peakAround(const QzBleedChannel& channel, double seconds) const;
    void learn(const std::vector<QzBleedChannel>& channels);
    void judge(const std::vector<QzBleedChannel>& channels);
    Verdict judgeNote(const std::vector<QzBleedChannel>& channels, std::size_t channel,
                      double seconds, double own) const;
    bool hasNoteNear(const QzBleedChannel& channel, std::size_t index, double seconds) const;

    struct Pair
    {
        double ratio = 0.0;
        int samples = 0;
        bool alone = false;
    };
    std::size_t channelCount = 0;
    std::vector<Pair> pairs;                   // [from * channelCount + to]
    std::vector<std::vector<double>> ownLevel; // per channel, per note
    // Level of channel `to` in the window of every note of `from`:
    // crossLevel[from * channelCount + to][note].
    std::vector<std::vector<double>> crossLevel;
    // The same channel's peak just before that window.
    std::vector<std::vector<double>> crossBefore;
    // Every channel's loudest frame.
    std::vector<double> loudest;
    std::vector<std::vector<Verdict>> results;
};
