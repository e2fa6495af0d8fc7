/*
 * Renders single hits of one SoundFont preset to mono buffers and caches them. A successful open
 * must come first, once per object; hitSound then renders a note and velocity on first request and
 * returns the cached buffer afterwards. Each render resets the synthesiser, selects the preset
 * again, plays one note until it has died away or hit the length limit, then trims the silent
 * start and fades the end.
 */
#include "QzSoundFontKit.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int cDrumChannel = 9;
constexpr int cDrumBank = 128;
// The synthesiser renders in blocks of 64 frames and starts a note at the
// next block; writing whole blocks keeps every note on its first frame.
constexpr int cBlockFrames = 64;
// 1024 frames per write, so note-off and the end of the sound are checked about every 23 ms at
// 44100 Hz.
constexpr int cBlocksPerWrite = 16;
constexpr double cFadeSeconds = 0.05;
constexpr double cMinimumSeconds = 0.2;
constexpr double cHoldSeconds = 0.1;
constexpr float cAudibleRatio = 0.001f; // -60 dB

void ignoreLog(int, const char*, void*) {}

} // namespace

// The synthesiser goes first because it was created from the settings and still refers to them.
// Both may be null after a failed open.
QzSoundFontKit::~QzSoundFontKit()
{
    if (synth != nullptr)
        delete_fluid_synth(synth);
    if (settings != nullptr)
        delete_fluid_settings(settings);
}

// On failure, whatever was already created stays in the members for the destructor to free.
bool QzSoundFontKit::open(const std::string& path, int bankNumber, int presetNumber,
                          std::string& error, int sampleRate)
{
    rate = sampleRate;
    // Its warnings (unused generators and the like) say nothing about the
    // renders; failures come back as results.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, ignoreLog, nullptr);
    settings = new_fluid_settings();
    if (settings == nullptr)
    {
        error = "cannot start the synthesiser";
        return false;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    synth = new_fluid_synth(settings);
    if (synth == nullptr)
    {
        error = "cannot start the synthesiser";
        return false;
    }
    if (fluid_synth_sfload(synth, path.c_str(), 1) == FLUID_FAILED)
    {
        error = "cannot load the SoundFont '" + path + "'";
        return false;
    }
    bank = bankNumber;
    preset = presetNumber;
    channel = bank == cDrumBank ? cDrumChannel : 0;
    selectPreset();
    // A SoundFont can load without holding the wanted preset, so the channel is asked whether it
    // got one.
    if (fluid_synth_get_channel_preset(synth, channel) == nullptr)
    {
        error =
            "'" + path + "' has no preset " + std::to_string(bank) + ":" + std::to_string(preset);
        return false;
    }
    return true;
}

// Needed after every system reset, which also undoes the channel's program.
void QzSoundFontKit::selectPreset()
{
    if (channel == cDrumChannel)
        fluid_synth_set_channel_type(synth, channel, CHANNEL_TYPE_DRUM);
    fluid_synth_bank_select(synth, channel, bank);
    fluid_synth_program_change(synth, channel, preset);
}

const std::vector<float>& QzSoundFontKit::hitSound(int note, int velocity)
{
    // Unique because a MIDI velocity stays below 128: note 38 at velocity 100 gives 4964.
    const int key = note * 128 + velocity;
    auto found = sounds.find(key);
    if (found == sounds.end())
        found = sounds.emplace(key, render(note, velocity)).first;
    // Map entries stay in place when others are added, so this reference lasts as long as the kit.
    return found->second;
}

std::vector<float> QzSoundFontKit::render(int note, int velocity)
{
    fluid_synth_system_reset(synth);
    selectPreset();
    const int maxFrames = static_cast<int>(cMaxHitSeconds * rate);
    const int minimumFrames = static_cast<int>(cMinimumSeconds * rate);
    const int writeFrames = cBlockFrames * cBlocksPerWrite;
    std::vector<float> left(writeFrames), right(writeFrames);
    std::vector<float> sound;
    sound.reserve(static_cast<std::size_t>(maxFrames));
    // Held as long as drum parts usually hold their notes; the sound then
    // rings out as the kit's release lets it.
    const int holdFrames = static_cast<int>(cHoldSeconds * rate);
    fluid_synth_noteon(synth, channel, note, velocity);
    bool held = true;
    while (static_cast<int>(sound.size()) < maxFrames)
    {
        // Checked between writes only: at 44100 Hz the 4410 frames of hold are passed after five
        // writes, so the note ends at 5120 frames (116 ms).
        if (held && static_cast<int>(sound.size()) >= holdFrames)
        {
            fluid_synth_noteoff(synth, channel, note);
            held = false;
        }
        fluid_synth_write_float(synth, writeFrames, left.data(), 0, 1, right.data(), 0, 1);
        for (int n = 0; n < writeFrames; ++n)
            sound.push_back(
                0.5f * (left[static_cast<std::size_t>(n)] + right[static_cast<std::size_t>(n)]));
        if (static_cast<int>(sound.size()) >= minimumFrames &&
            fluid_synth_get_active_voice_count(synth) == 0)
            break;
    }
    fluid_synth_all_sounds_off(synth, -1);
    sound.resize(std::min<std::size_t>(sound.size(), static_cast<std::size_t>(maxFrames)));

    float peak = 0.0f;
    for (float s : sound)
        peak = std::max(peak, std::fabs(s));
    // Besides reporting a note without sound, this keeps the search below inside the buffer: with
    // a peak above zero, the peak sample itself stops it.
    if (peak <= 0.0f)
        return {};
    std::size_t first = 0;
    while (std::fabs(sound[first]) < cAudibleRatio * peak)
        ++first;
    sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(first));
    // A sound cut off at the limit fades out instead of clicking.
    const std::size_t fade = std::min(sound.size(), static_cast<std::size_t>(cFadeSeconds * rate));
    for (std::size_t i = 0; i < fade; ++i)
        sound[sound.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    return sound;
}
