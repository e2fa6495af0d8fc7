/*
 * Converts the text of command-line arguments into numbers, accepting a value only if the
 * conversion consumed the whole string. Results are stored through the reference at the very end,
 * so a refused text leaves the caller's default in place. The song parsers also check a range and
 * word the error, while the whole-number parser leaves that to its caller.
 */
#include "QzSongArguments.h"

#include <cerrno>
#include <cstdlib>

bool qzParseUnsigned(const char* text, std::uint64_t& value)
{
    char* end = nullptr;
    // strtoull reports overflow through errno and does not clear it on success.
    errno = 0;
    const std::uint64_t v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-')
        return false;
    value = v;
    return true;
}

bool qzParseSongSeconds(const char* text, double& seconds, std::string& error)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The range test is negated so that "nan", which strtod accepts, is refused too.
    if (end == text || *end != '\0' || !(value >= 3.0 && value <= cMaxSongSeconds))
    {
        error = std::string("--seconds needs a length of 3 to 3600 seconds, got '") + text + "'";
        return false;
    }
    seconds = value;
    return true;
}

bool qzParseSongTempo(const char* text, double& bpm, std::string& error)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 40.0 && value <= 300.0))
    {
        error = std::string("--tempo needs beats per minute from 40 to 300, got '") + text + "'";
        return false;
    }
    bpm = value;
    return true;
}

bool qzParseSongSwing(const char* text, double& swing, std::string& error)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0.0 && value <= 0.25))
    {
        error = std::string("--swing needs a share of the beat from 0 to 0.25 (1/6 = 0.1667 "
                            "for triplets), got '") +
                text + "'";
        return false;
    }
    swing = value;
    return true;
}
