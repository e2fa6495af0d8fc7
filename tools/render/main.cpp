// qztympora-render: plays the drum generator's songs on sampled acoustic
// kits of Debian's SoundFont packages, for fitting band settings on real
// drum sounds and judging them on kits they were not fitted on.
#include "QzDrumSong.h"
#include "QzSampledKit.h"
#include "QzSampledSong.h"
#include "QzSongArguments.h"
#include "QzSongFiles.h"
#include "QzSoundFontKit.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int cDefaultSongsPerKit = 2;
constexpr int cMaxSongsPerKit = 100;
const char* const cDefaultSoundFontFolder = "/usr/share/sounds";

const QzMicrophone cStems[] = {QzMicrophone::Kick, QzMicrophone::Snare, QzMicrophone::HiHat,
                               QzMicrophone::Toms};

const char* const cUsage =
    "Usage: qztympora-render --set DIR [--songs N] [--seconds S] [--soundfonts DIR]\n"
    "       qztympora-render --kit NAME --seed N [--seconds S] [--soundfonts DIR]\n"
    "                        [--tempo BPM] [--swing S] DIR\n"
    "       qztympora-render --list\n"
    "\n"
    "Plays the songs of qztympora-drumgen (grooves, accents, ghost notes, flams,\n"
    "open and closed hi-hats, fills, crashes) on sampled drum kits of SoundFonts\n"
    "and writes, per song, the full mix (with bass, keys, room and noise), one\n"
    "close-microphone stem per drum with the bleed of the others, and the ground\n"
    "truth: mix-KIT-sN.wav, kick-KIT-sN.wav, snare-KIT-sN.wav, hihat-KIT-sN.wav,\n"
    "toms-KIT-sN.wav and truth-KIT-sN.csv (mono 32-bit float, 44100 Hz; the\n"
    "truth as qztympora-drumgen writes it).\n"
    "\n"
    "--set DIR: N songs (default 2) of S seconds (default 30) on every kit,\n"
    "the fitting kits' songs in DIR/fit and the held-out kits' in DIR/heldout.\n"
    "--kit NAME --seed N: one song on one kit, into DIR; --tempo and --swing as\n"
    "qztympora-drumgen takes them (the tempo drawn from the seed unless given).\n"
    "--soundfonts DIR: the folder holding sf2/ and sf3/ (default /usr/share/sounds).\n"
    "--list: the kits, their SoundFont presets and sets.\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "qztympora-render: %s\n", message.c_str());
    return 1;
}

int kitIndex(const QzSampledKit& kit)
{
    return static_cast<int>(&kit - QzSampledKit::all().data());
}

// Every song has a groove of its own (its seed) and a balance of its own in
// the mix (the generator's kit number, whose mix gains the mix takes).
bool writeSong(const QzSampledKit& kit, QzSoundFontKit& sounds, std::uint64_t seed, double seconds,
               const std::string& dir, std::string& error,
               const QzSongTiming& timing = QzSongTiming())
{
    const int balance = 5000 + kitIndex(kit) * 1000 + static_cast<int>(seed % 1000);
    const QzDrumSong song(balance, seed, seconds, timing);
    const QzSampledSong sampled(song, sounds,
                                seed * 1000003ull + static_cast<std::uint64_t>(kitIndex(kit)));
    const std::string suffix = std::string("-") + kit.name + "-s" + std::to_string(seed);
    if (!qzWriteSongTruth(song, dir + "/truth" + suffix + ".csv", error) ||
        !qzWriteSongWav(dir + "/mix" + suffix + ".wav", sampled.renderMix(), error))
        return false;
    for (QzMicrophone microphone : cStems)
        if (!qzWriteSongWav(dir + "/" + QzDrumSong::nameOf(microphone) + suffix + ".wav",
                            sampled.renderStem(microphone), error))
            return false;
    return true;
}

bool openKit(const QzSampledKit& kit, const std::string& soundFontFolder, QzSoundFontKit& sounds,
             std::string& error)
{
    return sounds.open(soundFontFolder + "/" + kit.soundFont, kit.bank, kit.preset, error);
}

// The first song seed of a kit: the kits' songs never share a groove.
std::uint64_t firstSeed(const QzSampledKit& kit)
{
    return 1001 + static_cast<std::uint64_t>(kitIndex(kit)) * 100;
}

// printf's formatting, appended to text.
__attribute__((format(printf, 2, 3))) void appendFormatted(std::string& text, const char* format,
                                                           ...)
{
    std::va_list arguments, measuring;
    va_start(arguments, format);
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0)
    {
        const std::size_t start = text.size();
        text.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[start], static_cast<std::size_t>(length) + 1, format, arguments);
        text.resize(start + static_cast<std::size_t>(length));
    }
    va_end(arguments);
}

// DIR/README.txt: what the set holds, for whoever uses the folder.
bool writeSetReadme(const std::string& dir, int songsPerKit, double seconds, std::string& error)
{
    std::string text;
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
    for (const QzSampledKit& kit : QzSampledKit::all())
        appendFormatted(text, "  %-20s %-32s %3d:%-3d %s\n", kit.name, kit.soundFont, kit.bank,
                        kit.preset, kit.heldOut ? "heldout" : "fit");
    text += "The held-out kits' kick and snare samples are in no fitting kit (MuseScore\n"
            "General's drums are edited FluidR3 samples, so both SoundFonts' Power and\n"
            "Jazz kits are held out). The hi-hats are not so apart: the two AVL kits\n"
            "share theirs, and FluidR3's kits (and MuseScore's Power and Jazz) share one\n"
            "set of cymbals.\n";
    return qzWriteTextFile(dir + "/README.txt", text, error);
}

int writeSet(const std::string& dir, int songsPerKit, double seconds,
             const std::string& soundFontFolder)
{
    std::string error;
    if (!qzMakeDirectory(dir, error) || !qzMakeDirectory(dir + "/fit", error) ||
        !qzMakeDirectory(dir + "/heldout", error) ||
        !writeSetReadme(dir, songsPerKit, seconds, error))
        return fail(error);
    for (const QzSampledKit& kit : QzSampledKit::all())
    {
        QzSoundFontKit sounds;
        if (!openKit(kit, soundFontFolder, sounds, error))
            return fail(error);
        const std::string partDir = dir + (kit.heldOut ? "/heldout" : "/fit");
        for (int s = 0; s < songsPerKit; ++s)
            if (!writeSong(kit, sounds, firstSeed(kit) + static_cast<std::uint64_t>(s), seconds,
                           partDir, error))
                return fail(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string setDir;
    std::string kitName;
    std::string outDir;
    std::string soundFontFolder = cDefaultSoundFontFolder;
    std::uint64_t seed = 0;
    bool haveSeed = false;
    QzSongTiming timing;
    bool timed = false;
    std::uint64_t songs = cDefaultSongsPerKit;
    double seconds = cDefaultSongSeconds;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
        {
            std::printf("%s", cUsage);
            return 0;
        }
        if (arg == "--list")
        {
            for (const QzSampledKit& kit : QzSampledKit::all())
                std::printf("%-20s %-32s %3d:%-3d %s\n", kit.name, kit.soundFont, kit.bank,
                            kit.preset, kit.heldOut ? "heldout" : "fit");
            return 0;
        }
        const bool takesValue = arg == "--set" || arg == "--kit" || arg == "--seed" ||
                                arg == "--songs" || arg == "--seconds" || arg == "--soundfonts" ||
                                arg == "--tempo" || arg == "--swing";
        if (takesValue && i + 1 >= argc)
            return fail(arg + " needs a value");
        if (arg == "--set")
            setDir = argv[++i];
        else if (arg == "--kit")
            kitName = argv[++i];
        else if (arg == "--soundfonts")
            soundFontFolder = argv[++i];
        else if (arg == "--seed")
        {
            if (!qzParseUnsigned(argv[++i], seed))
                return fail(std::string("--seed needs a number, got '") + argv[i] + "'");
            haveSeed = true;
        }
        else if (arg == "--songs")
        {
            if (!qzParseUnsigned(argv[++i], songs) || songs < 1 || songs > cMaxSongsPerKit)
                return fail(std::string("--songs needs a count of 1 to ") +
                            std::to_string(cMaxSongsPerKit) + ", got '" + argv[i] + "'");
        }
        else if (arg == "--seconds")
        {
            std::string error;
            if (!qzParseSongSeconds(argv[++i], seconds, error))
                return fail(error);
        }
        else if (arg == "--tempo" || arg == "--swing")
        {
            std::string error;
            if (arg == "--tempo" ? !qzParseSongTempo(argv[++i], timing.tempoBpm, error)
                                 : !qzParseSongSwing(argv[++i], timing.swing, error))
                return fail(error);
            timed = true;
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return fail("unknown option '" + arg + "' (see --help)");
        else if (outDir.empty())
            outDir = arg;
        else
            return fail("unexpected argument '" + arg + "'");
    }
    if (!setDir.empty())
    {
        if (!kitName.empty() || haveSeed || !outDir.empty() || timed)
            return fail("--set DIR takes no --kit, --seed, --tempo, --swing or output folder");
        return writeSet(setDir, static_cast<int>(songs), seconds, soundFontFolder);
    }
    if (kitName.empty() || !haveSeed || outDir.empty())
        return fail("give --set DIR, or --kit NAME --seed N and an output folder (see --help)");
    const QzSampledKit* kit = QzSampledKit::find(kitName);
    if (kit == nullptr)
        return fail("unknown kit '" + kitName + "' (see --list)");
    QzSoundFontKit sounds;
    std::string error;
    if (!qzMakeDirectory(outDir, error) || !openKit(*kit, soundFontFolder, sounds, error) ||
        !writeSong(*kit, sounds, seed, seconds, outDir, error, timing))
        return fail(error);
    return 0;
}
