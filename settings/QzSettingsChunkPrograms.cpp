// The program records of a chunk: written from and read into the plug-in's
// program store. The loops here visit every value of every program and make
// no decisions worth a fuzzer's comparison tracing; the fuzz build compiles
// this file without it.
#include "QzChunkBytes.h"
#include "QzSettingsChunk.h"

using namespace qz_chunk_bytes;

void QzSettingsChunk::writeProgramRecord(unsigned char* record, std::int32_t program)
{
    char name[cNameScratchSize] = {};
    if (program < 0)
        plugin->getProgramName(name);
    else
        plugin->getStoredProgramName(program, name);
    name[cNameScratchSize - 1] = 0;
    // Bytes after the terminator mean nothing; zeros keep saved chunks identical.
    std::size_t length = 0;
    while (length < cProgramNameFieldSize - 1 && name[length] != 0)
        ++length;
    std::memset(record, 0, cProgramNameFieldSize);
    std::memcpy(record, name, length);
    for (std::int32_t i = 0; i < storedParameterCount; ++i)
        writeFloat32(record + cProgramNameFieldSize + 4 * i,
                     program < 0 ? plugin->getParameter(i)
                                 : plugin->getStoredParameter(program, i));
}

void QzSettingsChunk::applyProgramRecord(const unsigned char* record)
{
    readProgramRecord(record, -1);
}

void QzSettingsChunk::storeProgramRecord(const unsigned char* record, std::int32_t program)
{
    readProgramRecord(record, program);
}

void QzSettingsChunk::readProgramRecord(const unsigned char* record, std::int32_t program)
{
    char name[cProgramNameFieldSize + 1];
    std::memcpy(name, record, cProgramNameFieldSize);
    name[cProgramNameFieldSize] = 0;
    if (program < 0)
        plugin->setProgramName(name);
    else
        plugin->setStoredProgramName(program, name);
    for (std::size_t i = 0; i < storedPositions.size(); ++i)
    {
        const std::int32_t k = storedPositions[i];
        // A parameter the chunk lacks keeps its value, or takes the one set
        // for that case.
        if (k < 0 && !(valuesWhenMissing[i] >= 0.0f))
            continue;
        // Out-of-range values and NaN are left to the plug-in's clamping.
        const float value = k >= 0
                                ? readFloat32(record + cProgramNameFieldSize + 4 * std::int64_t{k})
                                : valuesWhenMissing[i];
        const std::int32_t index = static_cast<std::int32_t>(i);
        if (program < 0)
            plugin->setParameter(index, value);
        else
            plugin->setStoredParameter(program, index, value);
        parameterRestored(index, value);
    }
}
