/*
 * Draws a band's envelope history as level over time, with its threshold lines, trigger marks and
 * decaying level, and converts mouse positions in the plot back to normalised entry values.
 * Binding selects either an engine band or caller-owned objects; updateLayout then fixes an x
 * position for each history entry, and draw refreshes the settings and hands the matching history
 * reader to drawPlot. Painting goes to an offscreen surface kept between drawings, which is copied
 * to the context at the end. Age 0 is the newest entry throughout.
 */
#include "QzEnvelopeDisplay.h"

#include "CBitmap.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "QzTriggerEngine.h"

#include <cmath>

namespace
{

// Histories the caller owns, read through the same operations as a
// QzHistoryView; ages below the smaller of the two sizes.
struct OwnedHistories
{
    // The getters check nothing, so size stays 0 unless both buffers exist and have storage; loops
    // bounded by getSize then never reach a null pointer.
    OwnedHistories(const QzRingBuffer<float>* envelopes, const QzRingBuffer<int32_t>* triggers)
        : envelopes(envelopes), triggers(triggers)
    {
        if (envelopes != nullptr && triggers != nullptr && envelopes->getData() != nullptr &&
            triggers->getData() != nullptr)
        {
            const uint32_t e = envelopes->getSize(), t = triggers->getSize();
            size = e < t ? e : t;
        }
    }
    uint32_t getSize() const { return size; }
    float getEnvelope(uint32_t age) const { return envelopes->getUnchecked(age); }
    int32_t getTrigger(uint32_t age) const { return triggers->getUnchecked(age); }
    template <typename Visit> void forEachTrigger(uint32_t count, Visit&& visit) const
    {
        for (uint32_t age = 0; age < count && age < size; ++age)
        {
            const int32_t r = getTrigger(age);
            if (r != 0)
                visit(age, r);
        }
    }

    const QzRingBuffer<float>* envelopes;
    const QzRingBuffer<int32_t>* triggers;
    uint32_t size = 0;
};

int32_t widthOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<int32_t>(bitmap->getWidth()) : 0;
}

} // namespace

QzEnvelopeDisplay::QzEnvelopeDisplay(const CRect& size, CControlListener* listener,
                                     int32_t thresholdTag, int32_t hysteresisTag,
                                     int32_t minimumIotTag, CColor curveColour, CColor markerColour,
                                     const CRect& plotArea, uint16_t lineWidth, float iotMin,
                                     float iotMax, float thresholdMin, float thresholdMax,
                                     float hysteresisMax, float axisTimeMin, float axisTimeMax,
                                     float axisDbMin, float axisDbMax,
                                     const QzTriggerEngine* engine, int band, CBitmap* background,
                                     CBitmap* onsetMark, CBitmap* releaseMark)
    : QzBandDisplay(size, listener, cNumOfEnvelopeEntries, cNumOfEnvelopeEntries, curveColour,
                    markerColour, plotArea, lineWidth, axisDbMin, axisDbMax, background),
      iotMin(iotMin), iotMax(iotMax), thresholdMin(thresholdMin), thresholdMax(thresholdMax),
      hysteresisMax(hysteresisMax), axisTimeMin(axisTimeMin), axisTimeMax(axisTimeMax),
      engine(engine), band(band), onsetMark(onsetMark), releaseMark(releaseMark)
{
    setTagAt(cEnvelopeEntryThreshold, thresholdTag);
    setTagAt(cEnvelopeEntryHysteresis, hysteresisTag);
    setTagAt(cEnvelopeEntryMinimumIot, minimumIotTag);
    onsetMarkWidth = widthOf(onsetMark);
    // Integer half: a mark 9 pixels wide has half 4 and spans x - 4 to x + 5, which puts its
    // middle pixel on the curve point.
    onsetMarkHalf = onsetMarkWidth / 2;
    releaseMarkWidth = widthOf(releaseMark);
    releaseMarkHalf = releaseMarkWidth / 2;
    updateLayout();
}

QzEnvelopeDisplay::~QzEnvelopeDisplay()
{
    // The surface is created by the first draw, so a display that was never drawn has none to
    // release.
    if (offscreen != nullptr)
        offscreen->forget();
}

void QzEnvelopeDisplay::setBand(const QzTriggerEngine* e, int b)
{
    engine = e;
    band = b;
    // The caller-owned bindings are dropped too; otherwise a later setEnvelopeHistory would pair
    // the new history with pointers from an earlier binding.
    boundDetector = nullptr;
    envelopeHistory = nullptr;
    triggerHistory = nullptr;
    boundDecayingLevel = nullptr;
}

void QzEnvelopeDisplay::setDetector(const QzOnsetDetector* d)
{
    // Each of the four setters for caller-owned objects ends the engine binding. Until both
    // histories are set, OwnedHistories reports size 0 and drawPlot shows only the straight lines.
    engine = nullptr;
    boundDetector = d;
}

void QzEnvelopeDisplay::setEnvelopeHistory(const QzRingBuffer<float>* history)
{
    engine = nullptr;
    envelopeHistory = history;
}

void QzEnvelopeDisplay::setTriggerHistory(const QzRingBuffer<int32_t>* history)
{
    engine = nullptr;
    triggerHistory = history;
}

void QzEnvelopeDisplay::setDecayingLevel(const QzDecayingLevel* level)
{
    engine = nullptr;
    boundDecayingLevel = level;
}

void QzEnvelopeDisplay::readDetector()
{
    if (engine != nullptr)
    {
        engine->readDetector(band, detector);
        engine->readDecayingLevel(band, decayingLevel);
    }
    else
    {
        // With no detector bound, the settings from the last read stay in use.
        if (boundDetector != nullptr)
            detector = *boundDetector;
        decayingLevel = boundDecayingLevel != nullptr ? *boundDecayingLevel : QzDecayingLevel();
        // drawDecayingLevel advances this copy sample by sample, so each drawing needs a fresh
        // one; the reset keeps the retrace from starting at a level the caller's object had
        // already reached.
        decayingLevel.reset();
    }
}

double QzEnvelopeDisplay::ageToX(double seconds) const
{
    const CRect p = getPlotRect();
    // Age runs leftward from the right edge. With an axis of 0 to 2 s and a plot from x 10 to 210,
    // 0.5 s gives 210 + 0.25 * (10 - 210) = 160.
    return p.right + (seconds - axisTimeMin) / (axisTimeMax - axisTimeMin) * (p.left - p.right);
}

CCoord QzEnvelopeDisplay::envelopeToY(float envelope) const
{
    const CCoord bottom = size.top + plotArea.bottom;
    // The logarithm of 0 is minus infinity, which would end up cMaxPixelDistance down instead of
    // on the bottom edge. A negative value gives not a number below and takes the fallback, the
    // same edge.
    if (envelope == 0.0f)
        return bottom;
    return qzTruncatePixel(levelToY(20.0 * std::log10(static_cast<double>(envelope))), bottom);
}

uint32_t QzEnvelopeDisplay::getStride() const
{
    // Samples per pixel column, halved. At 48000 Hz, 2 s across 200 pixels is 0.01 s or 480
    // samples a column, so the stride is 240.
    const double stride =
        static_cast<double>(detector.sampleRate) *
        ((static_cast<double>(axisTimeMax) - axisTimeMin) / (plotArea.right - plotArea.left)) * 0.5;
    // Below one sample (or without a meaning at all) every sample is drawn;
    // a stride beyond any history size draws the newest point alone.
    if (!(stride >= 1.0))
        return 1;
    // Casting a double beyond the range of uint32_t is undefined, hence the test before the cast.
    return stride < 4294967295.0 ? static_cast<uint32_t>(stride) : 4294967295u;
}

void QzEnvelopeDisplay::updateLayout()
{
    readDetector();
    uint32_t n = 0;
    if (engine != nullptr)
        n = QzHistoryView(*engine, band).getSize();
    else
        n = OwnedHistories(envelopeHistory, triggerHistory).getSize();
    // A sample rate of 0 puts all entries at age 0, in one column, instead of dividing by zero.
    secondsPerSample = detector.sampleRate > 0.0f ? 1.0f / detector.sampleRate : 0.0f;
    xPositions.assign(n, 0);
    // Room for a drawing's retraced level, so that drawing allocates nothing.
    decayingLevels.reserve(n);
    const CCoord right = size.left + plotArea.right;
    for (uint32_t i = 0; i < n; ++i)
        xPositions[i] = qzTruncatePixel(ageToX(static_cast<double>(i) * secondsPerSample), right);
}

template <typename Histories> void QzEnvelopeDisplay::drawPlot(const Histories& histories)
{
    const CRect p = getPlotRect();
    const uint32_t layout = static_cast<uint32_t>(xPositions.size());
    // The history may have changed size since the last updateLayout; the smaller count keeps every
    // index valid in both the history and xPositions.
    const uint32_t n = histories.getSize() < layout ? histories.getSize() : layout;

    // Points off the axes keep their true direction and may lie far outside, so the clip is what
    // holds lines and marks inside the plot.
    offscreen->setClipRect(p);
    offscreen->setLineStyle(kLineSolid);
    offscreen->setLineWidth(1);
    offscreen->setFrameColor(markerColour);
    const CCoord thresholdY = qzTruncatePixel(levelToY(detector.threshold), p.bottom);
    offscreen->moveTo(CPoint(p.left, thresholdY));
    offscreen->lineTo(CPoint(p.right, thresholdY));
    const CCoord rearmY = qzTruncatePixel(
        levelToY(static_cast<double>(detector.threshold) - detector.hysteresis), p.bottom);
    offscreen->moveTo(CPoint(p.left, rearmY));
    offscreen->lineTo(CPoint(p.right, rearmY));
    const CCoord iotX = qzTruncatePixel(ageToX(detector.minimumTime), p.right);
    offscreen->moveTo(CPoint(iotX, p.bottom));
    offscreen->lineTo(CPoint(iotX, p.top));

    drawDecayingLevel(histories, n);

    // A trigger whose next older result is a trigger too came on a new
    // attack, before the band re-armed: a bar below its mark.
    attackTriggers.clear();
    // Results are visited newest first, so a trigger is judged only when the next older nonzero
    // result turns up. With 1 at age 10, 1 at age 40 and a release at age 70, age 10 gets a bar
    // and age 40 does not. The oldest trigger in range never gets one, as nothing older is seen.
    bool newerIsTrigger = false;
    uint32_t newerAge = 0;
    histories.forEachTrigger(n,
                             [&](uint32_t i, int32_t r)
                             {
                                 if (newerIsTrigger && r == 1)
                                     attackTriggers.push_back(newerAge);
                                 newerIsTrigger = r == 1;
                                 newerAge = i;
                             });
    offscreen->setFrameColor(curveColour);
    for (const uint32_t i : attackTriggers)
    {
        const CCoord y = envelopeToY(histories.getEnvelope(i));
        const CCoord x = xPositions[i];
        offscreen->moveTo(CPoint(x, y + onsetMarkHalf + 2));
        offscreen->lineTo(CPoint(x, y + onsetMarkHalf + 10));
    }

    // Marks come before the curve, so the curve runs over them.
    histories.forEachTrigger(n,
                             [&](uint32_t i, int32_t r)
                             {
                                 // Any nonzero result other than 1 counts as a release.
                                 CBitmap* const mark = r == 1 ? onsetMark : releaseMark;
                                 if (mark == nullptr)
                                     return;
                                 const int32_t w = r == 1 ? onsetMarkWidth : releaseMarkWidth;
                                 const int32_t h = r == 1 ? onsetMarkHalf : releaseMarkHalf;
                                 const CCoord y = envelopeToY(histories.getEnvelope(i));
                                 const CCoord x = xPositions[i];
                                 mark->drawTransparent(offscreen,
                                                       CRect(x - h, y - h, x - h + w, y - h + w),
                                                       CPoint(0, 0));
                             });

    if (n == 0)
        return;
    offscreen->setLineWidth(lineWidth);
    offscreen->setFrameColor(curveColour);
    const uint32_t stride = getStride();
    offscreen->moveTo(CPoint(xPositions[0], envelopeToY(histories.getEnvelope(0))));
    // The curve steps by stride while marks use their exact age, so a mark can sit slightly off
    // the line. With n 1000 and stride 240 the points are 0, 240, 480, 720 and 960; the oldest 39
    // entries are left out.
    for (uint32_t i = 1; i < n;)
    {
        offscreen->lineTo(CPoint(xPositions[i], envelopeToY(histories.getEnvelope(i))));
        // i + stride without passing n, so that it cannot wrap.
        i = n - i > stride ? i + stride : n;
    }
}

template <typename Histories>
void QzEnvelopeDisplay::drawDecayingLevel(const Histories& histories, uint32_t n)
{
    // Cleared before the early return, so no levels from an earlier drawing remain once the cancel
    // is off.
    decayingLevels.clear();
    if (!decayingLevel.isOn() || n == 0)
        return;
    // The band's own computation, from the oldest entry on: it starts at
    // each trigger and follows every other sample.
    decayingLevels.resize(n, 0.0f);
    // The test comes before the decrement, so the unsigned age runs from n - 1 down to 0 without
    // wrapping. The order matters because each level depends on the one before it in time.
    for (uint32_t age = n; age-- > 0;)
    {
        const float e = histories.getEnvelope(age);
        if (histories.getTrigger(age) == 1)
            decayingLevel.start(e);
        else
            decayingLevel.follow(e, detector.triggerLevel);
        decayingLevels[age] = decayingLevel.getLevel();
    }
    // Dashed by pixel columns, four on and four off: the curve's segments
    // are too short for a dashed line style to show.
    offscreen->setFrameColor(markerColour);
    const uint32_t stride = getStride();
    bool drawing = false;
    for (uint32_t i = 0; i < n;)
    {
        const float level = decayingLevels[i];
        // The pattern depends on the pixel column, not the sample, so the dashes stand still while
        // the history scrolls. Columns 104 to 107 give 26, even, and are drawn; 108 to 111 give 27
        // and are skipped.
        const bool on = level > 0.0f && (xPositions[i] / 4) % 2 == 0;
        if (on)
        {
            const CPoint point(xPositions[i], envelopeToY(level));
            if (drawing)
                offscreen->lineTo(point);
            else
                offscreen->moveTo(point);
        }
        // After a gap the next visible point is a moveTo, so no line bridges the gap.
        drawing = on;
        i = n - i > stride ? i + stride : n;
    }
}

void QzEnvelopeDisplay::draw(CDrawContext* context)
{
    if (offscreen == nullptr)
        offscreen = qzMakeDisplayOffscreen(context, getFrame());
    // The previous drawPlot left its clip on the kept surface; without this, only the plot would
    // be restored below.
    offscreen->resetClipRect();
    // The surface is kept from one drawing to the next, so what lies under
    // the control is restored first unless an opaque background covers it.
    if (pBackground == nullptr || getTransparency())
    {
        CBitmap* under = getFrame() != nullptr ? getFrame()->getBackground() : nullptr;
        if (under != nullptr && under->isLoaded())
        {
            under->draw(offscreen, size, CPoint(size.left, size.top));
        }
        else
        {
            offscreen->setFillColor(kBlackCColor);
            offscreen->fillRect(size);
        }
    }
    drawBackground(offscreen);

    // Read once before plotting, so the lines, the stride and the retraced level all use the same
    // settings.
    readDetector();
    if (engine != nullptr)
        drawPlot(QzHistoryView(*engine, band));
    else
        drawPlot(OwnedHistories(envelopeHistory, triggerHistory));
    // The plot's clip is still set, so label areas are repainted only where they overlap the plot,
    // the only place where something was drawn over them.
    drawLabelAreas(offscreen);

    offscreen->copyFrom(context, size, CPoint(size.left, size.top));
    setDirty(false);
}

void QzEnvelopeDisplay::trackMouse(long buttons, const CPoint& where)
{
    const CRect p = getPlotRect();
    // The left button wins when both are held. With Alt alone it edits nothing, and Shift with Alt
    // acts as Shift.
    if (buttons & kLButton)
    {
        if (!(buttons & (kShift | kAlt)))
        {
            // Inverts levelToY between the ends of the threshold range: with those at y 110 and y
            // 10, a mouse at y 60 gives 0.5. Dragging past either end gives a fraction outside 0
            // to 1, so bounceValueAt follows.
            const double ya = levelToY(thresholdMin), yb = levelToY(thresholdMax);
            setValueAt(cEnvelopeEntryThreshold, static_cast<float>((where.y - ya) / (yb - ya)));
            bounceValueAt(cEnvelopeEntryThreshold);
        }
        else if (buttons & kShift)
        {
            // The hysteresis hangs below the threshold as the engine has it
            // now.
            readDetector();
            const CCoord u = qzTruncatePixel(levelToY(detector.threshold), p.bottom);
            const CCoord v = qzTruncatePixel(
                levelToY(static_cast<double>(detector.threshold) - hysteresisMax), p.bottom);
            // Both rows are whole pixels and can coincide when the range is small on this axis;
            // the entry then keeps its value instead of dividing by zero. With u 60 and v 80, a
            // mouse at y 70 gives 0.5.
            if (v != u)
            {
                setValueAt(cEnvelopeEntryHysteresis,
                           static_cast<float>(static_cast<double>(where.y - u) / (v - u)));
                bounceValueAt(cEnvelopeEntryHysteresis);
            }
        }
    }
    else
    {
        // The inverse of ageToX: the right edge gives axisTimeMin, the left edge axisTimeMax.
        double t = axisTimeMin + static_cast<double>(where.x - p.right) / (p.left - p.right) *
                                     (axisTimeMax - axisTimeMin);
        // Limiting the time before the logarithm keeps the result within 0 to 1; the negated test
        // also sends not a number to iotMax.
        if (t < iotMin)
            t = iotMin;
        else if (!(t < iotMax))
            t = iotMax;
        // The entry is logarithmic in time: from 0.01 s to 1 s, 0.1 s gives log(10) / log(100) =
        // 0.5. This needs iotMin above 0 and different from iotMax.
        setValueAt(cEnvelopeEntryMinimumIot,
                   static_cast<float>(std::log(t / iotMin) /
                                      std::log(static_cast<double>(iotMax) / iotMin)));
        bounceValueAt(cEnvelopeEntryMinimumIot);
    }
}
