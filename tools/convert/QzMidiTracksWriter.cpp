#include "QzMidiTracksWriter.h"

#include "QzMidiFileWriter.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr std::uint8_t cMetaEvent = 0xFF;
constexpr std::uint8_t cTrackName = 0x03;
constexpr std::uint8_t cEndOfTrack = 0x2F;
constexpr std::uint8_t cTempo = 0x51;
constexpr std::uint8_t cTimeSignature = 0x58;
// Delta times are limited to 28 bits.
constexpr std::uint64_t cMaxDelta = 0x0FFFFFFF;
// Longer names are cut; a track name is a label, not data.
constexpr std::size_t cMaxNameLength = 127;

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

QzMidiTracksWriter::QzMidiTracksWriter(std::uint32_t tempoMicroseconds, int ticksPerQuarter)
    : tempoMicroseconds(tempoMicroseconds), ticksPerQuarter(ticksPerQuarter)
{
}

int QzMidiTracksWriter::addTrack(const std::string& name)
{
    Track track;
    const std::string cut = name.substr(0, cMaxNameLength);
    writeMeta(track, 0, cTrackName, std::vector<std::uint8_t>(cut.begin(), cut.end()));
    tracks.push_back(track);
    return static_cast<int>(tracks.size()) - 1;
}

void QzMidiTracksWriter::writeDelta(Track& track, std::uint64_t tick)
{
    tick = std::max(tick, track.lastTick);
    std::uint64_t delta = tick - track.lastTick;
    // A gap longer than one delta can hold (some 38 hours at 120 BPM) is
    // bridged by empty text events, which every reader skips.
    while (delta > cMaxDelta)
    {
        std::uint8_t encoded[4];
        const int n =
            QzMidiFileWriter::encodeVariableLength(static_cast<std::uint32_t>(cMaxDelta), encoded);
        track.bytes.insert(track.bytes.end(), encoded, encoded + n);
        track.bytes.insert(track.bytes.end(), {cMetaEvent, 0x01, 0x00});
        delta -= cMaxDelta;
    }
    std::uint8_t encoded[4];
    const int n =
        QzMidiFileWriter::encodeVariableLength(static_cast<std::uint32_t>(delta), encoded);
    track.bytes.insert(track.bytes.end(), encoded, encoded + n);
    track.lastTick = tick;
}

void QzMidiTracksWriter::writeMeta(Track& track, std::uint64_t tick, std::uint8_t type,
                                   const std::vector<std::uint8_t>& data)
{
    writeDelta(track, tick);
    track.bytes.push_back(cMetaEvent);
    track.bytes.push_back(type);
    std::uint8_t length[4];
    const int n =
        QzMidiFileWriter::encodeVariableLength(static_cast<std::uint32_t>(data.size()), length);
    track.bytes.insert(track.bytes.end(), length, length + n);
    track.bytes.insert(track.bytes.end(), data.begin(), data.end());
}

void QzMidiTracksWriter::addEvent(int track, std::uint64_t tick, const std::uint8_t* bytes,
                                  int count)
{
    Track& t = tracks[static_cast<std::size_t>(track)];
    writeDelta(t, tick);
    t.bytes.insert(t.bytes.end(), bytes, bytes + count);
}

std::vector<std::uint8_t> QzMidiTracksWriter::finish() const
{
    std::vector<Track> all;
    Track tempoTrack;
    std::vector<std::uint8_t> tempo;
    putBigEndian(tempo, tempoMicroseconds, 3);
    writeMeta(tempoTrack, 0, cTempo, tempo);
    // 4/4: numerator 4, denominator 2^2, a click per quarter (24 clocks),
    // eight thirty-seconds per quarter.
    writeMeta(tempoTrack, 0, cTimeSignature, {4, 2, 24, 8});
    all.push_back(tempoTrack);
    all.insert(all.end(), tracks.begin(), tracks.end());

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    putBigEndian(file, 6, 4);
    putBigEndian(file, 1, 2); // type 1: tracks played together
    putBigEndian(file, static_cast<std::uint32_t>(all.size()), 2);
    putBigEndian(file, static_cast<std::uint32_t>(ticksPerQuarter), 2);
    for (Track& track : all)
    {
        writeMeta(track, std::max(endTick, track.lastTick), cEndOfTrack, {});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        putBigEndian(file, static_cast<std::uint32_t>(track.bytes.size()), 4);
        file.insert(file.end(), track.bytes.begin(), track.bytes.end());
    }
    return file;
}

std::uint64_t QzMidiTracksWriter::ticksForSeconds(double seconds) const
{
    if (!(seconds > 0.0))
        return 0;
    return static_cast<std::uint64_t>(
        std::llround(seconds * 1e6 / tempoMicroseconds * ticksPerQuarter));
}
