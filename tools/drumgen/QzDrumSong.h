// Drum recordings for fitting and judging band settings: a seeded song of a
// few dozen bars played on one of many synthesised kits, rendered as a full
// mix (with reverb, bass, keys and noise) or as the close-microphone stem of
// one drum with the bleed of the others. Everything is derived from the kit
// number and the seed, so a recording is the same on every machine.
//
// Kits differ in timbre: the kick's pitch, sweep, decay and beater click;
// the snare's shell tones, wire noise band and balance; the hi-hat's noise
// band, metallic partials and decays; the toms' pitches; the crash. Kit 0
// sounds like the demo recording's drums; the others are drawn from ranges.
//
// The songs play grooves with accents and ghost notes, flams, eighth,
// sixteenth and thirty-second hi-hat figures, open hi-hats choked by the next
// closed one, tom fills and crashes, with human timing and velocity.
// Every recording peaks between -3 and -1 dBFS, as a mastered mix or a
// well-set microphone preamplifier gives: the plug-in's thresholds are
// absolute levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QzHitList;
class QzRandom;

enum class QzVoice
{
    Kick,
    Snare,
    HiHatClosed,
    HiHatOpen,
    TomHigh,
    TomMid,
    TomLow,
    Crash,
    // The whole kit's further voices (only songs of that style play them).
    HiHatPedal,
    Ride,
    RideBell,
    TomHighMid,
    TomLowMid,
    TomFloor
};

constexpr int cNumOfVoices = 14;

// What a song plays: the grooves of kick, snare and hi-hat with three-tom
// fills and crashes, or the whole kit: also open-closed hi-hat figures,
// pedal hats, ride patterns with bell hits, fills over five toms and crash
// accents with the kick.
enum class QzSongStyle
{
    Groove,
    WholeKit
};

// The microphones of a close-miked kit; every voice belongs to one of them.
enum class QzMicrophone
{
    Kick,
    Snare,
    HiHat,
    Toms,
    Overheads
};

constexpr int cNumOfMicrophones = 5;

struct QzSongHit
{
    QzVoice voice = QzVoice::Kick;
    std::int64_t sample = 0; // onset: the first sample of the hit
    int velocity = 100;      // MIDI velocity 1 to 127; amplitude (velocity/127)^2
};

// The timbre of every voice of one kit.
struct QzDrumKit
{
    double kickStartHz = 68, kickEndHz = 48, kickSweepSeconds = 0.02, kickDecaySeconds = 0.07;
    double kickClick = 0.0, kickClickHz = 3000;
    double snareToneHz = 200, snareTone2Hz = 330, snareToneDecaySeconds = 0.06;
    double snareNoiseLowHz = 1500, snareNoiseHighHz = 4000, snareNoiseDecaySeconds = 0.05;
    double snareTone = 0.35, snareNoise = 0.25;
    double hatHighPassHz = 8000, hatClosedDecaySeconds = 0.025, hatOpenDecaySeconds = 0.35;
    double hatMetal = 0.0, hatMetalBaseHz = 400;
    double tomHz[3] = {220, 160, 100};
    double tomDecaySeconds = 0.3;
    double crashLowHz = 3000, crashDecaySeconds = 1.5;
    // The whole kit's: the five toms' pitches high to low (the middle three
    // are the three-tom pitches above), the ride.
    double tomHighMidHz = 250, tomLowMidHz = 130, tomFloorHz = 80;
    double rideLowHz = 4500, rideDecaySeconds = 1.2, rideMetalBaseHz = 520;
    // Levels of the microphones' groups in the mix.
    double mixGain[cNumOfMicrophones] = {1, 1, 1, 1, 1};

    // Kit 0 is the demo's sound; any other number draws a kit from ranges.
    static QzDrumKit make(int number);
};

// The time of a song: its tempo, drawn from the seed unless given, and its
// swing, the share of a beat by which every offbeat eighth comes late (and
// the sixteenths around it with it): 0 is straight, 1/6 puts the offbeat on
// the third triplet.
struct QzSongTiming
{
    double tempoBpm = 0.0; // 0: drawn from the seed, 80 to 159 BPM
    double swing = 0.0;
};

class QzDrumSong
{
public:
    static constexpr int cSampleRate = 44100;

    QzDrumSong(int kitNumber, std::uint64_t seed, double seconds,
               const QzSongTiming& timing = QzSongTiming(),
               QzSongStyle style = QzSongStyle::Groove);

    const QzDrumKit& getKit() const { return kit; }
    double getTempoBpm() const { return tempoBpm; }
    // Where the first bar begins.
    double getFirstDownbeatSeconds() const;
    // In time order.
    const std::vector<QzSongHit>& getHits() const { return hits; }
    std::int64_t getLengthFrames() const { return lengthFrames; }

    // The dry signal of each microphone's own voices, indexed by microphone.
    typedef std::vector<std::vector<float>> Groups;
    Groups renderGroups() const;

    // The full mix: every voice, room reverb, bass, keys and noise.
    std::vector<float> renderMix(const Groups& groups) const;
    // The close microphone's own drum and the bleed of all others.
    std::vector<float> renderStem(const Groups& groups, QzMicrophone microphone) const;

    // Has the drums of one microphone play sparsely: of their hits only the
    // first of every `bars` bars stays (the other drums play on), as a
    // tom, a crash or a kick in half time leaves its stem mostly bleed.
    void keepOneHitPer(QzMicrophone microphone, int bars);

    static QzMicrophone microphoneOf(QzVoice voice);
    // General MIDI drum notes: 36, 38, 42, 46, 50, 47, 43, 49; the whole
    // kit's 44, 51, 53, 48, 45, 41.
    static int noteFor(QzVoice voice);
    // "groove" or "kit"; false for another name.
    static bool styleForName(const std::string& name, QzSongStyle& style);
    static const char* nameOf(QzVoice voice);
    // "kick", "snare", "hihat", "toms", "overheads"; false for another name.
    static bool microphoneForName(const std::string& name, QzMicrophone& microphone);
    static const char* nameOf(QzMicrophone microphone);

private:
    void playGroove(QzRandom& r, QzHitList& list, int bars, double beat);

    int kitNumber;
    std::uint64_t seed;
    QzDrumKit kit;
    double tempoBpm = 120;
    std::vector<QzSongHit> hits;
    std::int64_t lengthFrames = 0;
};
