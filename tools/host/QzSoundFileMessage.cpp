/*
 * Turns libsndfile's error numbers and texts into one-line reasons: the number is looked up among
 * the known failures first, and only when it is not there is libsndfile's own text fetched and
 * cleaned.
 */
#include "QzSoundFileMessage.h"

#include <sndfile.h>

#include <cstring>

namespace
{

std::string cleaned(const char* text)
{
    // A null text becomes an empty one, which ends as "unknown reason" below.
    std::string reason = text != nullptr ? text : "";
    const std::string::size_type newline = reason.find('\n');
    if (newline != std::string::npos)
        reason.resize(newline);
    for (const char* prefix : {"System error : ", "Error : "})
        if (reason.compare(0, std::strlen(prefix), prefix) == 0)
            reason.erase(0, std::strlen(prefix));
    // Done after the prefixes are gone, so a text that was only a prefix also ends up empty.
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason.empty() ? "unknown reason" : reason;
}

// The words for the failures a user can act on; empty for the others.
std::string knownReason(int code)
{
    switch (code)
    {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return "not an audio format libsndfile reads (WAV, AIFF, FLAC, Ogg and more)";
    case SF_ERR_MALFORMED_FILE:
        return "its audio data is damaged or incomplete";
    case SF_ERR_UNSUPPORTED_ENCODING:
        return "its sample encoding is not supported";
    default:
        return std::string();
    }
}

} // namespace

std::string soundFileReason(SNDFILE* file)
{
    // Number and text are asked of the same file, so both describe the same failure.
    const std::string known = knownReason(sf_error(file));
    return known.empty() ? cleaned(sf_strerror(file)) : known;
}

std::string soundFileReasonOf(int code)
{
    const std::string known = knownReason(code);
    return known.empty() ? cleaned(sf_error_number(code)) : known;
}
