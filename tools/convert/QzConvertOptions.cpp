/*
 * Turns the command line into a QzConvertOptions, and the same option table into the help text and
 * the manual page. makeTable builds the table from the add functions, whose handlers write
 * straight into one options object; parseConvertOptions runs it and then checkCombination, which
 * fills in the shipped bank and sends the result to checkBatch, checkTracks or checkSingle. The
 * handlers judge one value each, while rules between options wait until the whole line is read, so
 * the order of options does not matter to them. A check that fails sets a one-line error and
 * returns false.
 */
#include "QzConvertOptions.h"

#include "QzBatchConverter.h"
#include "QzNoteOffsets.h"
#include "QzNumberText.h"
#include "QzOptionTable.h"
#include "QzOptionValue.h"
#include "QzUnitNumber.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{

constexpr int cMaxBlockSize = 65536;
constexpr int cMaxThreads = 64;
// The file stores microseconds per quarter note: 60,000,000 / 4 = 15,000,000 lies below the 24-bit
// limit of 16,777,215, while 3 beats per minute would need 20,000,000.
constexpr double cMinTempo = 4.0; // a quarter note must fit the file's 24-bit tempo
constexpr double cMaxTempo = 1000.0;
constexpr double cMaxBleedMarginDb = 40.0;

// Returns the extension with its dot, in lower case, or an empty text: "mix/Drums.WAV" gives
// ".wav", and "my.mix/drums" gives nothing, since its dot stands before the last slash.
std::string lowerExtensionOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    const std::string::size_type dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// A MIDI file or a CSV under the name of another format is most likely a
// slip (-o drums.wav for the MIDI file): refused unless --force.
bool checkOutputNames(const QzConvertOptions& parsed, std::string& error)
{
    if (parsed.force)
        return true;
    // The comparison is with the lower-case extension, dot included, so the entries must be
    // written that way. The list also holds names such as .mp3 that --audio-out does not write.
    static const char* const audio[] = {".wav",  ".wave", ".aif", ".aiff", ".aifc",
                                        ".flac", ".ogg",  ".oga", ".opus", ".mp3",
                                        ".au",   ".caf",  ".w64", ".rf64"};
    const std::string midi = lowerExtensionOf(parsed.output);
    for (const char* extension : audio)
        if (midi == extension)
        {
            error = "-o " + parsed.output + ": the MIDI file would get an audio file's name (" +
                    extension + "); name it .mid (--audio-out writes audio), or --force";
            return false;
        }
    const std::string csv = lowerExtensionOf(parsed.csvPath);
    if (csv == ".mid" || csv == ".midi" || csv == ".smf")
    {
        error = "--csv " + parsed.csvPath + ": the CSV text would get a MIDI file's name (" + csv +
                "); name it .csv (-o writes the MIDI file), or --force";
        return false;
    }
    return true;
}

// The checks of a batch's command line: what works on one recording only is
// refused, and every input needs an output name of its own.
bool checkBatch(const QzConvertOptions& parsed, std::string& error)
{
    // The first option given in this order is the one named in the message; nullptr means none
    // was. The text for --csv carries its own advice, as --csv-dir is the batch's way to the same
    // files.
    const char* alone = !parsed.tracks.empty()           ? "--track"
                        : !parsed.csvPath.empty()        ? "--csv (give --csv-dir DIR)"
                        : !parsed.audioOutPath.empty()   ? "--audio-out"
                        : !parsed.saveBankPath.empty()   ? "--save-bank"
                        : !parsed.savePresetPath.empty() ? "--save-preset"
                        : parsed.listParameters          ? "--list-parameters"
                        : parsed.listPrograms            ? "--list-programs"
                                                         : nullptr;
    if (alone != nullptr)
    {
        error = std::string(alone) + " works on one recording, not on several at once";
        return false;
    }
    // qzNamesFolder also accepts an existing folder written without a slash, so "a.wav b.wav -o
    // midi" works once midi exists. One input comes this far through a trailing slash or
    // --csv-dir.
    if (parsed.output.empty() || !qzNamesFolder(parsed.output))
    {
        error = parsed.batchInputs.size() > 1
                    ? "several inputs need a folder for their MIDI files: give -o OUTDIR/"
                    : "no MIDI file to write: give -o OUTPUT.mid";
        return false;
    }
    // Maps each output name to the input that claimed it. emplace leaves an existing entry alone,
    // so on a clash it points at the earlier input: "a/kick.wav" and "b/kick.flac" both want
    // "midi/kick.mid". The CSV names come from the same base names, so they need no check of their
    // own.
    std::map<std::string, std::string> named;
    for (const std::string& input : parsed.batchInputs)
    {
        if (input == "-")
        {
            error = "standard input ('-') cannot be one of several inputs";
            return false;
        }
        const std::string midi = qzBatchOutputName(parsed.output, input, ".mid");
        const auto clash = named.emplace(midi, input);
        if (!clash.second)
        {
            error =
                "'" + clash.first->second + "' and '" + input + "' would both write '" + midi + "'";
            return false;
        }
    }
    return true;
}

// The checks of a multitrack session's command line.
bool checkTracks(const QzConvertOptions& parsed, std::string& error)
{
    // checkCombination fills input when there was one plain recording; several of them, or one
    // into a folder, have already been refused beside --track by checkBatch.
    if (!parsed.input.empty())
    {
        error = "--track and a plain input ('" + parsed.input +
                "') exclude each other: give every recording as --track FILE=PROGRAM";
        return false;
    }
    const char* alone = parsed.program >= 0 || !parsed.programByName.empty() ? "--program"
                        : !parsed.audioOutPath.empty()                       ? "--audio-out"
                        : !parsed.saveBankPath.empty()                       ? "--save-bank"
                        : !parsed.savePresetPath.empty()                     ? "--save-preset"
                        : !parsed.presetPath.empty()                         ? "--preset"
                        : !parsed.programName.empty()                        ? "--name"
                        : parsed.listParameters                              ? "--list-parameters"
                        : parsed.listPrograms                                ? "--list-programs"
                                                                             : nullptr;
    if (alone != nullptr)
    {
        error = std::string(alone) + " works on one recording; with --track each file names " +
                "its program (--track FILE=PROGRAM)";
        return false;
    }
    for (std::size_t a = 0; a < parsed.tracks.size(); ++a)
    {
        const std::string& path = parsed.tracks[a].path;
        if (path == "-")
        {
            error = "--track needs a file: a session reads each recording twice (its notes, "
                    "then its bands' levels), which standard input cannot give";
            return false;
        }
        for (std::size_t b = a + 1; b < parsed.tracks.size(); ++b)
            if (parsed.tracks[b].path == path)
            {
                error = "--track: '" + path + "' is given twice";
                return false;
            }
        // readTrackOption refuses an empty file name, so an output that was not given cannot match
        // here.
        if (path == parsed.output || path == parsed.csvPath)
        {
            error = "output '" + path + "' would overwrite a track's recording";
            return false;
        }
    }
    return true;
}

using Values = std::vector<std::string>;

bool readProgram(const std::string& text, QzConvertOptions& parsed)
{
    // A number selects by number, any other text by name (which the
    // plug-in's programs tell once it is loaded).
    long program = 0;
    // Both forms are reset first, so a repeated --program replaces the earlier one: after
    // "--program 2 --program Snare" the number is -1 and the name is Snare. A leftover number
    // would otherwise stand beside the name.
    parsed.program = -1;
    parsed.programByName.clear();
    if (qzParseInteger(text, 0, 1000000, program))
        parsed.program = static_cast<int>(program);
    else
        parsed.programByName = text;
    return true;
}

void addInputOptions(QzOptionTable& table, QzConvertOptions& parsed)
{
    table.beginGroup("Input and output");
    // An operand is listed for the help text and has no handler; the words themselves reach the
    // callback in parseConvertOptions. The second entry below describes the same words in their
    // batch form.
    table.addOperand("INPUT", "audio file libsndfile reads (WAV, AIFF, FLAC, Ogg);\n"
                              "mono feeds both plug-in inputs, stereo inputs 1 and 2,\n"
                              "further channels are ignored");
    table.addOption("-o, --output", "FILE.mid",
                    "type-0 MIDI file to write (960 ticks per quarter;\n"
                    "type 1 with --track)",
                    QzOptionTable::storeText(parsed.output));
    table.addOption("--csv", "FILE.csv",
                    "also write one line per event: time in seconds,\n"
                    "sample, on/off, channel, note, velocity",
                    QzOptionTable::storeText(parsed.csvPath));
    table.addOperand("INPUT... -o OUTDIR/", "several recordings (or one into OUTDIR/), each\n"
                                            "converted as alone into OUTDIR/NAME.mid, as many\n"
                                            "at once as --threads allows; a summary line each;\n"
                                            "a file that fails stops no other (exit status 1)");
    table.addOption("--csv-dir", "DIR", "with several inputs: DIR/NAME.csv for each",
                    QzOptionTable::storeText(parsed.csvDir));
    table.addSwitch("--force",
                    "write -o under an audio file's name or --csv\n"
                    "under a MIDI file's, which are refused otherwise",
                    [&parsed] { parsed.force = true; });
    table.addOption("--audio-out", "FILE.wav",
                    "also write the plug-in's audio output (.wav, .aiff,\n"
                    ".flac, .ogg), compensated like the notes",
                    QzOptionTable::storeText(parsed.audioOutPath));
    table.addOption("--tempo", "BPM|auto",
                    "tempo of the MIDI file (default 120); auto finds\n"
                    "the tempo and the first downbeat from the notes\n"
                    "and tells them in the summary",
                    [&parsed](const Values& values, std::string& error)
                    {
                        double bpm = 0.0;
                        // Set anew each time, so the last --tempo wins: "--tempo auto --tempo 96"
                        // ends with auto off and 96 beats per minute. With auto, tempoBpm keeps
                        // the value it had. Both limits are allowed values.
                        parsed.tempoAuto = values[0] == "auto";
                        if (parsed.tempoAuto)
                            return true;
                        if (!qzParseNumber(values[0], bpm) || bpm < cMinTempo || bpm > cMaxTempo)
                        {
                            error = "--tempo needs beats per minute from 4 to 1000 or 'auto', "
                                    "got '" +
                                    values[0] + "'";
                            return false;
                        }
                        parsed.tempoBpm = bpm;
                        return true;
                    });
    table.addSwitch("--no-latency-compensation",
                    "keep the times the plug-in gave, late by its latency",
                    [&parsed] { parsed.latencyCompensation = false; });
    table.addOption("--shift", "NOTE=OFFSET",
                    "move a note's events by OFFSET (with its unit, ms\n"
                    "or s) after the latency compensation, so that\n"
                    "notes land on the hits: 36=-8ms; qztympora-fit\n"
                    "reports the offsets; may be repeated, one per note",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // "36=-8ms" gives note 36 and -0.008 seconds. The offset is stored under
                        // its note, so a second --shift for note 36 replaces the first, while
                        // other notes keep theirs.
                        int note = 0;
                        double seconds = 0.0;
                        if (!parseNoteShift(values[0], note, seconds, error))
                            return false;
                        parsed.shifts[note] = seconds;
                        return true;
                    });
    table.addSwitch("--align",
                    "shift each note by the offset qztympora-fit stored\n"
                    "beside the bank (BANK.fxb.offsets) for the current\n"
                    "program; --shift wins for its own note",
                    [&parsed] { parsed.align = true; });
    table.addSwitch("--no-attack",
                    "leave each note at its band's trigger instead of\n"
                    "moving it back to the start of its hit's rise\n"
                    "(within the scan window before it)",
                    [&parsed] { parsed.attack = false; });
    table.addSwitch("--no-level",
                    "feed the recording as it is instead of at the level\n"
                    "the program was fitted at (measured in a first\n"
                    "pass; a pipe is held in memory for it)",
                    [&parsed] { parsed.levelCalibration = false; });
    table.addSwitch("--no-velocity-level",
                    "keep each note's velocities as the plug-in measured\n"
                    "them instead of moving them so that their level\n"
                    "lies where the fitted recordings' did (with the\n"
                    "level, where the bank's offsets give velocity levels)",
                    [&parsed] { parsed.velocityLevel = false; });
}

// Opens no group of its own: its options follow those of addInputOptions under "Input and output",
// so makeTable must call it right after that function.
void addSessionOptions(QzOptionTable& table, QzConvertOptions& parsed)
{
    table.addOption("--track", "FILE=PROGRAM",
                    "one microphone of a multitrack session, converted\n"
                    "with that program of the bank (a number or a\n"
                    "name); repeat for every microphone, instead of\n"
                    "INPUT: one type-1 MIDI file with a tempo track and\n"
                    "a track per file, and --csv gets a track column",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // Tracks pile up in the order given. Each is checked here for its form
                        // alone; a file named twice shows up in checkTracks, when all are known.
                        QzTrackOption track;
                        if (!readTrackOption(values[0], track, error))
                            return false;
                        parsed.tracks.push_back(track);
                        return true;
                    });
    table.addSwitch("--no-bleed-rejection",
                    "keep every track's notes: by default a note is\n"
                    "dropped when its level is no more than the other\n"
                    "microphones' simultaneous hits leak into its band",
                    [&parsed] { parsed.bleedRejection = false; });
    // 6 dB is about a factor of 2 in level, so a note with 0.1 of predicted leakage stands clear
    // of it from about 0.2 up. A larger margin drops more notes.
    table.addOption("--bleed-margin", "DB",
                    "how far above that leakage a note must stand,\n"
                    "with its unit (default 6dB)",
                    [&parsed](const Values& values, std::string& error)
                    { return readBleedMargin(values[0], parsed.bleedMarginDb, error); });
    table.addOption("--block-size", "N", "frames per processing call, 1 to 65536 (default 512)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // readWhole takes the number as a long and holds it to 1..65536, so the
                        // narrowing to int below loses nothing. The option's name is passed for
                        // its message.
                        long frames = 0;
                        if (!QzOptionValue::readWhole("--block-size", values[0], 1, cMaxBlockSize,
                                                      frames, error))
                            return false;
                        parsed.blockSize = static_cast<int>(frames);
                        return true;
                    });
    table.addOption(
        "--threads", "N",
        "plug-in instances converting at once, 1 to 64, each\n"
        "with a share of the bands that send notes (default:\n"
        "one per 8 such bands, at most one per core); the\n"
        "notes are the same as with 1; with --audio-out one\n"
        "instance runs; with several inputs, the files\n"
        "converted at once (default: one per core)",
        [&parsed](const Values& values, std::string& error)
        {
            // runBatch reads a value of 0 or less as not given and uses the number of cores; the
            // least value accepted here is 1, so the two cannot be confused.
            long threads = 0;
            if (!QzOptionValue::readWhole("--threads", values[0], 1, cMaxThreads, threads, error))
                return false;
            parsed.threads = static_cast<int>(threads);
            return true;
        });
}

void addSettingsOptions(QzOptionTable& table, QzConvertOptions& parsed,
                        const QzToolLocations& defaults)
{
    // The default paths are only shown here; parseConvertOptions and checkCombination put them to
    // use. An empty one means no default is known, and the help then says so in place of a path.
    const std::string unknown = "(not found: this program cannot tell its own folder)";
    const std::string plugin = defaults.pluginPath.empty() ? unknown : defaults.pluginPath;
    const std::string bank = defaults.drumBankPath.empty() ? unknown : defaults.drumBankPath;
    table.beginGroup("Plug-in and settings (applied in this order)");
    table.addOption("--plugin", "PATH", "VST 2 plug-in binary (default:\n" + plugin + ")",
                    QzOptionTable::storeText(parsed.pluginPath));
    table.addOption("--bank", "FILE.fxb",
                    "load a VST bank file (all programs).\n"
                    "Without --bank (or --no-bank) the\n"
                    "shipped drum bank is loaded:\n" +
                        bank,
                    QzOptionTable::storeText(parsed.bankPath));
    table.addSwitch("--no-bank",
                    "start from the plug-in's own default settings\n"
                    "instead of the shipped drum bank",
                    [&parsed] { parsed.noBank = true; });
    table.addOption("--program", "N|NAME",
                    "select the bank's program N (0 = the first) or the\n"
                    "one named NAME (\"Full mix\", any case)",
                    [&parsed](const Values& values, std::string&)
                    { return readProgram(values[0], parsed); });
    table.addOption("--preset", "FILE.fxp", "load a VST program file into the current program",
                    QzOptionTable::storeText(parsed.presetPath));
    table.addOption("--set", "NAME=VALUE",
                    "set a parameter, found by its name (or index), to\n"
                    "  a normalised value 0..1      Band2State=1\n"
                    "  a real value in its unit     Filter1Cutoff=120Hz\n"
                    "    (k and m prefixes work)    Trigger1Threshold=-18dB\n"
                    "                               EnvFollower1Attack=2ms\n"
                    "  a real value after #         Drum1MIDINoteNumber=#36\n"
                    "  one of its value texts       \"Filter1Type=High pass\"\n"
                    "may be repeated; applied in order to the program\n"
                    "that runs (the bank's current one, or the one\n"
                    "--program or --preset gives; with --no-bank the\n"
                    "plug-in's defaults)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        const std::string& text = values[0];
                        // The first '=' ends the name, so this check lets a value hold more of
                        // them. Both sides must have something: "Band2State=1" passes with the '='
                        // at index 10 of 12 characters, "Band2State=" fails as at + 1 equals its
                        // size of 11, and "=1" fails at 0.
                        const std::string::size_type at = text.find('=');
                        if (at == std::string::npos || at == 0 || at + 1 == text.size())
                        {
                            error = "--set needs NAME=VALUE, got '" + text + "'";
                            return false;
                        }
                        // Stored whole and in order, since later settings can change what earlier
                        // ones set; names and values are not looked up here.
                        parsed.settings.push_back(text);
                        return true;
                    });
    // These writes need no recording: checkSingle accepts --save-bank or --save-preset without an
    // input, while checkBatch and checkTracks refuse both.
    table.addOption("--save-bank", "FILE.fxb", "write the resulting state as a VST bank file",
                    QzOptionTable::storeText(parsed.saveBankPath));
    table.addOption("--name", "TEXT", "name the current program (after the settings)",
                    QzOptionTable::storeText(parsed.programName));
    table.addOption("--save-preset", "FILE.fxp", "write the current program as a VST program file",
                    QzOptionTable::storeText(parsed.savePresetPath));
    table.addSwitch("--list-programs",
                    "print every program of the bank: number, name and\n"
                    "the notes its bands send (* marks the current one)",
                    [&parsed] { parsed.listPrograms = true; });
    table.addSwitch("--list-parameters",
                    "print index, full name, unit and value text of every\n"
                    "parameter, band by band and then the globals\n"
                    "(after the settings above)",
                    [&parsed] { parsed.listParameters = true; });
}

// Help and version just set their flags; checkCombination then lets the line pass without an input
// or an output, and acting on the flags is up to the caller.
void addOtherOptions(QzOptionTable& table, QzConvertOptions& parsed)
{
    table.beginGroup("Other");
    table.addSwitch("-v, --verbose",
                    "print the settings report (the bank, the program,\n"
                    "each setting) and the level calibration's gain",
                    [&parsed] { parsed.verbose = true; });
    table.addSwitch("-q, --quiet", "no progress bar, no settings report, no warnings",
                    [&parsed] { parsed.quiet = true; });
    table.addSwitch("-h, --help", "show this text", [&parsed] { parsed.help = true; });
    table.addSwitch("--version", "show the version", [&parsed] { parsed.version = true; });
}

// The handlers in the returned table refer to parsed, so the caller must keep that object alive
// and in place until parsing is over. The order of the calls below is the order of the groups.
QzOptionTable makeTable(const QzToolLocations& defaults, QzConvertOptions& parsed)
{
    QzOptionTable table("qztympora-convert",
                        "turn drum recordings into MIDI files with the QzTympora plug-in");
    // The four forms match the checks: one recording (checkSingle), a batch (checkBatch), a
    // session (checkTracks), and settings without a recording (checkSingle again).
    table.addUsage("INPUT -o OUTPUT.mid [options]");
    table.addUsage("INPUT... -o OUTDIR/ [--csv-dir DIR] [options]");
    table.addUsage("--track FILE=PROGRAM ... -o OUTPUT.mid [options]");
    table.addUsage("[settings options] --save-bank FILE.fxb");
    table.addDescription(
        "Turns a drum recording into a Standard MIDI File by running it through the\n"
        "QzTympora VST 2 plug-in, hosted as a DAW hosts it.");
    addInputOptions(table, parsed);
    addSessionOptions(table, parsed);
    addSettingsOptions(table, parsed, defaults);
    addOtherOptions(table, parsed);
    table.addNotes("Exit status",
                   "Outputs appear only when everything succeeded. Exit status: 0 success,\n"
                   "1 failure (a one-line reason on standard error), 2 bad command line.");
    table.addExample("drums.wav -o drums.mid");
    table.addExample("drums.wav -o drums.mid --bank my.fxb --program 2");
    table.addExample("drums.flac -o drums.mid --csv drums.csv --tempo 96");
    table.addExample("drums.wav -o drums.mid --tempo auto");
    table.addExample("session/*.wav -o midi/ --csv-dir notes/");
    table.addExample("--track kick.wav=2 --track snare.wav=3\n"
                     "--track hihat.wav=\"Hi-hat close mic\" -o drums.mid");
    table.addExample("drums.wav -o drums.mid --set Trigger1Threshold=-30dB");
    table.addExample("--set Trigger1Threshold=-30dB --name \"Soft kick\"\n"
                     "--save-bank my.fxb");
    table.addExample("--no-bank --set Filter1Cutoff=100Hz\n"
                     "--set Drum1MIDINoteNumber=#36 --save-bank my.fxb");
    table.addExample("--bank my.fxb --list-parameters");
    return table;
}

// The checks of a single recording's command line, or of settings alone.
bool checkSingle(const QzConvertOptions& parsed, std::string& error)
{
    // An output is asked for only when there is a recording; the reverse case, an output without a
    // recording, follows. Saving a bank or a preset is left out there, because it works from the
    // settings alone.
    if (!parsed.input.empty() && parsed.output.empty())
    {
        error = "no MIDI file to write: give -o OUTPUT.mid";
        return false;
    }
    if (parsed.input.empty() &&
        (!parsed.output.empty() || !parsed.csvPath.empty() || !parsed.audioOutPath.empty()))
    {
        error = "no input audio file to convert";
        return false;
    }
    if (parsed.input.empty() && !parsed.listParameters && !parsed.listPrograms &&
        parsed.saveBankPath.empty() && parsed.savePresetPath.empty())
    {
        error = "nothing to do: give an input file, --list-parameters, --list-programs or "
                "--save-bank (see --help)";
        return false;
    }
    // The five files one run may write. Options not given are empty and skipped, or two of them
    // would count as the same name: "-o a.mid --csv a.mid" is refused, while a missing --csv
    // beside a missing --audio-out is not.
    const std::string* outputs[] = {&parsed.output, &parsed.csvPath, &parsed.audioOutPath,
                                    &parsed.saveBankPath, &parsed.savePresetPath};
    for (std::size_t a = 0; a < 5; ++a)
    {
        if (outputs[a]->empty())
            continue;
        if (*outputs[a] == parsed.input)
        {
            error = "output '" + *outputs[a] + "' would overwrite the input";
            return false;
        }
        for (std::size_t b = a + 1; b < 5; ++b)
            if (*outputs[a] == *outputs[b])
            {
                error = "'" + *outputs[a] + "' is named for two outputs";
                return false;
            }
    }
    return true;
}

// The checks of the whole command line, and the shipped bank where the
// options choose no other.
bool checkCombination(QzConvertOptions& parsed, const QzToolLocations& defaults, std::string& error)
{
    if (parsed.noBank && !parsed.bankPath.empty())
    {
        error = "--bank and --no-bank exclude each other";
        return false;
    }
    // The shipped bank is what runs unless --bank or --no-bank says
    // otherwise: --program and --preset choose from it, a session's tracks
    // take their programs from it, and --set changes the program that would
    // otherwise run.
    if (!parsed.noBank && parsed.bankPath.empty())
    {
        // The shipped path may itself be empty, as addSettingsOptions allows for; defaultBank
        // tells later users that the path did not come from --bank.
        parsed.bankPath = defaults.drumBankPath;
        parsed.defaultBank = true;
    }
    // Stands after the default, so --align alone works with the shipped bank; it is refused with
    // --no-bank or when the shipped bank's path is unknown.
    if (parsed.align && parsed.bankPath.empty())
    {
        error = "--align uses the note offsets beside a bank: give --bank FILE.fxb (with "
                "--no-bank no bank is loaded)";
        return false;
    }
    // Asking for help must not fail for want of an input, so the remaining checks are passed over;
    // the two conflicts above still count.
    if (parsed.help || parsed.version)
        return true;
    // One input is a plain conversion (whose -o must be a file); several, or
    // one into OUTDIR/ or with --csv-dir, a batch.
    const bool intoFolder = !parsed.output.empty() && parsed.output.back() == '/';
    // Parsing puts every input into batchInputs. A lone one moves to input, and from here on at
    // most one of the two is filled. Only the slash is looked at, not the disk: "a.wav -o midi" is
    // a plain conversion to a file called midi, "a.wav -o midi/" a batch of one.
    if (parsed.batchInputs.size() == 1 && !intoFolder && parsed.csvDir.empty())
    {
        parsed.input = parsed.batchInputs.front();
        parsed.batchInputs.clear();
    }
    // The batch leaves before checkOutputNames, since its outputs are named by qzBatchOutputName
    // with .mid and .csv. A line with both several inputs and --track also goes this way and is
    // refused there.
    if (!parsed.batchInputs.empty())
        return checkBatch(parsed, error);
    // With --csv-dir a single input would have become a batch, so a line that gets here has no
    // plain input at all.
    if (!parsed.csvDir.empty())
    {
        error = "--csv-dir is for several inputs at once: give them, and -o OUTDIR/";
        return false;
    }
    if (!checkOutputNames(parsed, error))
        return false;
    if (parsed.tracks.empty())
        return checkSingle(parsed, error);
    if (!checkTracks(parsed, error))
        return false;
    if (parsed.output.empty())
    {
        error = "no MIDI file to write: give -o OUTPUT.mid";
        return false;
    }
    // The empty output is refused first; otherwise two paths not given would be equal here.
    // Sessions compare these two alone because checkTracks has ruled out the other outputs.
    if (parsed.output == parsed.csvPath)
    {
        error = "'" + parsed.output + "' is named for two outputs";
        return false;
    }
    return true;
}

} // namespace

// Splits at the last '=', so a file name may hold one: "take=2.wav=3" gives the file "take=2.wav"
// and the program 3. A program name with '=' in it can therefore not be given here. Both parts
// must be non-empty, or the text is refused.
bool readTrackOption(const std::string& text, QzTrackOption& track, std::string& error)
{
    const std::string::size_type at = text.rfind('=');
    if (at == std::string::npos || at == 0 || at + 1 == text.size())
    {
        error = "--track needs FILE=PROGRAM (a program number or name), got '" + text + "'";
        return false;
    }
    track = {text.substr(0, at), text.substr(at + 1)};
    return true;
}

// Reads a level with its unit, and writes db only when the text parses and lies in 0 to 40, both
// ends included, so a failure leaves the earlier margin.
bool readBleedMargin(const std::string& text, double& db, std::string& error)
{
    double value = 0.0;
    std::string reason;
    if (!qzParseLevel(text, value, reason))
    {
        error = "--bleed-margin: " + reason;
        return false;
    }
    if (value < 0.0 || value > cMaxBleedMarginDb)
    {
        error = "--bleed-margin needs decibels from 0dB to 40dB, got '" + text + "'";
        return false;
    }
    db = value;
    return true;
}

// The table needs an options object for its handlers to refer to, but nothing is parsed here and
// the object is thrown away.
std::string convertUsage(const QzToolLocations& defaults)
{
    QzConvertOptions unused;
    return makeTable(defaults, unused).helpText();
}

std::string convertManPage(const QzToolLocations& defaults, const std::string& version,
                           const std::string& furtherSections)
{
    QzConvertOptions unused;
    return makeTable(defaults, unused).manPage(version, furtherSections);
}

// Works on a local object and assigns it at the end, so the caller's options stay untouched when
// parsing or a check fails.
bool parseConvertOptions(int argc, const char* const* argv, const QzToolLocations& defaults,
                         QzConvertOptions& options, std::string& error)
{
    QzConvertOptions parsed;
    // Set before parsing, so that --plugin overwrites it. The shipped bank has to wait for
    // checkCombination, because it depends on neither --bank nor --no-bank having been given.
    parsed.pluginPath = defaults.pluginPath;
    const QzOptionTable table = makeTable(defaults, parsed);
    // Every input is taken; the checks tell one from several.
    const auto input = [&parsed](const std::string& word, std::string&)
    {
        parsed.batchInputs.push_back(word);
        return true;
    };
    // checkCombination runs only after a successful parse, and it is more than a check: it moves a
    // lone input and fills in bankPath.
    if (!table.parse(argc, argv, input, error) || !checkCombination(parsed, defaults, error))
        return false;
    options = parsed;
    return true;
}
