/*
 * Composes a drum song from a seed as a list of hits and synthesises audio from that list. The
 * constructor settles kit and tempo, has a groove write the hits, then sorts and thins them; later
 * steps rely on that time order. renderGroups() draws the hits into one dry buffer per microphone,
 * and renderMix() and renderStem() take those buffers and add room, noise and either a backing
 * band or bleed. keepOneHitPer() changes the hits, so it must run before renderGroups() to be
 * heard. Random draws come in a fixed order, so an added or moved draw changes what follows it.
 */
#include "QzDrumSong.h"

#include "QzDrumFilter.h"
#include "QzHitList.h"
#include "QzKitGroove.h"
#include "QzPeakLevel.h"
#include "QzRandom.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double cPi = 3.14159265358979323846;
constexpr double cFs = QzDrumSong::cSampleRate;
constexpr double cLeadInSeconds = 0.5;
constexpr double cTailSeconds = 1.5;
constexpr double cTimingJitterSeconds = 0.004;
constexpr int cBarsPerSection = 4;
// Seeds of the separate random streams, so that the hit list does not
// depend on the rendering and one stem's noise not on another's.
constexpr std::uint64_t cKitStream = 0x6B6974ull;
constexpr std::uint64_t cNoiseStream = 0x6E6F697365ull;
constexpr std::uint64_t cMixStream = 0x6D6978ull;

// Squares the velocity, so that 127 gives 1.0 and 64 about 0.25, some 12 dB less.
double amplitudeOf(int velocity)
{
    const double v = velocity / 127.0;
    return v * v;
}

// Adds length samples of voice(t, n) at the hit into out.
template <typename Voice>
void addHit(std::vector<float>& out, std::int64_t start, double seconds, Voice voice)
{
    const std::int64_t length = static_cast<std::int64_t>(seconds * cFs);
    // A sound that would ring past the end of the buffer is cut there. The voice is called once
    // per sample in rising order, which the voices need: they carry oscillator phase, filter state
    // and random draws from one call to the next.
    const std::int64_t end = std::min<std::int64_t>(start + length, out.size());
    for (std::int64_t n = start; n < end; ++n)
        out[static_cast<std::size_t>(n)] += static_cast<float>(voice((n - start) / cFs));
}

// The kick is a sine that falls in pitch plus a short burst of band-passed noise for the beater.
// The click weakens with velocity on top of the overall amplitude: at velocity 0 its factor would
// be half of that at 127.
void renderKick(const QzDrumKit& kit, const QzSongHit& hit, QzRandom& random,
                std::vector<float>& out)
{
    const double a = amplitudeOf(hit.velocity);
    const double click = kit.kickClick * (0.5 + 0.5 * hit.velocity / 127.0);
    QzDrumFilter clickShape = QzDrumFilter::make(QzDrumFilter::BandPass, kit.kickClickHz, 1.2);
    double phase = 0.0;
    // Six time constants bring the body down to about 0.0025, some 52 dB below its start, so the
    // cut is hardly heard.
    addHit(out, hit.sample, 6.0 * kit.kickDecaySeconds + 0.05,
           [&](double t)
           {
               const double f = kit.kickEndHz + (kit.kickStartHz - kit.kickEndHz) *
                                                    std::exp(-t / kit.kickSweepSeconds);
               const double body = std::sin(phase) * std::exp(-t / kit.kickDecaySeconds);
               // The phase is summed up sample by sample because the frequency changes; sin(2 pi f
               // t) with a moving f would sweep wrongly. It advances after the body is taken, so
               // that the sine starts at zero.
               phase += 2.0 * cPi * f / cFs;
               const double beater =
                   clickShape.process(random.uniform(-1.0, 1.0)) * std::exp(-t / 0.004);
               return a * (0.5 * body + click * beater) * qzDrumRamp(t, 0.002);
           });
}

void renderSnare(const QzDrumKit& kit, const QzSongHit& hit, QzRandom& random,
                 std::vector<float>& out)
{
    const double a = amplitudeOf(hit.velocity);
    // Harder hits sound brighter: more wire noise against the shell.
    const double noiseLevel = kit.snareNoise * (0.6 + 0.4 * hit.velocity / 127.0);
    // Two equal sections in a row on each side double the slope, to 24 dB per octave, and confine
    // the noise between the low and the high corner.
    QzDrumFilter shape[4] = {
        QzDrumFilter::make(QzDrumFilter::HighPass, kit.snareNoiseLowHz, 0.707),
        QzDrumFilter::make(QzDrumFilter::HighPass, kit.snareNoiseLowHz, 0.707),
        QzDrumFilter::make(QzDrumFilter::LowPass, kit.snareNoiseHighHz, 0.707),
        QzDrumFilter::make(QzDrumFilter::LowPass, kit.snareNoiseHighHz, 0.707)};
    // The longer of the two decays sets the length, so neither the tone nor the noise is cut
    // early.
    const double length = 5.0 * std::max(kit.snareToneDecaySeconds, kit.snareNoiseDecaySeconds);
    addHit(out, hit.sample, length,
           [&](double t)
           {
               double noise = random.uniform(-1.0, 1.0);
               for (QzDrumFilter& s : shape)
                   noise = s.process(noise);
               const double tone = (std::sin(2.0 * cPi * kit.snareToneHz * t) +
                                    0.5 * std::sin(2.0 * cPi * kit.snareTone2Hz * t)) *
                                   std::exp(-t / kit.snareToneDecaySeconds);
               return a *
                      (kit.snareTone * tone +
                       noiseLevel * noise * std::exp(-t / kit.snareNoiseDecaySeconds)) *
                      qzDrumRamp(t, 0.001);
           });
}

// Six square waves at inharmonic ratios, as metal plates ring.
double metallic(double baseHz, double t)
{
    static const double cRatios[6] = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};
    // Each wave adds 1 or -1, so dividing by six keeps the result within -1 to 1.
    double sum = 0.0;
    for (double r : cRatios)
        sum += std::sin(2.0 * cPi * baseHz * r * t) >= 0.0 ? 1.0 : -1.0;
    return sum / 6.0;
}

// The hi-hat is noise mixed with the metallic tone through two high-passes. chokeSample is an
// absolute position in the song, like hit.sample, and must not lie before it.
void renderHiHat(const QzDrumKit& kit, const QzSongHit& hit, std::int64_t chokeSample,
                 QzRandom& random, std::vector<float>& out)
{
    const bool open = hit.voice == QzVoice::HiHatOpen;
    // The pedal's chick: the two cymbals clapped shut, shorter and duller
    // than a stick's closed hit.
    const bool pedal = hit.voice == QzVoice::HiHatPedal;
    const double a = amplitudeOf(hit.velocity);
    const double decay = open    ? kit.hatOpenDecaySeconds
                         : pedal ? 0.7 * kit.hatClosedDecaySeconds
                                 : kit.hatClosedDecaySeconds;
    const double highPassHz = pedal ? 0.6 * kit.hatHighPassHz : kit.hatHighPassHz;
    QzDrumFilter shape[2] = {QzDrumFilter::make(QzDrumFilter::HighPass, highPassHz, 0.707),
                             QzDrumFilter::make(QzDrumFilter::HighPass, highPassHz, 0.707)};
    // Turned into time since the hit, the unit of t. With the choke 0.1 s after the hit, the
    // factor stays 1 until t is 0.1, then is about 0.37 at 0.108 and 0.14 at 0.116.
    const double chokeSeconds = (chokeSample - hit.sample) / cFs;
    addHit(out, hit.sample, 6.0 * decay,
           [&](double t)
           {
               double source =
                   random.uniform(-1.0, 1.0) + kit.hatMetal * metallic(kit.hatMetalBaseHz, t);
               for (QzDrumFilter& s : shape)
                   source = s.process(source);
               // The next closed hi-hat stops an open one within 8 ms.
               const double choke = t < chokeSeconds ? 1.0 : std::exp(-(t - chokeSeconds) / 0.008);
               return 0.3 * a * source * std::exp(-t / decay) * choke * qzDrumRamp(t, 0.0005);
           });
}

// One voice serves all toms; they differ only in pitch, and a voice not named in the chain below
// takes the floor tom's.
void renderTom(const QzDrumKit& kit, const QzSongHit& hit, QzRandom& random,
               std::vector<float>& out)
{
    const double a = amplitudeOf(hit.velocity);
    const double pitch = hit.voice == QzVoice::TomHigh      ? kit.tomHz[0]
                         : hit.voice == QzVoice::TomMid     ? kit.tomHz[1]
                         : hit.voice == QzVoice::TomLow     ? kit.tomHz[2]
                         : hit.voice == QzVoice::TomHighMid ? kit.tomHighMidHz
                         : hit.voice == QzVoice::TomLowMid  ? kit.tomLowMidHz
                                                            : kit.tomFloorHz;
    // The stick noise is centred two octaves above the drum, so it follows the size of the tom.
    QzDrumFilter attack = QzDrumFilter::make(QzDrumFilter::BandPass, 4.0 * pitch, 1.0);
    double phase = 0.0;
    addHit(out, hit.sample, 5.0 * kit.tomDecaySeconds,
           [&](double t)
           {
               // The pitch starts 30 % high and settles: a 100 Hz tom begins at 130 Hz and is at
               // about 111 Hz after 30 ms.
               const double f = pitch * (1.0 + 0.3 * std::exp(-t / 0.03));
               const double body = std::sin(phase) * std::exp(-t / kit.tomDecaySeconds);
               phase += 2.0 * cPi * f / cFs;
               const double stick = attack.process(random.uniform(-1.0, 1.0)) * std::exp(-t / 0.01);
               return a * (0.45 * body + 0.3 * stick) * qzDrumRamp(t, 0.001);
           });
}

void renderCrash(const QzDrumKit& kit, const QzSongHit& hit, QzRandom& random,
                 std::vector<float>& out)
{
    const double a = amplitudeOf(hit.velocity);
    QzDrumFilter shape[2] = {QzDrumFilter::make(QzDrumFilter::HighPass, kit.crashLowHz, 0.707),
                             QzDrumFilter::make(QzDrumFilter::LowPass, 14000.0, 0.707)};
    addHit(
        out, hit.sample, 4.0 * kit.crashDecaySeconds,
        [&](double t)
        {
            // The metal is built on the hi-hat's base frequency, lowered to 0.7 of it, so a kit's
            // crash and hi-hat are related in tone.
            double source = random.uniform(-1.0, 1.0) + 0.5 * metallic(kit.hatMetalBaseHz * 0.7, t);
            for (QzDrumFilter& s : shape)
                source = s.process(source);
            return 0.25 * a * source * std::exp(-t / kit.crashDecaySeconds) * qzDrumRamp(t, 0.002);
        });
}

// The ride rings longer and more of metal than the crash; its bell is
// nearly all metal, a ping above the wash.
void renderRide(const QzDrumKit& kit, const QzSongHit& hit, QzRandom& random,
                std::vector<float>& out)
{
    const bool bell = hit.voice == QzVoice::RideBell;
    const double a = amplitudeOf(hit.velocity);
    const double metal = bell ? 1.6 : 0.7;
    const double decay = bell ? 0.6 * kit.rideDecaySeconds : kit.rideDecaySeconds;
    QzDrumFilter shape[2] = {QzDrumFilter::make(QzDrumFilter::HighPass,
                                                bell ? 0.5 * kit.rideLowHz : kit.rideLowHz, 0.707),
                             QzDrumFilter::make(QzDrumFilter::LowPass, 12000.0, 0.707)};
    addHit(out, hit.sample, 4.0 * decay,
           [&](double t)
           {
               // The bell turns the balance round, 0.3 noise to 1.6 metal against 0.8 to 0.7, and
               // doubles the base frequency of the metal.
               double source = (bell ? 0.3 : 0.8) * random.uniform(-1.0, 1.0) +
                               metal * metallic(kit.rideMetalBaseHz * (bell ? 2.0 : 1.0), t);
               for (QzDrumFilter& s : shape)
                   source = s.process(source);
               // A fast 50 ms decay rides on the slow one: the envelope starts at 1.5 and soon is
               // the long ring alone.
               const double ping = std::exp(-t / 0.05);
               return 0.2 * a * source * (0.5 * ping + std::exp(-t / decay)) * qzDrumRamp(t, 0.001);
           });
}

// A plain mono room: four feedback combs with damping into two all-passes.
class QzRoom
{
public:
    // Takes four draws from random, one per comb, to vary the size of the room. decaySeconds must
    // be above zero.
    QzRoom(QzRandom& random, double decaySeconds)
    {
        const double baseDelay[4] = {0.0297, 0.0371, 0.0411, 0.0437};
        for (int i = 0; i < 4; ++i)
        {
            const double seconds = baseDelay[i] * random.uniform(0.85, 1.15);
            combs[i].line.assign(static_cast<std::size_t>(seconds * cFs), 0.0);
            // Chosen so that the sound loses 60 dB in decaySeconds. A 0.03 s line with a 0.6 s
            // decay goes round 20 times, so each round takes 3 dB and the feedback is about 0.71.
            // It stays below 1 for any positive decay, which keeps the comb from building up.
            combs[i].feedback = std::pow(10.0, -3.0 * seconds / decaySeconds);
        }
        const double passDelay[2] = {0.005, 0.0017};
        for (int i = 0; i < 2; ++i)
            passes[i].assign(static_cast<std::size_t>(passDelay[i] * cFs), 0.0);
    }

    // Returns only the reverberation; the caller adds the dry sound. It must be called once for
    // each sample in order, as every call moves all delay lines on by one.
    double process(double x)
    {
        double sum = 0.0;
        for (Comb& c : combs)
        {
            double& slot = c.line[c.position];
            // The old value is copied before the slot is overwritten, as slot refers to the line
            // itself. That makes the delay the full length of the line.
            const double y = slot;
            // A one-pole low-pass inside the loop: high frequencies lose more on each round, so
            // the tail grows duller as it fades.
            c.damped = 0.7 * y + 0.3 * c.damped;
            slot = x + c.feedback * c.damped;
            c.position = (c.position + 1) % c.line.size();
            sum += y;
        }
        double y = 0.25 * sum;
        for (int i = 0; i < 2; ++i)
        {
            double& slot = passes[i][passPositions[i]];
            const double delayed = slot;
            // An all-pass with gain 0.5: it multiplies the echoes without favouring any frequency
            // in the long run.
            const double v = y + 0.5 * delayed;
            slot = v;
            y = delayed - 0.5 * v;
            passPositions[i] = (passPositions[i] + 1) % passes[i].size();
        }
        return y;
    }

private:
    // A ring buffer with its feedback path. position is the oldest sample, read and then replaced,
    // so the line must not be empty.
    struct Comb
    {
        std::vector<double> line;
        std::size_t position = 0;
        double feedback = 0.0;
        double damped = 0.0;
    };
    Comb combs[4];
    std::vector<double> passes[2];
    std::size_t passPositions[2] = {0, 0};
};
} // namespace

// Decays are time constants of exponentials, a sixth or seventh of the time
// the sound takes to die away by 60 dB.
QzDrumKit QzDrumKit::make(int number)
{
    QzDrumKit kit;
    // Kit 0 is the standard kit, made of the defaults of the struct, without a random draw.
    if (number == 0)
        return kit;
    // The kit depends on its number alone and not on a song's seed, so several songs can share it.
    // New draws belong at the end, or the values after them change in every numbered kit.
    QzRandom r(cKitStream * 1000003ull + static_cast<std::uint64_t>(number));
    kit.kickStartHz = r.uniform(60.0, 130.0);
    // The end lies below 58 Hz and the start above 60 Hz, so the sweep falls in each kit.
    kit.kickEndHz = r.uniform(40.0, 58.0);
    kit.kickSweepSeconds = r.uniform(0.01, 0.04);
    kit.kickDecaySeconds = r.uniform(0.04, 0.15);
    kit.kickClick = r.uniform(0.0, 0.6);
    kit.kickClickHz = r.uniform(1500.0, 5000.0);
    kit.snareToneHz = r.uniform(150.0, 260.0);
    // Given as a ratio to the first tone, which keeps the two shell tones apart by a similar
    // interval whatever the pitch.
    kit.snareTone2Hz = kit.snareToneHz * r.uniform(1.45, 1.75);
    kit.snareToneDecaySeconds = r.uniform(0.03, 0.08);
    kit.snareNoiseLowHz = r.uniform(800.0, 2500.0);
    kit.snareNoiseHighHz = r.uniform(4000.0, 9000.0);
    kit.snareNoiseDecaySeconds = r.uniform(0.03, 0.1);
    kit.snareTone = r.uniform(0.15, 0.45);
    kit.snareNoise = r.uniform(0.2, 0.45);
    kit.hatHighPassHz = r.uniform(5500.0, 9500.0);
    kit.hatClosedDecaySeconds = r.uniform(0.015, 0.05);
    kit.hatOpenDecaySeconds = r.uniform(0.2, 0.6);
    kit.hatMetal = r.uniform(0.0, 0.8);
    kit.hatMetalBaseHz = r.uniform(300.0, 600.0);
    // The low tom is drawn first and the others build on it, so that low, mid and high stay in
    // order. With 100 Hz the mid tom gets 130 to 160 Hz, and the high one at least 1.25 times
    // that.
    const double tomBase = r.uniform(80.0, 120.0);
    kit.tomHz[2] = tomBase;
    kit.tomHz[1] = tomBase * r.uniform(1.3, 1.6);
    kit.tomHz[0] = kit.tomHz[1] * r.uniform(1.25, 1.5);
    kit.tomDecaySeconds = r.uniform(0.1, 0.3);
    kit.crashLowHz = r.uniform(2000.0, 5000.0);
    kit.crashDecaySeconds = r.uniform(0.5, 1.5);
    // The gains go by the microphone's index: kick, snare, hi-hat, toms, overheads.
    kit.mixGain[0] = r.uniform(0.7, 1.4);
    kit.mixGain[1] = r.uniform(0.7, 1.4);
    kit.mixGain[2] = r.uniform(0.5, 1.2);
    kit.mixGain[3] = r.uniform(0.6, 1.2);
    kit.mixGain[4] = r.uniform(0.5, 1.0);
    // Drawn last, so that the kits of the groove songs stay as they were.
    kit.tomHighMidHz = kit.tomHz[0] * r.uniform(1.1, 1.25);
    // The mid tom is at least 1.3 times the low one, so 0.8 of it is still 1.04 times the low tom:
    // this pitch falls between the two.
    kit.tomLowMidHz = kit.tomHz[1] * r.uniform(0.8, 0.9);
    kit.tomFloorHz = kit.tomHz[2] * r.uniform(0.75, 0.88);
    kit.rideLowHz = r.uniform(3000.0, 6000.0);
    kit.rideDecaySeconds = r.uniform(0.8, 2.0);
    kit.rideMetalBaseHz = r.uniform(400.0, 700.0);
    return kit;
}

// Thins one microphone to its first hit in every stretch of the given number of bars and leaves
// the hits of the others alone. It compares with the last period only, so the hits must be in time
// order. bars must be at least 1. The length of the song stays as it is.
void QzDrumSong::keepOneHitPer(QzMicrophone microphone, int bars)
{
    // In samples, four beats to the bar: 2 bars at 120 BPM make 4 seconds.
    const double period = bars * 4.0 * 60.0 / tempoBpm * cFs;
    const double leadIn = cLeadInSeconds * cFs;
    long lastPeriod = -1;
    std::vector<QzSongHit> kept;
    for (const QzSongHit& hit : hits)
    {
        if (microphoneOf(hit.voice) == microphone)
        {
            // Counted from the first downbeat, not from the start of the recording. floor puts a
            // hit ahead of that downbeat into period -1, where the cast alone would give 0.
            const long at = static_cast<long>(std::floor((hit.sample - leadIn) / period));
            if (at == lastPeriod)
                continue;
            lastPeriod = at;
        }
        kept.push_back(hit);
    }
    hits = kept;
}

double QzDrumSong::getFirstDownbeatSeconds() const
{
    return cLeadInSeconds;
}

// Kick, snare and hi-hat grooves with three-tom fills and a crash on every
// section's downbeat.
void QzDrumSong::playGroove(QzRandom& r, QzHitList& list, int bars, double beat)
{
    // All offsets passed to add() are in seconds from the first downbeat; the list was given the
    // lead-in when it was made.
    const double bar = 4.0 * beat;
    auto add = [&list](QzVoice voice, double offsetSeconds, double velocity)
    { list.add(voice, offsetSeconds, velocity); };

    enum Figure
    {
        Eighths,
        Sixteenths,
        EighthsWithPairs
    };
    Figure figure = Eighths;
    for (int b = 0; b < bars; ++b)
    {
        const double t0 = b * bar;
        // A section is four bars: position 0 picks a new hi-hat figure, and position 3 may end in
        // a fill.
        const int inSection = b % cBarsPerSection;
        if (inSection == 0)
        {
            // Sixteenths all through only at tempos a hand can play them.
            const int choice = r.integer(0, 2);
            // The draw is made at any tempo and only its outcome replaced, so a fast song reads
            // the random stream from the same place afterwards.
            figure = choice == 1 && tempoBpm > 135.0 ? Eighths : static_cast<Figure>(choice);
            if (b > 0)
                add(QzVoice::Crash, t0, r.uniform(95.0, 125.0));
        }
        const bool fill = inSection == cBarsPerSection - 1 && r.chance(0.7);
        // A fill takes the last beat, so the groove stops after 12 sixteenths, and the backbeat at
        // 12 drops out of that bar.
        const int grooveSixteenths = fill ? 12 : 16;

        // Hi-hat.
        for (int s = 0; s < grooveSixteenths; ++s)
        {
            const bool onEighth = s % 2 == 0;
            const bool onBeat = s % 4 == 0;
            const double t = t0 + s * beat / 4.0;
            // chance() is reached only when the conditions before it hold, so reordering them
            // would shift the later draws and alter the song of every seed. With pairs, the
            // sixteenth just before a beat is added half of the time.
            bool play = onEighth || figure == Sixteenths ||
                        (figure == EighthsWithPairs && s % 4 == 3 && r.chance(0.5));
            if (!play)
                continue;
            const double velocity = onBeat     ? r.uniform(95.0, 120.0)
                                    : onEighth ? r.uniform(65.0, 90.0)
                                               : r.uniform(45.0, 70.0);
            // This leaves the eighths at 2, 6 and 10 as places for an open hi-hat.
            const bool open = !onBeat && onEighth && s != 14 && r.chance(0.12);
            // In the very first bar the crash replaces the hi-hat; at later sections it is added
            // above, and the hi-hat plays along.
            if (b == 0 && s == 0 && inSection == 0)
                add(QzVoice::Crash, t, r.uniform(95.0, 125.0));
            else
                add(open ? QzVoice::HiHatOpen : QzVoice::HiHatClosed, t, velocity);
            // A quick roll of thirty-seconds now and then, at slower tempos.
            if (!open && !onBeat && tempoBpm < 115.0 && r.chance(0.06))
                add(QzVoice::HiHatClosed, t + beat / 8.0, r.uniform(45.0, 70.0));
        }

        // Kick: the downbeats and syncopations, sometimes doubled.
        for (int s = 0; s < grooveSixteenths; ++s)
        {
            const double t = t0 + s * beat / 4.0;
            // Position 8 gets two chances, as it also passes the test for even positions: 0.85 +
            // 0.15 * 0.18, about 0.88 in all. Positions 4 and 12 belong to the snare and are left
            // out.
            const bool play = s == 0 || (s == 8 && r.chance(0.85)) ||
                              (s % 2 == 0 && s != 4 && s != 12 && r.chance(0.18)) ||
                              (s % 2 == 1 && r.chance(0.06));
            if (play)
                add(QzVoice::Kick, t, s == 0 ? r.uniform(105.0, 125.0) : r.uniform(80.0, 115.0));
        }

        // Snare: backbeats, some flammed, and ghost notes between them some
        // 10 to 20 dB quieter.
        for (int s = 0; s < grooveSixteenths; ++s)
        {
            const double t = t0 + s * beat / 4.0;
            if (s == 4 || s == 12)
            {
                // The flam's grace note leads by at least 15 ms, more than the 12 ms within which
                // the constructor drops a second hit on the same microphone.
                if (r.chance(0.05))
                    add(QzVoice::Snare, t - r.uniform(0.015, 0.03), r.uniform(40.0, 60.0));
                add(QzVoice::Snare, t, r.uniform(100.0, 125.0));
            }
            else if (s % 2 == 1 && r.chance(0.16))
                add(QzVoice::Snare, t, r.uniform(40.0, 60.0));
        }

        // A fill on the last beat: sixteenths over snare and toms.
        if (fill)
        {
            // Each row is one fill, a sixteenth per column; the row is drawn once per fill.
            const QzVoice order[4][4] = {
                {QzVoice::Snare, QzVoice::Snare, QzVoice::TomHigh, QzVoice::TomHigh},
                {QzVoice::TomHigh, QzVoice::TomMid, QzVoice::TomLow, QzVoice::TomLow},
                {QzVoice::Snare, QzVoice::TomMid, QzVoice::Snare, QzVoice::TomLow},
                {QzVoice::TomHigh, QzVoice::TomHigh, QzVoice::TomMid, QzVoice::TomLow}};
            const int pattern = r.integer(0, 3);
            for (int s = 0; s < 4; ++s)
                add(order[pattern][s], t0 + 3.0 * beat + s * beat / 4.0, r.uniform(85.0, 120.0));
            add(QzVoice::Kick, t0 + 3.0 * beat, r.uniform(90.0, 115.0));
        }
    }
}

// Writes the whole list of hits but no audio. Kit number and seed are independent: the same seed
// can be played on another kit, and with equal timing, style and length the notes are the same.
QzDrumSong::QzDrumSong(int kitNumber, std::uint64_t seed, double seconds,
                       const QzSongTiming& timing, QzSongStyle style)
    : kitNumber(kitNumber), seed(seed), kit(QzDrumKit::make(kitNumber))
{
    QzRandom r(seed);
    // Drawn even if timing brings its own tempo, so that the draws after it start from the same
    // place in the stream either way. A tempo of 0 or less in timing means the drawn one.
    tempoBpm = std::floor(r.uniform(80.0, 160.0));
    if (timing.tempoBpm > 0.0)
        tempoBpm = timing.tempoBpm;
    const double beat = 60.0 / tempoBpm;
    const double bar = 4.0 * beat;
    // Whole bars that fit between lead-in and tail, at least one. 30 seconds at 120 BPM leave 28
    // for bars of 2 seconds, so 14.
    const int bars = std::max(1, static_cast<int>((seconds - cLeadInSeconds - cTailSeconds) / bar));
    QzHitList list(r, hits, cLeadInSeconds, cTimingJitterSeconds, beat, timing.swing);
    if (style == QzSongStyle::WholeKit)
        QzKitGroove::play(r, list, bars, beat);
    else
        playGroove(r, list, bars, beat);
    // The last bar's crash on the final downbeat.
    list.add(QzVoice::Crash, bars * bar, r.uniform(95.0, 125.0));
    list.add(QzVoice::Kick, bars * bar, r.uniform(105.0, 125.0));

    // The grooves write instrument by instrument, not in time. Both the thinning below and the
    // search for the choking hi-hat in renderGroups() need time order. A stable sort leaves hits
    // of the same sample as they were added, so the thinning keeps the first of them.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const QzSongHit& a, const QzSongHit& b) { return a.sample < b.sample; });
    // A hand hits the same drum twice no faster than this (flams aside).
    std::vector<QzSongHit> kept;
    // Compares with the hits kept so far, not with dropped ones: of three at 0, 10 and 20 ms the
    // second goes and the third stays. What counts is the microphone, so two different toms this
    // close also lose the later one.
    for (const QzSongHit& hit : hits)
    {
        bool tooClose = false;
        // Going backwards, the search can stop at the first kept hit that is 12 ms away or more,
        // since the others are older still.
        for (auto k = kept.rbegin(); k != kept.rend() && hit.sample - k->sample < 0.012 * cFs; ++k)
            if (microphoneOf(k->voice) == microphoneOf(hit.voice))
                tooClose = true;
        if (!tooClose)
            kept.push_back(hit);
    }
    hits.swap(kept);
    // One bar more than was composed, for the closing crash and kick to ring in, then the tail. 14
    // bars of 2 seconds give 0.5 + 30 + 1.5 = 32 seconds, rounded to whole samples.
    lengthFrames = static_cast<std::int64_t>(
        std::floor((cLeadInSeconds + (bars + 1) * bar + cTailSeconds) * cFs + 0.5));
}

// Returns one buffer per microphone, indexed by its enum value and each as long as the song. The
// sounds carry no mix gain, room or bleed yet, so one result can serve the mix and all stems.
QzDrumSong::Groups QzDrumSong::renderGroups() const
{
    Groups groups(cNumOfMicrophones, std::vector<float>(lengthFrames, 0.0f));
    // One stream runs through all hits in order, so dropping a hit changes the noise of those
    // after it. The kit number is widened before the shift, as shifting an int by 32 is undefined.
    QzRandom noise(seed ^ cNoiseStream ^ (static_cast<std::uint64_t>(kitNumber) << 32));
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        const QzSongHit& hit = hits[i];
        std::vector<float>& out = groups[static_cast<int>(microphoneOf(hit.voice))];
        switch (hit.voice)
        {
        case QzVoice::Kick:
            renderKick(kit, hit, noise, out);
            break;
        case QzVoice::Snare:
            renderSnare(kit, hit, noise, out);
            break;
        case QzVoice::HiHatClosed:
        case QzVoice::HiHatOpen:
        case QzVoice::HiHatPedal:
        {
            // Without a later hi-hat the choke sits at the end of the song, which no sample
            // reaches, so the hit rings out.
            std::int64_t choke = lengthFrames;
            // Any later hi-hat voice chokes this one, open and pedal hits included, and closed
            // hits are choked like open ones. The list is in time order, so the first match is the
            // nearest.
            for (std::size_t j = i + 1; j < hits.size(); ++j)
                if (microphoneOf(hits[j].voice) == QzMicrophone::HiHat)
                {
                    choke = hits[j].sample;
                    break;
                }
            renderHiHat(kit, hit, choke, noise, out);
            break;
        }
        case QzVoice::TomHigh:
        case QzVoice::TomMid:
        case QzVoice::TomLow:
        case QzVoice::TomHighMid:
        case QzVoice::TomLowMid:
        case QzVoice::TomFloor:
            renderTom(kit, hit, noise, out);
            break;
        case QzVoice::Crash:
            renderCrash(kit, hit, noise, out);
            break;
        case QzVoice::Ride:
        case QzVoice::RideBell:
            renderRide(kit, hit, noise, out);
            break;
        }
    }
    return groups;
}

// Makes the recording of a full song: the groups at the kit's gains, a bass and chords, a room on
// the drums alone, and noise. groups must come from this song's renderGroups(), as its buffers are
// read up to lengthFrames.
std::vector<float> QzDrumSong::renderMix(const Groups& groups) const
{
    QzRandom r(seed ^ cMixStream ^ (static_cast<std::uint64_t>(kitNumber) << 40));
    const std::size_t frames = static_cast<std::size_t>(lengthFrames);
    std::vector<float> dry(frames, 0.0f);
    for (int g = 0; g < cNumOfMicrophones; ++g)
        for (std::size_t n = 0; n < frames; ++n)
            dry[n] += static_cast<float>(kit.mixGain[g] * groups[g][n]);

    // A bass line of quarter notes and a chord on every half bar: the other
    // instruments of a song, which a drum band should not mistake for hits.
    std::vector<float> band(frames, 0.0f);
    const double bassLevel = r.uniform(0.03, 0.12);
    const double keysLevel = r.uniform(0.02, 0.1);
    const double beat = 60.0 / tempoBpm;
    const double roots[4] = {41.2, 55.0, 49.0, 61.7};
    double bassPhase = 0.0;
    QzDrumFilter bassTone = QzDrumFilter::make(QzDrumFilter::LowPass, r.uniform(150.0, 400.0), 0.9);
    const double chordRatios[3] = {1.0, 1.26, 1.5};
    for (std::size_t n = 0; n < frames; ++n)
    {
        // Time counts from the first downbeat, so that bass and chords sit on the beat and are
        // silent in the lead-in.
        const double t = n / cFs - cLeadInSeconds;
        if (t < 0.0)
            continue;
        const int quarter = static_cast<int>(t / beat);
        const double inNote = t - quarter * beat;
        // The root changes every eight quarters, two bars, and the fourth quarter of each bar goes
        // up a fifth. Quarter 11 has root 55.0 from index 1 and, as 11 % 4 is 3, sounds at 82.5
        // Hz.
        const double root = roots[(quarter / 8) % 4] * (quarter % 4 == 3 ? 1.5 : 1.0);
        // The phase runs on through the notes, so a new root changes the slope of the wave without
        // a jump in it.
        bassPhase += 2.0 * cPi * root / cFs;
        // The fraction of the current cycle, stretched to -1 to 1: a quarter of the way through it
        // is -0.5.
        const double saw =
            2.0 * (bassPhase / (2.0 * cPi) - std::floor(bassPhase / (2.0 * cPi))) - 1.0;
        const double bassEnv = qzDrumRamp(inNote, 0.02) * std::exp(-inNote / 0.8);
        double sample = bassLevel * bassEnv * bassTone.process(saw);
        const int half = static_cast<int>(t / (2.0 * beat));
        const double inChord = t - half * 2.0 * beat;
        // Four half bars are the same two bars as the eight quarters above, so chord and bass
        // change together, the chord two octaves higher.
        const double chordRoot = 4.0 * roots[(half / 4) % 4];
        double chord = 0.0;
        for (double ratio : chordRatios)
            chord += std::sin(2.0 * cPi * chordRoot * ratio * t);
        sample += keysLevel * qzDrumRamp(inChord, 0.03) * std::exp(-inChord / 1.5) * chord / 3.0;
        band[n] = static_cast<float>(sample);
    }

    // The decay is drawn before the constructor takes its own four draws.
    QzRoom room(r, r.uniform(0.6, 2.0));
    // Decibels to a linear factor: -18 to -8 dB is about 0.13 to 0.40.
    const double wet = std::pow(10.0, r.uniform(-18.0, -8.0) / 20.0);
    const double noiseLevel = std::pow(10.0, r.uniform(-55.0, -38.0) / 20.0);
    std::vector<float> mix(frames, 0.0f);
    for (std::size_t n = 0; n < frames; ++n)
        mix[n] = static_cast<float>(dry[n] + wet * room.process(dry[n]) + band[n] +
                                    noiseLevel * r.uniform(-1.0, 1.0));
    // Scaled last, so that room, band and noise count towards the peak as well.
    qzScaleToPeak(mix, r.uniform(-3.0, -1.0));
    return mix;
}

// Makes what one microphone of a multitrack recording would pick up: its own drums in full, the
// others as bleed, and a fainter room than in the mix. The kit's mix gains are not applied here.
std::vector<float> QzDrumSong::renderStem(const Groups& groups, QzMicrophone microphone) const
{
    // Each microphone has its own stream, so a stem comes out the same whichever others are
    // rendered. Without the + 1 the first microphone would share the stream of the mix.
    QzRandom r(seed ^ cMixStream ^ (static_cast<std::uint64_t>(kitNumber) << 40) ^
               (static_cast<std::uint64_t>(microphone) + 1) * 0x9E37ull);
    const std::size_t frames = static_cast<std::size_t>(lengthFrames);
    const int own = static_cast<int>(microphone);
    // A copy, as the groups are still needed unchanged for the other stems.
    std::vector<float> stem(groups[own]);
    // The other drums reach this microphone later, quieter and duller.
    for (int g = 0; g < cNumOfMicrophones; ++g)
    {
        if (g == own)
            continue;
        const double gain = std::pow(10.0, r.uniform(-26.0, -14.0) / 20.0);
        // 1 to 4 ms is the time sound takes for roughly 0.3 to 1.4 m.
        const std::size_t delay = static_cast<std::size_t>(r.uniform(0.001, 0.004) * cFs);
        QzDrumFilter dull =
            QzDrumFilter::make(QzDrumFilter::LowPass, r.uniform(2500.0, 6000.0), 0.707);
        // Starting at delay keeps n - delay from going below zero, where the unsigned index would
        // wrap round.
        for (std::size_t n = delay; n < frames; ++n)
            stem[n] += static_cast<float>(gain * dull.process(groups[g][n - delay]));
    }
    QzRoom room(r, r.uniform(0.4, 1.2));
    const double wet = std::pow(10.0, r.uniform(-32.0, -22.0) / 20.0);
    const double noiseLevel = std::pow(10.0, r.uniform(-66.0, -50.0) / 20.0);
    for (std::size_t n = 0; n < frames; ++n)
    {
        // The room hears all drums at equal gain and without the bleed's delay, this microphone's
        // own included.
        double all = 0.0;
        for (int g = 0; g < cNumOfMicrophones; ++g)
            all += groups[g][n];
        stem[n] = static_cast<float>(stem[n] + wet * room.process(all) +
                                     noiseLevel * r.uniform(-1.0, 1.0));
    }
    qzScaleToPeak(stem, r.uniform(-3.0, -1.0));
    return stem;
}

// Decides which voices share a microphone, and with that the buffer a hit is drawn into, which
// hits are thinned as too close and which hi-hats choke each other. A voice without a case here
// goes to the overheads; it also needs a case in renderGroups() to sound at all.
QzMicrophone QzDrumSong::microphoneOf(QzVoice voice)
{
    switch (voice)
    {
    case QzVoice::Kick:
        return QzMicrophone::Kick;
    case QzVoice::Snare:
        return QzMicrophone::Snare;
    case QzVoice::HiHatClosed:
    case QzVoice::HiHatOpen:
    case QzVoice::HiHatPedal:
        return QzMicrophone::HiHat;
    case QzVoice::TomHigh:
    case QzVoice::TomMid:
    case QzVoice::TomLow:
    case QzVoice::TomHighMid:
    case QzVoice::TomLowMid:
    case QzVoice::TomFloor:
        return QzMicrophone::Toms;
    case QzVoice::Crash:
    case QzVoice::Ride:
    case QzVoice::RideBell:
        break;
    }
    return QzMicrophone::Overheads;
}

int QzDrumSong::noteFor(QzVoice voice)
{
    // Indexed by the value of QzVoice, in the same order as the names in nameOf(), so a new voice
    // needs its entry at the same place in both. The numbers are those of General MIDI percussion,
    // such as 36 for the bass drum and 42 for the closed hi-hat.
    static const int cNotes[cNumOfVoices] = {36, 38, 42, 46, 50, 47, 43,
                                             49, 44, 51, 53, 48, 45, 41};
    return cNotes[static_cast<int>(voice)];
}

// A voice left out at the end of the table would give a null pointer, as the array has
// cNumOfVoices entries in any case.
const char* QzDrumSong::nameOf(QzVoice voice)
{
    static const char* const cNames[cNumOfVoices] = {
        "kick",  "snare",       "hihat", "hihat-open", "tom-high",     "tom-mid",     "tom-low",
        "crash", "hihat-pedal", "ride",  "ride-bell",  "tom-high-mid", "tom-low-mid", "tom-floor"};
    return cNames[static_cast<int>(voice)];
}

// In the order of QzMicrophone's values, since the table is read in both directions, from name to
// microphone and back.
static const char* const cMicrophoneNames[cNumOfMicrophones] = {"kick", "snare", "hihat", "toms",
                                                                "overheads"};

// Only these two exact spellings are known. On any other name style keeps its value and the result
// is false.
bool QzDrumSong::styleForName(const std::string& name, QzSongStyle& style)
{
    if (name != "groove" && name != "kit")
        return false;
    style = name == "kit" ? QzSongStyle::WholeKit : QzSongStyle::Groove;
    return true;
}

// The comparison is exact, upper and lower case included; microphone is written only when a name
// matches.
bool QzDrumSong::microphoneForName(const std::string& name, QzMicrophone& microphone)
{
    for (int m = 0; m < cNumOfMicrophones; ++m)
        if (name == cMicrophoneNames[m])
        {
            microphone = static_cast<QzMicrophone>(m);
            return true;
        }
    return false;
}

const char* QzDrumSong::nameOf(QzMicrophone microphone)
{
    return cMicrophoneNames[static_cast<int>(microphone)];
}
