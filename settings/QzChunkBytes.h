// Little-endian words of a settings chunk, read and written byte by byte:
// the chunk has the same byte order on every target, and host data may sit
// at any address. Private to the settings library.
#pragma once

#include <cstdint>
#include <cstring>

namespace qz_chunk_bytes
{

// Program names are handed over in buffers this large, so that a plug-in
// writing more than the 24 bytes of the interface cannot overrun them.
constexpr std::size_t cNameScratchSize = 256;

inline std::uint32_t readWord(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void writeWord(unsigned char* p, std::uint32_t word)
{
    p[0] = static_cast<unsigned char>(word);
    p[1] = static_cast<unsigned char>(word >> 8);
    p[2] = static_cast<unsigned char>(word >> 16);
    p[3] = static_cast<unsigned char>(word >> 24);
}

inline std::int32_t readInt32(const unsigned char* p)
{
    const std::uint32_t word = readWord(p);
    std::int32_t value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

inline float readFloat32(const unsigned char* p)
{
    const std::uint32_t word = readWord(p);
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

inline void writeInt32(unsigned char* p, std::int32_t value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    writeWord(p, word);
}

inline void writeFloat32(unsigned char* p, float value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    writeWord(p, word);
}

} // namespace qz_chunk_bytes
