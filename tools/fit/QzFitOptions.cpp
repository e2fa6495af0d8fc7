/*
 * Turns the command line of the fitting tool into a checked set of options. One option table
 * describes every option with its help text and a callback that stores its value; the same table
 * parses the words and prints the help and the manual page. The callbacks check one value at a
 * time, while rules between options wait until the whole line is read, because options may come in
 * any order. Between the two steps the default bank is filled in, since the later checks depend on
 * it. The caller's options are written only when everything has passed.
 */
#include "QzFitOptions.h"

#include "QzConvertOptions.h"
#include "QzNoteOffsets.h"
#include "QzNumberText.h"
#include "QzOptionTable.h"
#include "QzOptionValue.h"
#include "QzUnitNumber.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace
{

// Upper limit shared by all the options that count rounds or passes.
constexpr int cMaxRounds = 10000;
constexpr int cMaxThreads = 64;
// The same number as cBands in the layout; the help and error texts spell out 24 as well, so they
// must change together.
constexpr int cMaxBands = 24;

using Values = std::vector<std::string>;

// What the parse gathers besides the options: the words that are not
// options, the recordings and truth files in their order.
struct QzFitParse
{
    // A reference, not a copy: the callbacks write through it into the options being parsed, which
    // must therefore outlive this object and the table.
    QzFitOptions& options;
    std::vector<std::string> positional;
};

// Splits at the first '=', so "46=42" gives 46 and 42, while "46" and "46=200" are refused. After
// a refusal from may already be set, so callers use the two numbers only on success.
bool parseNotePair(const std::string& text, long& from, long& to)
{
    const std::string::size_type at = text.find('=');
    return at != std::string::npos && qzParseInteger(text.substr(0, at), 0, 127, from) &&
           qzParseInteger(text.substr(at + 1), 0, 127, to);
}

// A whole number from low to high into target.
template <class Number>
QzOptionTable::Apply storeWhole(const char* option, long low, long high, Number& target)
{
    // The returned callback runs later, during the parse, so it holds target by reference and
    // option as a bare pointer. The target must still exist then, and option should be a string
    // literal, as it is in every call here. A refused number leaves the target unchanged.
    return [option, low, high, &target](const Values& values, std::string& error)
    {
        long number = 0;
        if (!QzOptionValue::readWhole(option, values[0], low, high, number, error))
            return false;
        target = static_cast<Number>(number);
        return true;
    };
}

// Times with their units (10ms,0.02s), separated by commas, each
// from low to high seconds; `wanted` completes the message of a refusal.
bool readTimes(const char* option, const std::string& text, double low, double high,
               const char* wanted, std::vector<double>& times, std::string& error)
{
    // The list starts afresh, so an option given twice keeps the times of its last use only. After
    // a refusal it may hold the times read before the bad one.
    times.clear();
    std::string::size_type from = 0;
    for (;;)
    {
        // For "10ms,20ms" the first comma is at 4, so the item is "10ms" and the next search
        // starts at 5. There no comma is found, and a length of npos makes substr take the rest,
        // "20ms".
        const std::string::size_type comma = text.find(',', from);
        const std::string item =
            text.substr(from, comma == std::string::npos ? comma : comma - from);
        double seconds = 0.0;
        std::string reason;
        if (!qzParseTime(item, seconds, reason))
        {
            error = std::string(option) + ": " + reason;
            return false;
        }
        // The small tolerance keeps a time typed exactly at a limit from being refused because its
        // conversion to seconds rounded to just outside it.
        if (seconds < low - 1e-9 || seconds > high + 1e-9)
        {
            error = std::string(option) + " needs " + wanted + ", got '" + text + "'";
            return false;
        }
        times.push_back(seconds);
        // The only successful way out, reached after an item has been stored, so a list accepted
        // here holds at least one time.
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

// The limits are in seconds, the message in milliseconds; both must change together.
bool readScanTimes(const std::string& text, std::vector<double>& scanTimes, std::string& error)
{
    return readTimes("--scan-times", text, 0.001, 0.08,
                     "times from 1 to 80 ms, separated by commas (10ms,20ms)", scanTimes, error);
}

void addRecordingOptions(QzOptionTable& table, QzFitParse& parse)
{
    QzFitOptions& parsed = parse.options;
    table.beginGroup("Recordings");
    table.addOperand("AUDIO TRUTH", "a recording and its ground truth (a MIDI file,\n"
                                    "or CSV with a header: time_s or time, note, and\n"
                                    "velocity 1..127 or level 0..1); fitted on");
    // The 2 makes the option take two words, the audio file and then its truth file. Pairs are
    // kept apart from the positional recordings, so they never count as recordings to fit on.
    table
        .addOption("--judge", "AUDIO TRUTH", 2, "a held-out recording: reported, not fitted on",
                   [&parsed](const Values& values, std::string&)
                   {
                       parsed.judge.push_back({values[0], values[1]});
                       return true;
                   })
        .missing = "--judge needs an audio file and its ground truth";
    table.addOption(
        "--track", "FILE=PROGRAM",
        "one microphone of a multitrack session, converted\n"
        "with that program of --bank as qztympora-convert\n"
        "--track does (bleed rejection between the tracks\n"
        "on; --no-bleed-rejection, --bleed-margin DB); the\n"
        "truth file after a session's tracks is its one\n"
        "ground truth. --evaluate judges every track on the\n"
        "notes its program sends; otherwise the tracks of\n"
        "program --program are fitted on, each candidate's\n"
        "notes through the session's bleed rejection",
        [&parse](const Values& values, std::string& error)
        {
            QzTrackOption track;
            if (!readTrackOption(values[0], track, error))
                return false;
            // A track belongs to the session whose truth file
            // follows it.
            std::vector<QzFitSession>& sessions = parse.options.sessions;
            // The number of truth files seen so far is the session's index. In "--track a.wav=1
            // --track b.wav=2 t1.csv --track c.wav=1 t2.csv" the first two tracks go to session 0
            // and the third to session 1. This needs options and plain words to be handled in the
            // order they were typed. A truth file without tracks before it leaves an empty session
            // behind, which checkSessions refuses.
            if (sessions.size() <= parse.positional.size())
                sessions.resize(parse.positional.size() + 1);
            sessions[parse.positional.size()].tracks.push_back({track.path, track.program});
            return true;
        });
    table.addSwitch("--no-bleed-rejection", "keep every track's notes (see qztympora-convert)",
                    [&parsed] { parsed.bleedRejection = false; });
    table.addOption("--bleed-margin", "DB",
                    "how far above the leakage of the other tracks a\n"
                    "note must stand (default 6 dB)",
                    [&parsed](const Values& values, std::string& error)
                    { return readBleedMargin(values[0], parsed.bleedMarginDb, error); });
    table.addOption("--alias", "FROM=TO",
                    "count truth note FROM as note TO (46=42: open\n"
                    "hi-hats as hi-hats)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        long from = 0, to = 0;
                        if (!parseNotePair(values[0], from, to))
                        {
                            error = "--alias needs FROM=TO with notes 0 to 127, got '" + values[0] +
                                    "'";
                            return false;
                        }
                        // Several notes may be counted as the same one, but each FROM has a single
                        // target: giving it again replaces the earlier one.
                        parsed.aliases[static_cast<int>(from)] = static_cast<int>(to);
                        return true;
                    });
    table.addOption("--min-velocity", "V",
                    "hits quieter than velocity V need not be found:\n"
                    "a note on one counts neither way",
                    storeWhole("--min-velocity", 0, 127, parsed.minimumVelocity));
}

void addFittingOptions(QzOptionTable& table, QzFitOptions& parsed)
{
    table.beginGroup("Fitting");
    // Unlike --guard, a repeated note is accepted and kept as a further entry. The order of the
    // entries is the order of the bands. Their number is not checked here, since the guards share
    // the 24 bands and may still follow; checkGuards does it at the end.
    table.addOption("--note", "N",
                    "fit a band for note N (repeatable, at most 24\n"
                    "bands); a note given again gets one more band, and\n"
                    "its bands' notes count together",
                    [&parsed](const Values& values, std::string& error)
                    {
                        long note = 0;
                        if (!QzOptionValue::readWhole("--note", values[0], 0, 127, note, error))
                            return false;
                        parsed.notes.push_back(static_cast<int>(note));
                        return true;
                    });
    table.addOption("--channel", "N", "MIDI channel of the notes, 1 to 16 (default 10)",
                    storeWhole("--channel", 1, 16, parsed.channel));
    // At least one exploring round is required, while the refining rounds may be 0, which leaves
    // the random candidates as the whole search.
    table.addOption("--explore", "N", "rounds of random candidates (default 3)",
                    storeWhole("--explore", 1, cMaxRounds, parsed.exploreRounds));
    table.addOption("--rounds", "N", "rounds refining the best ones (default 16)",
                    storeWhole("--rounds", 0, cMaxRounds, parsed.refineRounds));
    table.addOption("--passes", "N", "passes per round (default 4)",
                    storeWhole("--passes", 1, cMaxRounds, parsed.passesPerRound));
    table.addOption("--sweep-every", "N",
                    "make every Nth refining round a sweep of single\n"
                    "settings of the best over their range (default 0:\n"
                    "none)",
                    storeWhole("--sweep-every", 0, cMaxRounds, parsed.sweepEvery));
    // An empty list means that the option was not given, and checkRecordings relies on that to
    // refuse it with --evaluate.
    table.addOption("--scan-times", "T,T,...",
                    "after the search, keep the velocity scan time (a\n"
                    "setting of the whole program, 1 to 80 ms: 10ms,\n"
                    "20ms) whose velocities match the true ones best\n"
                    "(default: the program's own)",
                    [&parsed](const Values& values, std::string& error)
                    { return readScanTimes(values[0], parsed.scanTimes, error); });
    // Here 0 is a valid time with a meaning of its own, so the lower limit is 0 and not 1 ms as
    // for the scan times.
    table.addOption("--velocity-attack-times", "T,T,...",
                    "after the scan time, keep the velocity attack time\n"
                    "(0 to 10 ms; 0ms: the peak over the scan window)\n"
                    "whose velocities match the true ones best; the\n"
                    "compander is then fitted to it",
                    [&parsed](const Values& values, std::string& error)
                    {
                        return readTimes("--velocity-attack-times", values[0], 0.0, 0.01,
                                         "times from 0 to 10 ms, separated by commas (0ms,3ms)",
                                         parsed.velocityAttackTimes, error);
                    });
    table.addOption("--attack-window", "T",
                    "the program sends its notes on their attacks,\n"
                    "looked for up to T (0 to 15 ms) before the\n"
                    "triggers: fitted and judged so, and the fit's own\n"
                    "attack search is off",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // The shared reader accepts a list, so it fills a local one first:
                        // "5ms,10ms" passes the range check and is then refused for holding two
                        // times.
                        std::vector<double> window;
                        if (!readTimes("--attack-window", values[0], 0.0, 0.015,
                                       "times from 0 to 15 ms (15ms)", window, error))
                            return false;
                        if (window.size() != 1)
                        {
                            error = "--attack-window needs one time from 0 to 15 ms, got '" +
                                    values[0] + "'";
                            return false;
                        }
                        // Even 0ms counts as given, since checkRecordings tests for a value of at
                        // least 0; an option not given has to be told by a negative value.
                        parsed.attackWindow = window[0];
                        return true;
                    });
    // The three detector switches only set flags and can be combined freely; whether they fit the
    // rest of the line is checked once it has been read.
    table.addSwitch("--retrigger",
                    "then search each band's retrigger cancel (fall\n"
                    "and drop, or off) on top of its fitted settings",
                    [&parsed] { parsed.searchRetrigger = true; });
    table.addSwitch("--rearm",
                    "then search each band's re-arm on a new attack\n"
                    "(rise and time, or off)",
                    [&parsed] { parsed.searchRearm = true; });
    table.addSwitch("--crosstalk",
                    "then put the program's bands in one crosstalk\n"
                    "group and search each band's ratio and window",
                    [&parsed] { parsed.searchCrosstalk = true; });
    table.addOption("--guard", "NOTE",
                    "add a guard band fitted to find note NOTE of the\n"
                    "truth (repeatable): it sends no notes, but in the\n"
                    "program's crosstalk group cancels the notes its\n"
                    "drum causes in the other bands (implies\n"
                    "--crosstalk)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        long note = 0;
                        if (!QzOptionValue::readWhole("--guard", values[0], 0, 127, note, error))
                            return false;
                        // A second guard for the same note is an error, whereas a second --note
                        // asks for one more band.
                        if (std::find(parsed.guards.begin(), parsed.guards.end(), note) !=
                            parsed.guards.end())
                        {
                            error = "--guard " + values[0] + " is given twice";
                            return false;
                        }
                        parsed.guards.push_back(static_cast<int>(note));
                        return true;
                    });
    table.addOption("--guard-rounds", "N", "rounds refining the guard bands (default 8)",
                    storeWhole("--guard-rounds", 0, cMaxRounds, parsed.guardRounds));
    table.addOption("--detector-explore", "N",
                    "rounds of random detector settings in the second\n"
                    "stage (default 2)",
                    storeWhole("--detector-explore", 1, cMaxRounds, parsed.detectorExplore));
    table.addOption("--detector-rounds", "N", "rounds refining them (default 10)",
                    storeWhole("--detector-rounds", 0, cMaxRounds, parsed.detectorRounds));
    table.addOption("--velocity-weight", "W",
                    "share of the velocity correlation in the score,\n"
                    "beside F at +-20 ms and at +-50 ms (default 0.25)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // Three tests are needed: end still at the start means that no number was
                        // found, a character left at end means trailing text, as in "0.5x", and
                        // the range follows. The range is written as a negated "inside" test so
                        // that "nan", which strtod accepts and which fails every comparison, is
                        // refused too.
                        char* end = nullptr;
                        const double w = std::strtod(values[0].c_str(), &end);
                        if (end == values[0].c_str() || *end != '\0' || !(w >= 0.0 && w <= 10.0))
                        {
                            error = "--velocity-weight needs a number from 0 to 10, got '" +
                                    values[0] + "'";
                            return false;
                        }
                        parsed.velocityWeight = w;
                        return true;
                    });
    // The limit is the largest value of a signed 32-bit number, so it fits a long on platforms
    // where that has only 32 bits.
    table.addOption("--seed", "N",
                    "seed of the search (default 1); the same seed and\n"
                    "counts give the same result on any machine and\n"
                    "with any number of threads",
                    storeWhole("--seed", 0, 2147483647L, parsed.seed));
    // Replaces the default that parseFitOptions has worked out from the processor count before the
    // parse.
    table.addOption("--threads", "N",
                    "plug-in instances run at once (default: the\n"
                    "processors, at most 6)",
                    storeWhole("--threads", 1, cMaxThreads, parsed.threads));
}

void addOutputOptions(QzOptionTable& table, QzFitOptions& parsed, const QzToolLocations& defaults)
{
    // These texts only tell the user what the defaults are. The plug-in path itself is set before
    // the parse and the bank path after it, both in parseFitOptions.
    const std::string unknown = "(not found: this program cannot tell its own folder)";
    const std::string plugin = defaults.pluginPath.empty() ? unknown : defaults.pluginPath;
    const std::string bank = defaults.drumBankPath.empty() ? unknown : defaults.drumBankPath;
    table.beginGroup("Plug-in, programs and output");
    table.addOption("--plugin", "PATH", "VST 2 plug-in binary (default:\n" + plugin + ")",
                    QzOptionTable::storeText(parsed.pluginPath));
    // Left empty when not given, which parseFitOptions reads as a request for the shipped drum
    // bank unless --no-bank is there.
    table.addOption("--bank", "FILE.fxb",
                    "start from this bank's programs (default: the\n"
                    "shipped drum bank, as the converter loads it:\n" +
                        bank + ")",
                    QzOptionTable::storeText(parsed.bankPath));
    table.addSwitch("--no-bank", "start from the plug-in's own default settings",
                    [&parsed] { parsed.noBank = true; });
    // The range is only a sanity limit, because the bank has not been read at this point and its
    // number of programs is unknown.
    table.addOption("--program", "N", "the program to fit or evaluate (default 0)",
                    storeWhole("--program", 0, 1000000, parsed.program));
    table.addOption("--name", "TEXT", "name the fitted program",
                    QzOptionTable::storeText(parsed.programName));
    table.addOption("--save-bank", "FILE.fxb",
                    "write the bank with the fitted program, and beside\n"
                    "it FILE.fxb.offsets: each program's median note\n"
                    "offsets (those beside --bank, with the fitted\n"
                    "program's replaced), for the converter's --align",
                    QzOptionTable::storeText(parsed.saveBankPath));
    table.addOption("--save-preset", "FILE.fxp", "write the fitted program alone",
                    QzOptionTable::storeText(parsed.savePresetPath));
    // Selects a different set of checks later: what a fit must have, such as notes and an output
    // file, is then not asked for, and options that write or search are refused.
    table.addSwitch("--evaluate",
                    "fit nothing: judge the program as it is, with\n"
                    "its own bands and notes",
                    [&parsed] { parsed.evaluate = true; });
    // Accepted here with or without --evaluate, which may still follow on the line; the checks at
    // the end decide. Giving a note again replaces its earlier offset.
    table.addOption("--shift", "NOTE=OFFSET",
                    "with --evaluate: move the note's times, as the\n"
                    "converter's --shift does (36=-5ms)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        int note = 0;
                        double seconds = 0.0;
                        if (!parseNoteShift(values[0], note, seconds, error))
                            return false;
                        parsed.shifts[note] = seconds;
                        return true;
                    });
    table.addSwitch("--no-level",
                    "fit and judge the recordings at their own levels,\n"
                    "not at the reference level the converter feeds\n"
                    "the program (stored as 'level off' beside the bank)",
                    [&parsed] { parsed.levelCalibration = false; });
    // Has no effect on the level option here; checkRecordings refuses the two together if the
    // level calibration is switched off in a fit.
    table.addSwitch("--velocity-level",
                    "bring each fitted recording's velocities of a note\n"
                    "to one level (their upper quartile) before the\n"
                    "compander is fitted, and store the level beside\n"
                    "the bank: the converter then brings every\n"
                    "recording's there, so that velocities of kits and\n"
                    "mixes of other loudness in the note's band follow\n"
                    "the playing alike",
                    [&parsed] { parsed.velocityLevel = true; });
    table.addOption("--level-on", "MEASURE",
                    "how the converter measures a recording's level for\n"
                    "the program: 'windows' (default), the 95th\n"
                    "percentile of the 50 ms windows' peaks, for mixes;\n"
                    "'hits', the loudest hits, one per 8 s, for the stem\n"
                    "of a close microphone whose drum may play sparsely\n"
                    "over loud bleed. The fit is the same; stored beside\n"
                    "the bank is the level the fitted recordings'\n"
                    "loudest hits had (their median), 'level -3.2dB\n"
                    "hits', at which the held-out ones are judged\n"
                    "(--evaluate uses the stored level and measure)",
                    [&parsed](const std::vector<std::string>& values, std::string& error)
                    {
                        // The lookup stores the measure itself when it knows the name, so only an
                        // unknown name needs the message below.
                        if (qzLevelMeasureForName(values[0], parsed.levelMeasure))
                            return true;
                        error = "--level-on needs 'windows' or 'hits', got '" + values[0] + "'";
                        return false;
                    });
    table.addSwitch("--no-attack",
                    "judge the notes at the bands' triggers, not moved\n"
                    "onto the attacks as the converter places them",
                    [&parsed] { parsed.attack = false; });
    table.addSwitch("--align",
                    "with --evaluate: move each note by minus the offset\n"
                    "stored beside the bank, as the converter's --align\n"
                    "does (--shift wins for its own note)",
                    [&parsed] { parsed.align = true; });
    table.addSwitch("-q, --quiet", "no progress bar", [&parsed] { parsed.quiet = true; });
    // Help and version are plain flags as well: the parse goes on to the end of the line, and
    // parseFitOptions then skips its checks for them.
    table.addSwitch("-h, --help", "show this text", [&parsed] { parsed.help = true; });
    table.addSwitch("--version", "show the version", [&parsed] { parsed.version = true; });
}

// The callbacks in the returned table refer to parse and to the options behind it, so the table
// must not be used after either is gone. The defaults go into the help text only.
QzOptionTable makeTable(const QzToolLocations& defaults, QzFitParse& parse)
{
    QzOptionTable table("qztympora-fit",
                        "fit QzTympora band settings to drum recordings with known hits");
    table.addUsage("AUDIO TRUTH [AUDIO TRUTH ...] --note N [--note N ...]\n"
                   "[options] --save-bank FILE.fxb");
    table.addUsage("AUDIO TRUTH [...] --evaluate [--bank FILE.fxb] [--program N]");
    table.addUsage("--track FILE=PROGRAM [...] TRUTH [...] [--bank FILE.fxb]\n"
                   "(--evaluate | --program N --note N ... --save-bank FILE.fxb)");
    table.addDescription(
        "Finds the band settings that catch a drum's hits: for every --note, one band\n"
        "(bands 1, 2, ... in the order given) whose filter type, cutoff, Q and gain,\n"
        "attack and release, threshold, hysteresis and minimum inter-onset time give\n"
        "the best F-measure of that note against the ground truth at +-20 ms and\n"
        "+-50 ms. Every candidate runs through the plug-in binary as a host runs it;\n"
        "one pass of a recording tries 24 candidates, one per band. Then each band's\n"
        "velocity compander is fitted to the true velocities, and the program is\n"
        "written into the bank. With --retrigger, --rearm, --crosstalk or --guard a\n"
        "second stage searches the detector's retrigger cancel, re-arm on a new\n"
        "attack and crosstalk cancel on top of the fitted bands.");
    // The three calls share out the options by group. The recording options get the whole parse
    // because --track needs the count of plain words; the others need only the options.
    addRecordingOptions(table, parse);
    addFittingOptions(table, parse.options);
    addOutputOptions(table, parse.options, defaults);
    table.addNotes("Output",
                   "The summary table gives, per note and set, the hits, F-measure, precision\n"
                   "and recall at +-20 ms and +-50 ms, the median offset of the notes from the\n"
                   "hits (the converter's --shift NOTE=-OFFSET moves them onto the hits) and the\n"
                   "correlation of note velocities with the true ones.");
    table.addExample("mix.wav truth.csv --alias 46=42 --note 36 --note 38 --note 42\n"
                     "--name \"My mix\" --save-bank my.fxb");
    table.addExample("drums.wav truth.csv --evaluate --bank my.fxb --program 0");
    table.addExample("--bank my.fxb --alias 46=42 --evaluate --track kick.wav=2\n"
                     "--track snare.wav=3 --track hihat.wav=4 truth.csv");
    return table;
}

// The bands asked for fit the plug-in's, and no guard is a note the
// program plays (its own band cancels for it).
bool checkGuards(const QzFitOptions& parsed, std::string& error)
{
    // Notes and guards take one band each, so they share the limit: 20 notes with 5 guards make 25
    // and are refused. Repeated notes count each time.
    if (parsed.notes.size() + parsed.guards.size() > cMaxBands)
    {
        error = parsed.guards.empty() ? "at most 24 notes: the plug-in has 24 bands"
                                      : "at most 24 notes and guards together: the plug-in has "
                                        "24 bands";
        return false;
    }
    for (int guard : parsed.guards)
        if (std::find(parsed.notes.begin(), parsed.notes.end(), guard) != parsed.notes.end())
        {
            error = "--guard " + std::to_string(guard) +
                    ": the program plays that note, and its own band cancels the crosstalk of "
                    "its drum (with --crosstalk)";
            return false;
        }
    return true;
}

// The checks of a command line of multitrack sessions: each session's
// tracks, then its one truth file.
bool checkSessions(QzFitOptions& parsed, const std::vector<std::string>& positional,
                   std::string& error)
{
    // Each session is its tracks and the truth file after them.
    if (parsed.sessions.size() > positional.size() || parsed.sessions.back().tracks.empty())
    {
        // One session more than truth files means that tracks came after the last of them:
        // "--track a.wav=1" alone gives 1 session and no truth file. Looking at the last session
        // is allowed because this function is called only when there is at least one.
        error = "with --track give each session's tracks, then its one truth file";
        return false;
    }
    // Finds truth files without tracks, either after the last session or in a gap between two. In
    // "--track a.wav=1 t1.csv t2.csv" there is one session for two files, so k = 1 is refused and
    // the message names t2.csv.
    for (std::size_t k = 0; k < positional.size(); ++k)
    {
        if (k >= parsed.sessions.size() || parsed.sessions[k].tracks.empty())
        {
            error = "truth file '" + positional[k] +
                    "' follows no --track: give each "
                    "session's tracks, then its one truth file";
            return false;
        }
        // Index k is the number of plain words before the session's tracks, so the word at k is
        // the first one after them.
        parsed.sessions[k].truthPath = positional[k];
    }
    if (!parsed.judge.empty())
    {
        error = "--judge takes a recording; judge sessions with --evaluate --track";
        return false;
    }
    // Evaluation ends here with its own short list of conflicts; the rules below concern fitting
    // and would wrongly demand notes and an output file.
    if (parsed.evaluate)
    {
        if (!parsed.saveBankPath.empty() || !parsed.savePresetPath.empty())
        {
            error = "--evaluate changes nothing, so it writes no bank or preset";
            return false;
        }
        if (parsed.searchesDetector())
        {
            error = "--retrigger, --rearm, --crosstalk and --guard search the fitted program, "
                    "not with --evaluate";
            return false;
        }
        return true;
    }
    if (!checkGuards(parsed, error))
        return false;
    // The shipped bank has been filled in by now, so an empty bank path can only come from
    // --no-bank. Sessions need a bank because each track names one of its programs.
    if (parsed.notes.empty() || parsed.bankPath.empty() ||
        (parsed.saveBankPath.empty() && parsed.savePresetPath.empty()))
    {
        error = "fitting in sessions needs --note N, a bank of the tracks' programs (not "
                "--no-bank) and --save-bank or --save-preset";
        return false;
    }
    // A track's program is kept as the text typed, so it is compared as text: with --program 3,
    // "3" matches, but "03" does not. One matching track in any session is enough.
    bool fitted = false;
    for (const QzFitSession& session : parsed.sessions)
        for (const QzFitTrack& track : session.tracks)
            fitted = fitted || track.program == std::to_string(parsed.program);
    if (!fitted)
    {
        error = "no track has program " + std::to_string(parsed.program) +
                ": the tracks fitted on are those whose PROGRAM is --program's number";
        return false;
    }
    return true;
}

// The checks of a command line of recordings and their truth files.
bool checkRecordings(QzFitOptions& parsed, const std::vector<std::string>& positional,
                     std::string& error)
{
    // Recordings and truth files must come in pairs, so with an odd count the last word is the one
    // left over, and the message names it.
    if (positional.size() % 2 != 0)
    {
        error = "recording '" + positional.back() +
                "' has no ground truth: give each audio file followed by its truth file";
        return false;
    }
    // Takes the words two at a time: "a.wav a.csv b.wav b.csv" becomes two recordings. The even
    // count checked above keeps i + 1 within the list.
    for (std::size_t i = 0; i < positional.size(); i += 2)
        parsed.train.push_back({positional[i], positional[i + 1]});
    // A fit needs a recording to fit on, even if --judge gives others. Evaluation is content with
    // held-out recordings alone.
    if (parsed.train.empty() && (!parsed.evaluate || parsed.judge.empty()))
    {
        error = "no recordings: give AUDIO TRUTH pairs (see --help)";
        return false;
    }
    if (!parsed.evaluate)
    {
        // From here to the end of this branch are the demands of a fit; the branches after it list
        // what cannot go with --evaluate. Only the first conflict found is reported.
        if (parsed.notes.empty())
        {
            error = "no notes to fit: give --note N for every drum (for example --note 36)";
            return false;
        }
        if (!checkGuards(parsed, error))
            return false;
        // If both were given, the message names --align only.
        if (!parsed.shifts.empty() || parsed.align)
        {
            error = std::string(parsed.align ? "--align" : "--shift") +
                    " only works with --evaluate; the fit reports the offsets to use";
            return false;
        }
        // Either output is enough. This is asked before any audio is run, so that a long search
        // cannot end with nowhere to put its result.
        if (parsed.saveBankPath.empty() && parsed.savePresetPath.empty())
        {
            error = "nothing to write: give --save-bank FILE.fxb or --save-preset FILE.fxp";
            return false;
        }
        if (parsed.velocityLevel && !parsed.levelCalibration)
        {
            error = "--velocity-level brings the velocities to a level at the recordings' "
                    "reference level: not with --no-level";
            return false;
        }
    }
    else if (!parsed.saveBankPath.empty() || !parsed.savePresetPath.empty() ||
             !parsed.programName.empty())
    {
        error = "--evaluate changes nothing, so it writes no bank or preset";
        return false;
    }
    else if (!parsed.scanTimes.empty())
    {
        error = "--scan-times chooses among scan times when fitting, not with --evaluate";
        return false;
    }
    else if (!parsed.velocityAttackTimes.empty() || parsed.attackWindow >= 0.0 ||
             parsed.velocityLevel)
    {
        // The attack window is tested against 0 and not for being positive, so that an explicit
        // 0ms is noticed as well.
        error = "--velocity-attack-times, --attack-window and --velocity-level set the fitted "
                "program, not with --evaluate";
        return false;
    }
    else if (parsed.searchesDetector())
    {
        error = "--retrigger, --rearm, --crosstalk and --guard search the fitted program, not "
                "with --evaluate";
        return false;
    }
    else if (parsed.align && parsed.bankPath.empty())
    {
        // Reached only with --no-bank, because otherwise the shipped bank's path is already in
        // place, and its offsets file can be used.
        error = "--align uses the note offsets beside a bank: give --bank FILE.fxb";
        return false;
    }
    return true;
}

} // namespace

std::string fitUsage(const QzToolLocations& defaults)
{
    // The table needs something for its callbacks to refer to, though no word is parsed here and
    // these options are never read.
    QzFitOptions unused;
    QzFitParse parse{unused, {}};
    return makeTable(defaults, parse).helpText();
}

std::string fitManPage(const QzToolLocations& defaults, const std::string& version,
                       const std::string& furtherSections)
{
    // Stand behind the callbacks only, as in fitUsage.
    QzFitOptions unused;
    QzFitParse parse{unused, {}};
    return makeTable(defaults, parse).manPage(version, furtherSections);
}

// Returns false with a message in error and leaves options untouched when anything is refused. The
// order matters: defaults that an option may replace are set first, then the words are parsed,
// then the bank is settled, and last come the checks that read the finished options.
bool parseFitOptions(int argc, const char* const* argv, const QzToolLocations& defaults,
                     QzFitOptions& options, std::string& error)
{
    QzFitOptions parsed;
    parsed.pluginPath = defaults.pluginPath;
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 thread here; 4
    // processors give 4 threads and 16 give 6.
    parsed.threads =
        std::max(1, std::min<int>(6, static_cast<int>(std::thread::hardware_concurrency())));
    // Declared after parsed and before the table, because the table's callbacks refer to both;
    // they must live until the parse is done.
    QzFitParse parse{parsed, {}};
    const QzOptionTable table = makeTable(defaults, parse);
    // Accepts every plain word without looking at it. Whether a word is a recording or a truth
    // file depends on the presence of --track anywhere on the line, which is known only
    // afterwards.
    const auto positional = [&parse](const std::string& word, std::string&)
    {
        parse.positional.push_back(word);
        return true;
    };
    if (!table.parse(argc, argv, positional, error))
        return false;
    // With --help or --version the bank rules and the final checks are skipped, so that those work
    // on a line that is otherwise incomplete.
    if (!parsed.help && !parsed.version && parsed.noBank && !parsed.bankPath.empty())
    {
        error = "--bank and --no-bank exclude each other";
        return false;
    }
    // As the converter runs it: the shipped drum bank unless told otherwise.
    if (!parsed.help && !parsed.version && !parsed.noBank && parsed.bankPath.empty())
    {
        // Only an error when the bank is really needed: a given --bank or --no-bank never gets
        // here.
        if (defaults.drumBankPath.empty())
        {
            error = "cannot tell where this program lies, so not where the shipped drum bank "
                    "is: give --bank FILE.fxb, or --no-bank for the plug-in's own defaults";
            return false;
        }
        // Has to happen before the checks below, which take an empty path to mean --no-bank. The
        // flag keeps a record that the path is the default and not the user's.
        parsed.bankPath = defaults.drumBankPath;
        parsed.defaultBank = true;
    }
    // A single --track makes the whole line one of sessions, where plain words are truth files
    // only; without any they are pairs of audio and truth.
    if (!parsed.help && !parsed.version &&
        !(parsed.sessions.empty() ? checkRecordings(parsed, parse.positional, error)
                                  : checkSessions(parsed, parse.positional, error)))
        return false;
    // The copy holds plain values, while the callbacks still point at the local options, which end
    // with this function together with the table.
    options = parsed;
    return true;
}
