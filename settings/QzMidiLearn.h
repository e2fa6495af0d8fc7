// The mapping of incoming MIDI to parameters: one assignment record per
// parameter (a controller, pitch bend, a note or a range of notes), the
// learning of a record from the next event, and the matching of each event
// against the records, which sets the parameters they map it to. The
// settings chunk stores the records in a bank and restores them.
#pragma once

#include "AudioEffectX.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// One parameter's assignment to incoming MIDI: the 36-byte chunk record.
struct QzMidiAssignment
{
    std::int32_t eventType;   // cEventTypeNone, ...Controller, ...PitchBend, ...Note
    std::int32_t channel;     // 0..15, compared only when the channel is used
    std::int32_t number;      // controller or note number, lowest note of a range; 0 for pitch bend
    std::int32_t upperNumber; // highest note of a note range
    std::int32_t behaviour;   // cBehaviourSteps, cBehaviourHold (notes only)
    std::int32_t stepCount;   // below 2 counts as 2
    std::int32_t stepRange;   // notes: steps before wrapping; others: levels; <= 0 means stepCount
    float extra1;             // stored and restored, not used by the matching
    float extra2;
};

// Threads: the assignment and option operations come from whichever thread
// the host uses for chunks and parameters, never concurrently with each
// other or with readRecords; the object takes no lock. processMidiEvents
// runs on the thread that delivers the host's events, normally the audio
// thread, neither allocates nor locks, and may run while those operations
// run: it matches against a published copy of the records in which each
// record is replaced whole (a record being replaced at that moment is
// skipped for that event). The learn operations (setLearning and the rest)
// change records from the event thread and must not overlap readRecords.
class QzMidiLearn
{
public:
    static constexpr std::int32_t cRecordSize = 36;

    static constexpr std::int32_t cEventTypeNone = 0;
    static constexpr std::int32_t cEventTypeController = 1;
    static constexpr std::int32_t cEventTypePitchBend = 2;
    static constexpr std::int32_t cEventTypeNote = 3;

    static constexpr std::int32_t cBehaviourSteps = 1;
    static constexpr std::int32_t cBehaviourHold = 2;

    static constexpr std::int32_t cNoLearnTarget = -3;

    // Learning off and no records until attach: every event is ignored.
    explicit QzMidiLearn(std::int32_t parameterCount);
    virtual ~QzMidiLearn();
    // recordCount unassigned records for the plug-in's parameters (used, not
    // owned; it must outlive this object), learning off, and the stealing
    // and channel options from the environment ("ZRX_PARAM_STEALMIDI",
    // "ZRX_PARAM_USECHANNEL"; off when unset). Once, before anything else.
    void attach(AudioEffectX* plugin, std::int32_t recordCount);
    QzMidiLearn(const QzMidiLearn&) = delete;
    QzMidiLearn& operator=(const QzMidiLearn&) = delete;

    void processMidiEvents(VstEvents* events);

    void cancelLearning();
    void clearAssignments();
    void assign(std::int32_t index, std::int32_t eventType, std::int32_t channel,
                std::int32_t number, std::int32_t upperNumber, std::int32_t behaviour,
                std::int32_t stepCount, std::int32_t stepRange, float extra1, float extra2);
    void unassign(std::int32_t index);
    void setLearnTarget(std::int32_t index, std::int32_t behaviour, std::int32_t stepCount,
                        std::int32_t stepRange, float extra1, float extra2);
    std::int32_t getLearnTarget() const { return learnTarget; }
    void setLearning(bool on);
    bool isLearning() const { return learning; }
    // Learning on for a control value above 0.5, off otherwise.
    void setLearningFromValue(float value);
    // For a control value above 0.5: forgets the learn target's assignment
    // while learning with a target, otherwise clears every assignment.
    void resetFromValue(float value);

    void setStealAssignments(bool on) { stealAssignments = on; }
    bool getStealAssignments() const { return stealAssignments; }
    void setAllowPitchBend(bool on) { allowPitchBend = on; }
    bool getAllowPitchBend() const { return allowPitchBend; }
    void setAllowNotes(bool on) { allowNotes = on; }
    bool getAllowNotes() const { return allowNotes; }
    void setUseChannel(bool on) { useChannel = on; }
    bool getUseChannel() const { return useChannel; }

    // The record of a parameter; an all-zero record for an index out of range.
    QzMidiAssignment getAssignment(std::int32_t index) const;

    // The records as a bank chunk holds them: one cRecordSize record per
    // parameter, from area on.
    void writeRecords(unsigned char* area) const;
    // Takes the records of a stored chunk: parameter i's is the one at
    // storedPositions[i] (records of recordSize bytes from area on, read as
    // far as both sizes go), or none when that position is negative.
    void readRecords(const unsigned char* area, std::int32_t recordSize,
                     const std::vector<std::int32_t>& storedPositions);

protected:
    // Extension points; they do nothing here. Event thread.
    virtual void assignmentLearned(std::int32_t index);
    virtual void parameterMapped(std::int32_t index, float value, std::int32_t deltaFrames);

private:
    // One assignment record as the event thread reads it: the writer brackets
    // a change with an odd sequence number, and a reader that sees the number
    // odd or changed has met a record in the middle of a change.
    struct SharedAssignment
    {
        std::atomic<std::uint32_t> sequence{0};
        std::atomic<std::int32_t> fields[7] = {};
        std::atomic<float> extra[2] = {};
        void store(const QzMidiAssignment& record);
        bool load(QzMidiAssignment& record) const;
    };
    void publishAssignment(std::size_t index);
    void publishAllAssignments();
    void processMidiMessage(const VstMidiEvent& event);
    void learnFrom(std::int32_t eventType, std::int32_t channel, std::int32_t data1);
    bool mappedValue(const QzMidiAssignment& record, std::int32_t index, std::int32_t eventType,
                     std::int32_t data1, bool noteOff, float continuous, float& value);
    std::int32_t matchableCount() const;

    std::int32_t parameterCount = 0;
    AudioEffectX* plugin = nullptr;
    std::vector<QzMidiAssignment> assignments;
    // The assignments as processMidiEvents matches them.
    std::unique_ptr<SharedAssignment[]> publishedAssignments;
    bool learning = false;
    std::int32_t learnTarget = cNoLearnTarget;
    bool stealAssignments = false;
    bool allowNotes = false;
    bool allowPitchBend = false;
    bool useChannel = false;
    std::int32_t learnBehaviour = 0;
    std::int32_t learnStepCount = 0;
    std::int32_t learnStepRange = 0;
    float learnExtra1 = 0.0f;
    float learnExtra2 = 0.0f;
    bool rangeStarted = false;
    std::int32_t rangeFirstNote = 0;
};
