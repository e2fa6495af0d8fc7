/*
 * Builds a band's plan from searched and fixed values, then writes a pass's plans to the plug-in
 * as normalised parameters. bandPlan fills one band, callers may alter it, and writeBandPlan sends
 * the whole array to the host.
 */
#include "QzBandPlan.h"

QzBandPlan QzFixedValues::bandPlan(const QzCandidate& candidate, int note) const
{
    QzBandPlan plan;
    plan.on = true;
    plan.settings = candidate;
    // The note indexes the table unchecked, so it must lie from 0 to cMidiNotes - 1.
    plan.note = noteValue[static_cast<std::size_t>(note)];
    plan.noteNumber = note;
    plan.channel = channel;
    plan.ratio = neutralRatio;
    plan.companderThreshold = neutralCompanderThreshold;
    plan.companderGain = neutralCompanderGain;
    return plan;
}

void writeBandPlan(QzPluginHost& host, const QzFitLayout& layout, const QzPassPlan& plan,
                   QzPlanAudio audio)
{
    const float audioState = audio == QzPlanAudio::Mixed ? 1.0f : 0.0f;
    // Output mode 0 is silence, 1 the mix of the bands.
    host.setParameter(layout.outputMode, audioState);
    for (int b = 0; b < cBands; ++b)
    {
        const QzBandPlan& band = plan[static_cast<std::size_t>(b)];
        // An off band's other parameters are not written, so they keep whatever an earlier plan
        // left.
        if (!band.on)
        {
            host.setParameter(layout.band[kBandState][b], 0.0f);
            host.setParameter(layout.band[kMidiState][b], 0.0f);
            host.setParameter(layout.band[kAudioState][b], 0.0f);
            continue;
        }
        // The searched kinds come first in layout.band, in the same order as the candidate's
        // elements.
        for (int k = 0; k < cSearched; ++k)
            host.setParameter(layout.band[k][b], band.settings[static_cast<std::size_t>(k)]);
        host.setParameter(layout.band[kNote][b], band.note);
        host.setParameter(layout.band[kChannel][b], band.channel);
        host.setParameter(layout.band[kUseVelocity][b], 1.0f);
        host.setParameter(layout.band[kRatio][b], band.ratio);
        host.setParameter(layout.band[kCompanderThreshold][b], band.companderThreshold);
        host.setParameter(layout.band[kCompanderGain][b], band.companderGain);
        if (band.detector)
            for (int k = 0; k < cDetectorKinds; ++k)
                host.setParameter(layout.detector[k][b],
                                  band.detectorSettings[static_cast<std::size_t>(k)]);
        // A guard under Mixed gets audio 0, MIDI 0 and band state 1: it runs, but is neither heard
        // nor sends notes.
        host.setParameter(layout.band[kAudioState][b], band.midi ? audioState : 0.0f);
        host.setParameter(layout.band[kMidiState][b], band.midi ? 1.0f : 0.0f);
        host.setParameter(layout.band[kBandState][b], 1.0f);
    }
}
