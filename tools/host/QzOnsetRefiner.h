// Moves a note onto the attack of its hit. A band's detector fires when the
// band's envelope crosses its threshold, some way into the hit (the more so
// the slower the envelope and the higher the threshold), so a note at the
// trigger comes a few milliseconds after the hit began. The refiner keeps a
// history of the recording's transients and looks back from the note,
// within a window (the plug-in's scan window), for the start of the rise
// that the note belongs to.
//
// The transients are those of the mono signal (both channels averaged, as
// the plug-in hears them) after a first difference, which keeps the sharp
// start of a hit and leaves out the slow swing of a bass line or a
// drum's own boom; their envelope rises at once and falls with a half-life
// of 1 ms. The rise is the one to the loudest transient in the window (and
// the millisecond after the note, which must have been added); its start is
// the earliest sample before that peak from which the envelope stays above
// a tenth of the way from the window's floor to the peak (QzOnsetRise.h).
//
// Given the band the note comes from (QzOnsetBand.h), the refiner looks for
// the rise in that band's own signal instead: the loudest transient of the
// whole recording is often another drum's (a hi-hat on a kick), and a low
// drum's rise is slow in it. The rise found in the band is moved back by
// the band's own rise delay, and then onto the start of the rise of the
// transients within 7 ms before it (and 1 ms after), where there is one:
// the band tells which hit it is, the transients where it starts.
#pragma once

#include "QzOnsetBand.h"

#include <cstdint>
#include <vector>

class QzOnsetRefiner
{
public:
    // windowFrames: how far before a note its attack may lie; historyFrames:
    // how many of the newest frames are kept (at least the window).
    QzOnsetRefiner(float sampleRateHz, long windowFrames, std::int64_t historyFrames);

    // Adds the next frames of what the plug-in hears: one channel, or two
    // averaged; right may be null or left itself for one channel.
    void add(const float* left, const float* right, long frames);

    // The frame of the attack of a note at frame noteFrame (counted from the
    // first frame added): at or before it and within the window. A note
    // whose window left the history, or lies after the frames added, stays.
    std::int64_t attackOf(std::int64_t noteFrame) const { return attackOf(noteFrame, window); }
    // The same within another window, at most the history less one frame.
    std::int64_t attackOf(std::int64_t noteFrame, long windowFrames) const;
    // The same, the rise looked for in the band the note comes from. The
    // band's warm-up before the window needs to be in the history too: a
    // shorter one is filtered from where the history begins.
    std::int64_t attackOf(std::int64_t noteFrame, long windowFrames, const QzOnsetBand& band) const;

    std::int64_t getFramesAdded() const { return added; }

private:
    std::size_t slot(std::int64_t frame) const
    {
        return static_cast<std::size_t>(frame % static_cast<std::int64_t>(history.size()));
    }
    float at(std::int64_t frame) const { return history[slot(frame)]; }

    long window;
    long lookAhead;
    long nearFrames;
    float releaseCoefficient;
    std::vector<float> history;
    // What the plug-in hears, over the same frames.
    std::vector<float> samples;
    std::int64_t added = 0;
    float previous = 0.0f;
    float envelope = 0.0f;
};
