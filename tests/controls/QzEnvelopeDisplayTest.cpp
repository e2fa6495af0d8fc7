// The envelope and trigger display drawn headlessly from known histories,
// checked pixel by pixel against its time and level mappings, and driven by
// scripted mouse gestures.
#include "QzEnvelopeDisplay.h"
#include "QzDisplayTestSupport.h"
#include "QzDrumSignal.h"
#include "QzTriggerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{

// The editor's trigger strip geometry and ranges, with the display's
// top-left at (20, 10): the plot spans x 27..118 and y 17..78.
const CRect cDisplayRect(20, 10, 130, 90);
// Relative to the display's own top-left corner, unlike the constants below, which are in frame
// coordinates: 20 + 7 = 27 for L and 10 + 68 = 78 for B. The plot is thus 91 pixels wide and 61
// high.
const CRect cPlotArea(7, 7, 98, 68);
constexpr int L = 27, T = 17, R = 118, B = 78;
constexpr float cIotMin = 0.005f, cIotMax = 1.0f;
constexpr float cThresholdMin = -48.0f, cThresholdMax = 0.0f, cHysteresisMax = 24.0f;
constexpr float cAxisTimeMin = 0.0f, cAxisTimeMax = 1.05f;
constexpr float cAxisDbMin = -77.0f, cAxisDbMax = 5.0f;
constexpr int32_t cThresholdTag = 12, cHysteresisTag = 15, cIotTag = 18;
constexpr uint32_t cOnsetPixel = 0xFFFF0000u;
constexpr uint32_t cReleasePixel = 0xFF00FF00u;

// Left untruncated so that callers choose when to round. -77 dB gives 78 and 5 dB gives 17; -12 dB
// gives 78 - 65 / 82 * 61 = 29.65, which the tests truncate to row 29.
double levelY(double db)
{
    return B + (db - cAxisDbMin) / (cAxisDbMax - cAxisDbMin) * (T - B);
}
// Time runs from right to left: age 0 lies on R and 1.05 s on L. An age of 0.2 s gives 118 - 0.2 /
// 1.05 * 91 = 100.67, hence column 100 after truncation.
double ageX(double seconds)
{
    return R + (seconds - cAxisTimeMin) / (cAxisTimeMax - cAxisTimeMin) * (L - R);
}

// Handed to the display so that it can name a parameter for each of its three control tags. The
// gesture lists checked in the mouse tests hold these parameter numbers; an unknown tag yields -1.
int32_t parameterOfTag(int32_t tag)
{
    return tag == cThresholdTag    ? par_TriggerXThreshold
           : tag == cHysteresisTag ? par_TriggerXHysteresis
           : tag == cIotTag        ? par_TriggerXMinimumIOT
                                   : -1;
}

// A band's histories as the test writes them, oldest first.
struct Histories
{
    Histories(uint32_t envelopeSize, uint32_t triggerSize)
    {
        envelopes.resize(envelopeSize);
        triggers.resize(triggerSize);
        // Clearing has to leave the size as it is, because fill counts down from getSize() to
        // decide how many entries to write.
        envelopes.clear();
        triggers.clear();
    }
    // Writes the entries so that age a holds envelope(a) and trigger(a).
    template <typename Envelope, typename Trigger> void fill(Envelope envelope, Trigger trigger)
    {
        // Writes the oldest age first, so the last value written is age 0. The decrement inside
        // the condition lets the unsigned counter visit 0 and then stop: a size of 3 gives ages 2,
        // 1, 0.
        for (uint32_t age = envelopes.getSize(); age-- > 0;)
            envelopes.write(envelope(age));
        for (uint32_t age = triggers.getSize(); age-- > 0;)
            triggers.write(trigger(age));
    }
    QzRingBuffer<float> envelopes;
    QzRingBuffer<int32_t> triggers;
};

// Owns the detector and the bitmaps that the displays are built from. Tests change the detector or
// the histories in place and ask for a redraw, so these objects have to stay alive for as long as
// the display draws.
class EnvelopeDisplayTest : public QzDisplayTest
{
protected:
    EnvelopeDisplayTest()
    {
        // As large as the display, 110 x 80. The single black column sits just left of the plot,
        // at frame x 26, so a line drawn too far to the left would overwrite it. Where the bitmap
        // is white the tests expect the frame's background.
        axes = new CBitmap(110, 80, kWhiteCColor);
        for (int y = 0; y < 80; ++y)
            axes->getSurface().at(cPlotArea.left - 1, y) = 0xFF000000u;
        // The marks have odd and different sizes: an odd size has a true centre pixel, and 5
        // against 7 lets the corner checks tell the two bitmaps apart by extent as well as by
        // colour.
        onsetMark = new CBitmap(5, 5, kRedCColor);
        releaseMark = new CBitmap(7, 7, kGreenCColor);
        detector.setSampleRate(44100.0f);
        detector.setThreshold(-12.0f);
        // Hysteresis counts downwards from the threshold, so the re-arm line is expected at -12 -
        // 12 = -24 dB.
        detector.setHysteresis(12.0f);
        detector.setMinimumTime(0.05f);
    }
    // Gives up the references that came with new. The derived destructor runs before that of the
    // base fixture.
    ~EnvelopeDisplayTest() override
    {
        axes->forget();
        onsetMark->forget();
        releaseMark->forget();
    }

    // Without an engine the display has no detector or histories until the caller sets them. The
    // frame takes the view over in addView, so the returned pointer is only borrowed and must not
    // be deleted by a test.
    QzEnvelopeDisplay* addDisplay(const QzTriggerEngine* engine = nullptr)
    {
        auto* display = new QzEnvelopeDisplay(
            cDisplayRect, &listener, cThresholdTag, cHysteresisTag, cIotTag, cCurveColour,
            cMarkerColour, cPlotArea, 1, cIotMin, cIotMax, cThresholdMin, cThresholdMax,
            cHysteresisMax, cAxisTimeMin, cAxisTimeMax, cAxisDbMin, cAxisDbMax, engine, 0, axes,
            onsetMark, releaseMark);
        display->setTransparency(true);
        display->setParameterOfTag(parameterOfTag);
        frame->addView(display);
        return display;
    }
    QzEnvelopeDisplay* addDisplay(const Histories& h)
    {
        // The display is given addresses, not contents: later tests refill or resize h and only
        // mark the display dirty. updateLayout comes last because the layout takes its size from
        // the histories and its time scale from the detector's rate.
        QzEnvelopeDisplay* display = addDisplay();
        display->setDetector(&detector);
        display->setEnvelopeHistory(&h.envelopes);
        display->setTriggerHistory(&h.triggers);
        display->updateLayout();
        return display;
    }

    // The curve and the marks may cross a marker line, so a pixel on a line's path counts as right
    // in any of these colours. Background there would mean a gap.
    bool isLineOrMark(uint32_t p) const
    {
        return p == cMarkerPixel || p == cCurvePixel || p == cOnsetPixel || p == cReleasePixel;
    }

    // Every drawn curve point inside the plot is lit in the curve's colour.
    // Envelopes: anything with get(age), a ring buffer or an engine's column.
    template <typename History>
    void expectCurvePoints(const QzEnvelopeDisplay& display, const History& envelopes)
    {
        // The curve is drawn through only some of the entries, so checking every age would fail on
        // steep parts. The loop visits age 1 and then every stride-th one: 1, 255, 509 and so on
        // at 44.1 kHz.
        const uint32_t stride = display.getStride();
        int inside = 0;
        for (uint32_t i = 1; i < display.getLayoutSize(); i += stride)
        {
            const int x = display.getXPositions()[i];
            const int y = display.envelopeToY(envelopes.get(i));
            // The plot is half open: L and T belong to it, R and B do not. Points that fall
            // elsewhere are clipped and cannot be checked.
            if (x < L || x >= R || y < T || y >= B)
                continue;
            ++inside;
            ASSERT_EQ(pixel(x, y), cCurvePixel) << "age " << i;
        }
        // Keeps the loop from passing with nothing compared. A full second at 44.1 kHz offers 174
        // points at a stride of 254.
        EXPECT_GT(inside, 60);
    }

    QzOnsetDetector detector;
    CBitmap* axes;
    CBitmap* onsetMark;
    CBitmap* releaseMark;
};

// One second at 44.1 kHz: an envelope at 0.5 (-6 dB) from age 0.05 s to
// 0.3 s and at 0.01 (-40 dB) otherwise, a trigger at age 0.2 s and its
// re-arm at 0.1 s.
TEST_F(EnvelopeDisplayTest, KnownHistoryDrawsLinesMarksAndCurveWhereTheMappingsSay)
{
    // One entry more than the rate, so that ages 0 to 44100 span exactly one second, both ends
    // included.
    Histories h(44101, 44101);
    // Ages are counted in samples: 2205 / 44100 is 0.05 s, 13230 is 0.3 s, 8820 is 0.2 s and 4410
    // is 0.1 s.
    h.fill([](uint32_t age) { return age >= 2205 && age <= 13230 ? 0.5f : 0.01f; },
           [](uint32_t age) { return age == 8820   ? 1
                                     : age == 4410 ? -1
                                                   : 0; });
    QzEnvelopeDisplay* display = addDisplay(h);
    editor.idle();

    // Layout: one x position per entry; the oldest lies just inside.
    ASSERT_EQ(display->getLayoutSize(), 44101u);
    EXPECT_EQ(display->getSecondsPerSample(), 1.0f / 44100.0f);
    EXPECT_EQ(display->getXPositions()[0], R);
    // An age of 1 s on an axis of 1.05 s gives 118 - 91 / 1.05 = 31.33, so four columns at the
    // left of the plot, 27 to 30, stay free of curve. Later checks of the lines rely on that gap.
    EXPECT_EQ(display->getXPositions()[44100], static_cast<int>(ageX(1.0)));
    EXPECT_EQ(display->getXPositions()[44100], 31);
    // The period is rounded to float before it is widened, as getSecondsPerSample() reports it. An
    // exact 1 / 44100 could truncate to the neighbouring column for ages close to a pixel
    // boundary.
    for (uint32_t i = 0; i < 44101; i += 97)
        ASSERT_EQ(display->getXPositions()[i],
                  static_cast<int>(ageX(i * static_cast<double>(1.0f / 44100.0f))))
            << i;
    // A column covers 1.05 * 44100 / 91 = 508.8 samples; half of that, truncated, is 254.
    EXPECT_EQ(display->getStride(), 254u);

    // The onset mark: 5 x 5, centred on the curve's point at age 0.2 s.
    const int onsetX = static_cast<int>(ageX(0.2));
    // 0.5 is -6.02 dB, and 78 - 70.98 / 82 * 61 = 25.2, so the raised part of the curve lies on
    // row 25.
    const int y = static_cast<int>(levelY(20.0 * std::log10(0.5)));
    EXPECT_EQ(onsetX, 100);
    EXPECT_EQ(y, 25);
    for (const CPoint corner : {CPoint(onsetX - 2, y - 2), CPoint(onsetX + 2, y - 2),
                                CPoint(onsetX - 2, y + 2), CPoint(onsetX + 2, y + 2)})
        EXPECT_EQ(pixel(corner.x, corner.y), cOnsetPixel) << corner;
    // One pixel beyond a corner must already be free of the mark, which pins both its size and its
    // centring.
    EXPECT_NE(pixel(onsetX - 3, y - 2), cOnsetPixel);
    EXPECT_NE(pixel(onsetX + 3, y + 2), cOnsetPixel);
    EXPECT_NE(pixel(onsetX, y - 3), cOnsetPixel);
    // The release mark: 7 x 7 at age 0.1 s.
    const int releaseX = static_cast<int>(ageX(0.1));
    // With half-widths of 2 and 3 the marks cover columns 98 to 102 and 106 to 112. They neither
    // overlap nor reach the inter-onset line in column 113, so every corner can be tested by
    // itself.
    EXPECT_EQ(releaseX, 109);
    for (const CPoint corner : {CPoint(releaseX - 3, y - 3), CPoint(releaseX + 3, y - 3),
                                CPoint(releaseX - 3, y + 3), CPoint(releaseX + 3, y + 3)})
        EXPECT_EQ(pixel(corner.x, corner.y), cReleasePixel) << corner;
    EXPECT_NE(pixel(releaseX - 4, y), cReleasePixel);
    EXPECT_NE(pixel(releaseX, y + 4), cReleasePixel);
    // The curve lies on top of the marks.
    EXPECT_EQ(pixel(onsetX, y), cCurvePixel);
    EXPECT_EQ(pixel(releaseX, y), cCurvePixel);

    // Threshold and re-arm lines across the plot, the inter-onset line over
    // its height.
    const int thresholdY = static_cast<int>(levelY(-12.0));
    const int rearmY = static_cast<int>(levelY(-24.0));
    const int iotX = static_cast<int>(ageX(0.05));
    EXPECT_EQ(thresholdY, 29);
    EXPECT_EQ(rearmY, 38);
    EXPECT_EQ(iotX, 113);
    // Besides being unbroken, each line has to show its own colour for most of its length;
    // otherwise a curve that happened to cover it would satisfy the test.
    int thresholdMarkers = 0, rearmMarkers = 0, iotMarkers = 0;
    for (int x = L; x < R; ++x)
    {
        EXPECT_TRUE(isLineOrMark(pixel(x, thresholdY))) << x;
        EXPECT_TRUE(isLineOrMark(pixel(x, rearmY))) << x;
        thresholdMarkers += pixel(x, thresholdY) == cMarkerPixel;
        rearmMarkers += pixel(x, rearmY) == cMarkerPixel;
    }
    for (int yy = T; yy < B; ++yy)
    {
        EXPECT_TRUE(isLineOrMark(pixel(iotX, yy))) << yy;
        iotMarkers += pixel(iotX, yy) == cMarkerPixel;
    }
    EXPECT_GT(thresholdMarkers, 80);
    EXPECT_GT(rearmMarkers, 80);
    // A lower bar than for the two horizontal lines: this line has only 61 pixels, and the curve's
    // steep edge at age 0.05 s falls in the same column and hides part of it.
    EXPECT_GT(iotMarkers, 40);

    expectCurvePoints(*display, h.envelopes);
    // Outside the plot only the frame and the axes show.
    EXPECT_EQ(pixel(L - 1, thresholdY), 0xFF000000u);
    // R and B are the first column and row past the plot, so a line drawn one pixel too long shows
    // up here.
    EXPECT_EQ(pixel(R, thresholdY), cFrameBackground);
    EXPECT_EQ(pixel(iotX, T - 1), cFrameBackground);
    EXPECT_EQ(pixel(iotX, B), cFrameBackground);
    EXPECT_FALSE(display->isDirty());

    // Redrawn with the marks gone, nothing of them stays on the kept
    // surface.
    h.fill([](uint32_t age) { return age >= 2205 && age <= 13230 ? 0.5f : 0.01f; },
           [](uint32_t) { return 0; });
    // fill touches only the ring buffers, so the test has to ask for the redraw itself.
    display->setDirty(true);
    editor.idle();
    EXPECT_NE(pixel(onsetX - 2, y - 2), cOnsetPixel);
    EXPECT_NE(pixel(releaseX - 3, y - 3), cReleasePixel);
    // The old mark's corner is two rows above the curve and clear of every line, so the bare
    // background must show through again.
    EXPECT_EQ(pixel(onsetX - 2, y - 2), cFrameBackground);
}

TEST_F(EnvelopeDisplayTest, EntriesOlderThanTheAxisAreClippedAtTheLeftEdge)
{
    // At 1 kHz the 1301 entries reach back 1.3 s, beyond the 1.05 s that the axis shows.
    detector.setSampleRate(1000.0f);
    Histories h(1301, 1301);
    h.fill([](uint32_t) { return 0.5f; }, [](uint32_t) { return 0; });
    QzEnvelopeDisplay* display = addDisplay(h);
    editor.idle();
    EXPECT_EQ(display->getStride(), 5u);
    // The layout itself is not clipped: age 1300 maps to 118 - 1.3 / 1.05 * 91 = 5.33, far left of
    // the plot. Clipping happens when the curve is drawn.
    EXPECT_LT(display->getXPositions()[1300], L);
    // The loop leaves out column R - 1, where the curve's newest point falls: age 1 gives 117.91.
    for (int x = L; x < R - 1; ++x)
        EXPECT_EQ(pixel(x, 25), cCurvePixel) << x;
    EXPECT_EQ(pixel(L - 1, 25), 0xFF000000u);
    EXPECT_EQ(pixel(L - 2, 25), cFrameBackground);
}

// Ye: the bottom edge for an envelope of 0, the level's pixel otherwise;
// values without a level and values beyond any plot never reach the
// truncation unclamped.
struct EnvelopeCase
{
    const char* name;
    float envelope;
    // A row in frame coordinates, which may lie far outside the plot.
    int expected;
};

class EnvelopeToY : public EnvelopeDisplayTest, public testing::WithParamInterface<EnvelopeCase>
{
};

TEST_P(EnvelopeToY, MapsTheLevelOrStopsAtAPixelBound)
{
    // No histories or detector are set, since the mapping needs only the plot area and the level
    // range from the constructor.
    QzEnvelopeDisplay* display = addDisplay();
    EXPECT_EQ(display->envelopeToY(GetParam().envelope), GetParam().expected);
}

// Finite levels are not clamped to the plot: 1e30 is 600 dB and lands on row -425, and the
// smallest denormal, about -897 dB, on row 688. Only infinity takes the fixed bound of -32768,
// while zero, negative values and NaN end on the bottom edge.
INSTANTIATE_TEST_SUITE_P(
    Values, EnvelopeToY,
    testing::Values(
        EnvelopeCase{"Zero", 0.0f, B}, EnvelopeCase{"NegativeZero", -0.0f, B},
        EnvelopeCase{"One", 1.0f, static_cast<int>(levelY(0.0))}, EnvelopeCase{"Half", 0.5f, 25},
        EnvelopeCase{"Huge", 1e30f, static_cast<int>(levelY(600.0))},
        EnvelopeCase{"Largest", std::numeric_limits<float>::max(),
                     static_cast<int>(levelY(20.0 * std::log10(3.4028234663852886e38)))},
        EnvelopeCase{"Infinite", std::numeric_limits<float>::infinity(), -32768},
        EnvelopeCase{"Smallest", std::numeric_limits<float>::denorm_min(),
                     static_cast<int>(levelY(20.0 * std::log10(1.4012984643248171e-45)))},
        EnvelopeCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), B},
        EnvelopeCase{"Negative", -0.5f, B}),
    [](const testing::TestParamInfo<EnvelopeCase>& info) { return std::string(info.param.name); });

struct StrideCase
{
    const char* name;
    float sampleRate;
    CRect plotArea;
    uint32_t expected;
};

class Stride : public EnvelopeDisplayTest, public testing::WithParamInterface<StrideCase>
{
};

// Half a pixel column's worth of samples, and never below one.
TEST_P(Stride, IsHalfTheSamplesPerColumnAndAtLeastOne)
{
    detector.setSampleRate(GetParam().sampleRate);
    // Sized for one second at the given rate, so the layout and the drawing get a realistic number
    // of entries in every case.
    Histories h(static_cast<uint32_t>(GetParam().sampleRate) + 1,
                static_cast<uint32_t>(GetParam().sampleRate) + 1);
    h.fill([](uint32_t age) { return age % 2 ? 0.5f : 0.01f; }, [](uint32_t) { return 0; });
    // Built by hand because addDisplay always uses cPlotArea, while this test varies the plot
    // area.
    auto* display = new QzEnvelopeDisplay(cDisplayRect, &listener, cThresholdTag, cHysteresisTag,
                                          cIotTag, cCurveColour, cMarkerColour, GetParam().plotArea,
                                          1, cIotMin, cIotMax, cThresholdMin, cThresholdMax,
                                          cHysteresisMax, cAxisTimeMin, cAxisTimeMax, cAxisDbMin,
                                          cAxisDbMax, nullptr, 0, axes, onsetMark, releaseMark);
    frame->addView(display);
    display->setDetector(&detector);
    display->setEnvelopeHistory(&h.envelopes);
    display->setTriggerHistory(&h.triggers);
    display->updateLayout();
    // Drawing happens before the check, so the case without any plot width also shows that a
    // redraw finishes with the largest possible stride.
    editor.idle();
    EXPECT_EQ(display->getStride(), GetParam().expected);
}

// The stride is 1.05 * rate / 91 / 2, truncated. 96000 Hz gives 553.8, so 553; 175 Hz gives 1.01,
// so 1; 100 Hz gives 0.58, which would truncate to 0 and is raised to 1. A plot without width
// yields the largest uint32_t.
INSTANTIATE_TEST_SUITE_P(Rates, Stride,
                         testing::Values(StrideCase{"At44100Hz", 44100.0f, cPlotArea, 254},
                                         StrideCase{"At96000Hz", 96000.0f, cPlotArea, 553},
                                         StrideCase{"At175Hz", 175.0f, cPlotArea, 1},
                                         StrideCase{"At100Hz", 100.0f, cPlotArea, 1},
                                         StrideCase{"NoPlotWidth", 44100.0f, CRect(7, 7, 7, 68),
                                                    4294967295u}),
                         [](const testing::TestParamInfo<StrideCase>& info)
                         { return std::string(info.param.name); });

// Histories that do not match the layout: only ages below the smaller of
// the sizes are drawn, nothing is read outside either history or the
// layout (the sanitizer builds check the reads).
TEST_F(EnvelopeDisplayTest, HistoriesOfOtherSizesThanTheLayoutAreReadOnlyWithinAllSizes)
{
    detector.setSampleRate(1000.0f);
    Histories h(1001, 1001);
    h.fill([](uint32_t) { return 0.5f; }, [](uint32_t) { return 0; });
    QzEnvelopeDisplay* display = addDisplay(h);
    editor.idle();
    ASSERT_EQ(display->getLayoutSize(), 1001u);
    const auto markAt = [](uint32_t age) { return static_cast<int>(ageX(age / 1000.0)); };

    // Larger histories: the entries beyond the layout's size are not drawn.
    h.envelopes.resize(2001);
    // Resized without a call to updateLayout, so the layout still holds 1001 positions while both
    // histories now hold 2001 entries.
    h.triggers.resize(2001);
    h.fill([](uint32_t) { return 0.5f; },
           [](uint32_t age) { return age == 500    ? 1
                                     : age == 1500 ? -1
                                                   : 0; });
    display->setDirty(true);
    editor.idle();
    // The top left corner of the 5 x 5 mark, two rows above the curve's row 25.
    EXPECT_EQ(pixel(markAt(500) - 2, 23), cOnsetPixel);
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x)
            ASSERT_NE(pixel(x, y), cReleasePixel);

    // Histories of different sizes: the trigger history's 300 entries.
    h.envelopes.resize(1001);
    // Now the trigger history is the shortest of the three, so the curve has to end at age 299: it
    // is still lit at age 250 but no longer at 400.
    h.triggers.resize(300);
    h.fill([](uint32_t) { return 0.5f; }, [](uint32_t age) { return age == 200 ? 1 : 0; });
    display->setDirty(true);
    editor.idle();
    EXPECT_EQ(pixel(markAt(200) - 2, 23), cOnsetPixel);
    EXPECT_EQ(pixel(markAt(250), 25), cCurvePixel);
    EXPECT_NE(pixel(markAt(400), 25), cCurvePixel);

    // Smaller histories than the layout, then none at all: the lines alone.
    h.envelopes.resize(10);
    h.triggers.resize(10);
    h.fill([](uint32_t) { return 0.5f; }, [](uint32_t) { return 0; });
    display->setDirty(true);
    editor.idle();
    // Ten entries at 1 kHz all fall into the plot's last column, so nothing may be left of the
    // longer curve drawn before.
    EXPECT_NE(pixel(markAt(100), 25), cCurvePixel);
    const QzRingBuffer<float> noEnvelopes;
    const QzRingBuffer<int32_t> noTriggers;
    // The empty histories are drawn twice: first against the old layout of 1001 positions, then
    // after updateLayout has shrunk it to none. Both orders can occur, and neither may stop the
    // lines from being drawn.
    display->setEnvelopeHistory(&noEnvelopes);
    display->setTriggerHistory(&noTriggers);
    display->setDirty(true);
    editor.idle();
    EXPECT_EQ(pixel(L + 5, static_cast<int>(levelY(-12.0))), cMarkerPixel);
    display->updateLayout();
    EXPECT_EQ(display->getLayoutSize(), 0u);
    display->setDirty(true);
    editor.idle();
    EXPECT_EQ(pixel(L + 5, static_cast<int>(levelY(-24.0))), cMarkerPixel);
}

// Bound to the engine, the display shows the band's histories and
// detector as the engine has them.
TEST_F(EnvelopeDisplayTest, BoundToTheEngineItDrawsTheBandsHistoriesAndDetector)
{
    QzTriggerEngine engine;
    // Comes before the block is processed, as the histories hold one second at this rate.
    ASSERT_TRUE(engine.setSampleRate(44100.0f));
    engine.applyValue(par_TriggerXThreshold, -20.0f);
    engine.applyValue(par_TriggerXHysteresis, 10.0f);
    engine.applyValue(par_TriggerXMinimumIOT, 0.1f);
    engine.applyValue(par_FilterXType, QzBiquad::cLowPass);
    engine.applyValue(par_FilterXCutoff, 2000.0f);
    const std::vector<float> drums = qzHitTrain(44100.0f, 1.2, 0.1, 0.25, {100.0});
    std::vector<float> out(drums.size());
    // Fills the band's histories before the display exists. The callback ignores the notes because
    // only the histories are examined.
    engine.processBlock(drums.data(), out.data(), static_cast<uint32_t>(drums.size()),
                        [](uint32_t, const QzNoteEvent*, int32_t) {});

    // The test sets neither a detector nor a history here, so every value checked below must have
    // come through the binding to the engine.
    QzEnvelopeDisplay* display = addDisplay(&engine);
    editor.idle();
    EXPECT_EQ(display->getDetector().threshold, -20.0f);
    EXPECT_EQ(display->getDetector().hysteresis, 10.0f);
    EXPECT_EQ(display->getDetector().minimumTime, 0.1f);
    ASSERT_EQ(display->getLayoutSize(), 44101u);
    // Column 30 lies left of the oldest entry's column, 31, so neither curve nor marks can cover
    // the lines there. The second line is the re-arm level, -20 - 10 = -30 dB.
    EXPECT_EQ(pixel(L + 3, static_cast<int>(levelY(-20.0))), cMarkerPixel);
    EXPECT_EQ(pixel(L + 3, static_cast<int>(levelY(-30.0))), cMarkerPixel);

    const QzHistoryColumn<float> envelopes = engine.getEnvelopeHistory(0);
    const QzHistoryColumn<int32_t> triggers = engine.getTriggerHistory(0);
    int onsets = 0;
    for (uint32_t i = 0; i < triggers.getSize(); ++i)
    {
        if (triggers.get(i) != 1)
            continue;
        const int x = display->getXPositions()[i];
        const int y = display->envelopeToY(envelopes.get(i));
        // Marks cut off by the plot's edge are skipped, since their corners might not be drawn.
        if (x - 2 < L || x + 2 >= R || y - 2 < T || y + 2 >= B)
            continue;
        ++onsets;
        // One of two opposite corners is enough, because the curve may run over the other on a
        // steep attack.
        EXPECT_TRUE(pixel(x - 2, y - 2) == cOnsetPixel || pixel(x + 2, y + 2) == cOnsetPixel)
            << "trigger at age " << i;
    }
    EXPECT_GT(onsets, 0);
    expectCurvePoints(*display, envelopes);

    // Another band, and a new rate with updateLayout.
    display->setBand(&engine, 5);
    display->updateLayout();
    // The rate changes while the display is already bound. The layout follows with the next
    // updateLayout: 48001 entries and a stride of 1.05 * 48000 / 91 / 2 = 276.9, truncated to 276.
    ASSERT_TRUE(engine.setSampleRate(48000.0f));
    display->updateLayout();
    EXPECT_EQ(display->getLayoutSize(), 48001u);
    EXPECT_EQ(display->getStride(), 276u);
    display->setDirty(true);
    editor.idle();
}

// Mouse gestures. Threshold -12 dB; entries start at 0.5 with defaults 0.1
// to 0.3.
class EnvelopeMouseTest : public EnvelopeDisplayTest
{
protected:
    // The three entries are, in order, threshold, hysteresis and minimum time. Each starts at 0.5,
    // which differs from its default of 0.1, 0.2 or 0.3, so a reset to the defaults can be seen.
    EnvelopeMouseTest() : histories(44101, 44101)
    {
        histories.fill([](uint32_t) { return 0.1f; }, [](uint32_t) { return 0; });
        display = addDisplay(histories);
        for (int32_t i = 0; i < 3; ++i)
        {
            display->setDefaultValueAt(i, 0.1f * (i + 1));
            display->setValueAt(i, 0.5f);
        }
        editor.idle();
    }

    static float clamp(double v) { return static_cast<float>(v < 0 ? 0 : v > 1 ? 1 : v); }
    // Inverts levelY over the threshold's range, with untruncated ends: row 40 gives (40 - 56.43)
    // / (20.72 - 56.43) = 0.46.
    static float thresholdEntry(int y)
    {
        return clamp((y - levelY(cThresholdMin)) / (levelY(cThresholdMax) - levelY(cThresholdMin)));
    }
    // Measured from the detector's threshold line at -12 dB, which stays put here whatever the
    // threshold entry says. Both ends are whole pixels, rows 29 and 47, so row 38 gives 9 / 18 =
    // 0.5 exactly.
    static float hysteresisEntry(int y)
    {
        const int u = static_cast<int>(levelY(-12.0));
        const int v = static_cast<int>(levelY(-12.0 - cHysteresisMax));
        return clamp(static_cast<double>(y - u) / (v - u));
    }
    static float iotEntry(int x)
    {
        double t = (x - R) / static_cast<double>(L - R) * (cAxisTimeMax - cAxisTimeMin);
        // Clamped before the logarithm is taken: at x = R the age is 0, which has none. At x = L
        // the age of 1.05 s is cut to the range's end of 1 s, so the entry is exactly 1.
        t = t < cIotMin ? cIotMin : t > cIotMax ? cIotMax : t;
        return static_cast<float>(std::log(t / cIotMin) / std::log(cIotMax / cIotMin));
    }
    void expectEntries(float threshold, float hysteresis, float iot)
    {
        EXPECT_NEAR(display->getValueAt(0), threshold, 1e-6);
        EXPECT_NEAR(display->getValueAt(1), hysteresis, 1e-6);
        EXPECT_NEAR(display->getValueAt(2), iot, 1e-6);
    }
    // The records are cleared last, so nothing that restoring the values or redrawing may have
    // recorded counts towards the next press.
    void reset()
    {
        for (int32_t i = 0; i < 3; ++i)
            display->setValueAt(i, 0.5f);
        editor.idle();
        listener.reports.clear();
        host.editGestures.clear();
    }

    Histories histories;
    QzEnvelopeDisplay* display;
};

// A begin is recorded as the parameter's number and an end as -(number + 1), so that even
// parameter 0 has distinct values for the two. Every press in the plot that edits opens and closes
// all three parameters, including those it leaves unchanged.
const std::vector<int> cFullGesture = {
    par_TriggerXThreshold,        par_TriggerXHysteresis,        par_TriggerXMinimumIOT,
    -(par_TriggerXThreshold + 1), -(par_TriggerXHysteresis + 1), -(par_TriggerXMinimumIOT + 1)};

TEST_F(EnvelopeMouseTest, LeftButtonSetsTheThresholdAndWithShiftTheHysteresis)
{
    struct Case
    {
        CPoint where;
        long buttons;
        float threshold, hysteresis;
    };
    const int u = static_cast<int>(levelY(-12.0)), v = static_cast<int>(levelY(-36.0));
    ASSERT_EQ(u, 29);
    ASSERT_EQ(v, 47);
    const Case cases[] = {
        {CPoint(60, 40), kLButton, thresholdEntry(40), 0.5f},
        {CPoint(60, T), kLButton, 1.0f, 0.5f},
        {CPoint(60, B), kLButton, 0.0f, 0.5f},
        // On the threshold line 0, above it clamped to 0, hysteresisMax
        // below it 1, further down clamped to 1.
        {CPoint(60, u), kLButton | kShift, 0.5f, 0.0f},
        {CPoint(60, u - 5), kLButton | kShift, 0.5f, 0.0f},
        {CPoint(60, 38), kLButton | kShift, 0.5f, 0.5f},
        {CPoint(60, v), kLButton | kShift, 0.5f, 1.0f},
        {CPoint(60, 70), kLButton | kShift | kAlt, 0.5f, 1.0f},
        {CPoint(60, 40), kLButton | kAlt, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.where << " buttons " << c.buttons);
        reset();
        window->press(c.where, c.buttons);
        expectEntries(c.threshold, c.hysteresis, 0.5f);
        // A press that lands on the current value, such as row 38 with shift, sends no report, yet
        // its gesture still opens and closes.
        const bool changed = c.threshold != 0.5f || c.hysteresis != 0.5f;
        EXPECT_EQ(listener.reports.size(), changed ? 1u : 0u);
        EXPECT_EQ(gestures(), cFullGesture);
    }
    EXPECT_EQ(hysteresisEntry(38), 0.5f);
}

TEST_F(EnvelopeMouseTest, RightButtonSetsTheMinimumTimeLogarithmicallyAndClamps)
{
    // Covers both edges, which accept clicks, and their neighbours; R and L are also where the
    // time is clamped to its range.
    for (const int x : {R, R - 1, 100, 60, L + 2, L})
    {
        SCOPED_TRACE(x);
        reset();
        window->press(CPoint(x, 50), kRButton);
        expectEntries(0.5f, 0.5f, iotEntry(x));
        EXPECT_EQ(gestures(), cFullGesture);
    }
    window->press(CPoint(R, 50), kRButton);
    EXPECT_EQ(display->getValueAt(2), 0.0f);
    window->press(CPoint(L, 50), kRButton);
    EXPECT_EQ(display->getValueAt(2), 1.0f);
    // The age under the pointer at x 100: about 0.2 s.
    EXPECT_NEAR(iotEntry(100), std::log(18.0 / 91.0 * 1.05 / 0.005) / std::log(200.0), 1e-6);
    // A drag keeps tracking outside the control and clamps there.
    window->press(CPoint(100, 50), kRButton, {{CPoint(-200, 50), kRButton}});
    // The pointer ends far left of the control, which would be an age beyond the axis, so the
    // entry stops at 1.
    EXPECT_EQ(display->getValueAt(2), 1.0f);
    window->press(CPoint(100, 50), kLButton, {{CPoint(100, 500), kLButton}});
    EXPECT_EQ(display->getValueAt(0), 0.0f);
}

TEST_F(EnvelopeMouseTest, ControlClickResetsEveryEntryWithOneReportAndNoGesture)
{
    // Control takes precedence over the button and over shift: either combination resets all three
    // entries instead of editing one.
    for (const long buttons : {kLButton | kControl, kRButton | kControl | kShift})
    {
        reset();
        window->press(CPoint(60, 40), buttons);
        expectEntries(0.1f, 0.2f, 0.3f);
        EXPECT_EQ(listener.reports.size(), 1u);
        // The single report stands for all three entries and carries the threshold's tag, so a
        // listener has to read every entry when it arrives.
        EXPECT_EQ(listener.tags.back(), cThresholdTag);
        EXPECT_TRUE(gestures().empty());
    }
}

TEST_F(EnvelopeMouseTest, ClicksOutsideThePlotOrWithoutButtonsDoNothingAndEdgesCount)
{
    // One press lies a pixel beyond each of the four edges, and the last is inside but uses a
    // button without a function.
    const struct
    {
        CPoint where;
        long buttons;
    } presses[] = {{CPoint(L - 1, 40), kLButton},
                   {CPoint(R + 1, 40), kRButton},
                   {CPoint(60, T - 1), kLButton},
                   {CPoint(60, B + 1), kLButton | kControl},
                   {CPoint(60, 40), kMButton}};
    for (const auto& p : presses)
        window->press(p.where, p.buttons);
    display->setMouseEnabled(false);
    // The same control click would reset the entries if the mouse were enabled, so unchanged
    // values show that it is ignored.
    window->press(CPoint(60, 40), kLButton | kControl);
    expectEntries(0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_TRUE(gestures().empty());

    display->setMouseEnabled(true);
    // For the mouse the plot includes R and B, unlike for drawing. The bottom left corner sets the
    // threshold to 0 and the top right one the minimum time to 0.
    window->press(CPoint(L, B), kLButton);
    window->press(CPoint(R, T), kRButton);
    expectEntries(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(gestures().size(), 2 * cFullGesture.size());
}

TEST_F(EnvelopeMouseTest, ShiftAndTheRightButtonChangeWithinOneDrag)
{
    const CPoint first(60, 40), second(60, 38), third(90, 38);
    // Each step edits only the entry that its buttons select, so the threshold keeps the value
    // from row 40 after shift is pressed. Shift at row 40 stands for 11 / 18 = 0.61 and the move
    // to row 38 brings it back to 0.5. The whole drag remains a single gesture.
    window->press(first, kLButton,
                  {{first, kLButton | kShift},
                   {second, kLButton | kShift},
                   {second, kLButton | kShift},
                   {third, kRButton},
                   {third, kRButton}});
    expectEntries(thresholdEntry(first.y), hysteresisEntry(second.y), iotEntry(third.x));
    EXPECT_EQ(gestures(), cFullGesture);
}

} // namespace

namespace
{

// An engine without a rate, a band it does not have, or no binding at all:
// no history to draw, only the lines of the detector read.
// The retrigger cancel's level and the triggers on a new attack. Threshold
// -30 dB; an envelope at 0.5 (-6 dB) from age 0.05 s to 0.3 s and at 0.01
// otherwise, a trigger at age 0.2 s, another at 0.1 s without a re-arm
// between, the re-arm at 0.02 s.
class DecayingLevelDisplay : public EnvelopeDisplayTest
{
protected:
    DecayingLevelDisplay() : h(44101, 44101)
    {
        // Re-arm lies at -36 dB, between the loud part at -6 dB and the quiet part at -40 dB.
        detector.setThreshold(-30.0f);
        detector.setHysteresis(6.0f);
        h.fill([](uint32_t age) { return age >= 2205 && age <= 13230 ? 0.5f : 0.01f; },
               [](uint32_t age) { return age == 8820 || age == 4410 ? 1
                                         : age == 882               ? -1
                                                                    : 0; });
        level.sampleRate = 44100.0f;
        level.dropDecibels = 6.0f;
        level.decayDecibelsPerSecond = 20.0f;
        // Has to follow the three assignments: dropGain, which the test below uses, is derived
        // from them.
        level.updateCoefficients();
    }

    // Marker pixels on the row of a level between two ages.
    int markersOnRow(double db, double newerSeconds, double olderSeconds)
    {
        // Walks from the older age to the newer one, since older entries lie further left. Both
        // end columns are included: 0.19 s to 0.055 s covers columns 101 to 113.
        const int y = static_cast<int>(levelY(db));
        int count = 0;
        for (int x = static_cast<int>(ageX(olderSeconds));
             x <= static_cast<int>(ageX(newerSeconds)); ++x)
            count += pixel(x, y) == cMarkerPixel;
        return count;
    }

    Histories h;
    QzDecayingLevel level;
};

TEST_F(DecayingLevelDisplay, RetracesTheBandsLevelAndDrawsItDashed)
{
    QzEnvelopeDisplay* display = addDisplay(h);
    // Off: nothing retraced, nothing drawn 12 dB below the hits.
    editor.idle();
    EXPECT_TRUE(display->getDecayingLevels().empty());
    EXPECT_EQ(markersOnRow(-12.0, 0.055, 0.19), 0);

    // The display holds no level until this call, which is why the first drawing retraced none.
    // The redraw afterwards does the retracing.
    display->setDecayingLevel(&level);
    display->setDirty(true);
    editor.idle();
    const std::vector<float>& levels = display->getDecayingLevels();
    ASSERT_EQ(levels.size(), 44101u);
    // Idle before the first trigger; 6 dB below the envelope from it on
    // while the envelope holds; then falling 20 dB/s.
    const float held = 0.5f * level.dropGain;
    // Age 8821 is the sample just before the first trigger. The levels are indexed by age, like
    // the histories.
    EXPECT_EQ(levels[8821], 0.0f);
    EXPECT_EQ(levels[8820], held);
    EXPECT_EQ(levels[2205], held);
    // The envelope drops after age 2205, so the newest level has been falling for 2205 samples, or
    // 0.05 s, and should be 1 dB lower.
    EXPECT_NEAR(20.0 * std::log10(levels[0] / held), -20.0 * 2205.0 / 44100.0, 0.001);
    // The same computation as the band's own.
    QzDecayingLevel band = level;
    // Replays the history from oldest to newest on a copy, which keeps its own state: a trigger
    // starts the level and any other sample lets it follow. Exact equality is required, so the
    // display has to perform the same operations in the same order.
    for (uint32_t age = 44101; age-- > 0;)
    {
        const float e = h.envelopes.get(age);
        if (h.triggers.get(age) == 1)
            band.start(e);
        else
            band.follow(e, detector.triggerLevel);
        ASSERT_EQ(levels[age], band.getLevel()) << age;
    }
    // Dashed: some but not all pixels along the held level.
    const int dashes = markersOnRow(-12.04, 0.055, 0.19);
    EXPECT_GT(dashes, 3);
    // Of the 13 columns examined at least 4 and at most 11 may show the marker colour, which
    // excludes both a missing and a solid line.
    EXPECT_LT(dashes, static_cast<int>(ageX(0.055)) - static_cast<int>(ageX(0.19)));
}

TEST_F(DecayingLevelDisplay, MarksATriggerOnANewAttackWithABarBelowItsMark)
{
    QzEnvelopeDisplay* display = addDisplay(h);
    editor.idle();
    // A trigger counts as one on a new attack when no re-arm lies between it and the trigger
    // before. Age 4410 qualifies; 8820 has no earlier trigger.
    EXPECT_EQ(display->getAttackTriggers(), std::vector<uint32_t>{4410});
    const int x = display->getXPositions()[4410];
    const int y = display->envelopeToY(0.5f);
    // The bar is sought below the mark's half-height of 2, from row 29 to row 37, and in the
    // curve's colour.
    for (int yy = y + 2 + 2; yy <= y + 2 + 10; ++yy)
        EXPECT_EQ(pixel(x, yy), cCurvePixel) << yy;
    // The first trigger, after silence, has none.
    const int first = display->getXPositions()[8820];
    EXPECT_NE(pixel(first, y + 8), cCurvePixel);

    // With a re-arm between, neither came on an attack.
    h.fill([](uint32_t age) { return age >= 2205 && age <= 13230 ? 0.5f : 0.01f; },
           [](uint32_t age) { return age == 8820 || age == 4410 ? 1
                                     : age == 6000              ? -1
                                                                : 0; });
    display->setDirty(true);
    editor.idle();
    // The re-arm at age 6000 falls between the two triggers. The list must be rebuilt on each
    // drawing, or the old entry would remain.
    EXPECT_TRUE(display->getAttackTriggers().empty());
    EXPECT_NE(pixel(x, y + 8), cCurvePixel);
}

TEST_F(EnvelopeDisplayTest, BoundToTheEngineItRetracesTheBandsDecayingLevel)
{
    QzTriggerEngine engine;
    ASSERT_TRUE(engine.setSampleRate(44100.0f));
    engine.applyValue(par_TriggerXThreshold, -30.0f);
    engine.applyValue(par_FilterXType, QzBiquad::cLowPass);
    engine.applyValue(par_FilterXCutoff, 2000.0f);
    // Fall and drop are set on the engine only; the display gets no level from the test and has to
    // take the band's own.
    engine.applyValue(par_RetriggerXFall, 30.0f);
    engine.applyValue(par_RetriggerXDrop, 6.0f);
    const std::vector<float> drums = qzHitTrain(44100.0f, 1.2, 0.1, 0.25, {100.0});
    std::vector<float> out(drums.size());
    engine.processBlock(drums.data(), out.data(), static_cast<uint32_t>(drums.size()),
                        [](uint32_t, const QzNoteEvent*, int32_t) {});
    QzEnvelopeDisplay* display = addDisplay(&engine);
    editor.idle();
    const std::vector<float>& levels = display->getDecayingLevels();
    ASSERT_EQ(levels.size(), 44101u);
    // Each hit's level starts 6 dB below its peak.
    const QzHistoryColumn<int32_t> triggers = engine.getTriggerHistory(0);
    int hits = 0;
    for (uint32_t i = 1; i + 500 < triggers.getSize(); ++i)
        if (triggers.get(i) == 1)
        {
            ++hits;
            float peak = 0.0f;
            for (uint32_t k = i; k > i - 400; --k)
                peak = std::max(peak, engine.getEnvelopeHistory(0).get(k));
            // A drop of 6 dB is a factor of 0.501; the additional 0.98 leaves two percent of
            // tolerance.
            EXPECT_GT(*std::max_element(levels.begin() + (i - 400), levels.begin() + i),
                      peak * 0.5f * 0.98f);
        }
    // Makes sure the loop has compared several hits and not passed on an empty history.
    EXPECT_GE(hits, 3);
}

TEST_F(EnvelopeDisplayTest, IdleBindingsDrawOnlyTheLines)
{
    QzTriggerEngine rateless;
    QzEnvelopeDisplay* display = addDisplay(&rateless);
    editor.idle();
    EXPECT_EQ(display->getLayoutSize(), 0u);
    QzTriggerEngine engine;
    ASSERT_TRUE(engine.setSampleRate(8000.0f));
    // Neither index is a band of this engine. Binding to one must give an empty layout and still
    // draw the lines, although the engine itself has a rate.
    for (const int band : {24, -1})
    {
        display->setBand(&engine, band);
        display->updateLayout();
        display->setDirty(true);
        editor.idle();
        EXPECT_EQ(display->getLayoutSize(), 0u);
        // The idle detector's threshold line (-6 dB).
        EXPECT_EQ(pixel(L + 1, static_cast<int>(levelY(-6.0))), cMarkerPixel);
    }
    // Without an engine there is nothing to compare; the test only requires that the redraw
    // completes and clears the dirty state.
    display->setBand(nullptr, 0);
    display->updateLayout();
    display->setDirty(true);
    editor.idle();
    EXPECT_FALSE(display->isDirty());
}

} // namespace
