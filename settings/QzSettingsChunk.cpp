// One class and one concern, kept in one file though it is long: the MIDI
// assignments are records of the bank chunk, and every path that changes
// them (restore, assign and unassign, learning on the event thread) must
// republish the copy the event thread matches against. The chunk layout,
// the records and their publication together keep that in one place; the
// layout itself is described in the header.
#include "QzSettingsChunk.h"

#include "QzChunkBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace qz_chunk_bytes;

namespace
{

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
constexpr float cStepMargin = 0.01f;
constexpr std::int32_t cAllNotesOffController = 123;

// A normalised value as the step arithmetic needs it: within 0..1 and a number.
float clampUnit(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

const QzMidiAssignment cNoAssignment = {0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f};

} // namespace

QzSettingsChunk::QzSettingsChunk(std::int32_t parameterCount, std::int32_t programCount,
                                 std::int32_t magic, AudioEffectX* plugin,
                                 std::int32_t extendedDataSize)
    : parameterCount(parameterCount), programCount(programCount), plugin(plugin)
{
    if (plugin == nullptr)
        return;

    const std::int64_t n = std::max<std::int32_t>(parameterCount, 1);
    const std::int64_t p = std::max<std::int32_t>(programCount, 1);
    const std::int64_t e = std::max<std::int32_t>(extendedDataSize, 0);
    const std::int64_t bankSize =
        cHeaderSize + 4 * n + p * (4 * n + cProgramNameFieldSize) + cAssignmentRecordSize * n + e;
    // Sizes travel as int32 through the host interface; counts that cannot be
    // described leave the object without buffers, like one without a plug-in.
    if (bankSize > std::numeric_limits<std::int32_t>::max())
        return;

    programRecordSize = static_cast<std::int32_t>(4 * n + cProgramNameFieldSize);
    idTableSize = static_cast<std::int32_t>(4 * n);
    presetChunkSize =
        static_cast<std::int32_t>(cHeaderSize + 4 * n + 4 * n + cProgramNameFieldSize + e);
    bankChunkSize = static_cast<std::int32_t>(bankSize);
    this->extendedDataSize = static_cast<std::int32_t>(e);
    this->magic = magic;
    storedParameterCount = static_cast<std::int32_t>(n);
    storedProgramCount = static_cast<std::int32_t>(p);
    storedExtendedDataSize = static_cast<std::int32_t>(e);

    parameterIds.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < storedParameterCount; ++i)
        parameterIds[static_cast<std::size_t>(i)] = i;
    assignments.assign(static_cast<std::size_t>(n), cNoAssignment);
    publishedAssignments.reset(new SharedAssignment[static_cast<std::size_t>(n)]);
    chunkBuffer.assign(static_cast<std::size_t>(bankChunkSize), 0);
    storedPositions.assign(static_cast<std::size_t>(n), -1);
    valuesWhenMissing.assign(static_cast<std::size_t>(n), -1.0f);
    sortedIds.resize(static_cast<std::size_t>(n));
    idsDistinct = idsAreDistinct();
    idArea = cHeaderSize;
    programArea = cHeaderSize + idTableSize;
    assignmentArea = programArea + storedProgramCount * programRecordSize;

    version = plugin->getVendorVersion();
    plugin->programsAreChunks(true);
    clearAssignments();
    setLearning(false);
    stealAssignments = readEnvironmentFlag("ZRX_PARAM_STEALMIDI", false);
    useChannel = readEnvironmentFlag("ZRX_PARAM_USECHANNEL", false);
}

QzSettingsChunk::~QzSettingsChunk() = default;

std::int32_t QzSettingsChunk::save(void** data, bool isPreset)
{
    if (chunkBuffer.empty() || plugin == nullptr)
    {
        if (data != nullptr)
            *data = nullptr;
        return 1;
    }
    if (data == nullptr)
        return 0;

    unsigned char* const base = chunkBuffer.data();
    writeInt32(base + 0, magic);
    writeInt32(base + 4, version);
    writeInt32(base + 8, lowestLoadableVersion);
    writeInt32(base + 12, headerSize);
    writeInt32(base + 16, storedParameterCount);
    writeInt32(base + 20, isPreset ? 1 : storedProgramCount);
    writeInt32(base + 24, assignmentRecordSize);
    writeInt32(base + 28, storedExtendedDataSize);
    for (std::int32_t i = 0; i < storedParameterCount; ++i)
        writeInt32(base + idArea + 4 * i, parameterIds[static_cast<std::size_t>(i)]);

    if (isPreset)
    {
        writeProgramRecord(base + programArea, -1);
        unsigned char* const extended = base + presetChunkSize - storedExtendedDataSize;
        std::memset(extended, 0, static_cast<std::size_t>(storedExtendedDataSize));
        saveExtendedData(extended, storedExtendedDataSize);
        *data = base;
        return presetChunkSize;
    }

    for (std::int32_t p = 0; p < storedProgramCount; ++p)
        writeProgramRecord(base + programArea + p * programRecordSize, p);
    for (std::int32_t i = 0; i < storedParameterCount; ++i)
        writeAssignment(base + assignmentArea + cAssignmentRecordSize * i,
                        assignments[static_cast<std::size_t>(i)]);
    unsigned char* const extended =
        base + assignmentArea + cAssignmentRecordSize * storedParameterCount;
    std::memset(extended, 0, static_cast<std::size_t>(storedExtendedDataSize));
    saveExtendedData(extended, storedExtendedDataSize);
    *data = base;
    return bankChunkSize;
}

bool QzSettingsChunk::restore(const void* data, std::int32_t byteSize, bool isPreset)
{
    if (plugin == nullptr || chunkBuffer.empty() || data == nullptr || byteSize < cHeaderSize)
        return false;
    const unsigned char* const bytes = static_cast<const unsigned char*>(data);

    const std::int32_t chunkMagic = readInt32(bytes + 0);
    const std::int32_t chunkVersion = readInt32(bytes + 4);
    const std::int32_t chunkLowestLoadableVersion = readInt32(bytes + 8);
    const std::int32_t chunkHeaderSize = readInt32(bytes + 12);
    const std::int32_t chunkParameterCount = readInt32(bytes + 16);
    const std::int32_t chunkProgramCount = readInt32(bytes + 20);
    const std::int32_t chunkRecordSize = readInt32(bytes + 24);
    const std::int32_t chunkExtendedDataSize = readInt32(bytes + 28);

    if (chunkMagic != magic || chunkVersion < lowestLoadableVersion ||
        version < chunkLowestLoadableVersion)
        return false;
    if (chunkHeaderSize < cHeaderSize || chunkParameterCount < 1 || chunkProgramCount < 1 ||
        (!isPreset && chunkRecordSize < 0))
        return false;

    // Every end offset is checked against the size before it takes part in
    // the next product, so 64 bits never overflow: each factor is at most
    // about 2^31 once its predecessor has passed.
    const std::int64_t size = byteSize;
    const std::int64_t storedRecordSize =
        cProgramNameFieldSize + 4 * std::int64_t{chunkParameterCount};
    const std::int64_t storedProgramStart = chunkHeaderSize + 4 * std::int64_t{chunkParameterCount};
    if (storedProgramStart > size)
        return false;
    // A bank's assignments follow all stored programs; a preset reads its first.
    const std::int64_t programsRequired = isPreset ? 1 : chunkProgramCount;
    const std::int64_t storedProgramEnd = storedProgramStart + programsRequired * storedRecordSize;
    if (storedProgramEnd > size)
        return false;
    const std::int64_t storedAssignmentStart = storedProgramEnd;
    std::int64_t extendedStart = storedProgramEnd;
    if (!isPreset)
    {
        extendedStart = storedAssignmentStart + std::int64_t{chunkParameterCount} * chunkRecordSize;
        if (extendedStart > size)
            return false;
    }
    else
    {
        extendedStart = storedProgramStart + std::int64_t{chunkProgramCount} * storedRecordSize;
    }

    std::int32_t mismatch = 0;
    const std::int64_t ownSize = isPreset ? presetChunkSize : bankChunkSize;
    if (size < ownSize)
        mismatch |= cMismatchSmallerSize;
    if (size > ownSize)
        mismatch |= cMismatchLargerSize;
    if (chunkParameterCount < parameterCount)
        mismatch |= cMismatchFewerParameters;
    if (chunkParameterCount > parameterCount)
        mismatch |= cMismatchMoreParameters;
    if (!isPreset && chunkProgramCount < programCount)
        mismatch |= cMismatchFewerPrograms;
    if (!isPreset && chunkProgramCount > programCount)
        mismatch |= cMismatchMorePrograms;
    if (chunkVersion < version)
        mismatch |= cMismatchOlderVersion;
    if (chunkVersion > version)
        mismatch |= cMismatchNewerVersion;
    if (mismatch != 0 && mismatchMode == cMismatchModeRefuse)
        return false;

    // Every check has passed: from here on the chunk is applied.
    mapStoredIds(bytes + chunkHeaderSize, chunkParameterCount);

    const unsigned char* extended = nullptr;
    std::int32_t extendedSize = 0;
    if (chunkExtendedDataSize > 0 && extendedStart + chunkExtendedDataSize <= size)
    {
        extended = bytes + extendedStart;
        extendedSize = chunkExtendedDataSize;
    }

    if (isPreset)
    {
        applyProgramRecord(bytes + storedProgramStart);
        restoreExtendedData(extended, extendedSize);
        return true;
    }

    const std::int32_t programsToLoad = std::min(chunkProgramCount, std::max(programCount, 0));
    // Into the program store; the engine then hears only the current
    // program, once.
    for (std::int32_t p = 0; p < programsToLoad; ++p)
        storeProgramRecord(bytes + storedProgramStart + p * storedRecordSize, p);
    plugin->setProgram(plugin->getProgram());

    const std::size_t bytesToCopy =
        static_cast<std::size_t>(std::min(chunkRecordSize, cAssignmentRecordSize));
    for (std::size_t i = 0; i < assignments.size(); ++i)
    {
        const std::int32_t k = storedPositions[i];
        if (k < 0)
        {
            assignments[i] = cNoAssignment;
            continue;
        }
        unsigned char raw[cAssignmentRecordSize] = {};
        std::memcpy(raw, bytes + storedAssignmentStart + std::int64_t{k} * chunkRecordSize,
                    bytesToCopy);
        assignments[i] = readAssignment(raw);
    }
    publishAllAssignments();
    restoreExtendedData(extended, extendedSize);
    return true;
}

void QzSettingsChunk::mapStoredIds(const unsigned char* storedIds, std::int32_t storedCount)
{
    // The usual chunk, written by a build with these very IDs in this order,
    // maps position to position.
    if (storedCount == static_cast<std::int32_t>(parameterIds.size()))
    {
        std::int32_t same = 0;
        while (same < storedCount && readInt32(storedIds + 4 * std::int64_t{same}) ==
                                         parameterIds[static_cast<std::size_t>(same)])
            ++same;
        // Only if no ID occurs twice among the object's own.
        if (same == storedCount && idsDistinct)
        {
            for (std::int32_t i = 0; i < storedCount; ++i)
                storedPositions[static_cast<std::size_t>(i)] = i;
            return;
        }
    }

    std::fill(storedPositions.begin(), storedPositions.end(), -1);

    // Ascending positions, so each parameter keeps the first stored position
    // of its ID; parameters sharing an ID all map to it.
    if (idsAreIndices)
    {
        // Each parameter's ID is its index: an ID finds its parameter at once.
        const std::int64_t count = static_cast<std::int64_t>(storedPositions.size());
        for (std::int32_t position = 0; position < storedCount; ++position)
        {
            const std::int32_t id = readInt32(storedIds + 4 * std::int64_t{position});
            if (id >= 0 && id < count && storedPositions[static_cast<std::size_t>(id)] < 0)
                storedPositions[static_cast<std::size_t>(id)] = position;
        }
        return;
    }
    // sortedIds holds the object's IDs in order (kept by idsAreDistinct).
    for (std::int32_t position = 0; position < storedCount; ++position)
    {
        const std::int32_t id = readInt32(storedIds + 4 * std::int64_t{position});
        auto entry = std::lower_bound(
            sortedIds.begin(), sortedIds.end(),
            std::pair<std::int32_t, std::int32_t>{id, std::numeric_limits<std::int32_t>::min()});
        for (; entry != sortedIds.end() && entry->first == id; ++entry)
        {
            std::int32_t& mapped = storedPositions[static_cast<std::size_t>(entry->second)];
            if (mapped < 0)
                mapped = position;
        }
    }
}

void QzSettingsChunk::SharedAssignment::store(const QzMidiAssignment& record)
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

bool QzSettingsChunk::SharedAssignment::load(QzMidiAssignment& record) const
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

void QzSettingsChunk::publishAssignment(std::size_t index)
{
    if (publishedAssignments != nullptr && index < assignments.size())
        publishedAssignments[index].store(assignments[index]);
}

void QzSettingsChunk::publishAllAssignments()
{
    for (std::size_t i = 0; i < assignments.size(); ++i)
        publishAssignment(i);
}

bool QzSettingsChunk::idsAreDistinct()
{
    for (std::size_t i = 0; i < sortedIds.size(); ++i)
        sortedIds[i] = {parameterIds[i], static_cast<std::int32_t>(i)};
    std::sort(sortedIds.begin(), sortedIds.end());
    idsAreIndices = true;
    for (std::size_t i = 0; i < parameterIds.size(); ++i)
        idsAreIndices = idsAreIndices && parameterIds[i] == static_cast<std::int32_t>(i);
    for (std::size_t i = 1; i < sortedIds.size(); ++i)
        if (sortedIds[i].first == sortedIds[i - 1].first)
            return false;
    return true;
}

void QzSettingsChunk::processMidiEvents(VstEvents* events)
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
        std::memcpy(&midi, event, sizeof(midi));
        processMidiMessage(midi);
    }
}

void QzSettingsChunk::processMidiMessage(const VstMidiEvent& event)
{
    const std::int32_t status = static_cast<unsigned char>(event.midiData[0]);
    std::int32_t data1 = static_cast<unsigned char>(event.midiData[1]) & 127;
    const std::int32_t data2 = static_cast<unsigned char>(event.midiData[2]) & 127;
    const std::int32_t channel = status & 15;
    const std::int32_t kind = status & 240;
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
    if (eventType == cEventTypeController && data1 == cAllNotesOffController)
        return;

    float continuous = static_cast<float>(data2) * cContinuousScale;
    if (eventType == cEventTypePitchBend)
    {
        if (data2 < 127)
            continuous = static_cast<float>(data1) * cPitchBendFineScale + continuous;
        data1 = 0;
    }

    if (learning && learnTarget >= 0 && learnTarget < parameterCount)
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
                       std::max(data1, rangeFirstNote), learnBehaviour, learnStepCount,
                       learnStepRange, learnExtra1, learnExtra2);
                assignmentLearned(target);
                setLearnTarget(cNoLearnTarget, 0, 0, 0, 0.0f, 0.0f);
            }
        }
        else
        {
            assign(target, eventType, channel, data1, 0, learnBehaviour, learnStepCount,
                   learnStepRange, learnExtra1, learnExtra2);
            assignmentLearned(target);
            setLearnTarget(cNoLearnTarget, 0, 0, 0, 0.0f, 0.0f);
        }
    }

    const std::int32_t count = matchableCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        QzMidiAssignment record;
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

bool QzSettingsChunk::mappedValue(const QzMidiAssignment& record, std::int32_t index,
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
            const std::int64_t step =
                static_cast<std::int64_t>(current * (static_cast<float>(steps) - cStepMargin));
            value = static_cast<float>((step + 1) % range) / stepDivisor;
            return true;
        }
        if (record.number > data1 || data1 > record.upperNumber)
            return false;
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
    const std::int64_t level =
        static_cast<std::int64_t>((static_cast<float>(range) - cStepMargin) * continuous);
    value = static_cast<float>(level) / stepDivisor;
    return true;
}

std::int32_t QzSettingsChunk::matchableCount() const
{
    return std::min(std::max(parameterCount, 0), static_cast<std::int32_t>(assignments.size()));
}

void QzSettingsChunk::cancelLearning()
{
    setLearning(false);
}

void QzSettingsChunk::clearAssignments()
{
    for (QzMidiAssignment& record : assignments)
    {
        const std::int32_t number = record.number;
        const std::int32_t upperNumber = record.upperNumber;
        record = cNoAssignment;
        record.number = number;
        record.upperNumber = upperNumber;
    }
    publishAllAssignments();
}

void QzSettingsChunk::assign(std::int32_t index, std::int32_t eventType, std::int32_t channel,
                             std::int32_t number, std::int32_t upperNumber, std::int32_t behaviour,
                             std::int32_t stepCount, std::int32_t stepRange, float extra1,
                             float extra2)
{
    if (index < 0 || index >= matchableCount() || number < 0 || number >= 128)
        return;
    if (eventType == cEventTypeNote && (behaviour & cBehaviourSteps) != 0)
        upperNumber = number;

    if (stealAssignments)
    {
        for (std::size_t j = 0; j < assignments.size(); ++j)
        {
            const QzMidiAssignment& other = assignments[j];
            if (other.eventType != eventType || (useChannel && other.channel != channel))
                continue;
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

void QzSettingsChunk::unassign(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(assignments.size()))
        return;
    assignments[static_cast<std::size_t>(index)].eventType = cEventTypeNone;
    assignments[static_cast<std::size_t>(index)].behaviour = 0;
    publishAssignment(static_cast<std::size_t>(index));
}

void QzSettingsChunk::setLearnTarget(std::int32_t index, std::int32_t behaviour,
                                     std::int32_t stepCount, std::int32_t stepRange, float extra1,
                                     float extra2)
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

std::int32_t QzSettingsChunk::getLearnTarget() const
{
    return learnTarget;
}

void QzSettingsChunk::setLearning(bool on)
{
    if (on != learning || !on)
        setLearnTarget(cNoLearnTarget, 0, 0, 0, 0.0f, 0.0f);
    learning = on;
}

bool QzSettingsChunk::isLearning() const
{
    return learning;
}

void QzSettingsChunk::setLearningFromValue(float value)
{
    setLearning(value > 0.5f);
}

void QzSettingsChunk::resetFromValue(float value)
{
    if (!(value > 0.5f))
        return;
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

void QzSettingsChunk::setLowestLoadableVersion(std::int32_t lowest)
{
    lowestLoadableVersion = lowest;
}

std::int32_t QzSettingsChunk::getLowestLoadableVersion() const
{
    return lowestLoadableVersion;
}

void QzSettingsChunk::setValueWhenMissing(std::int32_t index, float normalised)
{
    if (index < 0 || index >= static_cast<std::int32_t>(valuesWhenMissing.size()))
        return;
    valuesWhenMissing[static_cast<std::size_t>(index)] = normalised;
}

void QzSettingsChunk::setParameterId(std::int32_t index, std::int32_t id)
{
    if (index < 0 || index >= parameterCount ||
        index >= static_cast<std::int32_t>(parameterIds.size()))
        return;
    parameterIds[static_cast<std::size_t>(index)] = id;
    idsDistinct = idsAreDistinct();
}

std::int32_t QzSettingsChunk::getParameterId(std::int32_t index) const
{
    if (index < 0 || index >= parameterCount ||
        index >= static_cast<std::int32_t>(parameterIds.size()))
        return 0;
    return parameterIds[static_cast<std::size_t>(index)];
}

std::int32_t QzSettingsChunk::findParameterId(std::int32_t id, std::int32_t count,
                                              const std::int32_t* ids) const
{
    if (ids == nullptr)
    {
        ids = parameterIds.data();
        count = static_cast<std::int32_t>(parameterIds.size());
    }
    for (std::int32_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

void QzSettingsChunk::setStealAssignments(bool on)
{
    stealAssignments = on;
}

bool QzSettingsChunk::getStealAssignments() const
{
    return stealAssignments;
}

void QzSettingsChunk::setAllowPitchBend(bool on)
{
    allowPitchBend = on;
}

bool QzSettingsChunk::getAllowPitchBend() const
{
    return allowPitchBend;
}

void QzSettingsChunk::setAllowNotes(bool on)
{
    allowNotes = on;
}

bool QzSettingsChunk::getAllowNotes() const
{
    return allowNotes;
}

void QzSettingsChunk::setUseChannel(bool on)
{
    useChannel = on;
}

bool QzSettingsChunk::getUseChannel() const
{
    return useChannel;
}

void QzSettingsChunk::setMismatchMode(std::int32_t mode)
{
    mismatchMode = mode;
}

std::int32_t QzSettingsChunk::getMismatchMode() const
{
    return mismatchMode;
}

void QzSettingsChunk::saveExtendedData(void* /*data*/, std::int32_t /*size*/) {}

void QzSettingsChunk::restoreExtendedData(const void* /*data*/, std::int32_t /*size*/) {}

void QzSettingsChunk::parameterRestored(std::int32_t /*index*/, float /*value*/) {}

void QzSettingsChunk::assignmentLearned(std::int32_t /*index*/) {}

void QzSettingsChunk::parameterMapped(std::int32_t /*index*/, float /*value*/,
                                      std::int32_t /*deltaFrames*/)
{
}

QzMidiAssignment QzSettingsChunk::getAssignment(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(assignments.size()))
        return cNoAssignment;
    return assignments[static_cast<std::size_t>(index)];
}
