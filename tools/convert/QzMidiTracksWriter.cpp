/*
 * Collects each recording's notes in an encoder of its own and joins them into one file in finish.
 * addTrack hands out the index that addEvent needs and puts the name at tick 0, ahead of the
 * track's events. The end tick is read in finish, so it has to be set before that. Tempo and time
 * signature go into a separate first track that is made there.
 */
#include "QzMidiTracksWriter.h"

namespace
{

// Longer names are cut; a track name is a label, not data.
constexpr std::size_t cMaxNameLength = 127;

} // namespace

QzMidiTracksWriter::QzMidiTracksWriter(std::uint32_t tempoMicroseconds, int ticksPerQuarter)
    : tempoMicroseconds(tempoMicroseconds), ticksPerQuarter(ticksPerQuarter)
{
}

int QzMidiTracksWriter::addTrack(const std::string& name)
{
    QzMidiTrackEncoder track;
    const std::string cut = name.substr(0, cMaxNameLength);
    track.addMeta(0, QzMidiTrackEncoder::cMetaTrackName,
                  reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size());
    tracks.push_back(track);
    return static_cast<int>(tracks.size()) - 1;
}

void QzMidiTracksWriter::addEvent(int track, std::uint64_t tick, const std::uint8_t* bytes,
                                  int count)
{
    tracks[static_cast<std::size_t>(track)].addEvent(tick, bytes, count);
}

std::vector<std::uint8_t> QzMidiTracksWriter::finish() const
{
    // Works on copies, so the kept tracks get no end of track and finish can be called again, even
    // after more events.
    std::vector<QzMidiTrackEncoder> all;
    QzMidiTrackEncoder tempoTrack;
    std::vector<std::uint8_t> tempo;
    // The tempo takes three bytes: 500000, which is 120 BPM, becomes 07 A1 20.
    QzMidiTrackEncoder::putBigEndian(tempo, tempoMicroseconds, 3);
    tempoTrack.addMeta(0, QzMidiTrackEncoder::cMetaTempo, tempo.data(), tempo.size());
    // 4/4: numerator 4, denominator 2^2, a click per quarter (24 clocks),
    // eight thirty-seconds per quarter.
    const std::uint8_t fourFour[4] = {4, 2, 24, 8};
    tempoTrack.addMeta(0, QzMidiTrackEncoder::cMetaTimeSignature, fourFour, 4);
    all.push_back(tempoTrack);
    all.insert(all.end(), tracks.begin(), tracks.end());

    std::vector<std::uint8_t> file;
    // type 1: tracks played together
    QzMidiTrackEncoder::putFileHeader(file, 1, static_cast<int>(all.size()), ticksPerQuarter);
    for (QzMidiTrackEncoder& track : all)
    {
        track.addEndOfTrack(endTick);
        const std::vector<std::uint8_t>& bytes = track.bytes();
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        // Taken after addEndOfTrack, because the length counts the end of track too.
        QzMidiTrackEncoder::putBigEndian(file, static_cast<std::uint32_t>(bytes.size()), 4);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

std::uint64_t QzMidiTracksWriter::ticksForSeconds(double seconds) const
{
    return QzMidiTrackEncoder::ticksForSeconds(seconds, tempoMicroseconds, ticksPerQuarter);
}
