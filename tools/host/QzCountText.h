// A count and its noun for the tools' messages, in the singular for one:
// "1 note", "3 notes", "1 pass", "2 passes".
#pragma once

#include <string>

inline std::string qzCountText(long count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The plural that adds an s: "1 track", "2 tracks".
inline std::string qzCountText(long count, const std::string& one)
{
    return qzCountText(count, one, one + "s");
}
