/*
 * Writes a song's samples and its hit list to disk and reports failure as false with a one-line
 * reason. The writers work through a QzOutputFile, either one of their own that they commit at
 * once or the caller's pending one, which stays uncommitted. Errors thrown as QzToolError are
 * caught here, so callers need only test the return value. The truth is built in memory as text
 * and handed to the text writer.
 */
#include "QzSongFiles.h"

#include "QzOutputFile.h"
#include "QzToolError.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool qzWriteSongWav(const std::string& path, const std::vector<float>& samples, std::string& error,
                    bool peakChunk, QzOutputFile* pending, int sampleRate)
{
    try
    {
        QzOutputFile own;
        QzOutputFile& output = pending != nullptr ? *pending : own;
        output.create(path);
        SF_INFO info = {};
        info.samplerate = sampleRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        // libsndfile opens the handle's write path, while the messages keep the path the user
        // gave.
        SNDFILE* file = sf_open(output.getWritePath().c_str(), SFM_WRITE, &info);
        if (file == nullptr)
        {
            error = "cannot write '" + path + "': " + sf_strerror(nullptr);
            return false;
        }
        // libsndfile adds this chunk to float WAV files by default, and it must be turned off
        // before the first samples are written.
        if (!peakChunk)
            sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        const sf_count_t written =
            sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        // The close stands first in the test so that it runs even after a short write, and before
        // the output is discarded or committed.
        if (sf_close(file) != 0 || written != static_cast<sf_count_t>(samples.size()))
        {
            error = "cannot write '" + path + "'";
            output.discard();
            return false;
        }
        if (pending == nullptr)
            output.commit();
        return true;
    }
    catch (const QzToolError& failure)
    {
        error = failure.what();
        return false;
    }
}

bool qzWriteSongTruth(const QzDrumSong& song, const std::string& path, std::string& error,
                      QzOutputFile* pending)
{
    std::string text = "time_s,sample,instrument,note,velocity\n";
    for (const QzSongHit& hit : song.getHits())
    {
        char line[128];
        // The time is derived from the sample: 22050 becomes 0.500000.
        std::snprintf(line, sizeof(line), "%.6f,%lld,%s,%d,%d\n",
                      static_cast<double>(hit.sample) / QzDrumSong::cSampleRate,
                      static_cast<long long>(hit.sample), QzDrumSong::nameOf(hit.voice),
                      QzDrumSong::noteFor(hit.voice), hit.velocity);
        text += line;
    }
    return qzWriteTextFile(path, text, error, pending);
}

bool qzWriteTextFile(const std::string& path, const std::string& text, std::string& error,
                     QzOutputFile* pending)
{
    try
    {
        QzOutputFile own;
        QzOutputFile& output = pending != nullptr ? *pending : own;
        output.create(path);
        output.write(std::vector<std::uint8_t>(text.begin(), text.end()));
        if (pending == nullptr)
            output.commit();
        return true;
    }
    catch (const QzToolError& failure)
    {
        error = failure.what();
        return false;
    }
}

bool qzMakeDirectory(const std::string& path, std::string& error)
{
    // mkdir creates only the last folder of the path, so parents must be made first.
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    error = "cannot create folder '" + path + "': " + std::strerror(errno);
    return false;
}
