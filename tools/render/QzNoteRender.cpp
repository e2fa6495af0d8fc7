/*
 * Mixes a list of drum hits into one mono buffer and writes the same hits out as CSV. The
 * constructor does all the rendering: it flattens the notes into hits, sorts them, sizes the
 * buffer from the kit's sounds and then adds each sound in. The truth file is printed from those
 * sorted hits, so its frames are the ones the sounds were mixed at.
 */
#include "QzNoteRender.h"

#include "QzDrumSong.h"
#include "QzSongFiles.h"
#include "QzSoundFontKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Time constant of an exponential fade, not its length: 8 ms after the choke the gain is 1/e,
// about 0.37, and after 24 ms about 0.05.
constexpr double cChokeSeconds = 0.008;

bool isHiHat(int note)
{
    return note == 42 || note == 44 || note == 46;
}

// The generator's name of a General MIDI drum note, or "note-N".
std::string instrumentName(int note)
{
    for (int v = 0; v < cNumOfVoices; ++v)
    {
        const QzVoice voice = static_cast<QzVoice>(v);
        if (QzDrumSong::noteFor(voice) == note)
            return QzDrumSong::nameOf(voice);
    }
    return "note-" + std::to_string(note);
}

} // namespace

QzNoteRender::QzNoteRender(const QzGroundTruth& notes, QzSoundFontKit& kit, int sampleRate,
                           double tailSeconds)
    : rate(sampleRate)
{
    for (const auto& entry : notes.notes)
        for (const QzTruthHit& hit : entry.second)
        {
            const int velocity =
                std::max(1, std::min(127, static_cast<int>(std::lround(hit.velocity))));
            hits.push_back({static_cast<std::int64_t>(std::llround(hit.seconds * rate)),
                            entry.first, velocity});
        }
    // The choke search below looks only forward and the tail is measured from the last hit, so
    // both need time order.
    std::sort(hits.begin(), hits.end(),
              [](const QzRenderedHit& a, const QzRenderedHit& b)
              { return a.sample != b.sample ? a.sample < b.sample : a.note < b.note; });
    // Every hit is measured, since an earlier long sound can outlast the last one.
    std::size_t frames = 0;
    for (const QzRenderedHit& hit : hits)
        frames = std::max(frames, static_cast<std::size_t>(hit.sample) +
                                      kit.hitSound(hit.note, hit.velocity).size());
    // The tail counts from the last hit's start: at 48000 Hz, a hit on frame 96000 with 2 s of
    // tail ends the recording by frame 192000.
    if (!hits.empty())
        frames = std::min(frames, static_cast<std::size_t>(hits.back().sample) +
                                      static_cast<std::size_t>(tailSeconds * rate));
    samples.assign(frames, 0.0f);
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        const QzRenderedHit& hit = hits[i];
        const std::vector<float>& sound = kit.hitSound(hit.note, hit.velocity);
        // Left at the buffer's end, this means no choke, as n stays below it.
        std::size_t choke = frames;
        // Of two hi-hats on the same frame, the one sorted first fades from its first sample.
        if (isHiHat(hit.note))
            for (std::size_t j = i + 1; j < hits.size(); ++j)
                if (isHiHat(hits[j].note))
                {
                    choke = static_cast<std::size_t>(hits[j].sample);
                    break;
                }
        const std::size_t start = static_cast<std::size_t>(hit.sample);
        for (std::size_t k = 0; k < sound.size() && start + k < frames; ++k)
        {
            const std::size_t n = start + k;
            const double damping =
                n < choke ? 1.0
                          : std::exp(-(static_cast<double>(n - choke) / rate) / cChokeSeconds);
            samples[n] += static_cast<float>(sound[k] * damping);
        }
    }
}

bool QzNoteRender::writeTruth(const std::string& path, std::string& error) const
{
    std::string text = "time_s,sample,instrument,note,velocity\n";
    for (const QzRenderedHit& hit : hits)
    {
        // The time is derived from the rounded frame, so both columns agree.
        char line[128];
        std::snprintf(line, sizeof(line), "%.6f,%lld,%s,%d,%d\n",
                      static_cast<double>(hit.sample) / rate, static_cast<long long>(hit.sample),
                      instrumentName(hit.note).c_str(), hit.note, hit.velocity);
        text += line;
    }
    return qzWriteTextFile(path, text, error);
}
