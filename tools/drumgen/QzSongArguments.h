// The command-line values the drum generator and the sampled-kit renderer
// both take: seeds and counts as whole numbers, a song's length in seconds.
#pragma once

#include <cstdint>
#include <string>

constexpr double cDefaultSongSeconds = 30.0;
constexpr double cMaxSongSeconds = 3600.0;

// A decimal whole number with nothing before or after it; false leaves value
// as it was.
bool qzParseUnsigned(const char* text, std::uint64_t& value);

// The value of --seconds: a song length of 3 to cMaxSongSeconds. False with
// a one-line reason in error.
bool qzParseSongSeconds(const char* text, double& seconds, std::string& error);

// The value of --tempo: 40 to 300 BPM, a whole number or not.
bool qzParseSongTempo(const char* text, double& bpm, std::string& error);
// The value of --swing: the share of a beat by which offbeat eighths come
// late, 0 (straight) to 0.25; 1/6 (0.1667) is triplet swing.
bool qzParseSongSwing(const char* text, double& swing, std::string& error);
