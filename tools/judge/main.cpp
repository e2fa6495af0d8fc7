// qztympora-judge: scores a converter's notes against the true hits of the
// recordings they came from, per note, as the detection tables of
// docs/fitting.md give them; and makes copies of recordings at a chosen peak level,
// to judge the same recordings at other recording levels.
#include "QzAudioReader.h"
#include "QzBeatScore.h"
#include "QzDetectionScore.h"
#include "QzGroundTruth.h"
#include "QzOptionTable.h"
#include "QzOutputFile.h"
#include "QzRunFiles.h"
#include "QzToolError.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// --scale-peak reads its input whole, up to this long, a block at a time.
constexpr std::int64_t cMaxScaledSeconds = 3600;
constexpr long cReadFrames = 4096;
constexpr int cClosedHiHat = 42, cOpenHiHat = 46;

// The names stand in the order in which main prints the fields of a note's line, so the two have
// to change together.
const char* const cHeader = "label note hits F20 P20 R20 F50 P50 R50 offset_ms within5ms "
                            "spearman truth_vel note_vel\n";

// Returns the exit status for a failure, so a caller can report and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "qztympora-judge: %s\n", qzPrintable(message).c_str());
    return 1;
}

// The whole text has to be a number. An empty text leaves end at the start, trailing letters as in
// 12x leave *end nonzero, 1e999 sets errno, and isfinite refuses the inf and nan that strtod
// accepts. value is written even when the result is false.
bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// Goes through a double, so 38.0 is taken as 38 while 38.5 is refused. note stays unchanged on
// failure.
bool parseNote(const std::string& text, int& note)
{
    double v = 0.0;
    if (!parseNumber(text, v) || v < 0 || v > 127 || v != std::floor(v))
        return false;
    note = static_cast<int>(v);
    return true;
}

// Reads everything, finds the peak, scales and writes. The samples have to be held in memory
// because the gain depends on a peak that may lie in the very last block. The output is created
// only after the input has been read and found usable.
int scalePeak(double peakDb, const std::string& input, const std::string& output)
{
    QzRunFiles files;
    files.addInput(input, "the input");
    files.addOutput(output, "the output");
    std::string error;
    if (!files.check(error))
        return fail(error);
    // The whole input in memory, bounded: a stream without an end (a WAV
    // from a pipe whose header gives no length) is refused at an hour.
    QzAudioReader reader;
    if (!reader.open(input, error))
        return fail(error);
    const int channels = reader.getChannels();
    // Counted in frames, not samples, so the limit does not depend on the channels: at 48000 Hz it
    // is 3600 * 48000 = 172,800,000 frames. The 64-bit constant makes the product 64 bits wide.
    const std::int64_t maxFrames = cMaxScaledSeconds * reader.getSampleRate();
    std::vector<float> samples;
    std::vector<float> block(static_cast<std::size_t>(cReadFrames) * channels);
    for (;;)
    {
        // Negative is an error and zero the end of the input; otherwise it is the number of frames
        // read, which may be less than a full block. That is why only got * channels samples are
        // appended below.
        const long got = reader.read(block.data(), cReadFrames, error);
        if (got < 0)
            return fail("'" + input + "': " + error);
        if (got == 0)
            break;
        // Tested before the block is appended, so samples never grows past the limit.
        if (static_cast<std::int64_t>(samples.size() / channels) + got > maxFrames)
            return fail("'" + input + "' is longer than " + std::to_string(cMaxScaledSeconds / 60) +
                        " minutes, the most --scale-peak holds in memory");
        samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
    }
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    // The peak of the samples that are numbers: one that is NaN or infinite
    // (a damaged file) would scale everything to nothing.
    float peak = 0.0f;
    for (float s : samples)
        if (std::isfinite(s))
            peak = std::max(peak, std::fabs(s));
    // Without a finite sample other than zero there is nothing to scale, and the gain below would
    // divide by zero. An input with no frames at all ends here too.
    if (peak <= 0.0f)
        return fail("'" + input + "' is silent");
    // The level becomes a fraction of full scale, then a factor relative to the present peak: -18
    // dB is about 0.126, so a recording that peaks at 0.5 gets a gain of about 0.252.
    const double gain = std::pow(10.0, peakDb / 20.0) / peak;
    for (float& s : samples)
        s = static_cast<float>(s * gain);

    SF_INFO outInfo = {};
    outInfo.samplerate = reader.getSampleRate();
    outInfo.channels = channels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    try
    {
        // As the user names it: complete or not there, a link followed, a
        // pipe written through.
        QzOutputFile outputFile;
        outputFile.create(output);
        SNDFILE* out = sf_open(outputFile.getWritePath().c_str(), SFM_WRITE, &outInfo);
        if (out == nullptr)
            return fail("cannot write '" + output + "': " + sf_strerror(nullptr));
        // The PEAK chunk that libsndfile adds to float WAV files holds a time stamp; without it,
        // equal samples give equal files. The command has to come before the first samples are
        // written.
        sf_command(out, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        const sf_count_t written = sf_writef_float(out, samples.data(), frames);
        // sf_close stands first in the condition so that the file is closed even when too few
        // frames were written. Both failures return before commit is reached.
        if (sf_close(out) != 0 || written != frames)
            return fail("cannot write '" + output + "'");
        outputFile.commit();
    }
    catch (const QzToolError& failure)
    {
        return fail(failure.what());
    }
    return 0;
}

// A notes file of the converter with its header line and no note.
bool isHeaderOnly(const std::string& path)
{
    // A file that cannot be opened gives false, and main then reports the error it already has
    // from reading it.
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    int lines = 0;
    int c = 0;
    bool content = false;
    while ((c = std::fgetc(file)) != EOF)
    {
        if (c == '\n')
        {
            // Only lines with some character besides a carriage return count, so blank lines after
            // the header do no harm, with either kind of line ending.
            lines += content ? 1 : 0;
            content = false;
        }
        else if (c != '\r')
            content = true;
    }
    // Counts a last line that has no newline. An empty file ends with 0 lines and a header
    // followed by a note with 2, so neither passes as header only.
    lines += content ? 1 : 0;
    std::fclose(file);
    return lines == 1;
}

// Lowest to highest velocity of one side of the pairs: the notes' if notes is true, otherwise the
// hits'. The pairs (40, 52) and (100.6, 97) give 40-101 for the hits and 52-97 for the notes.
// Without pairs a hyphen keeps the column filled.
std::string span(const std::vector<std::pair<double, double>>& pairs, bool notes)
{
    if (pairs.empty())
        return "-";
    double low = 1e9, high = -1e9;
    for (const auto& p : pairs)
    {
        const double v = notes ? p.second : p.first;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return std::to_string(static_cast<int>(std::lround(low))) + "-" +
           std::to_string(static_cast<int>(std::lround(high)));
}

// The command line: the notes files to score and how, or a copy of a
// recording to scale.
struct QzJudgeOptions
{
    // From the note replaced to the note it counts as; giving --alias again for the same first
    // note overwrites the earlier entry.
    std::map<int, int> aliases;
    std::vector<int> notes;
    // In command line order, truth files at even positions and their notes files at the odd ones
    // after them.
    std::vector<std::string> files;
    std::string label = "-";
    double minVelocity = 0.0;
    bool header = false;
    bool openClosed = false;
    bool beat = false;
    bool help = false;
    bool scalePeak = false;
    double peakDb = 0.0;
    std::string scaleInput;
    std::string scaleOutput;
};

// The handlers keep a reference to parsed, so that object has to outlive the table. They refuse a
// value by setting error and returning false.
QzOptionTable makeTable(QzJudgeOptions& parsed)
{
    using Values = std::vector<std::string>;
    QzOptionTable table("qztympora-judge", "score converter notes against true drum hits");
    table.addUsage("[--alias NOTE=NOTE]... [--note N]... [--min-velocity V]\n"
                   "[--label TEXT] TRUTH NOTES [TRUTH NOTES ...]");
    table.addUsage("--header");
    table.addUsage("--scale-peak DB INPUT OUTPUT.wav");
    table.addDescription(
        "Scores the notes of each NOTES file (the converter's --csv or MIDI output)\n"
        "against the hits of its TRUTH file (qztympora-drumgen's or\n"
        "qztympora-render's CSV, or any file qztympora-fit reads), summed over all\n"
        "pairs, one line per note (--note, default every note of the truth files):\n"
        "hits; F, precision and recall at +-20 ms and at +-50 ms; the median offset\n"
        "of the notes from their hits (ms, at +-50 ms); the share of those within\n"
        "5 ms; the Spearman correlation of note and hit velocities; and the span of\n"
        "the hits' and the notes' velocities (lowest to highest of the pairs).");
    table.addOperand("TRUTH NOTES", "a truth file and the notes found in its recording");
    table.addOption("--alias", "NOTE=NOTE",
                    "count the first note as the second, in truth and\n"
                    "notes (46=42: open hi-hats as hi-hats)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        const std::string& value = values[0];
                        const std::size_t equals = value.find('=');
                        int from = 0, to = 0;
                        // The missing sign is tested first, since the two substr calls rely on its
                        // position. The split is at the first sign, so 46=42=1 leaves 42=1 as the
                        // second part, which parseNote refuses.
                        if (equals == std::string::npos ||
                            !parseNote(value.substr(0, equals), from) ||
                            !parseNote(value.substr(equals + 1), to))
                        {
                            error = "--alias needs NOTE=NOTE, got '" + value + "'";
                            return false;
                        }
                        parsed.aliases[from] = to;
                        return true;
                    });
    table.addOption("--note", "N",
                    "score note N (repeatable; default every note of\nthe truth files)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        int note = 0;
                        if (!parseNote(values[0], note))
                        {
                            error = "--note needs a note 0 to 127, got '" + values[0] + "'";
                            return false;
                        }
                        parsed.notes.push_back(note);
                        return true;
                    });
    table.addOption("--min-velocity", "V",
                    "hits quieter than V are optional: a note on one\n"
                    "counts neither way",
                    [&parsed](const Values& values, std::string& error)
                    {
                        if (parseNumber(values[0], parsed.minVelocity) && parsed.minVelocity >= 0 &&
                            parsed.minVelocity <= 127)
                            return true;
                        error = "--min-velocity needs 0 to 127, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--label", "TEXT", "begins every line (default -)",
                    [&parsed](const Values& values, std::string&)
                    {
                        parsed.label = values[0];
                        return true;
                    });
    table.addSwitch("--open-closed",
                    "also print how open (46) and closed (42) hi-hats\n"
                    "were told apart: the hi-hat hits paired with hi-hat\n"
                    "notes of either kind at +-50 ms, by the hit's kind\n"
                    "and the note's",
                    [&parsed] { parsed.openClosed = true; });
    table.addSwitch("--beat",
                    "also print what a drum beat's snare notes show:\n"
                    "the kicks struck with a hi-hat (42 or 46, within\n"
                    "5 ms) and no snare hit within 50 ms, the snare\n"
                    "notes within 30 ms of them and 50 ms from every\n"
                    "snare hit; the ghost snares (velocity below 50)\n"
                    "and accents (100 and above) found at +-50 ms, and\n"
                    "the median of their notes' velocities minus theirs",
                    [&parsed] { parsed.beat = true; });
    table.addSwitch("--header", "print the column names", [&parsed] { parsed.header = true; })
        .ends = true;
    QzOptionTable::Option& scale = table.addOption(
        "--scale-peak", "DB INPUT OUTPUT.wav", 3,
        "write INPUT scaled to peak at DB dBFS (-120 to 0),\n"
        "as 32-bit float WAV",
        [&parsed](const Values& values, std::string& error)
        {
            // The upper bound of 0 dB keeps the scaled peak at or below full scale, apart from
            // rounding.
            if (!parseNumber(values[0], parsed.peakDb) || parsed.peakDb > 0.0 ||
                parsed.peakDb < -120.0)
            {
                error = "--scale-peak needs a level of -120 to 0 dB, got '" + values[0] + "'";
                return false;
            }
            parsed.scalePeak = true;
            parsed.scaleInput = values[1];
            parsed.scaleOutput = values[2];
            return true;
        });
    scale.missing = "--scale-peak takes DB, an input and an output, nothing else";
    scale.last = true;
    table.addSwitch("-h, --help", "show this text", [&parsed] { parsed.help = true; }).ends = true;
    table.addExample("--alias 46=42 --label mix truth.csv notes.csv");
    table.addExample("--beat --alias 46=42 beat.csv notes.csv");
    table.addExample("--scale-peak -18 mix.wav mix-18.wav");
    return table;
}

} // namespace

// Handles help, the header and scaling first, as they need no file pairs. Scoring then reads all
// the pairs, sums the recordings into one score per note and prints a line for each, followed by
// the beat and hi-hat lines if asked for. All files are read and the options checked before any
// score is printed, so a failure there leaves no partial table.
int main(int argc, char** argv)
{
    QzJudgeOptions options;
    const QzOptionTable table = makeTable(options);
    // Receives the words that are operands and accepts each one; whether they form pairs can only
    // be checked once all have been collected.
    const auto file = [&options](const std::string& word, std::string&)
    {
        options.files.push_back(word);
        return true;
    };
    std::string error;
    if (!table.parse(argc, argv, file, error))
        return fail(error);
    if (options.help)
    {
        std::printf("%s", table.helpText().c_str());
        return 0;
    }
    if (options.header)
    {
        std::printf("%s", cHeader);
        return 0;
    }
    if (options.scalePeak)
        return scalePeak(options.peakDb, options.scaleInput, options.scaleOutput);
    const std::vector<std::string>& files = options.files;
    if (files.empty() || files.size() % 2 != 0)
        return fail("give pairs of a truth file and a notes file (see --help)");

    // Truth first, converter's notes second. Both have the same type because one reader serves
    // both kinds of file.
    std::vector<std::pair<QzGroundTruth, QzGroundTruth>> recordings;
    std::set<int> truthNotes;
    for (std::size_t f = 0; f < files.size(); f += 2)
    {
        QzGroundTruth truth, output;
        std::string error;
        if (!readGroundTruth(files[f], options.aliases, truth, error))
            return fail(error);
        // A recording the converter found nothing in is a valid answer.
        if (!readGroundTruth(files[f + 1], options.aliases, output, error) &&
            !isHeaderOnly(files[f + 1]))
            return fail(error);
        // Applied to the truth alone: a quiet note of the converter is not excused by its own
        // velocity.
        truth.setMinimumVelocity(options.minVelocity);
        for (const auto& entry : truth.notes)
            truthNotes.insert(entry.first);
        recordings.emplace_back(truth, output);
    }
    // The aliases were already given to the reader, so with 46=42 the open hits would be filed
    // under 42 and there would be no kinds left to compare. Only the first note of an alias
    // matters here: 44=42 is allowed, as it leaves 46 and 42 where they are.
    if (options.openClosed &&
        (options.aliases.count(cOpenHiHat) != 0 || options.aliases.count(cClosedHiHat) != 0))
        return fail("--open-closed needs the open and closed hi-hats apart: drop the --alias of "
                    "46 or 42");
    std::vector<int> notes = options.notes;
    // Notes that occur only in the converter's output get no line by default, since the set is
    // filled from the truth files.
    if (notes.empty())
        notes.assign(truthNotes.begin(), truthNotes.end());

    // Ordered by note number, so the lines come out ascending even if the --note options were not.
    std::map<int, QzDetectionScore> scores;
    // The recordings are not const here because operator[] adds an empty list for a note that one
    // side lacks. Such a recording is still scored, so notes without any hit, or hits without any
    // note, enter the sums.
    for (auto& recording : recordings)
        for (int note : notes)
        {
            std::vector<QzDetectedNote> detected;
            for (const QzTruthHit& hit : recording.second.notes[note])
                detected.push_back({hit.seconds, static_cast<int>(hit.velocity)});
            scores[note].add(detected, recording.first.notes[note]);
        }
    for (const auto& entry : scores)
    {
        const QzDetectionScore& s = entry.second;
        // A hit that counts is either found or missed, so the two add up to the hits: 18 found and
        // 2 missed make 20. The wide counts are used, but the offset and velocity columns rest on
        // the pairs alone.
        const long hits = s.wide.truePositives + s.wide.falseNegatives;
        // The offset is turned from seconds into milliseconds and always shows its sign, so 0.0032
        // prints as +3.2 for notes that come late. The share within 5 ms stays a fraction from 0
        // to 1.
        std::printf("%s %d %ld %.3f %.3f %.3f %.3f %.3f %.3f %+.1f %.2f %.2f %s %s\n",
                    options.label.c_str(), entry.first, hits, s.narrow.fMeasure(),
                    s.narrow.precision(), s.narrow.recall(), s.wide.fMeasure(), s.wide.precision(),
                    s.wide.recall(), 1000.0 * s.medianOffset(), s.closeShare(),
                    s.velocitySpearman(), span(s.velocities, false).c_str(),
                    span(s.velocities, true).c_str());
    }
    if (options.beat)
    {
        QzBeatScore beat;
        // Works with --alias 46=42 as well, because a strike needs either kind of hi-hat. The
        // --note options have no effect on this line.
        for (const auto& recording : recordings)
            beat.add(recording.first, recording.second);
        // A median of no pairs is none, not 0.
        const auto offset = [](const std::vector<double>& offsets, double median)
        {
            // The hyphen stays when there are no offsets, which sets that case apart from a true
            // median of zero, printed as +0.0.
            char text[32] = "-";
            if (!offsets.empty())
                std::snprintf(text, sizeof(text), "%+.1f", median);
            return std::string(text);
        };
        std::printf("%s beat strikes %ld snare_on_strikes %ld ghosts %ld ghosts_found %ld "
                    "ghost_velocity %s accents %ld accents_found %ld accent_velocity %s\n",
                    options.label.c_str(), beat.strikes, beat.snareOnStrikes, beat.ghosts,
                    beat.ghostsFound,
                    offset(beat.ghostVelocityOffsets, beat.ghostVelocityOffset()).c_str(),
                    beat.accents, beat.accentsFound,
                    offset(beat.accentVelocityOffsets, beat.accentVelocityOffset()).c_str());
    }
    if (options.openClosed)
    {
        // One object for all recordings, so the line printed below gives sums. It takes the
        // hi-hats from the recordings directly, whether or not --note asked for 46 and 42.
        QzHiHatConfusion confusion;
        for (auto& recording : recordings)
        {
            std::vector<QzDetectedNote> open, closed;
            for (const QzTruthHit& hit : recording.second.notes[cOpenHiHat])
                open.push_back({hit.seconds, static_cast<int>(hit.velocity)});
            for (const QzTruthHit& hit : recording.second.notes[cClosedHiHat])
                closed.push_back({hit.seconds, static_cast<int>(hit.velocity)});
            // Called once per recording, because times of different recordings must not be paired
            // with each other. The hits are passed as read, with their optional marks, so those
            // left out by --min-velocity stay out of the counts.
            confusion.add(recording.first.notes[cOpenHiHat], recording.first.notes[cClosedHiHat],
                          open, closed);
        }
        // told_apart is 1.000 when nothing was paired, so it means little without the counts
        // beside it.
        std::printf("%s open-closed open_hits %ld open_as_open %ld open_as_closed %ld "
                    "closed_hits %ld closed_as_closed %ld closed_as_open %ld told_apart %.3f\n",
                    options.label.c_str(), confusion.openHits, confusion.openAsOpen,
                    confusion.openAsClosed, confusion.closedHits, confusion.closedAsClosed,
                    confusion.closedAsOpen, confusion.toldApart());
    }
    // Poor scores do not change the exit status; zero says only that the scoring ran to its end.
    return 0;
}
