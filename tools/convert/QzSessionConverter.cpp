/*
 * Converts several recordings of one session together and writes them as one MIDI file with a
 * track for each, plus a CSV if asked. Each recording is converted in a thread of its own; after
 * all have ended, the notes of all tracks are compared to find those that are bleed from another
 * microphone. Dropped notes are not erased but flagged in a list parallel to the track's events,
 * which the tempo estimate, the writers and keptNotes consult. Failures travel as exceptions to
 * the caller, or through runSession to qzRunTool.
 */
#include "QzSessionConverter.h"

#include "QzAudioReader.h"
#include "QzBandLevel.h"
#include "QzBleedRejection.h"
#include "QzConverter.h"
#include "QzCountText.h"
#include "QzMidiTracksWriter.h"
#include "QzOutputFile.h"
#include "QzTempoEstimator.h"
#include "QzToolError.h"
#include "QzTrackConversion.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr std::uint8_t cNoteOn = 0x90;
constexpr std::uint8_t cNoteOff = 0x80;
constexpr long cReadFrames = 32768;

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isNoteOn(const QzTrackConversion::Event& event)
{
    return (event.data[0] & 0xF0) == cNoteOn && event.data[2] != 0;
}

// The exact counterpart of isNoteOn for note messages: a note-on with velocity 0 ends a note as
// well. Other messages are neither.
bool isNoteOff(const QzTrackConversion::Event& event)
{
    return (event.data[0] & 0xF0) == cNoteOff ||
           ((event.data[0] & 0xF0) == cNoteOn && event.data[2] == 0);
}

// One recording of the session, and what became of it.
struct QzSessionTrack
{
    QzTrackOption option;
    QzTrackConversion conversion;
    // Per note number the track sends: its band levels (QzBandLevel).
    std::map<int, std::vector<float>> levels;
    // The rate of the values in levels, set by measureBands.
    double framesPerSecond = 0.0;
    // Note-ons bleed rejection dropped, and the note-offs that go with them.
    std::vector<bool> dropped;
    // notes counts the note-ons before bleed rejection and is not lowered by it, so the notes kept
    // are notes - droppedNotes.
    long notes = 0, droppedNotes = 0;
    // Set by the track's thread and read after the join; empty means success.
    std::string error;

    std::string label() const { return "--track " + option.path + "=" + option.program; }
};

// The recording as the plug-in hears it (the first two channels averaged,
// as a host feeds both inputs), through the filters of the bands of every
// note the track sends.
void measureBands(QzSessionTrack& track)
{
    std::map<int, std::vector<QzBandLevel::Filter>> filters;
    for (const QzTrackConversion::Band& band : track.conversion.bands)
        filters[band.note].push_back(
            {static_cast<QzBandLevel::Type>(band.filterType), band.cutoffHz, band.q});
    // A note no band of the program names (moved there by the host?) is
    // heard unfiltered.
    for (const QzTrackConversion::Event& event : track.conversion.events)
        if (isNoteOn(event))
            filters[event.data[1] & 0x7F];

    QzAudioReader reader;
    std::string error;
    if (!reader.open(track.option.path, error))
        throw QzToolError(error);
    std::vector<std::unique_ptr<QzBandLevel>> bands;
    // One measurer per note, in the map's order. The loop that collects the results walks the same
    // map with a running index, so filters must not change in between.
    for (const auto& note : filters)
        bands.push_back(std::make_unique<QzBandLevel>(reader.getSampleRate(), note.second));
    const int channels = reader.getChannels();
    std::vector<float> interleaved(static_cast<std::size_t>(cReadFrames) * channels);
    std::vector<float> mono(static_cast<std::size_t>(cReadFrames));
    for (;;)
    {
        const long frames = reader.read(interleaved.data(), cReadFrames, error);
        // A negative count is a read error, 0 the end of the recording.
        if (frames < 0)
            throw QzToolError("'" + track.option.path + "': " + error);
        if (frames == 0)
            break;
        for (long f = 0; f < frames; ++f)
        {
            const float* frame = &interleaved[static_cast<std::size_t>(f) * channels];
            // With more than two channels the rest are ignored; a mono recording is taken as it
            // is.
            mono[static_cast<std::size_t>(f)] =
                channels > 1 ? (frame[0] + frame[1]) * 0.5f : frame[0];
        }
        for (std::unique_ptr<QzBandLevel>& band : bands)
            band->process(mono.data(), frames);
    }
    std::size_t i = 0;
    for (const auto& note : filters)
    {
        // The measurer is finished before its levels are taken, since no more audio follows.
        bands[i]->finish();
        track.framesPerSecond = bands[i]->getFramesPerSecond();
        track.levels[note.first] = bands[i]->takeLevels();
        ++i;
    }
}

class QzSession
{
public:
    // Keeps a reference to options, which must outlive the session. out is used by printSummary
    // alone, so callers that stop at convertAll can pass null.
    QzSession(const QzConvertOptions& options, std::FILE* out, std::FILE* err)
        : options(options), out(out), err(err)
    {
        // The list gets its final size here. The threads and other steps hold references to its
        // elements, which growing the vector later would break.
        for (const QzTrackOption& option : options.tracks)
        {
            tracks.emplace_back();
            tracks.back().option = option;
        }
    }

    // The order matters: report needs the verdicts of convertAll, and printSummary needs the audio
    // length and the tempo that write finds. If a step throws, the later ones do not run, so no
    // summary appears for files that were not written.
    void run()
    {
        const auto start = std::chrono::steady_clock::now();
        checkConverterFiles(options);
        convertAll();
        report();
        write();
        elapsedSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printSummary();
    }

    // The part shared with the callers that want notes or bleed data but no files. The sample
    // rates are checked first, because the later steps compare times and levels across tracks.
    void convertAll()
    {
        checkRecordings();
        convertTracks();
        // A single track has no other microphone to compare with, so bleed stays null then.
        // convertTracks measures the bands under the same condition; the two must stay alike, or
        // rejectBleed would find no levels.
        if (options.bleedRejection && tracks.size() > 1)
            rejectBleed();
    }

    // What bleed rejection learned and judged by; null without it.
    std::shared_ptr<QzSessionBleed> bleed;

    // Needs convertAll to have run, since dropped must have one flag per event. Dropped notes are
    // returned as counts per note number, kept ones with time in seconds, number and velocity.
    std::vector<QzSessionTrackNotes> keptNotes() const
    {
        std::vector<QzSessionTrackNotes> all;
        for (const QzSessionTrack& track : tracks)
        {
            QzSessionTrackNotes notes;
            notes.path = track.option.path;
            notes.program = track.conversion.program;
            notes.programName = track.conversion.programName;
            // A note can have several bands but is listed once, at its first band's place.
            for (const QzTrackConversion::Band& band : track.conversion.bands)
                if (std::find(notes.notesSent.begin(), notes.notesSent.end(), band.note) ==
                    notes.notesSent.end())
                    notes.notesSent.push_back(band.note);
            const std::vector<QzTrackConversion::Event>& events = track.conversion.events;
            for (std::size_t e = 0; e < events.size(); ++e)
            {
                if (!isNoteOn(events[e]))
                    continue;
                const int note = events[e].data[1] & 0x7F;
                if (track.dropped[e])
                    ++notes.dropped[note];
                else
                    notes.kept.push_back(
                        {events[e].sample / static_cast<double>(track.conversion.sampleRate), note,
                         events[e].data[2] & 0x7F});
            }
            all.push_back(notes);
        }
        return all;
    }

private:
    // Every file is there and holds audio, and all share one sample rate,
    // before anything is converted.
    void checkRecordings()
    {
        // 0 means that no recording has been opened yet; the first one sets the rate that the
        // others must have.
        int rate = 0;
        std::string first;
        for (QzSessionTrack& track : tracks)
        {
            QzAudioReader reader;
            std::string error;
            if (!reader.open(track.option.path, error))
                throw QzToolError(track.label() + ": " + error);
            if (rate == 0)
            {
                rate = reader.getSampleRate();
                first = track.option.path;
            }
            else if (reader.getSampleRate() != rate)
                throw QzToolError(track.label() + ": recorded at " +
                                  std::to_string(reader.getSampleRate()) + " Hz, '" + first +
                                  "' at " + std::to_string(rate) +
                                  " Hz: the tracks of a session need one sample rate");
        }
    }

    // Makes the options of a single conversion out of the session's: the input is this track's
    // recording, the track list and the output paths are emptied, and the conversion is quiet.
    // What is not set here, such as the bank, is taken over from the session.
    QzConvertOptions trackOptions(const QzSessionTrack& track) const
    {
        QzConvertOptions one = options;
        one.tracks.clear();
        one.input = track.option.path;
        one.output.clear();
        one.csvPath.clear();
        one.quiet = true;
        one.fromTrack = true;
        const std::string& program = track.option.program;
        // A program of digits alone is a number, anything else a name: "12" selects program 12,
        // "Kit 12" is looked up by name. The limit of eight digits keeps stoi within the range of
        // int; longer digit strings are taken as names.
        if (std::all_of(program.begin(), program.end(),
                        [](char c) { return c >= '0' && c <= '9'; }) &&
            program.size() < 9)
            one.program = std::stoi(program);
        else
            one.programByName = program;
        return one;
    }

    // Each track through instances of its own, all at once.
    void convertTracks()
    {
        std::vector<std::thread> threads;
        // Each thread writes to its own track and just reads the options, so no lock is needed for
        // them. The reference to track stays valid because the vector no longer changes.
        for (QzSessionTrack& track : tracks)
            threads.emplace_back(
                [this, &track]
                {
                    // An exception that left the thread's function would end the whole process, so
                    // its text is kept and thrown again after the join.
                    try
                    {
                        convertTrack(trackOptions(track), track.conversion, err);
                        for (const QzTrackConversion::Event& event : track.conversion.events)
                            if (isNoteOn(event))
                                ++track.notes;
                        // From here on dropped[e] belongs to events[e]; adding, removing or
                        // sorting events later would flag the wrong notes.
                        track.dropped.assign(track.conversion.events.size(), false);
                        if (options.bleedRejection && tracks.size() > 1)
                            measureBands(track);
                    }
                    catch (const std::bad_alloc&)
                    {
                        track.error = "out of memory";
                    }
                    catch (const std::exception& failure)
                    {
                        track.error = failure.what();
                    }
                });
        // All threads are joined before any error is thrown, because destroying a thread that is
        // still joinable ends the process. If several tracks failed, the first in the session's
        // order is named.
        for (std::thread& thread : threads)
            thread.join();
        for (const QzSessionTrack& track : tracks)
            if (!track.error.empty())
                throw QzToolError(track.label() + ": " + track.error);
    }

    void rejectBleed()
    {
        // One channel per note of a track; the note-ons it judges.
        bleed = std::make_shared<QzSessionBleed>();
        // judged and noteOf run parallel to channels: entry c names the track, the event indices
        // of its note-ons and the note number. The three are filled together in the loop below and
        // must stay in step.
        std::vector<QzBleedChannel>& channels = bleed->channels;
        std::vector<std::pair<std::size_t, std::vector<std::size_t>>> judged;
        std::vector<int> noteOf;
        QzBleedRejection& rejection = bleed->rejection;
        rejection.marginDb = options.bleedMarginDb;
        for (std::size_t t = 0; t < tracks.size(); ++t)
        {
            QzSessionTrack& track = tracks[t];
            // One value serves all channels, so the last track's stands; checkRecordings has made
            // sure that the recordings share one sample rate.
            rejection.framesPerSecond = track.framesPerSecond;
            for (auto& note : track.levels)
            {
                QzBleedChannel channel;
                channel.microphone = static_cast<int>(t);
                // The levels are moved, not copied, which leaves the track's own lists without
                // them. This step can therefore run once per conversion.
                channel.levels = std::move(note.second);
                std::vector<std::size_t> indices;
                const std::vector<QzTrackConversion::Event>& events = track.conversion.events;
                for (std::size_t e = 0; e < events.size(); ++e)
                    if (isNoteOn(events[e]) && (events[e].data[1] & 0x7F) == note.first)
                    {
                        channel.noteSeconds.push_back(
                            events[e].sample / static_cast<double>(track.conversion.sampleRate));
                        // Filled together with noteSeconds, so that verdict n can be led back to
                        // its event.
                        indices.push_back(e);
                    }
                // Taken before the push, when the size is the index the new channel is about to
                // get. QzSessionBleed::keeps finds a channel by this pair of track and note.
                bleed->channelOf[{t, note.first}] = channels.size();
                channels.push_back(std::move(channel));
                judged.emplace_back(t, std::move(indices));
                noteOf.push_back(note.first);
            }
        }
        // Needs the complete list, as a note is judged against the channels of the other tracks
        // too.
        rejection.run(channels);
        // What was learned, for the report: the leakage of every channel
        // into every other.
        leakage.clear();
        for (std::size_t from = 0; from < channels.size(); ++from)
            for (std::size_t to = 0; to < channels.size(); ++to)
                if (rejection.leakageRatio(from, to) > 0.0)
                {
                    char text[160];
                    std::snprintf(text, sizeof(text), "%s %d -> %s %d %.1f dB (%s)",
                                  baseName(tracks[judged[from].first].option.path).c_str(),
                                  noteOf[from],
                                  baseName(tracks[judged[to].first].option.path).c_str(),
                                  noteOf[to], 20.0 * std::log10(rejection.leakageRatio(from, to)),
                                  qzCountText(rejection.leakageSamples(from, to), "hit").c_str());
                    leakage.push_back(text);
                }
        for (std::size_t c = 0; c < channels.size(); ++c)
        {
            QzSessionTrack& track = tracks[judged[c].first];
            const std::vector<QzBleedRejection::Verdict>& verdicts = rejection.verdicts(c);
            // Verdicts are in the order of the channel's noteSeconds, and judged holds the
            // matching event indices.
            for (std::size_t n = 0; n < verdicts.size(); ++n)
                if (!verdicts[n].kept)
                    drop(track, judged[c].second[n]);
        }
    }

    // Drops a note-on and the note-off that ends it: the next note-off of
    // its channel and note, unless a note-on of them comes first (then that
    // one owns it).
    static void drop(QzSessionTrack& track, std::size_t noteOn)
    {
        const std::vector<QzTrackConversion::Event>& events = track.conversion.events;
        track.dropped[noteOn] = true;
        ++track.droppedNotes;
        const std::uint8_t channel = events[noteOn].data[0] & 0x0F;
        const std::uint8_t note = events[noteOn].data[1];
        // With the events on, on, off of one note, dropping the first leaves the note-off alone,
        // since the second note-on is met before it. With on, off, on, off, the first note-off
        // goes along and the second pair stays.
        for (std::size_t e = noteOn + 1; e < events.size(); ++e)
        {
            if ((events[e].data[0] & 0x0F) != channel || events[e].data[1] != note)
                continue;
            if (isNoteOff(events[e]))
                track.dropped[e] = true;
            // Either kind ends the search. If neither follows, just the note-on is dropped.
            if (isNoteOff(events[e]) || isNoteOn(events[e]))
                return;
        }
    }

    std::string trackName(const QzSessionTrack& track) const
    {
        return baseName(track.option.path) + " (" + track.conversion.programName + ")";
    }

    void report()
    {
        // quiet silences this report; the summary line is printed regardless.
        if (options.quiet)
            return;
        if (!options.bankPath.empty())
            std::fprintf(err, "loaded %s %s for the tracks' programs\n",
                         options.defaultBank ? "the shipped drum bank" : "bank",
                         options.bankPath.c_str());
        for (std::size_t t = 0; t < tracks.size(); ++t)
        {
            const QzTrackConversion& track = tracks[t].conversion;
            // Stays empty without calibration, so the line can print it in either case.
            char level[64] = "";
            if (options.levelCalibration)
                std::snprintf(level, sizeof(level), ", level %+.1f dB", track.levelGainDb);
            std::fprintf(err, "track %zu %s: program %d \"%s\"%s, %s\n", t + 1,
                         tracks[t].option.path.c_str(), track.program, track.programName.c_str(),
                         level, qzCountText(tracks[t].notes, "note").c_str());
        }
        if (tracks.size() < 2)
            std::fprintf(err, "bleed rejection: nothing to compare with one track\n");
        else if (!options.bleedRejection)
            std::fprintf(err, "bleed rejection off (--no-bleed-rejection): every note kept\n");
        else
        {
            std::fprintf(err, "bleed rejection (margin %.1f dB, --no-bleed-rejection for none):",
                         options.bleedMarginDb);
            for (std::size_t t = 0; t < tracks.size(); ++t)
                std::fprintf(err, "%s %s %ld kept, %ld dropped", t == 0 ? "" : ";",
                             baseName(tracks[t].option.path).c_str(),
                             tracks[t].notes - tracks[t].droppedNotes, tracks[t].droppedNotes);
            std::fprintf(err, "\n");
            std::fprintf(err, "leakage learned (microphone and note -> microphone and note):%s\n",
                         leakage.empty() ? " none, so nothing dropped" : "");
            for (const std::string& line : leakage)
                std::fprintf(err, "  %s\n", line.c_str());
        }
        std::fflush(err);
    }

    void write()
    {
        // Needs at least one track. The first one's rate stands for all, as checkRecordings
        // refuses a session with differing rates.
        const float sampleRate = tracks.front().conversion.sampleRate;
        // --tempo auto: the tempo of all tracks' notes kept, played together.
        if (options.tempoAuto)
        {
            std::vector<QzTempoEstimator::Note> notes;
            for (const QzSessionTrack& track : tracks)
                for (std::size_t e = 0; e < track.conversion.events.size(); ++e)
                {
                    const QzTrackConversion::Event& event = track.conversion.events[e];
                    // Dropped notes are left out, so bleed does not count as extra hits in the
                    // tempo. Notes shifted to before the start count at 0 s.
                    if (!track.dropped[e] && (event.data[0] & 0xF0) == 0x90 && event.data[2] != 0)
                        notes.push_back({std::max<std::int64_t>(event.sample, 0) / sampleRate,
                                         event.data[1] & 0x7F, event.data[2] & 0x7F});
                }
            tempoFound = QzTempoEstimator::estimate(notes);
        }
        // Without a tempo found, the one from the options is used. It is turned into microseconds
        // per quarter: 120 BPM gives 500000.
        const double bpm = tempoFound.found ? tempoFound.bpm : options.tempoBpm;
        const std::uint32_t tempo = static_cast<std::uint32_t>(std::lround(60.0e6 / bpm));
        QzMidiTracksWriter midi(tempo);
        std::int64_t longest = 0;
        // A row of the CSV. It points into the tracks' events, which therefore must not change
        // until the rows are written.
        struct Line
        {
            std::int64_t sample;
            std::size_t track;
            const QzTrackConversion::Event* event;
        };
        std::vector<Line> lines;
        for (std::size_t t = 0; t < tracks.size(); ++t)
        {
            const QzSessionTrack& track = tracks[t];
            const int number = midi.addTrack(trackName(track));
            // The longest recording sets the end of all tracks, so a shorter one ends with
            // silence.
            longest = std::max(longest, track.conversion.frames);
            // An event cannot precede the start, nor the one before it.
            std::int64_t last = 0;
            const std::vector<QzTrackConversion::Event>& events = track.conversion.events;
            for (std::size_t e = 0; e < events.size(); ++e)
            {
                if (track.dropped[e])
                    continue;
                // Kept events at -120, 50 and 40 are written at 0, 50 and 50. Dropped events are
                // skipped before this and do not hold back the ones that follow.
                const std::int64_t sample = std::max(events[e].sample, last);
                last = sample;
                midi.addEvent(number,
                              midi.ticksForSeconds(sample / static_cast<double>(sampleRate)),
                              events[e].data, 3);
                // Stores the adjusted sample, so the CSV shows the same times as the MIDI file.
                lines.push_back({sample, t, &events[e]});
            }
        }
        audioSeconds = longest / static_cast<double>(sampleRate);
        // Has to come before finish, which closes each track at this tick.
        midi.setEndTick(midi.ticksForSeconds(audioSeconds));

        QzOutputFile midiOutput, csvOutput;
        midiOutput.create(options.output);
        midiOutput.write(midi.finish());
        if (!options.csvPath.empty())
        {
            // The rows were gathered track by track and are merged by time here. The stable sort
            // keeps events at the same sample in track order, and each track's own events in
            // sequence.
            std::stable_sort(lines.begin(), lines.end(),
                             [](const Line& a, const Line& b) { return a.sample < b.sample; });
            csvOutput.create(options.csvPath);
            std::ofstream csv(csvOutput.getWritePath(), std::ios::trunc);
            csv << "time_s,sample,event,channel,note,velocity,track\n";
            for (const Line& line : lines)
            {
                char text[160];
                std::snprintf(text, sizeof(text), "%.6f,%lld,%s,%d,%d,%d,%zu\n",
                              line.sample / static_cast<double>(sampleRate),
                              static_cast<long long>(line.sample),
                              isNoteOn(*line.event) ? "on" : "off",
                              (line.event->data[0] & 0x0F) + 1, line.event->data[1] & 0x7F,
                              line.event->data[2] & 0x7F, line.track + 1);
                csv << text;
            }
            // Cleared so that an old error number is not given as the reason. Closing flushes the
            // buffered rows, so a full disk may show up just here; the stream also remembers
            // earlier failed writes, so one check after the close covers them all.
            errno = 0;
            csv.close();
            if (!csv)
                throw QzToolError(
                    "cannot write '" + options.csvPath + "'" +
                    (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
        }
        // Committed together and last: an error while writing the CSV throws before this line, so
        // the MIDI file is not committed without it.
        QzOutputFile::commitAll({&midiOutput, &csvOutput});
    }

    void printSummary()
    {
        long total = 0, dropped = 0;
        std::string perTrack;
        for (const QzSessionTrack& track : tracks)
        {
            total += track.notes - track.droppedNotes;
            dropped += track.droppedNotes;
            perTrack += (perTrack.empty() ? "" : ", ") + baseName(track.option.path) + ": " +
                        std::to_string(track.notes - track.droppedNotes);
        }
        // The lower bound avoids a division by zero. 120 s of audio converted in 2 s prints as
        // 60x.
        const double speed = audioSeconds / std::max(elapsedSeconds, 1e-6);
        std::fprintf(out,
                     "%s: %s in %.3f s of audio (%s; %ld dropped as bleed) -> %s%s, "
                     "%.0fx real time\n",
                     qzCountText(static_cast<long>(tracks.size()), "track").c_str(),
                     qzCountText(total, "note").c_str(), audioSeconds, perTrack.c_str(), dropped,
                     options.output.c_str(),
                     options.tempoAuto
                         ? QzTempoEstimator::summaryText(tempoFound, options.tempoBpm).c_str()
                         : "",
                     speed);
        std::fflush(out);
    }

    const QzConvertOptions& options;
    std::FILE* out;
    std::FILE* err;
    std::vector<QzSessionTrack> tracks;
    // Text lines made by rejectBleed for report; empty when no leakage was learned or the step did
    // not run.
    std::vector<std::string> leakage;
    double elapsedSeconds = 0.0;
    double audioSeconds = 0.0;
    QzTempoEstimator::Estimate tempoFound; // of --tempo auto
};

} // namespace

// Judges other note times by the leakage this session learned and returns one flag per time, true
// for a note to keep. A track and note without a channel was never measured, so its notes are all
// kept.
std::vector<bool> QzSessionBleed::keeps(std::size_t track, int note,
                                        const std::vector<double>& seconds) const
{
    const auto channel = channelOf.find({track, note});
    if (channel == channelOf.end())
        return std::vector<bool>(seconds.size(), true);
    return rejection.keepsInstead(channels, channel->second, seconds);
}

// Writes no files. The result is null when bleed rejection is off or there is one track, so
// callers must check it. The shared pointer lets it live on after the session is gone.
std::shared_ptr<const QzSessionBleed> convertSessionForBleed(const QzConvertOptions& options)
{
    QzSession session(options, nullptr, stderr);
    session.convertAll();
    return session.bleed;
}

// Also writes no files: the notes come back as copies that do not depend on the session. A
// recording that cannot be opened or converted ends in an exception, not in a shorter list.
std::vector<QzSessionTrackNotes> convertSession(const QzConvertOptions& options)
{
    QzSession session(options, nullptr, stderr);
    session.convertAll();
    return session.keptNotes();
}

// The session is built inside the function given to qzRunTool, so exceptions from its steps arise
// within that call, whose result is returned.
int runSession(const QzConvertOptions& options, std::FILE* out, std::FILE* err)
{
    return qzRunTool("qztympora-convert", err, [&] { QzSession(options, out, err).run(); });
}
