#include "QzRockBeat.h"

#include "QzMidiFileWriter.h"
#include "QzRandom.h"
#include "QzSongFiles.h"

#include <algorithm>
#include <sstream>

namespace
{

constexpr int cKick = 36, cSnare = 38, cClosedHiHat = 42, cOpenHiHat = 46;
constexpr int cSixteenthTicks = QzRockBeat::cTicksPerQuarter / 4;
constexpr std::uint8_t cNoteOn = 0x99, cNoteOff = 0x89; // channel 10
constexpr std::uint64_t cVelocitySeed = 0x726F636Bull;

// Where the ghost notes fall, in sixteenths of the bar: in odd bars on the
// "a" of 2 and of 4 (a sixteenth before beat 3 and before the next bar's
// kick), in even bars on the "a" of 1 (a sixteenth before the accent on 2)
// and of 3 (a sixteenth after the kick on the "and" of 3).
constexpr int cGhostSteps[2][QzRockBeat::cGhostsPerBar] = {{7, 15}, {3, 11}};

} // namespace

std::vector<QzBeatNote> QzRockBeat::notes()
{
    QzRandom random(cVelocitySeed);
    std::vector<QzBeatNote> beat;
    const auto add = [&beat](int bar, int step, int note, int velocity)
    {
        const std::uint64_t tick =
            static_cast<std::uint64_t>(cTicksPerQuarter + (bar * 16 + step) * cSixteenthTicks);
        beat.push_back({tick, note, velocity});
    };
    for (int bar = 0; bar < cBars; ++bar)
    {
        for (int step = 0; step < 16; step += 2)
        {
            const bool open = bar % 4 == 3 && step == 14;
            const int velocity = step % 4 == 0 ? random.integer(84, 92) : random.integer(64, 72);
            add(bar, step, open ? cOpenHiHat : cClosedHiHat, velocity);
        }
        add(bar, 0, cKick, random.integer(95, 114));
        add(bar, 10, cKick, random.integer(95, 114));
        add(bar, 4, cSnare, random.integer(100, 127));
        add(bar, 12, cSnare, random.integer(100, 127));
        for (int step : cGhostSteps[bar % 2])
            add(bar, step, cSnare, random.integer(25, 40));
    }
    std::stable_sort(beat.begin(), beat.end(),
                     [](const QzBeatNote& a, const QzBeatNote& b) { return a.tick < b.tick; });
    return beat;
}

bool QzRockBeat::writeMidiFile(const std::string& path, std::string& error)
{
    struct Event
    {
        std::uint64_t tick;
        std::uint8_t bytes[3];
    };
    std::vector<Event> events;
    for (const QzBeatNote& n : notes())
    {
        const std::uint8_t note = static_cast<std::uint8_t>(n.note);
        events.push_back({n.tick, {cNoteOn, note, static_cast<std::uint8_t>(n.velocity)}});
        events.push_back({n.tick + cSixteenthTicks, {cNoteOff, note, 0}});
    }
    // A note ending where another begins ends first.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) {
                         return a.tick != b.tick
                                    ? a.tick < b.tick
                                    : (a.bytes[0] == cNoteOff && b.bytes[0] == cNoteOn);
                     });
    std::ostringstream out;
    QzMidiFileWriter writer(out, 60000000u / cTempoBpm, "Rock beat", cTicksPerQuarter);
    for (const Event& event : events)
        writer.addEvent(event.tick, event.bytes, 3);
    if (!writer.finish())
    {
        error = "cannot write the beat's MIDI file";
        return false;
    }
    return qzWriteTextFile(path, out.str(), error);
}
