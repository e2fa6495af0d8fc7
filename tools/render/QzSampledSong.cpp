/*
 * Lays the kit's sound of each hit into one dry buffer per microphone and turns these buffers into
 * recordings. The constructor does the sounding, the hi-hat choking and the levelling once; the
 * const render methods only read the buffers. Each of them seeds a random generator of its own
 * from levelSeed, so they can be called in any order and again with the same result. The song is
 * kept by reference and must outlive the object, while the kit is needed only during construction.
 */
#include "QzSampledSong.h"

#include "QzDrumFilter.h"
#include "QzPeakLevel.h"
#include "QzRandom.h"
#include "QzSoundFontKit.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double cFs = QzDrumSong::cSampleRate;
// Time constant of the choke: a choked hi-hat is down to 37 % after 8 ms (353 frames at 44100 Hz)
// and to 5 % after 24 ms.
constexpr double cChokeSeconds = 0.008;
constexpr double cMinPeakDb = -12.0, cMaxPeakDb = -1.0;
constexpr double cMinBleedDb = -25.0, cMaxBleedDb = -10.0;
constexpr double cMinBleedDelaySeconds = 0.0005, cMaxBleedDelaySeconds = 0.003;
// Mixed into the level seed so that stems and overheads draw other numbers than the mix, which
// takes the seed as it is.
constexpr std::uint64_t cStemStream = 0x7374656Dull;
constexpr std::uint64_t cOverheadStream = 0x6F76657268ull;

bool isHiHat(QzVoice voice)
{
    return QzDrumSong::microphoneOf(voice) == QzMicrophone::HiHat;
}

double decibels(double db)
{
    return std::pow(10.0, db / 20.0);
}

} // namespace

// The hits must be in time order, since the choke search takes the first hi-hat found later in the
// list. NaN in bleedDb stands for the drawn bleed levels.
QzSampledSong::QzSampledSong(const QzDrumSong& song, QzSoundFontKit& kit, std::uint64_t levelSeed)
    : song(song), levelSeed(levelSeed), bleedDb(NAN)
{
    const std::size_t frames = static_cast<std::size_t>(song.getLengthFrames());
    groups.assign(cNumOfMicrophones, std::vector<float>(frames, 0.0f));
    const std::vector<QzSongHit>& hits = song.getHits();
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        const QzSongHit& hit = hits[i];
        const std::vector<float>& sound =
            kit.hitSound(QzDrumSong::noteFor(hit.voice), hit.velocity);
        // The song's end as choke point means undamped, because n stays below frames.
        std::size_t choke = frames;
        if (isHiHat(hit.voice))
            for (std::size_t j = i + 1; j < hits.size(); ++j)
                if (isHiHat(hits[j].voice))
                {
                    choke = static_cast<std::size_t>(hits[j].sample);
                    break;
                }
        std::vector<float>& out = groups[static_cast<int>(QzDrumSong::microphoneOf(hit.voice))];
        const std::size_t start = static_cast<std::size_t>(hit.sample);
        for (std::size_t k = 0; k < sound.size() && start + k < frames; ++k)
        {
            const std::size_t n = start + k;
            const double damping = n < choke ? 1.0 : std::exp(-((n - choke) / cFs) / cChokeSeconds);
            out[n] += static_cast<float>(sound[k] * damping);
        }
    }

    // The peak is taken over the sum of the microphones and one factor scales them all, which
    // keeps their balance: a peak of 1.6 halves every group. A silent song is skipped, as its peak
    // would be a zero divisor.
    std::vector<float> dry(frames, 0.0f);
    float peak = 0.0f;
    for (std::size_t n = 0; n < frames; ++n)
    {
        for (const std::vector<float>& group : groups)
            dry[n] += group[n];
        peak = std::max(peak, std::fabs(dry[n]));
    }
    if (peak > 0.0f)
        for (std::vector<float>& group : groups)
            for (float& s : group)
                s = static_cast<float>(s * (cDryPeak / peak));
}

std::vector<float> QzSampledSong::renderMix() const
{
    std::vector<float> mix = song.renderMix(groups);
    QzRandom r(levelSeed);
    qzScaleToPeak(mix, r.uniform(cMinPeakDb, cMaxPeakDb));
    return mix;
}

std::vector<float> QzSampledSong::renderStem(QzMicrophone microphone) const
{
    const int own = static_cast<int>(microphone);
    // Every microphone gets its own seed; the + 1 makes index 0 change it too.
    QzRandom r(levelSeed ^ cStemStream ^ (static_cast<std::uint64_t>(own) + 1) * 0x9E3779B9ull);
    const std::size_t frames = groups[own].size();
    std::vector<float> stem(groups[own]);
    // Every other drum reaches this microphone later, quieter and duller.
    for (int g = 0; g < cNumOfMicrophones; ++g)
    {
        if (g == own)
            continue;
        // Drawn even when bleedDb replaces it, so the delay, cutoff, noise and peak drawn
        // afterwards keep their values.
        const double drawnDb = r.uniform(cMinBleedDb, cMaxBleedDb);
        const double gain = decibels(std::isnan(bleedDb) ? drawnDb : bleedDb);
        // 22 to 132 frames at 44100 Hz.
        const std::size_t delay =
            static_cast<std::size_t>(r.uniform(cMinBleedDelaySeconds, cMaxBleedDelaySeconds) * cFs);
        QzDrumFilter dull =
            QzDrumFilter::make(QzDrumFilter::LowPass, r.uniform(3000.0, 9000.0), 0.707);
        for (std::size_t n = delay; n < frames; ++n)
            stem[n] += static_cast<float>(gain * dull.process(groups[g][n - delay]));
    }
    const double noiseLevel = decibels(r.uniform(-72.0, -58.0));
    for (float& s : stem)
        s = static_cast<float>(s + noiseLevel * r.uniform(-1.0, 1.0));
    qzScaleToPeak(stem, r.uniform(cMinPeakDb, cMaxPeakDb));
    return stem;
}

std::vector<float> QzSampledSong::renderOverheads() const
{
    QzRandom r(levelSeed ^ cOverheadStream);
    const std::size_t frames = groups[0].size();
    // Cymbals and hi-hat at full level; snare and toms, then the kick
    // further from the pair and duller.
    struct Source
    {
        QzMicrophone microphone;
        double lowDb, highDb, lowPassHz;
    };
    // Equal limits fix the gain (0 dB is 1.0), and a lowPassHz of 0 selects the mild 16000 Hz
    // cutoff below.
    const Source sources[] = {{QzMicrophone::Overheads, 0.0, 0.0, 0.0},
                              {QzMicrophone::HiHat, -4.0, 0.0, 0.0},
                              {QzMicrophone::Snare, -8.0, -3.0, 0.0},
                              {QzMicrophone::Toms, -10.0, -4.0, 0.0},
                              {QzMicrophone::Kick, -18.0, -10.0, 4000.0}};
    std::vector<float> pair(frames, 0.0f);
    for (const Source& source : sources)
    {
        const double gain = decibels(r.uniform(source.lowDb, source.highDb));
        const std::size_t delay =
            static_cast<std::size_t>(r.uniform(cMinBleedDelaySeconds, cMaxBleedDelaySeconds) * cFs);
        const std::vector<float>& group = groups[static_cast<int>(source.microphone)];
        QzDrumFilter dull = QzDrumFilter::make(
            QzDrumFilter::LowPass, source.lowPassHz > 0.0 ? source.lowPassHz : 16000.0, 0.707);
        for (std::size_t n = delay; n < frames; ++n)
            pair[n] += static_cast<float>(gain * dull.process(group[n - delay]));
    }
    const double noiseLevel = decibels(r.uniform(-72.0, -58.0));
    for (float& s : pair)
        s = static_cast<float>(s + noiseLevel * r.uniform(-1.0, 1.0));
    qzScaleToPeak(pair, r.uniform(cMinPeakDb, cMaxPeakDb));
    return pair;
}
