/*
 * Plots a filter section's response in dB, scaled for a cascade of equal sections, and turns mouse
 * positions into normalised cutoff, gain and Q values. After a binding is set, updateLayout fixes
 * the frequency grid and the pixel columns; each draw then re-reads the section and evaluates it
 * on that grid. New coefficients therefore show at the next draw, while a new sample rate needs
 * updateLayout first. The curve and markers come from the section, not from the entries' values,
 * so a mouse edit moves them only once the bound section has changed.
 */
#include "QzFilterDisplay.h"

#include "CBitmap.h"
#include "CFrame.h"
#include "QzTriggerEngine.h"

#include <cmath>
#include <complex>

QzFilterDisplay::QzFilterDisplay(const CRect& size, CControlListener* listener, int32_t cutoffTag,
                                 int32_t gainTag, int32_t qTag, int32_t typeTag, CColor curveColour,
                                 CColor markerColour, const CRect& plotArea, uint16_t lineWidth,
                                 float cutoffMin, float cutoffMax, float gainMin, float gainMax,
                                 float axisFreqMin, float axisFreqMax, float axisDbMin,
                                 float axisDbMax, bool logFrequencyAxis,
                                 const QzTriggerEngine* engine, int band, uint32_t numStages,
                                 CBitmap* background)
    // The mouse edits cutoff, gain and Q; the type is only reset.
    : QzBandDisplay(size, listener, cNumOfFilterEntries, cFilterEntryQ + 1, curveColour,
                    markerColour, plotArea, lineWidth, axisDbMin, axisDbMax, background),
      cutoffMin(cutoffMin), cutoffMax(cutoffMax), gainMin(gainMin), gainMax(gainMax),
      axisFreqMin(axisFreqMin), axisFreqMax(axisFreqMax), logFrequencyAxis(logFrequencyAxis),
      engine(engine), band(band), numStages(numStages)
{
    // The tag of entry 0 also becomes the control's own tag. updateLayout comes last because it
    // reads the binding and the axis limits set above.
    setTagAt(cFilterEntryCutoff, cutoffTag);
    setTagAt(cFilterEntryGain, gainTag);
    setTagAt(cFilterEntryQ, qTag);
    setTagAt(cFilterEntryType, typeTag);
    updateLayout();
}

// The engine and the bound section are borrowed, so neither is released here.
QzFilterDisplay::~QzFilterDisplay() = default;

void QzFilterDisplay::setFilter(const QzTriggerEngine* e, int b)
{
    engine = e;
    band = b;
    // Without this, binding a null engine would let readSection fall back to the section bound
    // earlier.
    boundSection = nullptr;
}

void QzFilterDisplay::setFilter(const QzBiquad* section)
{
    // readSection looks at the engine first, so a remaining engine would hide the new section.
    engine = nullptr;
    boundSection = section;
}

void QzFilterDisplay::readSection()
{
    if (engine != nullptr)
    {
        engine->readFilter(band, filter);
    }
    else if (boundSection != nullptr)
    {
        // Copied field by field because assigning the whole section would also replace the grid in
        // `filter`, which `frequencies` points into. With neither source bound, `filter` keeps
        // what it last held.
        filter.sampleRate = boundSection->sampleRate;
        filter.type = boundSection->type;
        filter.frequency = boundSection->frequency;
        filter.q = boundSection->q;
        filter.gain = boundSection->gain;
        filter.a0 = boundSection->a0;
        filter.a1 = boundSection->a1;
        filter.a2 = boundSection->a2;
        filter.b0 = boundSection->b0;
        filter.b1 = boundSection->b1;
        filter.b2 = boundSection->b2;
    }
}

double QzFilterDisplay::frequencyToX(double hz) const
{
    const CRect p = getPlotRect();
    // The ratio is 0 at the left edge and 1 at the right. On a logarithmic axis from 22.05 to
    // 22050 Hz, 220.5 Hz gives log 10 / log 1000, a third of the width. Frequencies off the axis
    // are not clamped and land outside the plot; the logarithm needs a lower limit above zero.
    const double r = logFrequencyAxis ? std::log(hz / axisFreqMin) /
                                            std::log(static_cast<double>(axisFreqMax) / axisFreqMin)
                                      : (hz - axisFreqMin) / (axisFreqMax - axisFreqMin);
    return p.left + r * (p.right - p.left);
}

void QzFilterDisplay::updateLayout()
{
    const int width = plotArea.right - plotArea.left;
    // Four points per pixel column: a plot 91 pixels wide gets 364. An empty plot gets none, and
    // draw then leaves out the curve.
    numPoints = width > 0 ? 4u * static_cast<uint32_t>(width) : 0u;
    readSection();
    filter.prepareResponseGrid(numPoints, axisFreqMin, axisFreqMax, logFrequencyAxis);
    // Taken only after the grid is prepared, since resizing that vector could move its storage and
    // leave the pointer dangling.
    frequencies = filter.gridFrequencies.data();
    magnitudes.assign(numPoints, 0.0f);
    xPositions.assign(numPoints, 0);
    const CRect p = getPlotRect();
    for (uint32_t i = 0; i < numPoints; ++i)
        xPositions[i] = qzTruncatePixel(frequencyToX(frequencies[i]), p.left - 1);
}

void QzFilterDisplay::draw(CDrawContext* context)
{
    COffscreenContext* offscreen = qzMakeDisplayOffscreen(context, getFrame());
    drawBackground(offscreen);

    readSection();
    const CRect p = getPlotRect();
    offscreen->setClipRect(p);
    offscreen->setLineStyle(kLineSolid);
    offscreen->setLineWidth(1);
    offscreen->setFrameColor(markerColour);

    // The fallback column lies one pixel left of the clip rectangle, so a marker without a usable
    // position stays invisible.
    const CCoord cutoffX = qzTruncatePixel(frequencyToX(filter.frequency), p.left - 1);
    offscreen->moveTo(CPoint(cutoffX, p.bottom));
    offscreen->lineTo(CPoint(cutoffX, p.top));
    // Scaled like the curve: a section gain of 6 dB in two stages puts the line at 12 dB.
    const CCoord gainY =
        qzTruncatePixel(levelToY(static_cast<double>(filter.gain) * numStages), p.bottom);
    offscreen->moveTo(CPoint(p.left, gainY));
    offscreen->lineTo(CPoint(p.right, gainY));

    // The grid, the magnitudes and the x positions all come from the last
    // layout; the bound is only a guard.
    const uint32_t n =
        numPoints < filter.gridZ1.size() ? numPoints : static_cast<uint32_t>(filter.gridZ1.size());
    for (uint32_t i = 0; i < n; ++i)
    {
        const std::complex<double> z1 = filter.gridZ1[i];
        const std::complex<double> z2 = filter.gridZ2[i];
        const std::complex<double> h = (filter.b0 * z2 + filter.b1 * z1 + filter.b2) /
                                       (filter.a0 * z2 + filter.a1 * z1 + filter.a2);
        const double m = std::abs(h);
        // The logarithm of zero is minus infinity, so a zero of the response gets a very low
        // finite level instead. A NaN fails the comparison too and takes the same value.
        magnitudes[i] = m > 0.0 ? static_cast<float>(20.0 * std::log10(m)) : -100000.0f;
    }
    // Equal sections in cascade multiply their magnitudes, which adds their decibels: -3 dB
    // becomes -6 dB with two stages.
    if (numStages > 1)
        for (uint32_t i = 0; i < n; ++i)
            magnitudes[i] *= static_cast<float>(numStages);

    if (n > 0)
    {
        offscreen->setLineWidth(lineWidth);
        offscreen->setFrameColor(curveColour);
        // A magnitude that is not a number cannot occur (it becomes -100000
        // dB); the fallback puts such a point below the plot all the same.
        const CCoord below = p.bottom + 1;
        offscreen->moveTo(CPoint(xPositions[0], qzTruncatePixel(levelToY(magnitudes[0]), below)));
        for (uint32_t i = 1; i < n; ++i)
            offscreen->lineTo(
                CPoint(xPositions[i], qzTruncatePixel(levelToY(magnitudes[i]), below)));
    }

    drawLabelAreas(offscreen);
    offscreen->copyFrom(context, size, CPoint(size.left, size.top));
    offscreen->forget();
    // Also stores the current values as the old ones, so isDirty stays false until a value changes
    // or the view is marked dirty again.
    setDirty(false);
}

void QzFilterDisplay::trackMouse(long buttons, const CPoint& where)
{
    if (buttons & kLButton)
    {
        if (!(buttons & kShift))
        {
            // The value is linear in pixels between the limits' positions, hence linear in log
            // frequency on a logarithmic axis. With the limits at x = 20 and x = 100, x = 60 gives
            // 0.5, and x = 110 gives 1.125, which the bounce brings back to the entry's maximum.
            const double xa = frequencyToX(cutoffMin), xb = frequencyToX(cutoffMax);
            setValueAt(cFilterEntryCutoff, static_cast<float>((where.x - xa) / (xb - xa)));
            bounceValueAt(cFilterEntryCutoff);
        }
        if (!(buttons & kAlt))
        {
            const double ya = levelToY(gainMin), yb = levelToY(gainMax);
            setValueAt(cFilterEntryGain, static_cast<float>((where.y - ya) / (yb - ya)));
            bounceValueAt(cFilterEntryGain);
        }
    }
    else
    {
        const CRect p = getPlotRect();
        // Q runs from 0 at the plot's bottom to 1 at its top: 31 pixels up in a plot 62 high is
        // -31 / -62 = 0.5. The cast keeps integer coordinates from being divided as integers.
        setValueAt(cFilterEntryQ, static_cast<float>(static_cast<double>(where.y - p.bottom) /
                                                     (p.top - p.bottom)));
        bounceValueAt(cFilterEntryQ);
    }
}
