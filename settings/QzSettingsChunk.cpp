// The chunk's layout is described in the header; the program records are
// written and read in QzSettingsChunkPrograms.cpp, the MIDI assignment
// records by QzMidiLearn.
#include "QzSettingsChunk.h"

#include "QzChunkBytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace qz_chunk_bytes;

// Works out every size and offset once, so save and restore only read them. The early returns
// leave chunkBuffer empty, and that emptiness is what save and restore test to tell an unusable
// object from a working one.
QzSettingsChunk::QzSettingsChunk(std::int32_t parameterCount, std::int32_t programCount,
                                 std::int32_t magic, AudioEffectX* plugin,
                                 std::int32_t extendedDataSize)
    : parameterCount(parameterCount), programCount(programCount), plugin(plugin),
      learn(*this, parameterCount)
{
    if (plugin == nullptr)
        return;

    // At least one parameter and one program are laid out even when the plug-in has none, so the
    // chunk is never without an ID table or a program record. parameterCount and programCount keep
    // the values passed in.
    const std::int64_t n = std::max<std::int32_t>(parameterCount, 1);
    const std::int64_t p = std::max<std::int32_t>(programCount, 1);
    const std::int64_t e = std::max<std::int32_t>(extendedDataSize, 0);
    // With 10 parameters, 2 programs and no extended data this is 32 + 40 + 2 * (40 + 32) + 360 =
    // 576 bytes.
    const std::int64_t bankSize =
        cHeaderSize + 4 * n + p * (4 * n + cProgramNameFieldSize) + cAssignmentRecordSize * n + e;
    // Sizes travel as int32 through the host interface; counts that cannot be
    // described leave the object without buffers, like one without a plug-in.
    if (bankSize > std::numeric_limits<std::int32_t>::max())
        return;

    programRecordSize = static_cast<std::int32_t>(4 * n + cProgramNameFieldSize);
    idTableSize = static_cast<std::int32_t>(4 * n);
    // Header, ID table, one program record and the extended data; a preset carries no MIDI
    // assignments. With 10 parameters and no extended data that is 32 + 40 + 40 + 32 = 144 bytes.
    presetChunkSize =
        static_cast<std::int32_t>(cHeaderSize + 4 * n + 4 * n + cProgramNameFieldSize + e);
    bankChunkSize = static_cast<std::int32_t>(bankSize);
    this->extendedDataSize = static_cast<std::int32_t>(e);
    this->magic = magic;
    storedParameterCount = static_cast<std::int32_t>(n);
    storedProgramCount = static_cast<std::int32_t>(p);
    storedExtendedDataSize = static_cast<std::int32_t>(e);

    parameterIds.resize(static_cast<std::size_t>(n));
    // Until setParameterId changes it, a parameter's ID is its index.
    for (std::int32_t i = 0; i < storedParameterCount; ++i)
        parameterIds[static_cast<std::size_t>(i)] = i;
    chunkBuffer.assign(static_cast<std::size_t>(bankChunkSize), 0);
    storedPositions.assign(static_cast<std::size_t>(n), -1);
    valuesWhenMissing.assign(static_cast<std::size_t>(n), -1.0f);
    sortedIds.resize(static_cast<std::size_t>(n));
    // Needs parameterIds filled and sortedIds sized, since it walks both by the same index.
    idsDistinct = idsAreDistinct();
    idArea = cHeaderSize;
    programArea = cHeaderSize + idTableSize;
    // For 10 parameters and 2 programs the IDs start at 32, the programs at 72 and the assignments
    // at 72 + 2 * 72 = 216.
    assignmentArea = programArea + storedProgramCount * programRecordSize;

    version = plugin->getVendorVersion();
    // The host is told to use chunks only once the buffers exist; the early returns above never
    // get here.
    plugin->programsAreChunks(true);
    learn.attach(plugin, static_cast<std::int32_t>(n));
}

QzSettingsChunk::~QzSettingsChunk() = default;

std::int32_t QzSettingsChunk::save(void** data, bool isPreset)
{
    // An object without buffers answers 1 with a null pointer, so a caller has to look at the
    // pointer and not only at the size.
    if (chunkBuffer.empty() || plugin == nullptr)
    {
        if (data != nullptr)
            *data = nullptr;
        return 1;
    }
    if (data == nullptr)
        return 0;

    unsigned char* const base = chunkBuffer.data();
    // The order of these eight words is the one restore reads back; a change here has to be made
    // there too.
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
        // The extended data ends the preset chunk, directly behind its single program record: with
        // 10 parameters and 16 extended bytes, 160 - 16 = 144, which is also 72 + 72.
        unsigned char* const extended = base + presetChunkSize - storedExtendedDataSize;
        // Preset and bank chunks share one buffer, so this area may still hold program or
        // assignment bytes of an earlier bank save. Clearing it keeps them out of the preset when
        // the hook writes less than the full size.
        std::memset(extended, 0, static_cast<std::size_t>(storedExtendedDataSize));
        saveExtendedData(extended, storedExtendedDataSize);
        *data = base;
        return presetChunkSize;
    }

    for (std::int32_t p = 0; p < storedProgramCount; ++p)
        writeProgramRecord(base + programArea + p * programRecordSize, p);
    learn.writeRecords(base + assignmentArea);
    unsigned char* const extended =
        base + assignmentArea + cAssignmentRecordSize * storedParameterCount;
    std::memset(extended, 0, static_cast<std::size_t>(storedExtendedDataSize));
    saveExtendedData(extended, storedExtendedDataSize);
    *data = base;
    return bankChunkSize;
}

bool QzSettingsChunk::restore(const void* data, std::int32_t byteSize, bool isPreset)
{
    // The size test comes first because the eight header words are read right after it.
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

    // Versions are checked from both sides. With version 5 and lowest loadable 3 here, a chunk of
    // version 2 is refused; a chunk of version 7 loads if its own lowest loadable version is 5,
    // but not if it is 6.
    if (chunkMagic != magic || chunkVersion < lowestLoadableVersion ||
        version < chunkLowestLoadableVersion)
        return false;
    // A header longer than 32 bytes is accepted, and its extra words are skipped because the IDs
    // are looked for at the stored header size. A preset has no assignment records, so their size
    // does not matter there.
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
        // A preset chunk may state more than one program. Only the first is loaded, but the
        // extended data lies behind all of them. This offset is not checked here; the test before
        // the extended data is used covers it.
        extendedStart = storedProgramStart + std::int64_t{chunkProgramCount} * storedRecordSize;
    }

    // The differences are only gathered here. In refusing mode a single one is enough to reject
    // the chunk; in other modes they do not stop the load.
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
    // Program counts are compared for banks only, as a preset carries 1 whatever the plug-in's own
    // count is.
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
    // Extended data that is absent or cut short does not fail the load: the hook then gets null
    // and 0.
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

    // A bank with 16 programs loaded into 8 fills those 8 and ignores the rest. With 4 stored,
    // programs 4 to 7 are not written.
    const std::int32_t programsToLoad = std::min(chunkProgramCount, std::max(programCount, 0));
    // Into the program store; the engine then hears only the current
    // program, once.
    for (std::int32_t p = 0; p < programsToLoad; ++p)
        storeProgramRecord(bytes + storedProgramStart + p * storedRecordSize, p);
    plugin->setProgram(plugin->getProgram());

    // Relies on the mapping mapStoredIds left in storedPositions. The chunk's own record size is
    // the stride, so records of another length still line up.
    learn.readRecords(bytes + storedAssignmentStart, chunkRecordSize, storedPositions);
    restoreExtendedData(extended, extendedSize);
    return true;
}

// Fills storedPositions with the place of each parameter's value in the stored programs, in one of
// three ways: position to position, by direct index, or by search in sortedIds. The program and
// assignment records of the chunk are then read through this one table.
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
            // With shared IDs this shortcut would differ from the general rule: own IDs 5, 5 give
            // positions 0, 1 here, but 0, 0 below.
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
        // Stored IDs 2, 0, 7 with three parameters give the positions 1, -1, 0: ID 7 belongs to no
        // parameter, and parameter 1 is missing from the chunk.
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
        // Pairs sort by ID and then by index, so the smallest possible index makes the search land
        // on the first entry with this ID. For own IDs 40, 10, 40 a stored 40 reaches parameters 0
        // and 2.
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

// Besides its answer it rebuilds sortedIds and idsAreIndices, on which mapStoredIds depends, so it
// has to run after every change to parameterIds.
bool QzSettingsChunk::idsAreDistinct()
{
    for (std::size_t i = 0; i < sortedIds.size(); ++i)
        sortedIds[i] = {parameterIds[i], static_cast<std::int32_t>(i)};
    std::sort(sortedIds.begin(), sortedIds.end());
    idsAreIndices = true;
    for (std::size_t i = 0; i < parameterIds.size(); ++i)
        idsAreIndices = idsAreIndices && parameterIds[i] == static_cast<std::int32_t>(i);
    // Sorting has put equal IDs next to each other, so comparing neighbours finds every duplicate.
    for (std::size_t i = 1; i < sortedIds.size(); ++i)
        if (sortedIds[i].first == sortedIds[i - 1].first)
            return false;
    return true;
}

// Works in both directions: restore refuses chunks older than this, and save writes it into the
// header, where a build with a lower version finds it and refuses the chunk.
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
    // The second bound matters when the object has no buffers: parameterIds is then empty although
    // parameterCount may be positive.
    if (index < 0 || index >= parameterCount ||
        index >= static_cast<std::int32_t>(parameterIds.size()))
        return;
    parameterIds[static_cast<std::size_t>(index)] = id;
    // Sorts all IDs again on each call, which keeps the lookup data right at any moment but suits
    // set-up better than the audio thread.
    idsDistinct = idsAreDistinct();
}

// The 0 for an index out of range can also be a real ID, by default that of parameter 0.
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
    // With a null list the count passed in is ignored. When several entries share the ID, the
    // first position is returned.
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

void QzSettingsChunk::setMismatchMode(std::int32_t mode)
{
    mismatchMode = mode;
}

std::int32_t QzSettingsChunk::getMismatchMode() const
{
    return mismatchMode;
}

// Left as it is, the extended area goes out as the zeros save put there.
void QzSettingsChunk::saveExtendedData(void* /*data*/, std::int32_t /*size*/) {}

void QzSettingsChunk::restoreExtendedData(const void* /*data*/, std::int32_t /*size*/) {}

void QzSettingsChunk::parameterRestored(std::int32_t /*index*/, float /*value*/) {}

void QzSettingsChunk::assignmentLearned(std::int32_t /*index*/) {}

void QzSettingsChunk::parameterMapped(std::int32_t /*index*/, float /*value*/,
                                      std::int32_t /*deltaFrames*/)
{
}

// Passes the event on to the owning object's virtual method, so a class derived from
// QzSettingsChunk can react without knowing Learn. It runs on the event thread.
void QzSettingsChunk::Learn::assignmentLearned(std::int32_t index)
{
    chunk.assignmentLearned(index);
}

void QzSettingsChunk::Learn::parameterMapped(std::int32_t index, float value,
                                             std::int32_t deltaFrames)
{
    chunk.parameterMapped(index, value, deltaFrames);
}
