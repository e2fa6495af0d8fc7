#include "QzFitOptions.h"

#include "QzNoteOffsets.h"
#include "QzNumberText.h"
#include "QzUnitNumber.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{

constexpr int cMaxRounds = 10000;
constexpr int cMaxThreads = 64;

bool parseNotePair(const std::string& text, long& from, long& to)
{
    const std::string::size_type at = text.find('=');
    return at != std::string::npos && qzParseInteger(text.substr(0, at), 0, 127, from) &&
           qzParseInteger(text.substr(at + 1), 0, 127, to);
}

} // namespace

std::string fitUsage(const QzToolLocations& defaults)
{
    const std::string unknown = "(not found: this program cannot tell its own folder)";
    const std::string defaultPluginPath =
        defaults.pluginPath.empty() ? unknown : defaults.pluginPath;
    const std::string bank = defaults.drumBankPath.empty() ? unknown : defaults.drumBankPath;
    return "Usage: qztympora-fit AUDIO TRUTH [AUDIO TRUTH ...] --note N [--note N ...]\n"
           "                     [options] --save-bank FILE.fxb\n"
           "       qztympora-fit AUDIO TRUTH [...] --evaluate [--bank FILE.fxb] [--program N]\n"
           "       qztympora-fit --track FILE=PROGRAM [...] TRUTH [...] [--bank FILE.fxb]\n"
           "                     (--evaluate | --program N --note N ... --save-bank FILE.fxb)\n"
           "\n"
           "Finds the band settings that catch a drum's hits: for every --note, one band\n"
           "(bands 1, 2, ... in the order given) whose filter type, cutoff, Q and gain,\n"
           "attack and release, threshold, hysteresis and minimum inter-onset time give\n"
           "the best F-measure of that note against the ground truth at +-20 ms and\n"
           "+-50 ms. Every candidate runs through the plug-in binary as a host runs it;\n"
           "one pass of a recording tries 24 candidates, one per band. Then each band's\n"
           "velocity compander is fitted to the true velocities, and the program is\n"
           "written into the bank.\n"
           "\n"
           "Recordings:\n"
           "  AUDIO TRUTH              a recording and its ground truth (a MIDI file,\n"
           "                           or CSV with a header: time_s or time, note, and\n"
           "                           velocity 1..127 or level 0..1); fitted on\n"
           "  --judge AUDIO TRUTH      a held-out recording: reported, not fitted on\n"
           "  --track FILE=PROGRAM     one microphone of a multitrack session, converted\n"
           "                           with that program of --bank as qztympora-convert\n"
           "                           --track does (bleed rejection between the tracks\n"
           "                           on; --no-bleed-rejection, --bleed-margin DB); the\n"
           "                           truth file after a session's tracks is its one\n"
           "                           ground truth. --evaluate judges every track on the\n"
           "                           notes its program sends; otherwise the tracks of\n"
           "                           program --program are fitted on, each candidate's\n"
           "                           notes through the session's bleed rejection\n"
           "  --alias FROM=TO          count truth note FROM as note TO (46=42: open\n"
           "                           hi-hats as hi-hats)\n"
           "  --min-velocity V         hits quieter than velocity V need not be found:\n"
           "                           a note on one counts neither way\n"
           "\n"
           "Fitting:\n"
           "  --note N                 fit a band for note N (repeatable, at most 24\n"
           "                           bands); a note given again gets one more band, and\n"
           "                           its bands' notes count together\n"
           "  --channel N              MIDI channel of the notes, 1 to 16 (default 10)\n"
           "  --explore N              rounds of random candidates (default 3)\n"
           "  --rounds N               rounds refining the best ones (default 16)\n"
           "  --passes N               passes per round (default 4)\n"
           "  --sweep-every N          make every Nth refining round a sweep of single\n"
           "                           settings of the best over their range (default 0:\n"
           "                           none)\n"
           "  --scan-times T,T,...     after the search, keep the velocity scan time (a\n"
           "                           setting of the whole program, 1 to 80 ms: 10ms,\n"
           "                           20ms) whose velocities match the true ones best\n"
           "                           (default: the program's own)\n"
           "  --velocity-weight W      share of the velocity correlation in the score,\n"
           "                           beside F at +-20 ms and at +-50 ms (default 0.25)\n"
           "  --seed N                 seed of the search (default 1); the same seed and\n"
           "                           counts give the same result on any machine and\n"
           "                           with any number of threads\n"
           "  --threads N              plug-in instances run at once (default: the\n"
           "                           processors, at most 6)\n"
           "\n"
           "Plug-in, programs and output:\n"
           "  --plugin PATH            VST 2 plug-in binary (default:\n"
           "                           " +
           defaultPluginPath +
           ")\n"
           "  --bank FILE.fxb          start from this bank's programs (default: the\n"
           "                           shipped drum bank, as the converter loads it:\n"
           "                           " +
           bank +
           ")\n"
           "  --no-bank                start from the plug-in's own default settings\n"
           "  --program N              the program to fit or evaluate (default 0)\n"
           "  --name TEXT              name the fitted program\n"
           "  --save-bank FILE.fxb     write the bank with the fitted program, and beside\n"
           "                           it FILE.fxb.offsets: each program's median note\n"
           "                           offsets (those beside --bank, with the fitted\n"
           "                           program's replaced), for the converter's --align\n"
           "  --save-preset FILE.fxp   write the fitted program alone\n"
           "  --evaluate               fit nothing: judge the program as it is, with\n"
           "                           its own bands and notes\n"
           "  --shift NOTE=OFFSET      with --evaluate: move the note's times, as the\n"
           "                           converter's --shift does (36=-5ms)\n"
           "  --no-level               fit and judge the recordings at their own levels,\n"
           "                           not at the reference level the converter feeds\n"
           "                           the program (stored as 'level off' beside the bank)\n"
           "  --no-attack              judge the notes at the bands' triggers, not moved\n"
           "                           onto the attacks as the converter places them\n"
           "  --align                  with --evaluate: move each note by minus the offset\n"
           "                           stored beside the bank, as the converter's --align\n"
           "                           does (--shift wins for its own note)\n"
           "  -q, --quiet              no progress bar\n"
           "  -h, --help               show this text\n"
           "  --version                show the version\n"
           "\n"
           "The summary table gives, per note and set, the hits, F-measure, precision\n"
           "and recall at +-20 ms and +-50 ms, the median offset of the notes from the\n"
           "hits (the converter's --shift NOTE=-OFFSET moves them onto the hits) and the\n"
           "correlation of note velocities with the true ones.\n";
}

bool parseFitOptions(int argc, const char* const* argv, const QzToolLocations& defaults,
                     QzFitOptions& options, std::string& error)
{
    QzFitOptions parsed;
    parsed.pluginPath = defaults.pluginPath;
    bool noBank = false;
    parsed.threads =
        std::max(1, std::min<int>(6, static_cast<int>(std::thread::hardware_concurrency())));
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (arg.empty() || arg[0] != '-')
        {
            positional.push_back(arg);
            continue;
        }
        auto value = [&](std::string& target) -> bool
        {
            if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '\0')
            {
                error = "option " + arg + " needs a value";
                return false;
            }
            target = argv[++i];
            return true;
        };
        auto integer = [&](long low, long high, long& target) -> bool
        {
            std::string text;
            if (!value(text))
                return false;
            if (!qzParseInteger(text, low, high, target))
            {
                error = arg + " needs a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", got '" + text + "'";
                return false;
            }
            return true;
        };
        std::string text;
        long number = 0;
        if (arg == "--track")
        {
            if (!value(text))
                return false;
            const std::string::size_type at = text.rfind('=');
            if (at == std::string::npos || at == 0 || at + 1 == text.size())
            {
                error = "--track needs FILE=PROGRAM (a program number or name), got '" + text + "'";
                return false;
            }
            // A track belongs to the session whose truth file follows it.
            if (parsed.sessions.size() <= positional.size())
                parsed.sessions.resize(positional.size() + 1);
            parsed.sessions[positional.size()].tracks.push_back(
                {text.substr(0, at), text.substr(at + 1)});
        }
        else if (arg == "--no-bleed-rejection")
            parsed.bleedRejection = false;
        else if (arg == "--bleed-margin")
        {
            double db = 0.0;
            std::string reason;
            if (!value(text))
                return false;
            if (!qzParseLevel(text, db, reason))
            {
                error = "--bleed-margin: " + reason;
                return false;
            }
            if (db < 0.0 || db > 40.0)
            {
                error = "--bleed-margin needs decibels from 0dB to 40dB, got '" + text + "'";
                return false;
            }
            parsed.bleedMarginDb = db;
        }
        else if (arg == "--judge")
        {
            QzFitRecording recording;
            if (!value(recording.audioPath) || !value(recording.truthPath))
            {
                error = "--judge needs an audio file and its ground truth";
                return false;
            }
            parsed.judge.push_back(recording);
        }
        else if (arg == "--note")
        {
            if (!integer(0, 127, number))
                return false;
            parsed.notes.push_back(static_cast<int>(number));
        }
        else if (arg == "--alias")
        {
            long from = 0, to = 0;
            if (!value(text))
                return false;
            if (!parseNotePair(text, from, to))
            {
                error = "--alias needs FROM=TO with notes 0 to 127, got '" + text + "'";
                return false;
            }
            parsed.aliases[static_cast<int>(from)] = static_cast<int>(to);
        }
        else if (arg == "--shift")
        {
            int note = 0;
            double seconds = 0.0;
            if (!value(text) || !parseNoteShift(text, note, seconds, error))
                return false;
            parsed.shifts[note] = seconds;
        }
        else if (arg == "--channel")
        {
            if (!integer(1, 16, number))
                return false;
            parsed.channel = static_cast<int>(number);
        }
        else if (arg == "--explore")
        {
            if (!integer(1, cMaxRounds, number))
                return false;
            parsed.exploreRounds = static_cast<int>(number);
        }
        else if (arg == "--rounds")
        {
            if (!integer(0, cMaxRounds, number))
                return false;
            parsed.refineRounds = static_cast<int>(number);
        }
        else if (arg == "--sweep-every")
        {
            if (!integer(0, cMaxRounds, number))
                return false;
            parsed.sweepEvery = static_cast<int>(number);
        }
        else if (arg == "--scan-times")
        {
            std::string text;
            if (!value(text))
                return false;
            parsed.scanTimes.clear();
            std::string::size_type from = 0;
            for (;;)
            {
                const std::string::size_type comma = text.find(',', from);
                const std::string item =
                    text.substr(from, comma == std::string::npos ? comma : comma - from);
                double seconds = 0.0;
                std::string reason;
                if (!qzParseTime(item, seconds, reason))
                {
                    error = "--scan-times: " + reason;
                    return false;
                }
                if (seconds < 0.001 - 1e-9 || seconds > 0.08 + 1e-9)
                {
                    error = "--scan-times needs times from 1 to 80 ms, separated by commas (10ms,"
                            "20ms), got '" +
                            text + "'";
                    return false;
                }
                parsed.scanTimes.push_back(seconds);
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        }
        else if (arg == "--min-velocity")
        {
            if (!integer(0, 127, number))
                return false;
            parsed.minimumVelocity = static_cast<int>(number);
        }
        else if (arg == "--velocity-weight")
        {
            if (!value(text))
                return false;
            char* end = nullptr;
            const double w = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(w >= 0.0 && w <= 10.0))
            {
                error = "--velocity-weight needs a number from 0 to 10, got '" + text + "'";
                return false;
            }
            parsed.velocityWeight = w;
        }
        else if (arg == "--passes")
        {
            if (!integer(1, cMaxRounds, number))
                return false;
            parsed.passesPerRound = static_cast<int>(number);
        }
        else if (arg == "--seed")
        {
            if (!integer(0, 2147483647L, number))
                return false;
            parsed.seed = static_cast<std::uint64_t>(number);
        }
        else if (arg == "--threads")
        {
            if (!integer(1, cMaxThreads, number))
                return false;
            parsed.threads = static_cast<int>(number);
        }
        else if (arg == "--program")
        {
            if (!integer(0, 1000000, number))
                return false;
            parsed.program = static_cast<int>(number);
        }
        else if (arg == "--plugin")
        {
            if (!value(parsed.pluginPath))
                return false;
        }
        else if (arg == "--bank")
        {
            if (!value(parsed.bankPath))
                return false;
        }
        else if (arg == "--name")
        {
            if (!value(parsed.programName))
                return false;
        }
        else if (arg == "--save-bank")
        {
            if (!value(parsed.saveBankPath))
                return false;
        }
        else if (arg == "--save-preset")
        {
            if (!value(parsed.savePresetPath))
                return false;
        }
        else if (arg == "--no-bank")
            noBank = true;
        else if (arg == "--evaluate")
            parsed.evaluate = true;
        else if (arg == "--align")
            parsed.align = true;
        else if (arg == "--no-attack")
            parsed.attack = false;
        else if (arg == "--no-level")
            parsed.levelCalibration = false;
        else if (arg == "-q" || arg == "--quiet")
            parsed.quiet = true;
        else if (arg == "-h" || arg == "--help")
            parsed.help = true;
        else if (arg == "--version")
            parsed.version = true;
        else
        {
            error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
    }
    if (parsed.help || parsed.version)
    {
        options = parsed;
        return true;
    }
    if (noBank && !parsed.bankPath.empty())
    {
        error = "--bank and --no-bank exclude each other";
        return false;
    }
    // As the converter runs it: the shipped drum bank unless told otherwise.
    if (!noBank && parsed.bankPath.empty())
    {
        if (defaults.drumBankPath.empty())
        {
            error = "cannot tell where this program lies, so not where the shipped drum bank "
                    "is: give --bank FILE.fxb, or --no-bank for the plug-in's own defaults";
            return false;
        }
        parsed.bankPath = defaults.drumBankPath;
        parsed.defaultBank = true;
    }
    if (!parsed.sessions.empty())
    {
        // Each session is its tracks and the truth file after them.
        if (parsed.sessions.size() > positional.size() || parsed.sessions.back().tracks.empty())
        {
            error = "with --track give each session's tracks, then its one truth file";
            return false;
        }
        for (std::size_t k = 0; k < positional.size(); ++k)
        {
            if (k >= parsed.sessions.size() || parsed.sessions[k].tracks.empty())
            {
                error = "truth file '" + positional[k] +
                        "' follows no --track: give each "
                        "session's tracks, then its one truth file";
                return false;
            }
            parsed.sessions[k].truthPath = positional[k];
        }
        if (!parsed.judge.empty())
        {
            error = "--judge takes a recording; judge sessions with --evaluate --track";
            return false;
        }
        if (parsed.evaluate)
        {
            if (!parsed.saveBankPath.empty() || !parsed.savePresetPath.empty())
            {
                error = "--evaluate changes nothing, so it writes no bank or preset";
                return false;
            }
            options = parsed;
            return true;
        }
        if (parsed.notes.empty() || parsed.bankPath.empty() ||
            (parsed.saveBankPath.empty() && parsed.savePresetPath.empty()))
        {
            error = "fitting in sessions needs --note N, a bank of the tracks' programs (not "
                    "--no-bank) and --save-bank or --save-preset";
            return false;
        }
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
        options = parsed;
        return true;
    }
    if (positional.size() % 2 != 0)
    {
        error = "recording '" + positional.back() +
                "' has no ground truth: give each audio file followed by its truth file";
        return false;
    }
    for (std::size_t i = 0; i < positional.size(); i += 2)
        parsed.train.push_back({positional[i], positional[i + 1]});
    if (parsed.train.empty() && (!parsed.evaluate || parsed.judge.empty()))
    {
        error = "no recordings: give AUDIO TRUTH pairs (see --help)";
        return false;
    }
    if (!parsed.evaluate)
    {
        if (parsed.notes.empty())
        {
            error = "no notes to fit: give --note N for every drum (for example --note 36)";
            return false;
        }
        if (parsed.notes.size() > 24)
        {
            error = "at most 24 notes: the plug-in has 24 bands";
            return false;
        }
        if (!parsed.shifts.empty() || parsed.align)
        {
            error = std::string(parsed.align ? "--align" : "--shift") +
                    " only works with --evaluate; the fit reports the offsets to use";
            return false;
        }
        if (parsed.saveBankPath.empty() && parsed.savePresetPath.empty())
        {
            error = "nothing to write: give --save-bank FILE.fxb or --save-preset FILE.fxp";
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
    else if (parsed.align && parsed.bankPath.empty())
    {
        error = "--align uses the note offsets beside a bank: give --bank FILE.fxb";
        return false;
    }
    options = parsed;
    return true;
}
