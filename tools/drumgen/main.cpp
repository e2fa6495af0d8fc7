// qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N]: writes the demo
// drum recording as mono 32-bit float WAV at 44100 Hz and one CSV line per
// hit. With --kit it writes a song of that kit instead (a full mix, or with
// --stem one close microphone), and with --set DIR the whole set of songs
// for fitting band settings and judging them.
#include "QzDrumRecording.h"
#include "QzDrumSong.h"
#include "QzOptionTable.h"
#include "QzRunFiles.h"
#include "QzSongArguments.h"
#include "QzSongFiles.h"
#include "QzToolError.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Must stay within the range of int, because main casts the parsed kit number to int for
// QzDrumSong. The help text of --kit repeats the number by hand.
constexpr int cMaxKit = 1000000;

// The fitting set: songs of the first kits to fit on; songs of other kits
// with other seeds held out to judge the fitted settings. Every song has a
// seed, and so a groove, of its own.
struct QzSetPart
{
    // Also the name of the part's folder inside DIR.
    const char* name;
    // Both ends are included, so 0 to 11 makes twelve songs.
    int firstKit, lastKit;
    // The seed of firstKit; each following kit takes the next seed.
    std::uint64_t firstSeed;
};

// The command line: what to write, and with which kit and seed.
struct QzDrumgenOptions
{
    // An empty string means not given, for the two paths as well as for setDir and stemName; main
    // chooses the mode by testing them.
    std::string wavPath;
    std::string csvPath;
    std::string setDir;
    std::string stemName;
    std::uint64_t seed = 1;
    std::uint64_t kit = 0;
    QzSongStyle style = QzSongStyle::Groove;
    // Set by --kit. The number alone could not tell, since kit 0 is both the default and a valid
    // choice.
    bool songMode = false;
    double seconds = cDefaultSongSeconds;
    QzSongTiming timing;
    // Kept apart from the timing values because --swing 0 equals the default and would otherwise
    // go unnoticed.
    bool timed = false; // --tempo or --swing given
    bool help = false;
};

// Builds the option table whose callbacks store into parsed. They capture it by reference, so
// parsed must outlive the table. Each callback judges its own value alone; which options may go
// together is decided in main after parsing, when their order on the command line no longer
// matters.
QzOptionTable makeTable(QzDrumgenOptions& parsed)
{
    using Values = std::vector<std::string>;
    QzOptionTable table("qztympora-drumgen", "write drum recordings with their ground truth");
    table.addUsage("OUTPUT.wav GROUNDTRUTH.csv [--seed N]");
    table.addUsage("OUTPUT.wav GROUNDTRUTH.csv --kit K [--seed N] [--seconds S]\n"
                   "[--stem kick|snare|hihat|toms|overheads] [--tempo BPM] [--swing S]");
    table.addUsage("--set DIR");
    table.addDescription(
        "Without --kit: the 9.5 s demo recording (kick, snare, hi-hat at 120 BPM) and\n"
        "its ground truth: time in seconds, sample, instrument, note, level.");
    table.addDescription(
        "With --kit: a song on a synthesised kit, with ghost notes, accents, flams,\n"
        "hi-hat figures, open hi-hats, tom fills and crashes. The full mix has\n"
        "reverb, bass, keys and noise. Ground truth: time in seconds, sample,\n"
        "instrument, General MIDI note (36 kick, 38 snare, 42 closed and 46 open\n"
        "hi-hat, 50, 47, 43 toms, 49 crash), velocity 1 to 127. The first bar\n"
        "begins 0.5 s into the song.");
    table.addOperand("OUTPUT.wav GROUNDTRUTH.csv",
                     "the recording (mono 32-bit float WAV, 44100 Hz) and\n"
                     "its ground truth (CSV) to write");
    table.addOption("--seed", "N", "seed of the hits (default 1)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        if (qzParseUnsigned(values[0].c_str(), parsed.seed))
                            return true;
                        error = "--seed needs a number, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--kit", "K",
                    "a song on synthesised kit K, 0 to 1000000 (0 sounds\n"
                    "like the demo, every other number is a kit of its\n"
                    "own)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        parsed.songMode = true;
                        // The limit is tested on the 64-bit number, before main narrows it to int;
                        // a larger number must not wrap round to a valid kit.
                        if (qzParseUnsigned(values[0].c_str(), parsed.kit) && parsed.kit <= cMaxKit)
                            return true;
                        error = "--kit needs a kit number 0 to " + std::to_string(cMaxKit) +
                                ", got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--seconds", "S", "length of the song, 3 to 3600 (default 30)",
                    [&parsed](const Values& values, std::string& error)
                    { return qzParseSongSeconds(values[0].c_str(), parsed.seconds, error); });
    table.addOption("--style", "groove|kit",
                    "with --kit or --set: groove (default), or kit, the\n"
                    "whole kit: open-closed hi-hat figures, pedal hats\n"
                    "(44), ride (51) and bell (53), fills over five toms\n"
                    "(48, 47, 45, 43, 41), crash accents with the kick;\n"
                    "--set then also writes the toms and overheads stems",
                    [&parsed](const Values& values, std::string& error)
                    {
                        if (QzDrumSong::styleForName(values[0], parsed.style))
                            return true;
                        error = "--style needs groove or kit, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--tempo", "BPM",
                    "with --kit: the song's tempo, 40 to 300 (default:\n"
                    "drawn from the seed, 80 to 159)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        parsed.timed = true;
                        return qzParseSongTempo(values[0].c_str(), parsed.timing.tempoBpm, error);
                    });
    table.addOption("--swing", "S",
                    "with --kit: every offbeat eighth S beats late, 0\n"
                    "(straight, default) to 0.25; 0.1667 is triplet swing",
                    [&parsed](const Values& values, std::string& error)
                    {
                        parsed.timed = true;
                        return qzParseSongSwing(values[0].c_str(), parsed.timing.swing, error);
                    });
    table.addOption("--stem", "NAME",
                    "one close microphone with the bleed of the other\n"
                    "drums instead of the full mix: kick, snare, hihat,\n"
                    "toms or overheads",
                    [&parsed](const Values& values, std::string&)
                    {
                        // The name is stored as given; main looks it up once it knows that a song
                        // is to be written.
                        parsed.stemName = values[0];
                        return true;
                    });
    // The kit and seed ranges in this text are a copy of the parts table in writeSet, so a change
    // to one needs the other.
    table.addOption("--set", "DIR",
                    "writes DIR/train (kits 0 to 11 with seeds 1 to 12)\n"
                    "and DIR/heldout (kits 12 to 19 with seeds 101 to\n"
                    "108): for every song the mix, the kick, snare and\n"
                    "hi-hat stems and the ground truth, named\n"
                    "mix-kK-sN.wav, kick-kK-sN.wav, snare-kK-sN.wav,\n"
                    "hihat-kK-sN.wav and truth-kK-sN.csv",
                    [&parsed](const Values& values, std::string&)
                    {
                        parsed.setDir = values[0];
                        return true;
                    });
    table.addSwitch("-h, --help", "show this text", [&parsed] { parsed.help = true; }).ends = true;
    table.addExample("drums.wav drums.csv");
    table.addExample("song.wav truth.csv --kit 3 --seed 7 --stem snare");
    table.addExample("--set fitset");
    return table;
}

// Returns the exit status 1, so that a caller can report and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "qztympora-drumgen: %s\n", qzPrintable(message).c_str());
    return 1;
}

// The recording and its truth appear together or not at all.
int putInPlace(QzOutputFile& wav, QzOutputFile& csv)
{
    try
    {
        // Both files must be completely written by now. The writers skipped their own commit
        // because they were given these handles.
        QzOutputFile::commitAll({&wav, &csv});
        return 0;
    }
    catch (const QzToolError& failure)
    {
        return fail(failure.what());
    }
}

// Writes the demo recording and its hits. Both outputs stay pending until the end, so a failure
// while writing the CSV returns before the finished WAV is put in place. The last CSV column is a
// level with four decimals, where a song's truth has a whole-number velocity.
int writeDemo(const std::string& wavPath, const std::string& csvPath, std::uint64_t seed)
{
    const QzDrumRecording recording(seed);
    std::string error;
    QzOutputFile wav, csv;
    // Passing true keeps the peak chunk, unlike the songs, which are written without it.
    if (!qzWriteSongWav(wavPath, recording.render(), error, true, &wav))
        return fail(error);

    std::string text = "time_s,sample,instrument,note,level\n";
    for (const QzDrumHit& hit : recording.getHits())
    {
        char line[128];
        std::snprintf(line, sizeof(line), "%.6f,%lld,%s,%d,%.4f\n",
                      static_cast<double>(hit.sample) / QzDrumRecording::cSampleRate,
                      static_cast<long long>(hit.sample), QzDrumRecording::nameOf(hit.instrument),
                      QzDrumRecording::noteFor(hit.instrument), hit.level);
        text += line;
    }
    if (!qzWriteTextFile(csvPath, text, error, &csv))
        return fail(error);
    return putInPlace(wav, csv);
}

// Writes the training and held-out songs, 20 in all. Each has a truth file, a mix and its stems:
// five files in groove style, 100 for the set, or seven in whole-kit style, 140 for the set. No
// pending handle is passed, so each file is committed as soon as it is done, and a failure midway
// leaves the earlier ones in place.
int writeSet(const std::string& dir, QzSongStyle style)
{
    // The two parts share neither a kit nor a seed (1 to 12 against 101 to 108), so no held-out
    // song repeats one used for fitting.
    const QzSetPart parts[] = {{"train", 0, 11, 1}, {"heldout", 12, 19, 101}};
    // The order matters: groove sets take only the first three entries, so kick, snare and hi-hat
    // must stay in front.
    const QzMicrophone stems[] = {QzMicrophone::Kick, QzMicrophone::Snare, QzMicrophone::HiHat,
                                  QzMicrophone::Toms, QzMicrophone::Overheads};
    // The groove songs' sets have the three stems of their drums.
    const int stemCount = style == QzSongStyle::WholeKit ? cNumOfMicrophones : 3;
    std::string error;
    if (!qzMakeDirectory(dir, error))
        return fail(error);
    for (const QzSetPart& part : parts)
    {
        const std::string partDir = dir + "/" + part.name;
        if (!qzMakeDirectory(partDir, error))
            return fail(error);
        for (int kit = part.firstKit; kit <= part.lastKit; ++kit)
        {
            // Kit 14 of the held-out part gets seed 101 + (14 - 12) = 103, and its files end in
            // -k14-s103.
            const std::uint64_t seed =
                part.firstSeed + static_cast<std::uint64_t>(kit - part.firstKit);
            const std::string suffix = "-k" + std::to_string(kit) + "-s" + std::to_string(seed);
            const QzDrumSong song(kit, seed, cDefaultSongSeconds, QzSongTiming(), style);
            // Rendered once per song and shared by the mix and all stems, which therefore come
            // from the same dry signals.
            const QzDrumSong::Groups groups = song.renderGroups();
            // The first writer that fails stops the chain, so error still holds its reason.
            if (!qzWriteSongTruth(song, partDir + "/truth" + suffix + ".csv", error) ||
                !qzWriteSongWav(partDir + "/mix" + suffix + ".wav", song.renderMix(groups), error))
                return fail(error);
            for (int m = 0; m < stemCount; ++m)
                if (!qzWriteSongWav(partDir + "/" + QzDrumSong::nameOf(stems[m]) + suffix + ".wav",
                                    song.renderStem(groups, stems[m]), error))
                    return fail(error);
        }
    }
    return 0;
}

} // namespace

// Parses the command line, then picks one of four paths: help, the whole set, the demo, or a
// single song. Help and the set come first because neither needs the two output paths. The exit
// status is 0 on success and 1 after any reported failure.
int main(int argc, char** argv)
{
    QzDrumgenOptions options;
    const QzOptionTable table = makeTable(options);
    // Receives the operands in order: the first word becomes the recording's path, the second the
    // ground truth's, and a third is refused.
    const auto file = [&options](const std::string& word, std::string& error)
    {
        // With both paths filled this refers to csvPath, but the test below returns before
        // anything is assigned to it.
        std::string& path = options.wavPath.empty() ? options.wavPath : options.csvPath;
        if (!options.csvPath.empty())
        {
            error = "unexpected argument '" + word + "'";
            return false;
        }
        path = word;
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
    if (!options.setDir.empty())
    {
        // The set's kits, seeds, length and timing are fixed in writeSet. The style is left out of
        // this test because writeSet does use it, for the songs and for the number of stems.
        if (!options.wavPath.empty() || options.songMode || !options.stemName.empty() ||
            options.timed)
            return fail("--set DIR takes no other arguments");
        return writeSet(options.setDir, options.style);
    }
    if (options.wavPath.empty() || options.csvPath.empty())
        return fail("usage: qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N] "
                    "(see --help)");
    // Both paths are registered before the check, and a refusal ends the run before anything is
    // rendered.
    QzRunFiles files;
    files.addOutput(options.wavPath, "the recording");
    files.addOutput(options.csvPath, "the ground truth");
    if (!files.check(error))
        return fail(error);
    if (!options.songMode)
    {
        // These options describe a song, whereas writeDemo receives only the two paths and the
        // seed.
        if (!options.stemName.empty() || options.seconds != cDefaultSongSeconds || options.timed ||
            options.style != QzSongStyle::Groove)
            return fail("--stem, --seconds, --tempo, --swing and --style need --kit");
        return writeDemo(options.wavPath, options.csvPath, options.seed);
    }

    // The cast keeps the value, since the --kit callback refused numbers above cMaxKit.
    const QzDrumSong song(static_cast<int>(options.kit), options.seed, options.seconds,
                          options.timing, options.style);
    // The starting value never selects a stem: without --stem the mix is rendered, and an unknown
    // name ends the run below.
    QzMicrophone microphone = QzMicrophone::Kick;
    if (!options.stemName.empty() && !QzDrumSong::microphoneForName(options.stemName, microphone))
        return fail("--stem needs kick, snare, hihat, toms or overheads, got '" + options.stemName +
                    "'");
    const QzDrumSong::Groups groups = song.renderGroups();
    const std::vector<float> samples =
        options.stemName.empty() ? song.renderMix(groups) : song.renderStem(groups, microphone);
    // Declared outside the writers so that both files can wait here uncommitted; if the truth
    // fails, the recording has not been put in place either.
    QzOutputFile wav, csv;
    // The false is peakChunk's default, spelled out only because the pending handle comes after
    // it.
    if (!qzWriteSongWav(options.wavPath, samples, error, false, &wav) ||
        !qzWriteSongTruth(song, options.csvPath, error, &csv))
        return fail(error);
    return putInPlace(wav, csv);
}
