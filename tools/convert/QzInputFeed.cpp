/*
 * Turns the recording into stretches of two scaled channels, followed by a tail of silence. The
 * fetch method reads interleaved frames, checks each fed sample and applies the gain. Once a read
 * returns 0 frames, tailFrames leaves -1, which keeps later calls off the reader while the silence
 * is counted down. A stretch has to go through prepare first, because fetch writes by index and
 * does not resize.
 */
#include "QzInputFeed.h"

#include <algorithm>
#include <cmath>

QzInputFeed::QzInputFeed(QzAudioReader& reader, const std::string& inputName, long stretchFrames,
                         float gain, std::int64_t latencyFrames)
    : reader(reader), inputName(inputName), stretchFrames(stretchFrames), gain(gain),
      latencyFrames(latencyFrames),
      interleaved(static_cast<std::size_t>(stretchFrames) * reader.getChannels())
{
}

float QzInputFeed::finite(float sample)
{
    if (std::isfinite(sample))
        return sample;
    ++nonFiniteSamples;
    return 0.0f;
}

void QzInputFeed::prepare(Stretch& stretch) const
{
    for (std::vector<float>& channel : stretch.channels)
        channel.resize(static_cast<std::size_t>(stretchFrames));
}

void QzInputFeed::fetch(Stretch& input)
{
    const int channels = reader.getChannels();
    input.frames = 0;
    if (tailFrames < 0)
    {
        const long frames = reader.read(interleaved.data(), stretchFrames, input.error);
        // A read of 0 frames is an error only when nothing came before it; later it is the normal
        // end.
        if (frames < 0 || (frames == 0 && inputFrames == 0))
        {
            input.frames = -1;
            if (frames == 0)
                input.error = "audio file '" + inputName + "' is empty: it holds no samples";
            else
                input.error = "'" + inputName + "': " + input.error;
            return;
        }
        if (frames == 0)
            tailFrames = latencyFrames;
        for (long f = 0; f < frames; ++f)
        {
            const float* frame = &interleaved[static_cast<std::size_t>(f) * channels];
            // The checked left sample is reused for mono, so a bad one is counted once.
            const float left = finite(frame[0]);
            input.channels[0][static_cast<std::size_t>(f)] = left * gain;
            input.channels[1][static_cast<std::size_t>(f)] =
                (channels > 1 ? finite(frame[1]) : left) * gain;
        }
        inputFrames += frames;
        input.frames = frames;
    }
    // The call that meets the end hands out silence at once, as 0 frames would mean the end. With
    // a latency of 1000 and stretches of 400, the tail comes as 400, 400, 200, then 0.
    if (tailFrames >= 0 && input.frames == 0)
    {
        input.frames = static_cast<long>(std::min<std::int64_t>(tailFrames, stretchFrames));
        tailFrames -= input.frames;
        for (std::vector<float>& channel : input.channels)
            std::fill(channel.begin(), channel.begin() + input.frames, 0.0f);
    }
}
