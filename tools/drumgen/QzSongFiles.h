// The files a generated song is written as, shared by the drum generator and
// the sampled-kit renderer: mono 32-bit float WAV at the songs' rate, and the
// ground truth as CSV, one line per hit (time in seconds, sample, instrument,
// General MIDI note, velocity). Each output as the user names it (see
// QzOutputFile): complete or not there, a link followed, a pipe written
// through.
#pragma once

#include "QzDrumSong.h"
#include "QzOutputFile.h"

#include <string>
#include <vector>

// Each writer puts its file in place when done; given pending, it leaves
// the file there uncommitted instead, for the caller to put in place with
// the run's other outputs (QzOutputFile::commitAll). error gets a one-line
// reason.

// Without a peak chunk (whose time stamp would make two runs differ) unless
// peakChunk; at the songs' rate unless sampleRate is given.
bool qzWriteSongWav(const std::string& path, const std::vector<float>& samples, std::string& error,
                    bool peakChunk = false, QzOutputFile* pending = nullptr,
                    int sampleRate = QzDrumSong::cSampleRate);

bool qzWriteSongTruth(const QzDrumSong& song, const std::string& path, std::string& error,
                      QzOutputFile* pending = nullptr);

// The whole of a text file at once.
bool qzWriteTextFile(const std::string& path, const std::string& text, std::string& error,
                     QzOutputFile* pending = nullptr);

// Creates the folder unless it exists.
bool qzMakeDirectory(const std::string& path, std::string& error);
