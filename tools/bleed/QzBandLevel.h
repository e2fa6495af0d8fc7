// The level of a recording as the bands that send one note hear it, for
// bleed rejection: each band's filter (two identical cookbook sections in
// cascade, as the plug-in's bands have), rectified, and the peak of all
// bands in every frame of about a millisecond. Only the shape of the
// filters matters here: a filter gain scales every level of the channel
// alike, which the leakage ratios then absorb, so it is left out.
#pragma once

#include <vector>

class QzBandLevel
{
public:
    // The plug-in's first four filter types.
    enum Type
    {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2,
        Notch = 3
    };

    struct Filter
    {
        Type type = LowPass;
        double frequencyHz = 1000.0;
        double q = 0.7;
    };

    // A channel without filters hears the recording unfiltered.
    QzBandLevel(double sampleRate, const std::vector<Filter>& filters);

    // Feeds the next samples of the recording.
    void process(const float* samples, long count);

    // Ends the recording: a last partial frame counts as a frame.
    void finish();

    // One peak per frame fed so far, and the frame rate.
    const std::vector<float>& getLevels() const { return levels; }
    std::vector<float> takeLevels();
    double getFramesPerSecond() const;

    // Frame length in samples for a sample rate (every channel of a session
    // shares one rate and so one frame grid).
    static int frameLengthFor(double sampleRate);

private:
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    double sampleRate;
    int frameLength;
    // Two sections per filter.
    std::vector<Section> sections;
    std::vector<float> levels;
    float framePeak = 0.0f;
    int frameFill = 0;
};
