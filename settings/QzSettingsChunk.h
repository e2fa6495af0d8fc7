// The plug-in's host-stored state, and the way to its MIDI mapping (kept and
// matched by QzMidiLearn). A bank chunk holds every program (name and
// normalised values) and the MIDI assignments; a preset chunk holds the
// current program only. Every stored value carries a
// parameter ID, so chunks of builds with other parameter sets load by ID.
//
// Chunk layout (every number a little-endian int32 or float32):
//   header, 8 words: magic, version, lowest loadable version, header size (32),
//     parameter count n, program count P (1 in a preset), assignment record
//     size (36), extended data size E
//   n parameter IDs
//   P program records: a 32-byte zero-terminated name, then n values
//   bank only: n assignment records, 36 bytes each (QzMidiAssignment)
//   E bytes of extended data
#pragma once

#include "AudioEffectX.h"
#include "QzMidiLearn.h"

#include <cstdint>
#include <utility>
#include <vector>

// Threads: save, restore and the assignment and option operations come from
// whichever thread the host uses for chunks and parameters, never
// concurrently with each other; the object takes no lock. processMidiEvents
// runs on the thread that delivers the host's events (see QzMidiLearn, which
// holds the assignments and matches the events) and may run while save or
// restore runs. Saving a bank reads the plug-in's program store and selects
// no program; restoring one writes the store and then selects the current
// program once. The learn operations (setLearning and the rest) change
// records from the event thread and must not overlap a restore.
class QzSettingsChunk
{
public:
    static constexpr std::int32_t cHeaderSize = 32;
    static constexpr std::int32_t cProgramNameFieldSize = 32;
    static constexpr std::int32_t cAssignmentRecordSize = QzMidiLearn::cRecordSize;

    static constexpr std::int32_t cEventTypeNone = QzMidiLearn::cEventTypeNone;
    static constexpr std::int32_t cEventTypeController = QzMidiLearn::cEventTypeController;
    static constexpr std::int32_t cEventTypePitchBend = QzMidiLearn::cEventTypePitchBend;
    static constexpr std::int32_t cEventTypeNote = QzMidiLearn::cEventTypeNote;

    static constexpr std::int32_t cBehaviourSteps = QzMidiLearn::cBehaviourSteps;
    static constexpr std::int32_t cBehaviourHold = QzMidiLearn::cBehaviourHold;

    static constexpr std::int32_t cNoLearnTarget = QzMidiLearn::cNoLearnTarget;

    // Ways a chunk differs from this object, reported by restore as flags.
    static constexpr std::int32_t cMismatchSmallerSize = 2;
    static constexpr std::int32_t cMismatchLargerSize = 4;
    static constexpr std::int32_t cMismatchFewerParameters = 8;
    static constexpr std::int32_t cMismatchMoreParameters = 16;
    static constexpr std::int32_t cMismatchFewerPrograms = 32;
    static constexpr std::int32_t cMismatchMorePrograms = 64;
    static constexpr std::int32_t cMismatchOlderVersion = 128;
    static constexpr std::int32_t cMismatchNewerVersion = 256;

    // Mismatch modes: any other mode than cMismatchModeRefuse loads as far as
    // the parameter IDs match.
    static constexpr std::int32_t cMismatchModeLoad = 0;
    static constexpr std::int32_t cMismatchModeRefuse = 1;

    // The plug-in is used, not owned, and must outlive this object. Without a
    // plug-in the object only stores the counts: save then hands out no data
    // and restore refuses everything. extendedDataSize is in bytes.
    QzSettingsChunk(std::int32_t parameterCount, std::int32_t programCount, std::int32_t magic,
                    AudioEffectX* plugin, std::int32_t extendedDataSize);
    virtual ~QzSettingsChunk();

    QzSettingsChunk(const QzSettingsChunk&) = delete;
    QzSettingsChunk& operator=(const QzSettingsChunk&) = delete;

    // Fills the object's own buffer and points *data at it; returns its size
    // in bytes. The buffer stays owned by this object and is overwritten by the
    // next save. A bank save selects every program in turn, then the current
    // one again.
    virtual std::int32_t save(void** data, bool isPreset);
    // Loads byteSize bytes at data. Returns false, having changed nothing,
    // for a foreign, too old, too new, malformed or truncated chunk; nothing
    // beyond byteSize is read.
    virtual bool restore(const void* data, std::int32_t byteSize, bool isPreset);

    // The MIDI assignments and their learning, as QzMidiLearn has them.
    virtual void processMidiEvents(VstEvents* events) { learn.processMidiEvents(events); }
    virtual void cancelLearning() { learn.cancelLearning(); }
    virtual void clearAssignments() { learn.clearAssignments(); }
    virtual void assign(std::int32_t index, std::int32_t eventType, std::int32_t channel,
                        std::int32_t number, std::int32_t upperNumber, std::int32_t behaviour,
                        std::int32_t stepCount, std::int32_t stepRange, float extra1, float extra2)
    {
        learn.assign(index, eventType, channel, number, upperNumber, behaviour, stepCount,
                     stepRange, extra1, extra2);
    }
    virtual void unassign(std::int32_t index) { learn.unassign(index); }
    virtual void setLearnTarget(std::int32_t index, std::int32_t behaviour, std::int32_t stepCount,
                                std::int32_t stepRange, float extra1, float extra2)
    {
        learn.setLearnTarget(index, behaviour, stepCount, stepRange, extra1, extra2);
    }
    virtual std::int32_t getLearnTarget() const { return learn.getLearnTarget(); }
    virtual void setLearning(bool on) { learn.setLearning(on); }
    virtual bool isLearning() const { return learn.isLearning(); }
    // Learning on for a control value above 0.5, off otherwise.
    virtual void setLearningFromValue(float value) { learn.setLearningFromValue(value); }
    // For a control value above 0.5: forgets the learn target's assignment
    // while learning with a target, otherwise clears every assignment.
    virtual void resetFromValue(float value) { learn.resetFromValue(value); }
    virtual void setLowestLoadableVersion(std::int32_t version);
    virtual std::int32_t getLowestLoadableVersion() const;
    virtual void setParameterId(std::int32_t index, std::int32_t id);
    virtual std::int32_t getParameterId(std::int32_t index) const;
    // Position of id among the count entries of ids, or among the object's
    // own parameter IDs when ids is null; -1 if it is not there.
    virtual std::int32_t findParameterId(std::int32_t id, std::int32_t count,
                                         const std::int32_t* ids) const;
    virtual void setStealAssignments(bool on) { learn.setStealAssignments(on); }
    virtual bool getStealAssignments() const { return learn.getStealAssignments(); }
    virtual void setAllowPitchBend(bool on) { learn.setAllowPitchBend(on); }
    virtual bool getAllowPitchBend() const { return learn.getAllowPitchBend(); }
    virtual void setAllowNotes(bool on) { learn.setAllowNotes(on); }
    virtual bool getAllowNotes() const { return learn.getAllowNotes(); }
    virtual void setUseChannel(bool on) { learn.setUseChannel(on); }
    virtual bool getUseChannel() const { return learn.getUseChannel(); }
    virtual void setMismatchMode(std::int32_t mode);
    virtual std::int32_t getMismatchMode() const;
    // The normalised value a restore gives a parameter whose ID the chunk
    // lacks (a chunk of a build from before the parameter existed), in every
    // program it loads; a negative value, the default for all, keeps the
    // parameter as it is. From whichever thread configures the object,
    // never during a restore.
    virtual void setValueWhenMissing(std::int32_t index, float normalised);

    // Extension points; they do nothing here. saveExtendedData fills the
    // zeroed extended area of the chunk being saved; restoreExtendedData gets
    // the stored extended data, or null and 0 when the chunk lacks it.
    virtual void saveExtendedData(void* data, std::int32_t size);
    virtual void restoreExtendedData(const void* data, std::int32_t size);
    virtual void parameterRestored(std::int32_t index, float value);
    virtual void assignmentLearned(std::int32_t index);
    virtual void parameterMapped(std::int32_t index, float value, std::int32_t deltaFrames);

    // The record of a parameter; an all-zero record for an index out of range.
    QzMidiAssignment getAssignment(std::int32_t index) const { return learn.getAssignment(index); }

protected:
    std::int32_t parameterCount = 0;
    std::int32_t programCount = 0;
    AudioEffectX* plugin = nullptr;
    std::int32_t programRecordSize = 0;
    std::int32_t idTableSize = 0;
    std::int32_t presetChunkSize = 0;
    std::int32_t bankChunkSize = 0;
    std::int32_t extendedDataSize = 0;
    std::int32_t magic = 0;
    std::int32_t version = 0;
    std::int32_t lowestLoadableVersion = 0;
    std::int32_t headerSize = cHeaderSize;
    std::int32_t storedParameterCount = 0;
    std::int32_t storedProgramCount = 0;
    std::int32_t assignmentRecordSize = cAssignmentRecordSize;
    std::int32_t storedExtendedDataSize = 0;
    std::vector<std::int32_t> parameterIds;
    std::vector<unsigned char> chunkBuffer;
    // Byte offsets into chunkBuffer.
    std::int32_t idArea = 0;
    std::int32_t programArea = 0;
    std::int32_t assignmentArea = 0;
    std::int32_t mismatchMode = cMismatchModeLoad;

private:
    // The assignments, with the hooks leading to this object's.
    class Learn : public QzMidiLearn
    {
    public:
        Learn(QzSettingsChunk& chunk, std::int32_t parameterCount)
            : QzMidiLearn(parameterCount), chunk(chunk)
        {
        }

    protected:
        void assignmentLearned(std::int32_t index) override;
        void parameterMapped(std::int32_t index, float value, std::int32_t deltaFrames) override;

    private:
        QzSettingsChunk& chunk;
    };
    Learn learn;

    // Writes program `program` (-1: the current one, as the plug-in answers
    // for it) into a program record.
    void writeProgramRecord(unsigned char* record, std::int32_t program);
    void applyProgramRecord(const unsigned char* record);
    void storeProgramRecord(const unsigned char* record, std::int32_t program);
    // A record into the current program (-1: applied through setParameter)
    // or into the store of the given one.
    void readProgramRecord(const unsigned char* record, std::int32_t program);
    void mapStoredIds(const unsigned char* storedIds, std::int32_t storedCount);
    bool idsAreDistinct();
    // No two parameters share an ID, and each ID is its parameter's index
    // (both kept by setParameterId, with sortedIds in order).
    bool idsDistinct = true;
    bool idsAreIndices = true;

    // Scratch of restore, sized at construction so that restore decides the
    // whole mapping before it changes anything: the stored position of each
    // parameter (-1 when the chunk lacks its ID), and the object's IDs sorted
    // with their parameter index.
    std::vector<std::int32_t> storedPositions;
    // setValueWhenMissing's values, -1 where the parameter is kept.
    std::vector<float> valuesWhenMissing;
    std::vector<std::pair<std::int32_t, std::int32_t>> sortedIds;
};
