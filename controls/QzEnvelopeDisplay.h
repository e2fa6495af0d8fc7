// The recent history of one band's envelope as a level-over-time curve
// (newest sample at the right edge), a mark at every sample where the band's
// onset detector triggered (onset mark) or re-armed (release mark), and
// lines at the trigger threshold, at the re-arm level and at the minimum
// inter-onset time. Where the band's retrigger cancel is on, a dashed curve
// shows its decaying level after each hit (retraced from the histories, as
// the band computed it), and a trigger that came on a new attack before the
// band re-armed gets a bar below its onset mark. The user edits threshold (left button), hysteresis
// (left button with Shift) and minimum inter-onset time (right button) in
// the plot; Ctrl-click resets every entry to its default. Entries: 0
// threshold, 1 hysteresis, 2 minimum inter-onset time, all normalised.
//
// The display reads the band through the engine's display view: the
// detector's settings with readDetector into a detector of its own, the
// histories through a QzHistoryView held for one drawing, so it draws
// correctly while the audio thread writes them and never touches the
// engine's audio side. Instead of a band it may draw a detector and two
// histories the caller owns and keeps unchanged while the display draws
// (tests, tools).
//
// A drawing reads only ages below the smallest of the two history sizes
// and the size the last updateLayout saw: after the histories grew, the
// newest entries are drawn against the old layout until updateLayout runs;
// after they shrank, the older x positions go unused.
//
// Threads: user-interface thread only, like every control. The engine may
// be processing, changing parameters or (on another thread) its sample rate
// meanwhile.
#pragma once

#include "QzBandDisplay.h"
#include "QzDecayingLevel.h"
#include "QzOnsetDetector.h"
#include "QzRingBuffer.h"

#include <cstdint>
#include <vector>

class COffscreenContext;
class QzTriggerEngine;

class QzEnvelopeDisplay : public QzBandDisplay
{
public:
    // plotArea is relative to size's top-left corner; times in seconds
    // (axisTimeMin at the right edge, axisTimeMax at the left), levels in
    // dB; band 0..23 of engine (null: no band yet). The marks are square
    // bitmaps drawn centred on the curve; they are not owned and may be
    // null. Computes the layout (updateLayout).
    QzEnvelopeDisplay(const CRect& size, CControlListener* listener, int32_t thresholdTag,
                      int32_t hysteresisTag, int32_t minimumIotTag, CColor curveColour,
                      CColor markerColour, const CRect& plotArea, uint16_t lineWidth, float iotMin,
                      float iotMax, float thresholdMin, float thresholdMax, float hysteresisMax,
                      float axisTimeMin, float axisTimeMax, float axisDbMin, float axisDbMax,
                      const QzTriggerEngine* engine, int band, CBitmap* background,
                      CBitmap* onsetMark, CBitmap* releaseMark);
    ~QzEnvelopeDisplay() override;

    // Binds the display to band 0..23 of the engine; call updateLayout next.
    void setBand(const QzTriggerEngine* engine, int band);
    // Bind it to objects the caller owns instead (all three are needed to
    // draw); call updateLayout after the last of them.
    void setDetector(const QzOnsetDetector* detector);
    void setEnvelopeHistory(const QzRingBuffer<float>* history);
    void setTriggerHistory(const QzRingBuffer<int32_t>* history);
    // The retrigger cancel's settings with caller-owned histories; without
    // them no decaying level is drawn.
    void setDecayingLevel(const QzDecayingLevel* level);

    // Recomputes secondsPerSample and the x position of every history entry
    // from the bound band's sample rate and history size. After binding,
    // after a change of the sample rate, never while drawing.
    void updateLayout();

    void draw(CDrawContext* context) override;

    // The time axis on the plot.
    double ageToX(double seconds) const;
    // The y pixel of an envelope value: the bottom edge for 0 (and for
    // values without a level: negative or not a number).
    CCoord envelopeToY(float envelope) const;
    // Samples between two drawn curve points: half a pixel column's worth,
    // at least 1.
    uint32_t getStride() const;

    // The layout, for tests.
    uint32_t getLayoutSize() const { return static_cast<uint32_t>(xPositions.size()); }
    const int32_t* getXPositions() const { return xPositions.data(); }
    float getSecondsPerSample() const { return secondsPerSample; }
    // The detector as last read.
    const QzOnsetDetector& getDetector() const { return detector; }
    // The decaying level retraced by the last drawing, by age (0 = newest);
    // 0 where it was idle, empty when the retrigger cancel is off.
    const std::vector<float>& getDecayingLevels() const { return decayingLevels; }
    // Ages of the triggers on a new attack in the last drawing, newest first.
    const std::vector<uint32_t>& getAttackTriggers() const { return attackTriggers; }

protected:
    // Left button: threshold (neither Shift nor Alt) or hysteresis (Shift);
    // right button: minimum inter-onset time.
    void trackMouse(long buttons, const CPoint& where) override;
    void readDetector();
    // The drawing steps after the background, on any history reader with
    // getSize, getEnvelope(age) and forEachTrigger(count, visit).
    template <typename Histories> void drawPlot(const Histories& histories);
    // The decaying level over the n newest entries, oldest first, into
    // decayingLevels, and its dashed curve.
    template <typename Histories> void drawDecayingLevel(const Histories& histories, uint32_t n);

    float iotMin, iotMax;
    float thresholdMin, thresholdMax;
    float hysteresisMax;
    float axisTimeMin, axisTimeMax;
    // The detector's settings as last read from the binding.
    QzOnsetDetector detector;
    const QzTriggerEngine* engine = nullptr;
    int band = 0;
    const QzOnsetDetector* boundDetector = nullptr;
    const QzRingBuffer<float>* envelopeHistory = nullptr;
    const QzRingBuffer<int32_t>* triggerHistory = nullptr;
    const QzDecayingLevel* boundDecayingLevel = nullptr;
    // The retrigger cancel's settings as last read, and what the last
    // drawing retraced.
    QzDecayingLevel decayingLevel;
    std::vector<float> decayingLevels;
    std::vector<uint32_t> attackTriggers;
    CBitmap* onsetMark;
    CBitmap* releaseMark;
    COffscreenContext* offscreen = nullptr;
    std::vector<int32_t> xPositions;
    float secondsPerSample = 0.0f;
    int32_t onsetMarkWidth = 0, onsetMarkHalf = 0;
    int32_t releaseMarkWidth = 0, releaseMarkHalf = 0;
};
