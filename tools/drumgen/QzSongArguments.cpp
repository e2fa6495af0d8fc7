#include "QzSongArguments.h"

#include <cerrno>
#include <cstdlib>

bool qzParseUnsigned(const char* text, std::uint64_t& value)
{
    char* end = nullptr;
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
    if (end == text || *end != '\0' || !(value >= 3.0 && value <= cMaxSongSeconds))
    {
        error = std::string("--seconds needs a length of 3 to 3600 seconds, got '") + text + "'";
        return false;
    }
    seconds = value;
    return true;
}
