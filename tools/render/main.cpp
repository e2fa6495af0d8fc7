// qztympora-render: plays the drum generator's songs on sampled acoustic
// kits of Debian's SoundFont packages, for fitting band settings on real
// drum sounds and judging them on kits they were not fitted on; and plays
// MIDI drum tracks (a written rock beat among them) on those kits at any
// sample rate and level, to hear how detection copes with what drummers play.
#include "QzDrumSong.h"
#include "QzGroundTruth.h"
#include "QzMessageText.h"
#include "QzNoteRender.h"
#include "QzNumberText.h"
#include "QzOptionTable.h"
#include "QzPeakLevel.h"
#include "QzRockBeat.h"
#include "QzSampledKit.h"
#include "QzSampledSong.h"
#include "QzSongArguments.h"
#include "QzSongFiles.h"
#include "QzSoundFontKit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int cDefaultSongsPerKit = 2;
// Must not exceed the distance of 100 between the kits' first seeds (see firstSeed), or one kit's
// last songs would share seeds with the next kit's first ones.
constexpr int cMaxSongsPerKit = 100;
const char* const cDefaultSoundFontFolder = "/usr/share/sounds";
constexpr int cMinRate = 22050, cMaxRate = 96000; // what the synthesiser renders at
constexpr double cDefaultPeakDb = -6.0;

// The overheads are left out here because writeSong adds them only for the whole-kit style.
const QzMicrophone cStems[] = {QzMicrophone::Kick, QzMicrophone::Snare, QzMicrophone::HiHat,
                               QzMicrophone::Toms};

// How --set plays its songs: as written, or (sparseBars > 0) as the
// stems of drums that play sparsely, with the bleed at bleedDb unless NaN.
struct QzSetPlaying
{
    // 0 means the songs as written; --sparse accepts 1 to 16, so a given value cannot be mistaken
    // for it.
    int sparseBars = 0;
    // NaN marks the option as not given, since 0 dB is a level the user may ask for.
    double bleedDb = NAN;
};

// The command line: a set of songs, one song on one kit, the rock beat's
// MIDI file, or a MIDI file on one kit.
struct QzRenderOptions
{
    QzSetPlaying playing;
    std::string setDir;
    std::string kitName;
    std::string outDir;
    std::vector<std::string> operands;
    std::string beatPath;
    std::string midiPath;
    // Only a MIDI render uses another rate; the generated songs stay at the default, which their
    // sample positions are counted in.
    int rate = QzDrumSong::cSampleRate;
    double peakDb = cDefaultPeakDb;
    // One flag serves both options, as main only has to know that either was given without --midi.
    bool havePeak = false; // --rate or --peak given
    std::string soundFontFolder = cDefaultSoundFontFolder;
    std::uint64_t seed = 0;
    // Kept apart from the seed because 0 is a seed like any other, so the value alone cannot tell
    // whether --seed was given.
    bool haveSeed = false;
    // 64 bits wide because the parser writes straight into it; main narrows it after the option's
    // check has limited it to 100.
    std::uint64_t songs = cDefaultSongsPerKit;
    double seconds = cDefaultSongSeconds;
    QzSongStyle style = QzSongStyle::Groove;
    QzSongTiming timing;
    bool timed = false; // --tempo or --swing given
    bool list = false;
    bool help = false;
};

// The callbacks keep references to parsed and fill it while the table parses, so parsed must
// outlive the table. Each one checks its own value only and reports a bad one through error; which
// options go together is checked in main and renderMidi, because options may come in any order.
QzOptionTable makeTable(QzRenderOptions& parsed)
{
    using Values = std::vector<std::string>;
    QzOptionTable table("qztympora-render", "play drum songs on sampled SoundFont kits");
    table.addUsage("--set DIR [--songs N] [--seconds S] [--soundfonts DIR]");
    table.addUsage("--set DIR --sparse BARS [--bleed L] [--songs N] [--seconds S]");
    table.addUsage("--kit NAME --seed N [--seconds S] [--soundfonts DIR]\n"
                   "[--tempo BPM] [--swing S] DIR");
    table.addUsage("--midi FILE --kit NAME [--rate HZ] [--peak DB] [--soundfonts DIR]\n"
                   "OUTPUT.wav TRUTH.csv");
    table.addUsage("--write-beat FILE.mid");
    table.addUsage("--list");
    table.addDescription(
        "Plays the songs of qztympora-drumgen (grooves, accents, ghost notes, flams,\n"
        "open and closed hi-hats, fills, crashes) on sampled drum kits of SoundFonts\n"
        "and writes, per song, the full mix (with bass, keys, room and noise), one\n"
        "close-microphone stem per drum with the bleed of the others, and the ground\n"
        "truth: mix-KIT-sN.wav, kick-KIT-sN.wav, snare-KIT-sN.wav, hihat-KIT-sN.wav,\n"
        "toms-KIT-sN.wav and truth-KIT-sN.csv (mono 32-bit float, 44100 Hz; the\n"
        "truth as qztympora-drumgen writes it).\n"
        "\n"
        "With --midi, plays the note-ons of a MIDI file (of every channel, as General\n"
        "MIDI drum notes) on one kit: a mono recording of the kit alone at the rate and\n"
        "peak level asked for, and its truth (each hit where its sound's first audible\n"
        "sample lies). --write-beat writes a rock beat to play so: 16 bars at 100 BPM,\n"
        "hi-hat eighths, kick and hi-hat together on 1 and on the \"and\" of 3, snare\n"
        "accents (velocity 100 to 127) on 2 and 4 and 32 ghost snares (25 to 40).");
    table.addOption("--set", "DIR",
                    "N songs (default 2) of S seconds (default 30) on\n"
                    "every kit, the fitting kits' songs in DIR/fit and\n"
                    "the held-out kits' in DIR/heldout",
                    QzOptionTable::storeText(parsed.setDir));
    table.addOption("--songs", "N", "songs per kit with --set, 1 to 100 (default 2)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // An out-of-range count has already been stored when this fails, but a
                        // failed parse ends the program before it is used.
                        if (qzParseUnsigned(values[0].c_str(), parsed.songs) && parsed.songs >= 1 &&
                            parsed.songs <= cMaxSongsPerKit)
                            return true;
                        error = "--songs needs a count of 1 to " + std::to_string(cMaxSongsPerKit) +
                                ", got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--style", "groove|kit",
                    "groove (default): kick, snare and hi-hat grooves\n"
                    "with three-tom fills and crashes; kit: the whole\n"
                    "kit (open-closed hi-hat figures, pedal hats, ride\n"
                    "and bell, fills over five toms, crash accents with\n"
                    "the kick), and also overheads-KIT-sN.wav, an\n"
                    "overhead pair's mix of the same song",
                    [&parsed](const Values& values, std::string& error)
                    {
                        if (QzDrumSong::styleForName(values[0], parsed.style))
                            return true;
                        error = "--style needs groove or kit, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--kit", "NAME", "one song on this kit (see --list), into DIR",
                    QzOptionTable::storeText(parsed.kitName));
    table.addOption("--seed", "N", "the seed of that song",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // Set before the number is checked, which does no harm because a bad
                        // number ends the program.
                        parsed.haveSeed = true;
                        if (qzParseUnsigned(values[0].c_str(), parsed.seed))
                            return true;
                        error = "--seed needs a number, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--seconds", "S", "length of each song, 3 to 3600 (default 30)",
                    [&parsed](const Values& values, std::string& error)
                    { return qzParseSongSeconds(values[0].c_str(), parsed.seconds, error); });
    table.addOption("--tempo", "BPM",
                    "with --kit: the song's tempo, 40 to 300, as\n"
                    "qztympora-drumgen takes it (default: drawn from the\n"
                    "seed)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // Shared with --swing: the modes that refuse a timing refuse both, so they
                        // need not know which one was given.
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
    table.addOption("--sparse", "BARS",
                    "with --set: instead of the songs, the stems of\n"
                    "drums that play sparsely: per song and stem, the\n"
                    "stem's own drums keep only the first hit of every\n"
                    "BARS bars (1 to 16; the others play on), into\n"
                    "DIR/fit/KIND/ and DIR/heldout/KIND/ (KIND kick,\n"
                    "snare, hihat or toms) as KIND-KIT-sN.wav with\n"
                    "their own truth-KIT-sN.csv",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // Parsed into a wide local first, so that a huge number fails the range
                        // check instead of being cut down to a small int.
                        std::uint64_t bars = 0;
                        if (qzParseUnsigned(values[0].c_str(), bars) && bars >= 1 && bars <= 16)
                        {
                            parsed.playing.sparseBars = static_cast<int>(bars);
                            return true;
                        }
                        error =
                            "--sparse needs a count of bars from 1 to 16, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--bleed", "L",
                    "with --sparse: every other drum bleeds into the\n"
                    "stems L down (-60dB to 0dB), not 10 to 25 dB",
                    [&parsed](const Values& values, std::string& error)
                    {
                        const std::string& text = values[0];
                        double db = 0.0;
                        // The unit is required: "-20dB" splits into "-20" and "dB" and is taken,
                        // while "-20" fails on its ending and a bare "dB" on its length. The range
                        // includes both ends.
                        if (text.size() > 2 && text.compare(text.size() - 2, 2, "dB") == 0 &&
                            qzParseNumber(text.substr(0, text.size() - 2), db) && db >= -60.0 &&
                            db <= 0.0)
                        {
                            parsed.playing.bleedDb = db;
                            return true;
                        }
                        error = "--bleed needs a level from -60dB to 0dB, got '" + text + "'";
                        return false;
                    });
    table.addOption("--midi", "FILE",
                    "play this MIDI file's drum notes on --kit NAME into\n"
                    "OUTPUT.wav, its truth into TRUTH.csv",
                    QzOptionTable::storeText(parsed.midiPath));
    table.addOption("--rate", "HZ",
                    "with --midi: the sample rate, 22050 to 96000\n"
                    "(default 44100), rendered at that rate",
                    [&parsed](const Values& values, std::string& error)
                    {
                        // As with --sparse, the wide local is checked before the value is narrowed
                        // to int.
                        std::uint64_t rate = 0;
                        // Marks --rate too, so main can refuse it when there is no MIDI file to
                        // render.
                        parsed.havePeak = true;
                        if (qzParseUnsigned(values[0].c_str(), rate) && rate >= cMinRate &&
                            rate <= cMaxRate)
                        {
                            parsed.rate = static_cast<int>(rate);
                            return true;
                        }
                        error = "--rate needs a sample rate of " + std::to_string(cMinRate) +
                                " to " + std::to_string(cMaxRate) + " Hz, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--peak", "DB",
                    "with --midi: the recording's peak level, -60 to 0\n"
                    "dBFS (default -6)",
                    [&parsed](const Values& values, std::string& error)
                    {
                        parsed.havePeak = true;
                        // The bounds are written as conditions to be met, so a NaN would be
                        // refused as well. 0 dB is full scale, the highest level accepted.
                        if (qzParseNumber(values[0], parsed.peakDb) && parsed.peakDb >= -60.0 &&
                            parsed.peakDb <= 0.0)
                            return true;
                        error = "--peak needs a level of -60 to 0 dB, got '" + values[0] + "'";
                        return false;
                    });
    table.addOption("--write-beat", "FILE.mid", "write the rock beat as a MIDI file",
                    QzOptionTable::storeText(parsed.beatPath));
    table.addOption("--soundfonts", "DIR",
                    "the folder holding sf2/ and sf3/ (default\n"
                    "/usr/share/sounds)",
                    QzOptionTable::storeText(parsed.soundFontFolder));
    table
        .addSwitch("--list", "the kits, their SoundFont presets and sets",
                   [&parsed] { parsed.list = true; })
        .ends = true;
    table.addSwitch("-h, --help", "show this text", [&parsed] { parsed.help = true; }).ends = true;
    table.addExample("--list");
    table.addExample("--kit fluidr3-power --seed 7 --seconds 20 out/");
    table.addExample("--set realkits --songs 2");
    table.addExample("--write-beat beat.mid");
    table.addExample("--midi beat.mid --kit timgm6mb-standard --rate 48000 --peak -20\n"
                     "beat.wav beat.csv");
    return table;
}

// Returns the exit status, so callers can report and leave in one statement: return fail(error).
int fail(const std::string& message)
{
    std::fprintf(stderr, "qztympora-render: %s\n", qzPrintable(message).c_str());
    return 1;
}

// Works by pointer distance, so kit must be an element of the list in all(), not a copy of one.
// Seeds, mix balances and levels derive from this position: inserting or reordering kits changes
// the songs of every kit that moves.
int kitIndex(const QzSampledKit& kit)
{
    return static_cast<int>(&kit - QzSampledKit::all().data());
}

// Every song has a groove of its own (its seed) and a balance of its own in
// the mix (the generator's kit number, whose mix gains the mix takes).
bool writeSong(const QzSampledKit& kit, QzSoundFontKit& sounds, std::uint64_t seed, double seconds,
               const std::string& dir, std::string& error,
               const QzSongTiming& timing = QzSongTiming(), QzSongStyle style = QzSongStyle::Groove)
{
    // Each kit has a block of 1000 balances to itself and the seed picks within it: kit index 2
    // with seed 1201 gives 5000 + 2000 + 201 = 7201.
    const int balance = 5000 + kitIndex(kit) * 1000 + static_cast<int>(seed % 1000);
    const QzDrumSong song(balance, seed, seconds, timing, style);
    // Spreads neighbouring seeds far apart and uses the small kit index to tell kits with the same
    // seed apart: seed 1201 on kit index 2 gives 1201003603 + 2. A very large seed wraps around,
    // which unsigned arithmetic defines, so it still gives the same levels on every run.
    const QzSampledSong sampled(song, sounds,
                                seed * 1000003ull + static_cast<std::uint64_t>(kitIndex(kit)));
    // Kit and seed together name a song, for example "-fluidr3-standard-s1001", so songs of
    // several kits can share one folder.
    const std::string suffix = std::string("-") + kit.name + "-s" + std::to_string(seed);
    // The first failure stops the writing and leaves its reason in error; files written before it
    // stay in the folder.
    if (!qzWriteSongTruth(song, dir + "/truth" + suffix + ".csv", error) ||
        !qzWriteSongWav(dir + "/mix" + suffix + ".wav", sampled.renderMix(), error))
        return false;
    for (QzMicrophone microphone : cStems)
        if (!qzWriteSongWav(dir + "/" + QzDrumSong::nameOf(microphone) + suffix + ".wav",
                            sampled.renderStem(microphone), error))
            return false;
    // The overheads come from the same sampled song as the mix and the stems, so one truth file
    // serves them all.
    if (style == QzSongStyle::WholeKit &&
        !qzWriteSongWav(dir + "/overheads" + suffix + ".wav", sampled.renderOverheads(), error))
        return false;
    return true;
}

// The stems of one song whose drum plays sparsely: per stem, the song with
// that microphone's drums thinned to one hit per `bars` bars, into
// DIR/KIND/KIND-KIT-sN.wav with its own truth DIR/KIND/truth-KIT-sN.csv.
bool writeSparseStems(const QzSampledKit& kit, QzSoundFontKit& sounds, std::uint64_t seed,
                      double seconds, int bars, double bleedDb, const std::string& dir,
                      std::string& error)
{
    const int balance = 5000 + kitIndex(kit) * 1000 + static_cast<int>(seed % 1000);
    const std::string suffix = std::string("-") + kit.name + "-s" + std::to_string(seed);
    for (QzMicrophone microphone : cStems)
    {
        // Built anew for every stem, because thinning changes the song and the next stem needs its
        // own drums thinned from the full groove. The same balance and seed bring back the same
        // groove each time.
        QzDrumSong song(balance, seed, seconds);
        // Must come before the sampled song is built, whose constructor already sounds the hits.
        // The truth written below is taken from the thinned song too, so it lists only the hits
        // that remain.
        song.keepOneHitPer(microphone, bars);
        // The same level seed as in writeSong, so a stem draws the same bleed, delays, noise and
        // peak level as its counterpart in a set that is not sparse.
        QzSampledSong sampled(song, sounds,
                              seed * 1000003ull + static_cast<std::uint64_t>(kitIndex(kit)));
        // Without --bleed the value is NaN and the drawn levels stay in force.
        if (!std::isnan(bleedDb))
            sampled.setBleedDb(bleedDb);
        // One folder per kind is needed because the truth files of the four stems have the same
        // name but different hits.
        const std::string kindDir = dir + "/" + QzDrumSong::nameOf(microphone);
        if (!qzMakeDirectory(kindDir, error) ||
            !qzWriteSongTruth(song, kindDir + "/truth" + suffix + ".csv", error) ||
            !qzWriteSongWav(kindDir + "/" + QzDrumSong::nameOf(microphone) + suffix + ".wav",
                            sampled.renderStem(microphone), error))
            return false;
    }
    return true;
}

// Leaves the sample rate at its default, the songs' own rate; a sound rendered at another rate
// would play at the wrong pitch in a song.
bool openKit(const QzSampledKit& kit, const std::string& soundFontFolder, QzSoundFontKit& sounds,
             std::string& error)
{
    return sounds.open(soundFontFolder + "/" + kit.soundFont, kit.bank, kit.preset, error);
}

// The first song seed of a kit: the kits' songs never share a groove.
std::uint64_t firstSeed(const QzSampledKit& kit)
{
    // Kit index 0 starts at 1001 and kit index 3 at 1301, which leaves each kit 100 seeds before
    // the next one's begin.
    return 1001 + static_cast<std::uint64_t>(kitIndex(kit)) * 100;
}

// printf's formatting, appended to text.
__attribute__((format(printf, 2, 3))) void appendFormatted(std::string& text, const char* format,
                                                           ...)
{
    // Two lists are needed because the measuring pass uses one up and the text is formatted in a
    // second pass.
    std::va_list arguments, measuring;
    va_start(arguments, format);
    va_copy(measuring, arguments);
    // With no buffer, vsnprintf only returns the length it would write, without the closing null.
    // A negative result means a formatting error, and the text is then left as it was.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0)
    {
        const std::size_t start = text.size();
        // One character more than the length, because vsnprintf also writes a closing null; the
        // resize after it takes that null off again. For a result of 5 characters the text grows
        // by 6 and then shrinks by 1.
        text.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[start], static_cast<std::size_t>(length) + 1, format, arguments);
        text.resize(start + static_cast<std::size_t>(length));
    }
    va_end(arguments);
}

// DIR/README.txt: what the set holds, for whoever uses the folder.
bool writeSetReadme(const std::string& dir, int songsPerKit, double seconds, QzSongStyle style,
                    std::string& error)
{
    std::string text;
    // This whole text is a printf format: its %d and %.0f take the two arguments at the very end,
    // and a percent sign added to the wording would have to be doubled.
    appendFormatted(text,
                    "Drum recordings of sampled kits, written by qztympora-render --set.\n"
                    "\n"
                    "The songs of qztympora-drumgen (grooves with accents and ghost notes, flams,\n"
                    "eighth to thirty-second hi-hat figures, open hi-hats choked by the next\n"
                    "hi-hat, tom fills, crashes; human timing and velocity) played on sampled\n"
                    "acoustic kits of Debian's SoundFont packages with libfluidsynth: %d songs of\n"
                    "%.0f s per kit, every song with a groove (seed) of its own.\n"
                    "\n"
                    "fit/      the songs of the fitting kits\n"
                    "heldout/  the songs of the held-out kits, to judge settings fitted on fit/\n"
                    "\n"
                    "Per song, KIT the kit's name and N the song's seed:\n"
                    "  mix-KIT-sN.wav    full mix: all drums, bass, keys, room reverb, noise\n"
                    "  kick-KIT-sN.wav   close microphone of the kick drum\n"
                    "  snare-KIT-sN.wav  close microphone of the snare drum\n"
                    "  hihat-KIT-sN.wav  close microphone of the hi-hat\n"
                    "  toms-KIT-sN.wav   close microphone of the three toms\n"
                    "  truth-KIT-sN.csv  ground truth, one line per hit:\n"
                    "                    time_s,sample,instrument,note,velocity\n"
                    "                    instrument kick, snare, hihat, hihat-open, tom-high,\n"
                    "                    tom-mid, tom-low, crash; General MIDI note 36, 38, 42,\n"
                    "                    46, 50, 47, 43, 49; velocity 1 to 127\n"
                    "All files of a song have the same length; mono 32-bit float WAV, 44100 Hz.\n"
                    "A hit's time is the first audible sample of its sound (the kits' samples\n"
                    "begin with up to 3 ms of near-silence, which is cut).\n"
                    "\n"
                    "Every stem holds its own drums and the bleed of every other drum and the\n"
                    "cymbals (crashes), each 10 to 25 dB down, 0.5 to 3 ms late and low-passed,\n"
                    "drawn per song and microphone, and a noise floor. Every recording peaks\n"
                    "at its own level between -12 and -1 dBFS; the mix's drum balance differs\n"
                    "per song.\n"
                    "\n"
                    "Kits (SoundFont file below /usr/share/sounds, bank:preset, set):\n",
                    songsPerKit, seconds);
    // The last column uses the folder names that writeSet sorts the kits into, so a reader can
    // find a kit's files from this table.
    for (const QzSampledKit& kit : QzSampledKit::all())
        appendFormatted(text, "  %-20s %-32s %3d:%-3d %s\n", kit.name, kit.soundFont, kit.bank,
                        kit.preset, kit.heldOut ? "heldout" : "fit");
    // Appended as plain text, not as a format, so percent signs need no doubling from here on.
    text += "The held-out kits' kick and snare samples are in no fitting kit (MuseScore\n"
            "General's drums are edited FluidR3 samples, so both SoundFonts' Power and\n"
            "Jazz kits are held out). The hi-hats are not so apart: the two AVL kits\n"
            "share theirs, and FluidR3's kits (and MuseScore's Power and Jazz) share one\n"
            "set of cymbals.\n";
    // Only whole-kit songs have these extra voices and the overheads file, so the groove sets'
    // text leaves them out.
    if (style == QzSongStyle::WholeKit)
        text += "\n"
                "These songs play the whole kit (--style kit): open-closed hi-hat figures and\n"
                "pedal hats (hihat-pedal, 44), ride patterns with bell hits (ride 51,\n"
                "ride-bell 53), fills over five toms (tom-high-mid 48, tom-mid 47,\n"
                "tom-low-mid 45, tom-low 43, tom-floor 41) and crash accents with the kick.\n"
                "overheads-KIT-sN.wav is an overhead pair over the same song: cymbals and\n"
                "hi-hat loud, snare and toms 3 to 10 dB down, the kick 10 to 18 dB down.\n";
    return qzWriteTextFile(dir + "/README.txt", text, error);
}

// Stops at the first failure and returns the exit status; folders and songs written up to then
// stay.
int writeSet(const std::string& dir, int songsPerKit, double seconds,
             const std::string& soundFontFolder, const QzSetPlaying& playing, QzSongStyle style)
{
    std::string error;
    // The order matters: the parent folder is made before the two inside it, and the README needs
    // the parent to be there.
    if (!qzMakeDirectory(dir, error) || !qzMakeDirectory(dir + "/fit", error) ||
        !qzMakeDirectory(dir + "/heldout", error) ||
        !writeSetReadme(dir, songsPerKit, seconds, style, error))
        return fail(error);
    for (const QzSampledKit& kit : QzSampledKit::all())
    {
        // One synthesiser per kit, shared by all its songs so that a hit sound rendered for one is
        // reused by the next. It is freed with its cached sounds before the following kit loads
        // its SoundFont.
        QzSoundFontKit sounds;
        if (!openKit(kit, soundFontFolder, sounds, error))
            return fail(error);
        const std::string partDir = dir + (kit.heldOut ? "/heldout" : "/fit");
        for (int s = 0; s < songsPerKit; ++s)
        {
            // With two songs per kit, kit index 1 plays seeds 1101 and 1102.
            const std::uint64_t seed = firstSeed(kit) + static_cast<std::uint64_t>(s);
            // Both writers return true on success, hence the negation in each branch. The sparse
            // one takes no style, which main has made sure is the default by then.
            if (playing.sparseBars > 0
                    ? !writeSparseStems(kit, sounds, seed, seconds, playing.sparseBars,
                                        playing.bleedDb, partDir, error)
                    : !writeSong(kit, sounds, seed, seconds, partDir, error, QzSongTiming(), style))
                return fail(error);
        }
    }
    return 0;
}

// Plays a MIDI file's notes on one kit into a recording and its truth.
int renderMidi(const QzRenderOptions& options)
{
    // Exactly two operands, in the order recording, then truth; the operand callback has already
    // refused a third.
    if (options.operands.size() != 2)
        return fail("--midi FILE takes an output WAV file and a truth CSV file");
    // Refused instead of silently ignored, since a MIDI file brings its own notes and timing and
    // the recording has no bleed.
    if (!options.setDir.empty() || options.haveSeed || options.timed ||
        options.playing.sparseBars > 0 || !std::isnan(options.playing.bleedDb))
        return fail("--midi takes no --set, --seed, --tempo, --swing, --sparse or --bleed");
    if (options.kitName.empty())
        return fail("--midi FILE needs --kit NAME (see --list)");
    const QzSampledKit* kit = QzSampledKit::find(options.kitName);
    if (kit == nullptr)
        return fail("unknown kit '" + options.kitName + "' (see --list)");
    QzGroundTruth notes;
    std::string error;
    // Read before the SoundFont is loaded, so a bad MIDI file is reported without that wait.
    if (!readGroundTruth(options.midiPath, {}, notes, error))
        return fail(error);
    QzSoundFontKit sounds;
    // Opened directly because openKit has no parameter for the rate. The same rate must go to the
    // kit, the note render and the WAV writer, or hits would shift in time and pitch.
    if (!sounds.open(options.soundFontFolder + "/" + kit->soundFont, kit->bank, kit->preset, error,
                     options.rate))
        return fail(error);
    QzNoteRender render(notes, sounds, options.rate);
    // Scaling changes levels only, so the positions in the truth written afterwards still fit the
    // recording.
    qzScaleToPeak(render.getSamples(), options.peakDb);
    if (!qzWriteSongWav(options.operands[0], render.getSamples(), error, false, nullptr,
                        options.rate) ||
        !render.writeTruth(options.operands[1], error))
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QzRenderOptions options;
    const QzOptionTable table = makeTable(options);
    // Takes up to two words because --midi needs two; the modes that allow fewer check the count
    // once the mode is known.
    const auto operand = [&options](const std::string& word, std::string& error)
    {
        if (options.operands.size() == 2)
        {
            error = "unexpected argument '" + word + "'";
            return false;
        }
        options.operands.push_back(word);
        return true;
    };
    std::string error;
    if (!table.parse(argc, argv, operand, error))
        return fail(error);
    // Help and the kit list are answered before any check of how the options combine, so they also
    // work beside options that would not fit together.
    if (options.help)
    {
        std::printf("%s", table.helpText().c_str());
        return 0;
    }
    if (options.list)
    {
        for (const QzSampledKit& kit : QzSampledKit::all())
            std::printf("%-20s %-32s %3d:%-3d %s\n", kit.name, kit.soundFont, kit.bank, kit.preset,
                        kit.heldOut ? "heldout" : "fit");
        return 0;
    }
    if (!options.beatPath.empty())
    {
        // The program name, the option and the file name make three; anything beyond that is
        // refused.
        if (argc != 3)
            return fail("--write-beat FILE.mid takes nothing else");
        if (!QzRockBeat::writeMidiFile(options.beatPath, error))
            return fail(error);
        return 0;
    }
    // Branches off before the checks below, which describe the song modes; renderMidi makes its
    // own.
    if (!options.midiPath.empty())
        return renderMidi(options);
    // No MIDI file was given if this is reached, and the songs have a fixed rate and draw their
    // peak levels themselves.
    if (options.havePeak)
        return fail("--rate and --peak go with --midi");
    // The song modes take one folder at most, so the second word is the one to complain about.
    if (options.operands.size() > 1)
        return fail("unexpected argument '" + options.operands[1] + "'");
    if (options.operands.size() == 1)
        options.outDir = options.operands[0];
    if (!options.setDir.empty())
    {
        // A set covers every kit with seeds and tempos of its own, so options that describe a
        // single song contradict it.
        if (!options.kitName.empty() || options.haveSeed || !options.outDir.empty() ||
            options.timed)
            return fail("--set DIR takes no --kit, --seed, --tempo, --swing or output folder");
        // Only the sparse stems take a bleed level; in a plain set it would have no effect.
        if (options.playing.sparseBars == 0 && !std::isnan(options.playing.bleedDb))
            return fail("--bleed goes with --sparse");
        // writeSparseStems builds its songs without a style, so the whole-kit style would be lost.
        // An explicit --style groove equals the default and passes.
        if (options.playing.sparseBars > 0 && options.style != QzSongStyle::Groove)
            return fail("--sparse plays the groove songs: it takes no --style");
        // Narrowing the count loses nothing, as --songs has limited it to 100.
        return writeSet(options.setDir, static_cast<int>(options.songs), options.seconds,
                        options.soundFontFolder, options.playing, options.style);
    }
    // Reached only without --set, where a single song has no sparse form.
    if (options.playing.sparseBars > 0 || !std::isnan(options.playing.bleedDb))
        return fail("--sparse and --bleed go with --set");
    // All three are required for a single song: there is no default kit, seed or output folder.
    if (options.kitName.empty() || !options.haveSeed || options.outDir.empty())
        return fail("give --set DIR, or --kit NAME --seed N and an output folder (see --help)");
    const QzSampledKit* kit = QzSampledKit::find(options.kitName);
    if (kit == nullptr)
        return fail("unknown kit '" + options.kitName + "' (see --list)");
    QzSoundFontKit sounds;
    // Tried in this order, stopping at the first failure, which leaves its reason in error: the
    // folder has to exist before the files, and the kit must be open before the song asks it for
    // sounds.
    if (!qzMakeDirectory(options.outDir, error) ||
        !openKit(*kit, options.soundFontFolder, sounds, error) ||
        !writeSong(*kit, sounds, options.seed, options.seconds, options.outDir, error,
                   options.timing, options.style))
        return fail(error);
    return 0;
}
