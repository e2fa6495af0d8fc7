// The files a generated song is written as, shared by the drum generator and
// the sampled-kit renderer: mono 32-bit float WAV at the songs' rate, and the
// ground truth as CSV, one line per hit (time in seconds, sample, instrument,
// General MIDI note, velocity). Each output as the user names it (see
// QzOutputFile): complete or not there, a link followed, a pipe written
// through.
#pragma once

#include "QzDrumSong.h"

#include <string>
#include <vector>

// Without a peak chunk (whose time stamp would make two runs differ) unless
// peakChunk; error gets a one-line reason.
bool qzWriteSongWav(const std::string& path, const std::vector<float>& samples, std::string& error,
                    bool peakChunk = false);

bool qzWriteSongTruth(const QzDrumSong& song, const std::string& path, std::string& error);

// The whole of a text file at once.
bool qzWriteTextFile(const std::string& path, const std::string& text, std::string& error);

// Creates the folder unless it exists.
bool qzMakeDirectory(const std::string& path, std::string& error);
