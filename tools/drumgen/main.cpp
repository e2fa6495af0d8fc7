// qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N]: writes the demo
// drum recording as mono 32-bit float WAV at 44100 Hz and one CSV line per
// hit. With --kit it writes a song of that kit instead (a full mix, or with
// --stem one close microphone), and with --set DIR the whole set of songs
// for fitting band settings and judging them.
#include "QzDrumRecording.h"
#include "QzDrumSong.h"
#include "QzSongArguments.h"
#include "QzSongFiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int cMaxKit = 1000000;

// The fitting set: songs of the first kits to fit on; songs of other kits
// with other seeds held out to judge the fitted settings. Every song has a
// seed, and so a groove, of its own.
struct QzSetPart
{
    const char* name;
    int firstKit, lastKit;
    std::uint64_t firstSeed;
};

const char* const cUsage =
    "Usage: qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N]\n"
    "       qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv --kit K [--seed N] [--seconds S]\n"
    "                         [--stem kick|snare|hihat|toms|overheads]\n"
    "                         [--tempo BPM] [--swing S]\n"
    "       qztympora-drumgen --set DIR\n"
    "\n"
    "Without --kit: the 9.5 s demo recording (kick, snare, hi-hat at 120 BPM) and\n"
    "its ground truth: time in seconds, sample, instrument, note, level.\n"
    "\n"
    "With --kit: a song of S seconds (default 30) on synthesised kit K (0 sounds\n"
    "like the demo, every other number is a kit of its own), with ghost notes,\n"
    "accents, flams, hi-hat figures, open hi-hats, tom fills and crashes. The full\n"
    "mix has reverb, bass, keys and noise; --stem gives one close microphone with\n"
    "the bleed of the other drums instead. Ground truth: time in seconds, sample,\n"
    "instrument, General MIDI note (36 kick, 38 snare, 42 closed and 46 open\n"
    "hi-hat, 50, 47, 43 toms, 49 crash), velocity 1 to 127. The tempo is drawn\n"
    "from the seed (80 to 159 BPM) unless --tempo gives it; --swing S delays every\n"
    "offbeat eighth by S beats (0 straight, default; 0.1667 triplet swing). The\n"
    "first bar begins 0.5 s into the song.\n"
    "\n"
    "--set DIR: writes DIR/train (kits 0 to 11 with seeds 1 to 12) and\n"
    "DIR/heldout (kits 12 to 19 with seeds 101 to 108): for every song the mix, the kick, snare "
    "and\n"
    "hi-hat stems and the ground truth, named mix-kK-sN.wav, kick-kK-sN.wav,\n"
    "snare-kK-sN.wav, hihat-kK-sN.wav and truth-kK-sN.csv.\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "qztympora-drumgen: %s\n", message.c_str());
    return 1;
}

int writeDemo(const std::string& wavPath, const std::string& csvPath, std::uint64_t seed)
{
    const QzDrumRecording recording(seed);
    std::string error;
    if (!qzWriteSongWav(wavPath, recording.render(), error, true))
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
    if (!qzWriteTextFile(csvPath, text, error))
        return fail(error);
    return 0;
}

int writeSet(const std::string& dir)
{
    const QzSetPart parts[] = {{"train", 0, 11, 1}, {"heldout", 12, 19, 101}};
    const QzMicrophone stems[] = {QzMicrophone::Kick, QzMicrophone::Snare, QzMicrophone::HiHat};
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
            const std::uint64_t seed =
                part.firstSeed + static_cast<std::uint64_t>(kit - part.firstKit);
            const std::string suffix = "-k" + std::to_string(kit) + "-s" + std::to_string(seed);
            const QzDrumSong song(kit, seed, cDefaultSongSeconds);
            const QzDrumSong::Groups groups = song.renderGroups();
            if (!qzWriteSongTruth(song, partDir + "/truth" + suffix + ".csv", error) ||
                !qzWriteSongWav(partDir + "/mix" + suffix + ".wav", song.renderMix(groups), error))
                return fail(error);
            for (QzMicrophone microphone : stems)
                if (!qzWriteSongWav(partDir + "/" + QzDrumSong::nameOf(microphone) + suffix +
                                        ".wav",
                                    song.renderStem(groups, microphone), error))
                    return fail(error);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string wavPath;
    std::string csvPath;
    std::string setDir;
    std::string stemName;
    std::uint64_t seed = 1;
    std::uint64_t kit = 0;
    bool songMode = false;
    double seconds = cDefaultSongSeconds;
    QzSongTiming timing;
    bool timed = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
        {
            std::printf("%s", cUsage);
            return 0;
        }
        const bool takesValue = arg == "--seed" || arg == "--kit" || arg == "--seconds" ||
                                arg == "--stem" || arg == "--set" || arg == "--tempo" ||
                                arg == "--swing";
        if (takesValue && i + 1 >= argc)
            return fail(arg + " needs a value");
        if (arg == "--seed")
        {
            if (!qzParseUnsigned(argv[++i], seed))
                return fail(std::string("--seed needs a number, got '") + argv[i] + "'");
        }
        else if (arg == "--kit")
        {
            if (!qzParseUnsigned(argv[++i], kit) || kit > cMaxKit)
                return fail(std::string("--kit needs a kit number 0 to ") +
                            std::to_string(cMaxKit) + ", got '" + argv[i] + "'");
            songMode = true;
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
        else if (arg == "--stem")
            stemName = argv[++i];
        else if (arg == "--set")
            setDir = argv[++i];
        else if (wavPath.empty())
            wavPath = arg;
        else if (csvPath.empty())
            csvPath = arg;
        else
            return fail("unexpected argument '" + arg + "'");
    }
    if (!setDir.empty())
    {
        if (!wavPath.empty() || songMode || !stemName.empty() || timed)
            return fail("--set DIR takes no other arguments");
        return writeSet(setDir);
    }
    if (wavPath.empty() || csvPath.empty())
        return fail("usage: qztympora-drumgen OUTPUT.wav GROUNDTRUTH.csv [--seed N] "
                    "(see --help)");
    if (!songMode)
    {
        if (!stemName.empty() || seconds != cDefaultSongSeconds || timed)
            return fail("--stem, --seconds, --tempo and --swing need --kit");
        return writeDemo(wavPath, csvPath, seed);
    }

    const QzDrumSong song(static_cast<int>(kit), seed, seconds, timing);
    std::string error;
    QzMicrophone microphone = QzMicrophone::Kick;
    if (!stemName.empty() && !QzDrumSong::microphoneForName(stemName, microphone))
        return fail("--stem needs kick, snare, hihat, toms or overheads, got '" + stemName + "'");
    const QzDrumSong::Groups groups = song.renderGroups();
    const std::vector<float> samples =
        stemName.empty() ? song.renderMix(groups) : song.renderStem(groups, microphone);
    if (!qzWriteSongWav(wavPath, samples, error) || !qzWriteSongTruth(song, csvPath, error))
        return fail(error);
    return 0;
}
