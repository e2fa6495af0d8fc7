// The magnitude response of one band's filter over a frequency axis and a
// level axis, with a vertical marker at the cutoff and a horizontal one at
// the gain. The user edits the band's cutoff and gain (left button, Shift
// keeps the cutoff, Alt keeps the gain) and Q (right button) in the plot;
// Ctrl-click resets every entry to its default. Entries: 0 cutoff, 1 gain,
// 2 Q, 3 filter type, all normalised parameter values.
//
// The band filters with numStages equal sections in cascade; the display
// draws its first section's response in dB times numStages. It reads the
// section through the engine's display view (readFilter) into a section of
// its own, which also holds the frequency grid, so it never touches the
// engine's audio side. Instead of a band it may draw a section the caller
// owns and keeps unchanged while the display draws (tests, tools).
//
// Threads: user-interface thread only, like every control. The engine may
// be processing and changing parameters meanwhile.
#pragma once

#include "QzBandDisplay.h"
#include "QzBiquad.h"

#include <cstdint>
#include <vector>

class QzTriggerEngine;

class QzFilterDisplay : public QzBandDisplay
{
public:
    // plotArea is relative to size's top-left corner; frequencies in Hz,
    // levels in dB; band 0..23 of engine (null: no band yet). Computes the
    // layout (updateLayout).
    QzFilterDisplay(const CRect& size, CControlListener* listener, int32_t cutoffTag,
                    int32_t gainTag, int32_t qTag, int32_t typeTag, CColor curveColour,
                    CColor markerColour, const CRect& plotArea, uint16_t lineWidth, float cutoffMin,
                    float cutoffMax, float gainMin, float gainMax, float axisFreqMin,
                    float axisFreqMax, float axisDbMin, float axisDbMax, bool logFrequencyAxis,
                    const QzTriggerEngine* engine, int band, uint32_t numStages,
                    CBitmap* background);
    ~QzFilterDisplay() override;

    // Binds the display to band 0..23 of the engine; call updateLayout next.
    void setFilter(const QzTriggerEngine* engine, int band);
    // Binds it to a section the caller owns instead (its settings and raw
    // coefficients are read at every draw); call updateLayout next.
    void setFilter(const QzBiquad* section);

    // Rebuilds the frequency grid and the points' x positions for the bound
    // section's current sample rate. After binding, after a change of the
    // sample rate, never while drawing.
    void updateLayout();

    void draw(CDrawContext* context) override;

    // The frequency axis on the plot.
    double frequencyToX(double hz) const;

    // The layout and the last drawing's values, for tests.
    uint32_t getNumPoints() const { return numPoints; }
    const int32_t* getXPositions() const { return xPositions.data(); }
    const float* getFrequencies() const { return frequencies; }
    const float* getMagnitudes() const { return magnitudes.data(); }
    // The section as last read (settings, coefficients and grid).
    const QzBiquad& getSection() const { return filter; }

protected:
    // Left button: cutoff (unless Shift) and gain (unless Alt); right
    // button: Q.
    void trackMouse(long buttons, const CPoint& where) override;
    // Reads the bound section's settings and coefficients into `filter`.
    void readSection();

    float cutoffMin, cutoffMax;
    float gainMin, gainMax;
    float axisFreqMin, axisFreqMax;
    bool logFrequencyAxis;
    // The section drawn: read from the binding at every draw; its grid
    // follows the layout.
    QzBiquad filter;
    const QzTriggerEngine* engine = nullptr;
    int band = 0;
    const QzBiquad* boundSection = nullptr;
    uint32_t numStages;
    std::vector<float> magnitudes;
    const float* frequencies = nullptr;
    std::vector<int32_t> xPositions;
    uint32_t numPoints = 0;
};
