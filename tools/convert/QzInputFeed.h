// The input of a conversion as the plug-in instances hear it: stretches of
// whole blocks read from the recording, scaled by the level calibration's
// gain, for both plug-in inputs (a mono recording feeds both), and after the
// recording as many frames of silence as the plug-in's latency, so that the
// last hits come out. A sample that is NaN or infinite (a damaged file) is
// fed as silence and counted.
#pragma once

#include "QzAudioReader.h"
#include "QzPluginHost.h"

#include <cstdint>
#include <string>
#include <vector>

class QzInputFeed
{
public:
    // A stretch of input for both plug-in inputs.
    struct Stretch
    {
        std::vector<float> channels[QzPluginHost::cChannels];
        long frames = 0;
        std::string error;
    };

    // inputName names the recording in messages; stretchFrames is the most
    // one stretch holds.
    QzInputFeed(QzAudioReader& reader, const std::string& inputName, long stretchFrames, float gain,
                std::int64_t latencyFrames);

    // Room for a whole stretch in both channels.
    void prepare(Stretch& stretch) const;

    // Fills a stretch with the next frames of input, or of the silence after
    // it: 0 frames at the end, -1 with the reason on failure. One fetch at a
    // time, on any thread.
    void fetch(Stretch& input);

    // The recording's frames fetched so far.
    std::int64_t getInputFrames() const { return inputFrames; }
    // Of their samples (of the channels fed), those that were NaN or
    // infinite.
    std::int64_t getNonFiniteSamples() const { return nonFiniteSamples; }

private:
    float finite(float sample);

    QzAudioReader& reader;
    const std::string inputName;
    const long stretchFrames;
    const float gain;
    const std::int64_t latencyFrames;
    std::vector<float> interleaved;
    std::int64_t inputFrames = 0;
    std::int64_t tailFrames = -1; // the silence still to come, once the input ended
    std::int64_t nonFiniteSamples = 0;
};
