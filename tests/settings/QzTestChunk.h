// Builds settings chunks byte by byte, independently of QzSettingsChunk, so
// tests can describe stored chunks of other shapes (fewer or more parameters
// or programs, other IDs, other record sizes) and patch header words.
#pragma once

#include "QzFakePlugin.h"
#include "QzSettingsChunk.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using QzBytes = std::vector<unsigned char>;

// Stores the word least significant byte first, whatever byte order the machine uses: 0x01020304
// becomes 04 03 02 01. The four bytes from the offset on must already exist, because the vector is
// written in place and not grown.
inline void putWord(QzBytes& bytes, std::size_t offset, std::uint32_t word)
{
    for (int b = 0; b < 4; ++b)
        bytes[offset + b] = static_cast<unsigned char>(word >> (8 * b));
}

inline std::uint32_t getWord(const QzBytes& bytes, std::size_t offset)
{
    std::uint32_t word = 0;
    // The cast comes before the shift because a plain byte would be promoted to int, where
    // shifting 0x80 or more by 24 runs into the sign bit.
    for (int b = 0; b < 4; ++b)
        word |= static_cast<std::uint32_t>(bytes[offset + b]) << (8 * b);
    return word;
}

inline void putInt32(QzBytes& bytes, std::size_t offset, std::int32_t value)
{
    putWord(bytes, offset, static_cast<std::uint32_t>(value));
}

inline std::int32_t getInt32(const QzBytes& bytes, std::size_t offset)
{
    return static_cast<std::int32_t>(getWord(bytes, offset));
}

// Copies the bit pattern instead of converting the number, so 1.0f gives 0x3F800000. memcpy keeps
// within the aliasing rules that a pointer cast would break.
inline std::uint32_t floatBits(float value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

inline float bitsFloat(std::uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// The result owns its bytes, so it stays as it was when the source buffer changes. The size counts
// bytes and must not be negative.
inline QzBytes copyBytes(const void* data, std::int32_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    return QzBytes(p, p + size);
}

// Tests change the fields freely and then call bytes(), which checks nothing: values needs a row
// for each name, and each row a float for each ID.
struct QzTestChunk
{
    std::int32_t magic = QzFakePlugin::cMagic;
    std::int32_t version = QzFakePlugin::cVersion;
    std::int32_t lowestLoadableVersion = 0;
    std::vector<std::int32_t> ids;
    std::vector<std::string> names;         // one per stored program
    std::vector<std::vector<float>> values; // [program][stored position]
    std::int32_t recordSize = 36;
    std::vector<QzMidiAssignment> records; // bank only: one per stored position
    // When false, bytes() leaves the records out even if some are set; the header words stay the
    // same.
    bool bank = true;
    // Bytes a stored record carries beyond the 36 that a reader may copy.
    unsigned char recordFiller = 0xEE;

    // IDs 0..parameters-1; each program p named "Stored p" with values that
    // differ from those of QzFakePlugin::fillDistinct; records all zero.
    static QzTestChunk standard(int parameters, int programs, bool bank)
    {
        QzTestChunk chunk;
        chunk.bank = bank;
        for (int i = 0; i < parameters; ++i)
            chunk.ids.push_back(i);
        for (int p = 0; p < programs; ++p)
        {
            chunk.names.push_back("Stored " + std::to_string(p));
            std::vector<float> programValues;
            for (int i = 0; i < parameters; ++i)
                programValues.push_back(storedValue(p, i));
            chunk.values.push_back(programValues);
        }
        chunk.records.assign(bank ? parameters : 0, QzMidiAssignment{0, 0, 0, 0, 0, 0, 0, 0, 0});
        return chunk;
    }

    static float storedValue(int program, int index)
    {
        return QzFakePlugin::distinctValue(program, index, 0.5f);
    }

    // Lays out 32 header bytes, the IDs, each program as a 32-byte name and its values, then the
    // records of a bank. standard(2, 1, true) gives 32 + 8 + (32 + 8) + 2 * 36 = 152 bytes.
    QzBytes bytes() const
    {
        const std::size_t n = ids.size();
        QzBytes out(32);
        putInt32(out, 0, magic);
        putInt32(out, 4, version);
        putInt32(out, 8, lowestLoadableVersion);
        putInt32(out, 12, 32);
        putInt32(out, 16, static_cast<std::int32_t>(n));
        putInt32(out, 20, static_cast<std::int32_t>(names.size()));
        putInt32(out, 24, recordSize);
        putInt32(out, 28, 0);
        for (std::size_t i = 0; i < n; ++i)
            appendWord(out, static_cast<std::uint32_t>(ids[i]));
        for (std::size_t p = 0; p < names.size(); ++p)
        {
            QzBytes name(32, 0);
            // At most 31 bytes are copied into the zeroed field, so a longer name is cut and the
            // last byte stays 0.
            std::memcpy(name.data(), names[p].data(), std::min<std::size_t>(names[p].size(), 31));
            out.insert(out.end(), name.begin(), name.end());
            for (std::size_t i = 0; i < n; ++i)
                appendWord(out, floatBits(values[p][i]));
        }
        if (bank)
        {
            for (const QzMidiAssignment& r : records)
            {
                QzBytes record;
                // Listing the members fixes their order and width in the chunk, independently of
                // how the compiler lays out the struct.
                for (std::uint32_t word :
                     {static_cast<std::uint32_t>(r.eventType),
                      static_cast<std::uint32_t>(r.channel), static_cast<std::uint32_t>(r.number),
                      static_cast<std::uint32_t>(r.upperNumber),
                      static_cast<std::uint32_t>(r.behaviour),
                      static_cast<std::uint32_t>(r.stepCount),
                      static_cast<std::uint32_t>(r.stepRange), floatBits(r.extra1),
                      floatBits(r.extra2)})
                    appendWord(record, word);
                // Works in both directions: a recordSize of 40 adds four filler bytes to the 36
                // written, and one of 32 cuts off the last word.
                record.resize(static_cast<std::size_t>(recordSize), recordFiller);
                out.insert(out.end(), record.begin(), record.end());
            }
        }
        return out;
    }

private:
    static void appendWord(QzBytes& bytes, std::uint32_t word)
    {
        // The vector grows first because putWord only writes into bytes that exist.
        bytes.resize(bytes.size() + 4);
        putWord(bytes, bytes.size() - 4, word);
    }
};

inline bool sameAssignment(const QzMidiAssignment& a, const QzMidiAssignment& b)
{
    // The two floats are compared by their bits, so a NaN equals an identical NaN, while 0.0 and
    // -0.0 differ.
    return a.eventType == b.eventType && a.channel == b.channel && a.number == b.number &&
           a.upperNumber == b.upperNumber && a.behaviour == b.behaviour &&
           a.stepCount == b.stepCount && a.stepRange == b.stepRange &&
           floatBits(a.extra1) == floatBits(b.extra1) && floatBits(a.extra2) == floatBits(b.extra2);
}
