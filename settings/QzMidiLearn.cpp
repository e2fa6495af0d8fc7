/*
 * Lets MIDI messages drive parameters and learns which message drives which parameter. A message
 * goes from processMidiEvents to processMidiMessage, which first offers it to a pending learn and
 * then compares it with the published records; mappedValue turns a match into the value the
 * plug-in is given. Edits, saves and restores work on the plain records in assignments, while
 * matching reads only the copies in publishedAssignments. Every change to a plain record must
 * therefore be published, or matching goes on with the old one. Nothing is matched until attach
 * has set the plug-in and sized both arrays.
 */
#include "QzMidiLearn.h"

#include "QzChunkBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace qz_chunk_bytes;

namespace
{

// Nine fields of four bytes, 36 in all. The offsets must stay the same as in readAssignment,
// because saved chunks hold this layout.
void writeAssignment(unsigned char* p, const QzMidiAssignment& record)
{
    writeInt32(p + 0, record.eventType);
    writeInt32(p + 4, record.channel);
    writeInt32(p + 8, record.number);
    writeInt32(p + 12, record.upperNumber);
    writeInt32(p + 16, record.behaviour);
    writeInt32(p + 20, record.stepCount);
    writeInt32(p + 24, record.stepRange);
    writeFloat32(p + 28, record.extra1);
    writeFloat32(p + 32, record.extra2);
}

QzMidiAssignment readAssignment(const unsigned char* p)
{
    QzMidiAssignment record;
    record.eventType = readInt32(p + 0);
    record.channel = readInt32(p + 4);
    record.number = readInt32(p + 8);
    record.upperNumber = readInt32(p + 12);
    record.behaviour = readInt32(p + 16);
    record.stepCount = readInt32(p + 20);
    record.stepRange = readInt32(p + 24);
    record.extra1 = readFloat32(p + 28);
    record.extra2 = readFloat32(p + 32);
    return record;
}

// Unset, or a first character other than 0/F/f/1/T/t, gives the default.
bool readEnvironmentFlag(const char* name, bool defaultValue)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return defaultValue;
    switch (text[0])
    {
    case '0':
    case 'F':
    case 'f':
        return false;
    case '1':
    case 'T':
    case 't':
        return true;
    default:
        return defaultValue;
    }
}

constexpr float cContinuousScale = 1.0f / 127.0f;
constexpr float cPitchBendFineScale = 1.0f / 8192.0f;
// Taken off the number of steps before a value is cut to a whole step, so that full scale falls
// into the last step and not one past it.
constexpr float cStepMargin = 0.01f;
constexpr std::int32_t cAllNotesOffController = 123;

// A normalised value as the step arithmetic needs it: within 0..1 and a number.
float clampUnit(float value)
{
    // The negated comparison also catches NaN, which would otherwise reach the conversion to an
    // integer in mappedValue.
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

const QzMidiAssignment cNoAssignment = {0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f};

} // namespace

QzMidiLearn::QzMidiLearn(std::int32_t parameterCount) : parameterCount(parameterCount) {}

QzMidiLearn::~QzMidiLearn() = default;

void QzMidiLearn::attach(AudioEffectX* plugin, std::int32_t recordCount)
{
    this->plugin = plugin;
    // The plain records are sized before clearAssignments runs, since publishing goes by their
    // count.
    assignments.assign(static_cast<std::size_t>(recordCount), cNoAssignment);
    publishedAssignments.reset(new SharedAssignment[static_cast<std::size_t>(recordCount)]);
    clearAssignments();
    setLearning(false);
    // The environment is read only here, so a later change of these variables has no effect until
    // the next attach.
    stealAssignments = readEnvironmentFlag("ZRX_PARAM_STEALMIDI", false);
    useChannel = readEnvironmentFlag("ZRX_PARAM_USECHANNEL", false);
}

// The area must hold cRecordSize bytes for each record; they are written in parameter order
// without gaps.
void QzMidiLearn::writeRecords(unsigned char* area) const
{
    for (std::size_t i = 0; i < assignments.size(); ++i)
        writeAssignment(area + cRecordSize * i, assignments[i]);
}

// Entry i of storedPositions tells which stored record belongs to parameter i, negative for none,
// so it needs one entry per assignment. recordSize is the stride of the stored records and may
// differ from cRecordSize, but must not be negative.
void QzMidiLearn::readRecords(const unsigned char* area, std::int32_t recordSize,
                              const std::vector<std::int32_t>& storedPositions)
{
    const std::size_t bytesToCopy = static_cast<std::size_t>(std::min(recordSize, cRecordSize));
    for (std::size_t i = 0; i < assignments.size(); ++i)
    {
        const std::int32_t k = storedPositions[i];
        if (k < 0)
        {
            assignments[i] = cNoAssignment;
            continue;
        }
        // Zeroed first, so fields that a shorter stored record lacks read as zero: 28 stored bytes
        // fill the seven integers and leave both floats at 0. Of a longer record only the known
        // front part is copied.
        unsigned char raw[cRecordSize] = {};
        // The position is widened to 64 bits so that the product with recordSize cannot overflow.
        std::memcpy(raw, area + std::int64_t{k} * recordSize, bytesToCopy);
        assignments[i] = readAssignment(raw);
    }
    publishAllAssignments();
}

// Writers must not overlap: the closing value is computed from the sequence read at the start. A
// sequence of 4 becomes 5 during the write and 6 after it, so a reader can tell both an unfinished
// and a completed change.
void QzMidiLearn::SharedAssignment::store(const QzMidiAssignment& record)
{
    // Odd while the record changes. The increment acquires, so the field
    // stores below stay after it; the final store releases them.
    const std::uint32_t s = sequence.fetch_add(1, std::memory_order_acq_rel);
    const std::int32_t values[7] = {record.eventType,   record.channel,   record.number,
                                    record.upperNumber, record.behaviour, record.stepCount,
                                    record.stepRange};
    for (int f = 0; f < 7; ++f)
        fields[f].store(values[f], std::memory_order_relaxed);
    extra[0].store(record.extra1, std::memory_order_relaxed);
    extra[1].store(record.extra2, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
}

// Never waits for a writer. False means that a write was under way or came in between; record may
// then hold a mixture of old and new fields and must not be used.
bool QzMidiLearn::SharedAssignment::load(QzMidiAssignment& record) const
{
    const std::uint32_t before = sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0)
        return false;
    // Acquiring loads keep the second look at the sequence after them.
    record.eventType = fields[0].load(std::memory_order_acquire);
    record.channel = fields[1].load(std::memory_order_acquire);
    record.number = fields[2].load(std::memory_order_acquire);
    record.upperNumber = fields[3].load(std::memory_order_acquire);
    record.behaviour = fields[4].load(std::memory_order_acquire);
    record.stepCount = fields[5].load(std::memory_order_acquire);
    record.stepRange = fields[6].load(std::memory_order_acquire);
    record.extra1 = extra[0].load(std::memory_order_acquire);
    record.extra2 = extra[1].load(std::memory_order_acquire);
    return sequence.load(std::memory_order_relaxed) == before;
}

void QzMidiLearn::publishAssignment(std::size_t index)
{
    if (publishedAssignments != nullptr && index < assignments.size())
        publishedAssignments[index].store(assignments[index]);
}

void QzMidiLearn::publishAllAssignments()
{
    for (std::size_t i = 0; i < assignments.size(); ++i)
        publishAssignment(i);
}

void QzMidiLearn::processMidiEvents(VstEvents* events)
{
    if (events == nullptr || plugin == nullptr)
        return;
    // The host's pointer list is numEvents long; the declared array is not.
    VstEvent* const* const list = events->events;
    const VstInt32 count = events->numEvents;
    for (VstInt32 e = 0; e < count; ++e)
    {
        const VstEvent* const event = list[e];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        VstMidiEvent midi;
        // Copied out instead of accessed through a cast pointer, so the host's event may sit at
        // any address.
        std::memcpy(&midi, event, sizeof(midi));
        processMidiMessage(midi);
    }
}

void QzMidiLearn::processMidiMessage(const VstMidiEvent& event)
{
    const std::int32_t status = static_cast<unsigned char>(event.midiData[0]);
    std::int32_t data1 = static_cast<unsigned char>(event.midiData[1]) & 127;
    const std::int32_t data2 = static_cast<unsigned char>(event.midiData[2]) & 127;
    const std::int32_t channel = status & 15;
    const std::int32_t kind = status & 240;
    // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
    const bool noteOff = kind == 128 || (kind == 144 && data2 == 0);

    std::int32_t eventType;
    switch (kind)
    {
    case 128:
    case 144:
        eventType = cEventTypeNote;
        break;
    case 176:
        eventType = cEventTypeController;
        break;
    case 224:
        eventType = cEventTypePitchBend;
        break;
    default:
        return;
    }
    if (eventType == cEventTypeNote && !allowNotes)
        return;
    if (eventType == cEventTypePitchBend && !allowPitchBend)
        return;
    if (noteOff &&
        (learnBehaviour & (cBehaviourSteps | cBehaviourHold)) != (cBehaviourSteps | cBehaviourHold))
        return;
    // Controller 123 is a channel mode message, not a knob, so it can neither be learned nor move
    // a parameter.
    if (eventType == cEventTypeController && data1 == cAllNotesOffController)
        return;

    float continuous = static_cast<float>(data2) * cContinuousScale;
    if (eventType == cEventTypePitchBend)
    {
        if (data2 < 127)
            continuous = static_cast<float>(data1) * cPitchBendFineScale + continuous;
        // Pitch bend has no number of its own. With 0 here, learning stores 0 and the number check
        // in mappedValue matches for every bend position.
        data1 = 0;
    }

    // Learning comes before matching, and assign publishes at once, so the message that completes
    // an assignment already moves the parameter in the loop below.
    if (learning && learnTarget >= 0 && learnTarget < parameterCount)
        learnFrom(eventType, channel, data1);

    const std::int32_t count = matchableCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        QzMidiAssignment record;
        // A record that is being changed at this moment misses this one message; waiting for it
        // would hold up the calling thread.
        if (!publishedAssignments[static_cast<std::size_t>(i)].load(record))
            continue;
        if (record.eventType != eventType || (useChannel && record.channel != channel))
            continue;
        float value;
        if (!mappedValue(record, i, eventType, data1, noteOff, continuous, value))
            continue;
        plugin->setParameter(i, value);
        parameterMapped(i, value, event.deltaFrames);
    }
}

// Without the steps flag a note assignment covers a range and takes two different notes: the first
// is only remembered, and repeating it changes nothing. The second completes the range in either
// order, so 60 then 48 gives 48 to 60. Controllers, pitch bend and step notes are assigned by a
// single message.
void QzMidiLearn::learnFrom(std::int32_t eventType, std::int32_t channel, std::int32_t data1)
{
    const std::int32_t target = learnTarget;
    if (eventType == cEventTypeNote && (learnBehaviour & cBehaviourSteps) == 0)
    {
        if (!rangeStarted)
        {
            rangeStarted = true;
            rangeFirstNote = data1;
        }
        else if (data1 != rangeFirstNote)
        {
            rangeStarted = false;
            assign(target, cEventTypeNote, channel, std::min(data1, rangeFirstNote),
                   std::max(data1, rangeFirstNote), learnBehaviour, learnStepCount, learnStepRange,
                   learnExtra1, learnExtra2);
            // Told while learnTarget still holds the index; the target is dropped only afterwards,
            // so one learn makes one assignment.
            assignmentLearned(target);
            setLearnTarget(cNoLearnTarget, 0, 0, 0, 0.0f, 0.0f);
        }
    }
    else
    {
        assign(target, eventType, channel, data1, 0, learnBehaviour, learnStepCount, learnStepRange,
               learnExtra1, learnExtra2);
        assignmentLearned(target);
        setLearnTarget(cNoLearnTarget, 0, 0, 0, 0.0f, 0.0f);
    }
}

// Returns false, with value untouched, when the message does not concern the record. The caller
// has already compared the event type and, if it counts, the channel.
bool QzMidiLearn::mappedValue(const QzMidiAssignment& record, std::int32_t index,
                              std::int32_t eventType, std::int32_t data1, bool noteOff,
                              float continuous, float& value)
{
    // Records may come from a hostile chunk: counts and numbers are widened
    // to 64 bits before any arithmetic.
    const std::int64_t steps = std::max<std::int64_t>(record.stepCount, 2);
    const std::int64_t range = record.stepRange > 0 ? record.stepRange : steps;
    const float stepDivisor = static_cast<float>(steps - 1);

    if (eventType == cEventTypeNote)
    {
        // Checked before the steps flag, so a record with both flags is handled as hold.
        if ((record.behaviour & cBehaviourHold) != 0)
        {
            if (record.number != data1)
                return false;
            value = noteOff ? 0.0f : 1.0f;
            return true;
        }
        if ((record.behaviour & cBehaviourSteps) != 0)
        {
            if (record.number != data1 || noteOff)
                return false;
            const float current = clampUnit(plugin->getParameter(index));
            // Each note-on moves one step on from the parameter's current value and wraps at the
            // end. With 5 steps, 0.5 gives 0.5 * 4.99 = 2.495, so step 2, and the new value is 3 /
            // 4 = 0.75. From 1.0 it is step 4, and 5 % 5 leads back to 0; without the margin 1.0
            // would count as step 5 and lead to 0.25.
            const std::int64_t step =
                static_cast<std::int64_t>(current * (static_cast<float>(steps) - cStepMargin));
            value = static_cast<float>((step + 1) % range) / stepDivisor;
            return true;
        }
        if (record.number > data1 || data1 > record.upperNumber)
            return false;
        // The place of the note within the range sets the value, not its velocity: note 54 in 48
        // to 60 gives 6 / 12 = 0.5.
        const std::int64_t offset = std::int64_t{data1} - record.number;
        const std::int64_t width = std::int64_t{record.upperNumber} - record.number;
        // A range of one note has no width; its note maps to the range's bottom.
        value = static_cast<float>(static_cast<double>(offset) /
                                   static_cast<double>(width > 0 ? width : 1));
        return true;
    }

    if (record.number != data1)
        return false;
    if ((record.behaviour & cBehaviourSteps) == 0)
    {
        value = continuous;
        return true;
    }
    // Cuts the controller's travel into range equal parts. With 5 steps, data 64 gives 4.99 *
    // 0.504 = 2.51, so level 2 and the value 0.5; data 127 gives level 4 and the value 1.
    const std::int64_t level =
        static_cast<std::int64_t>((static_cast<float>(range) - cStepMargin) * continuous);
    value = static_cast<float>(level) / stepDivisor;
    return true;
}

// The number of parameters that also have a record. It is 0 before attach, which keeps the
// matching loop away from the array that does not exist yet.
std::int32_t QzMidiLearn::matchableCount() const
{
    return std::min(std::max(parameterCount, 0), static_cast<std::int32_t>(assignments.size()));
}

void QzMidiLearn::cancelLearning()
{
    setLearning(false);
}

void QzMidiLearn::clearAssignments()
{
    for (QzMidiAssignment& record : assignments)
    {
        // The numbers outlive the clearing, so writeRecords still saves them; every other field
        // returns to its empty value.
        const std::int32_t number = record.number;
        const std::int32_t upperNumber = record.upperNumber;
        record = cNoAssignment;
        record.number = number;
        record.upperNumber = upperNumber;
    }
    publishAllAssignments();
}

void QzMidiLearn::assign(std::int32_t index, std::int32_t eventType, std::int32_t channel,
                         std::int32_t number, std::int32_t upperNumber, std::int32_t behaviour,
                         std::int32_t stepCount, std::int32_t stepRange, float extra1, float extra2)
{
    // A request outside the parameters or the MIDI numbers 0 to 127 is dropped without any change.
    if (index < 0 || index >= matchableCount() || number < 0 || number >= 128)
        return;
    if (eventType == cEventTypeNote && (behaviour & cBehaviourSteps) != 0)
        upperNumber = number;

    // The target's own old record may be released here too, which does no harm because all its
    // fields are written below.
    if (stealAssignments)
    {
        for (std::size_t j = 0; j < assignments.size(); ++j)
        {
            const QzMidiAssignment& other = assignments[j];
            if (other.eventType != eventType || (useChannel && other.channel != channel))
                continue;
            // Two note ranges overlap when either end of the other lies in the new one or the
            // other encloses it. For a new range of 60 to 64, 50 to 62 is caught by its upper end
            // and 50 to 70 only by the last test.
            bool collides;
            if (eventType == cEventTypeNote)
                collides = (other.number >= number && other.number <= upperNumber) ||
                           (other.upperNumber >= number && other.upperNumber <= upperNumber) ||
                           (other.number <= number && other.upperNumber >= upperNumber);
            else
                collides = other.number == number;
            if (collides)
                unassign(static_cast<std::int32_t>(j));
        }
    }

    QzMidiAssignment& record = assignments[static_cast<std::size_t>(index)];
    record.eventType = eventType;
    record.channel = channel;
    record.number = number;
    record.upperNumber = upperNumber;
    record.behaviour = behaviour;
    record.stepCount = stepCount;
    record.stepRange = stepRange;
    record.extra1 = extra1;
    record.extra2 = extra2;
    publishAssignment(static_cast<std::size_t>(index));
}

// Only the event type and the behaviour are cleared, as matching needs no more to pass the record
// over; the numbers stay.
void QzMidiLearn::unassign(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(assignments.size()))
        return;
    assignments[static_cast<std::size_t>(index)].eventType = cEventTypeNone;
    assignments[static_cast<std::size_t>(index)].behaviour = 0;
    publishAssignment(static_cast<std::size_t>(index));
}

// While learning is off, a new target is ignored and only dropping the target takes effect. A
// change of target also discards a note range of which only the first note has come.
void QzMidiLearn::setLearnTarget(std::int32_t index, std::int32_t behaviour, std::int32_t stepCount,
                                 std::int32_t stepRange, float extra1, float extra2)
{
    if (index != learnTarget)
        rangeStarted = false;
    if (learning)
    {
        learnTarget = index;
        learnBehaviour = behaviour;
        learnStepCount = stepCount;
        learnStepRange = stepRange;
        learnExtra1 = extra1;
        learnExtra2 = extra2;
    }
    else if (index == cNoLearnTarget)
    {
        learnTarget = index;
    }
}

void QzMidiLearn::setLearning(bool on)
{
    // Switching on when already on keeps the current target; every other call drops it.
    if (on != learning || !on)
        setLearnTarget(cNoLearnTarget, 0, 0, 0, 0.0f, 0.0f);
    // Set last: while learning is still on, the call above also clears the learned behaviour and
    // step settings, whereas with it off it would clear only the target.
    learning = on;
}

void QzMidiLearn::setLearningFromValue(float value)
{
    // Exactly 0.5 and NaN both switch learning off.
    setLearning(value > 0.5f);
}

void QzMidiLearn::resetFromValue(float value)
{
    if (!(value > 0.5f))
        return;
    // With a target waiting, only that parameter loses its assignment and learning stays on.
    // Otherwise, also when learning is on without a target, all assignments are cleared.
    if (learning && learnTarget != cNoLearnTarget)
    {
        unassign(learnTarget);
        setLearnTarget(cNoLearnTarget, 0, 0, 0, 0.0f, 0.0f);
    }
    else
    {
        clearAssignments();
    }
}

// Reads the plain record, not the published copy, so it must not overlap a change of the
// assignments. An index out of range gives the empty record.
QzMidiAssignment QzMidiLearn::getAssignment(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(assignments.size()))
        return cNoAssignment;
    return assignments[static_cast<std::size_t>(index)];
}

void QzMidiLearn::assignmentLearned(std::int32_t /*index*/) {}

// Called after the plug-in has taken the value, once for each parameter the message moved;
// deltaFrames is the event's own position in the block.
void QzMidiLearn::parameterMapped(std::int32_t /*index*/, float /*value*/,
                                  std::int32_t /*deltaFrames*/)
{
}
