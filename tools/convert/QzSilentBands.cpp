/*
 * Explains, after a conversion, why bands that are set to send notes sent none. The constructor
 * takes a snapshot of the host: which bands send, on which note, and every parameter value; it
 * must run while the host still holds the program unchanged. report picks the sending bands whose
 * note count is zero, builds the headroom meter from the snapshot, lets measure feed it the
 * recording again and prints what the meter found. holdsDefaults compares the same snapshot with a
 * new plug-in instance.
 */
#include "QzSilentBands.h"

#include "QzAudioReader.h"
#include "QzParameterValue.h"

#include <cmath>

namespace
{
constexpr long cReadFrames = 32768;

// Decibels to one decimal, without the sign of a value that rounds to 0.
double tenths(double db)
{
    const double rounded = std::round(db * 10.0) / 10.0;
    // Negative zero equals 0.0, so -0.04, which rounds to -0.0, comes back as plain 0.0 and prints
    // without a minus sign.
    return rounded == 0.0 ? 0.0 : rounded;
}
} // namespace

QzSilentBands::QzSilentBands(QzPluginHost& host, QzConverterSettings& settings, float sampleRateHz)
    : sampleRate(sampleRateHz), program(host.getProgram()), programName(host.getProgramName())
{
    // Parameter names count bands from 1, while Band::band counts from 0. The loop has no upper
    // bound: it ends at the first number that lacks one of the three parameters.
    for (int band = 1;; ++band)
    {
        const std::string b = std::to_string(band);
        const VstInt32 bandState = settings.findParameter("Band" + b + "State");
        const VstInt32 midiState = settings.findParameter("MIDI" + b + "State");
        const VstInt32 note = settings.findParameter("Drum" + b + "MIDINoteNumber");
        if (bandState < 0 || midiState < 0 || note < 0)
            break;
        double number = 0.0;
        int decimals = 0;
        if (host.getParameter(bandState) < 0.5f || host.getParameter(midiState) < 0.5f ||
            !parseDisplayNumber(host.getParameterDisplay(note), number, decimals))
            continue;
        sending.push_back({band - 1, static_cast<int>(number)});
    }
    values.resize(static_cast<std::size_t>(host.getNumParams()));
    for (VstInt32 i = 0; i < host.getNumParams(); ++i)
        values[static_cast<std::size_t>(i)] = host.getParameter(i);
}

void QzSilentBands::report(const std::function<long(int)>& notesOf, QzAudioReader& reader,
                           float gain, const std::string& pluginPath, std::FILE* err)
{
    std::vector<int> silent;
    // Counts are per note number, so when two bands share a note and one of them sent it, neither
    // is taken as silent.
    for (const Band& band : sending)
        if (notesOf(band.note) == 0)
            silent.push_back(band.band);
    if (silent.empty())
        return;
    // Built only once a band is known to be silent, and before measure, which feeds it.
    headroom = std::make_unique<QzBandHeadroom>(values, sampleRate, silent);
    std::string error;
    const bool measured = measure(silent, reader, gain, error);
    for (const Band& band : sending)
    {
        if (notesOf(band.note) != 0)
            continue;
        std::fprintf(err, "band %d (note %d) sent no notes: ", band.band + 1, band.note);
        const double over = headroom->peakOverThresholdDb(band.band);
        if (!measured)
            std::fprintf(err, "how near it came to its threshold is not known (%s)\n",
                         error.c_str());
        else if (std::isinf(over))
            std::fprintf(err, "it heard nothing at all\n");
        else
            std::fprintf(err, "its loudest moment stayed %.1f dB below its threshold of %.1f dB\n",
                         tenths(-over), tenths(headroom->thresholdDb(band.band)));
    }
    if (!holdsDefaults(pluginPath))
        return;
    std::string notes;
    for (const Band& band : sending)
        notes += (notes.empty() ? "" : ", ") + std::to_string(band.note);
    std::fprintf(err,
                 "program %d \"%s\" holds the plug-in's defaults (%zu band%s on, note%s %s): "
                 "choose another with --program (--list-programs lists them)\n",
                 program, programName.c_str(), sending.size(), sending.size() == 1 ? "" : "s",
                 sending.size() == 1 ? "" : "s", notes.c_str());
}

bool QzSilentBands::measure(const std::vector<int>& bands, QzAudioReader& reader, float gain,
                            std::string& error)
{
    if (bands.empty())
        return true;
    if (!reader.rewind(error))
    {
        error = "the recording could not be read a second time: " + error;
        return false;
    }
    const int channels = reader.getChannels();
    std::vector<float> interleaved(static_cast<std::size_t>(cReadFrames) * channels);
    std::vector<float> left(cReadFrames), right(cReadFrames);
    for (;;)
    {
        // Negative means failure, with the reason in error, and 0 the end. A block may be short,
        // so only the frames returned are used.
        const long frames = reader.read(interleaved.data(), cReadFrames, error);
        if (frames < 0)
            return false;
        if (frames == 0)
            return true;
        for (long f = 0; f < frames; ++f)
        {
            const float* frame = &interleaved[static_cast<std::size_t>(f) * channels];
            left[static_cast<std::size_t>(f)] = frame[0] * gain;
            // A mono recording feeds both sides; channels past the second are ignored.
            right[static_cast<std::size_t>(f)] = (channels > 1 ? frame[1] : frame[0]) * gain;
        }
        headroom->add(left.data(), right.data(), frames);
    }
}

// A new instance's first program holds every parameter's default.
bool QzSilentBands::holdsDefaults(const std::string& pluginPath)
{
    QzPluginHost fresh;
    std::string error;
    // A failed load or a different parameter count counts as not the defaults, so report just
    // leaves its last line out.
    if (!fresh.load(pluginPath, error) ||
        fresh.getNumParams() != static_cast<VstInt32>(values.size()))
        return false;
    fresh.setSampleRate(sampleRate);
    // The comparison is exact: a single changed parameter is enough to say no.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (fresh.getParameter(static_cast<VstInt32>(i)) != values[i])
            return false;
    return true;
}
