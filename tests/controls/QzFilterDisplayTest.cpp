// The filter response display drawn headlessly for known filters, checked
// pixel by pixel against its frequency and level mappings, and driven by
// scripted mouse gestures.
#include "QzFilterDisplay.h"
#include "QzDisplayTestSupport.h"
#include "QzTriggerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace
{

// The editor's filter strip geometry and ranges, with the display's top-left
// at (20, 10): the plot spans x 32..123 and y 16..78.
const CRect cDisplayRect(20, 10, 130, 90);
const CRect cPlotArea(12, 6, 103, 68);
constexpr int L = 32, T = 16, R = 123, B = 78;
constexpr float cAxisFreqMin = 22.05f, cAxisFreqMax = 22050.0f;
constexpr float cAxisDbMin = -54.0f, cAxisDbMax = 42.0f;
constexpr float cCutoffMin = 40.0f, cCutoffMax = 20000.0f;
constexpr float cGainMin = -24.0f, cGainMax = 12.0f;
// Tags of band 1's strip and the parameters behind them.
constexpr int32_t cCutoffTag = 3, cGainTag = 9, cQTag = 6, cTypeTag = 0;

double logX(double f, double low, double high, int left, int right)
{
    return left + std::log(f / low) / std::log(high / low) * (right - left);
}
double levelY(double db)
{
    return B + (db - cAxisDbMin) / (cAxisDbMax - cAxisDbMin) * (T - B);
}

int32_t parameterOfTag(int32_t tag)
{
    switch (tag)
    {
    case cCutoffTag:
        return par_FilterXCutoff;
    case cGainTag:
        return par_FilterXGain;
    case cQTag:
        return par_FilterXQ;
    case cTypeTag:
        return par_FilterXType;
    default:
        return -1;
    }
}

void setBandFilter(QzTriggerEngine& engine, float type, float cutoff, float q, float gain)
{
    engine.applyValue(par_FilterXType, type);
    engine.applyValue(par_FilterXCutoff, cutoff);
    engine.applyValue(par_FilterXQ, q);
    engine.applyValue(par_FilterXGain, gain);
}

class FilterDisplayTest : public QzDisplayTest
{
protected:
    FilterDisplayTest()
    {
        engine.setSampleRate(44100.0f);
        // The axes bitmap: transparent but for a black axis column left of
        // the plot.
        axes = new CBitmap(110, 80, kWhiteCColor);
        for (int y = 0; y < 80; ++y)
            axes->getSurface().at(cPlotArea.left - 1, y) = 0xFF000000u;
    }
    ~FilterDisplayTest() override { axes->forget(); }

    QzFilterDisplay* addDisplay(uint32_t stages, bool logAxis = true, float freqMin = cAxisFreqMin,
                                float freqMax = cAxisFreqMax, CRect plot = cPlotArea)
    {
        auto* display = new QzFilterDisplay(
            cDisplayRect, &listener, cCutoffTag, cGainTag, cQTag, cTypeTag, cCurveColour,
            cMarkerColour, plot, 1, cCutoffMin, cCutoffMax, cGainMin, cGainMax, freqMin, freqMax,
            cAxisDbMin, cAxisDbMax, logAxis, &engine, 0, stages, axes);
        display->setTransparency(true);
        display->setParameterOfTag(parameterOfTag);
        frame->addView(display);
        return display;
    }

    // Every point of the curve that lies inside the plot is lit in the
    // curve's colour.
    void expectCurvePointsDrawn(const QzFilterDisplay& display)
    {
        const CRect plot = display.getPlotRect();
        int inside = 0;
        for (uint32_t i = 0; i < display.getNumPoints(); ++i)
        {
            const double y = display.levelToY(display.getMagnitudes()[i]);
            const int x = display.getXPositions()[i];
            if (y < plot.top || y >= plot.bottom || x < plot.left || x >= plot.right)
                continue;
            ++inside;
            EXPECT_EQ(pixel(x, static_cast<int>(y)), cCurvePixel) << "point " << i;
        }
        EXPECT_GT(inside, 0);
    }

    QzTriggerEngine engine;
    CBitmap* axes;
};

struct ResponseCase
{
    const char* name;
    float type;
    float cutoff;
    float q;
    float gain;
    uint32_t stages;
};

class FilterResponse : public FilterDisplayTest, public testing::WithParamInterface<ResponseCase>
{
};

TEST_P(FilterResponse, CurveAndMarkersFollowTheMappings)
{
    const ResponseCase c = GetParam();
    setBandFilter(engine, c.type, c.cutoff, c.q, c.gain);
    QzFilterDisplay* display = addDisplay(c.stages);
    editor.idle();

    // Four grid points per pixel column, spaced as the axis.
    ASSERT_EQ(display->getNumPoints(), 4u * 91u);
    const float* f = display->getFrequencies();
    EXPECT_NEAR(f[0], cAxisFreqMin, 1e-3);
    EXPECT_NEAR(f[display->getNumPoints() - 1], cAxisFreqMax, 1e-1);
    for (uint32_t i = 0; i < display->getNumPoints(); ++i)
        ASSERT_EQ(display->getXPositions()[i],
                  static_cast<int>(logX(f[i], cAxisFreqMin, cAxisFreqMax, L, R)))
            << i;
    for (uint32_t i = 0; i + 4 <= display->getNumPoints(); i += 4)
        EXPECT_LE(display->getXPositions()[i + 3] - display->getXPositions()[i], 1);

    // The magnitudes: the section's response at each grid frequency in dB,
    // times the number of stages.
    // The band's gain is split evenly over its two sections.
    const QzBiquad& s = display->getSection();
    EXPECT_EQ(s.frequency, c.cutoff);
    EXPECT_EQ(s.gain, 0.5f * c.gain);
    double peak = -1e9;
    for (uint32_t i = 0; i < display->getNumPoints(); ++i)
    {
        const double w = 2.0 * 3.141592653589793 * f[i] / 44100.0;
        const std::complex<double> z = std::polar(1.0, -w);
        const std::complex<double> h =
            (s.b0 + s.b1 * z + s.b2 * z * z) / (s.a0 + s.a1 * z + s.a2 * z * z);
        const double expected = c.stages * 20.0 * std::log10(std::abs(h));
        // Far below the plot (the low pass reaches an exact zero at half the
        // rate) rounding decides the value; only where it lies matters.
        if (expected < -200.0 * c.stages)
            ASSERT_LT(display->getMagnitudes()[i], -200.0f * c.stages) << i;
        else
            ASSERT_NEAR(display->getMagnitudes()[i], expected, 1e-3 * c.stages) << i;
        peak = std::max(peak, expected);
    }
    // The cookbook's levels: a band pass peaks at q times the gain, a low
    // pass passes the gain.
    const double sectionPeak =
        c.type == QzBiquad::cBandPass ? 20.0 * std::log10(c.q) + s.gain : s.gain;
    EXPECT_NEAR(peak, c.stages * sectionPeak, 0.05 * c.stages);

    expectCurvePointsDrawn(*display);

    // Cutoff marker: a vertical line over the plot's height.
    const int cutoffX = static_cast<int>(logX(c.cutoff, cAxisFreqMin, cAxisFreqMax, L, R));
    int markerPixels = 0;
    for (int y = T; y < B; ++y)
    {
        const uint32_t p = pixel(cutoffX, y);
        EXPECT_TRUE(p == cMarkerPixel || p == cCurvePixel) << y;
        markerPixels += p == cMarkerPixel;
    }
    EXPECT_GT(markerPixels, (B - T) / 2);
    // Gain marker: a horizontal line at the cascade's gain.
    const int gainY = static_cast<int>(levelY(static_cast<double>(s.gain) * c.stages));
    markerPixels = 0;
    for (int x = L; x < R; ++x)
    {
        const uint32_t p = pixel(x, gainY);
        EXPECT_TRUE(p == cMarkerPixel || p == cCurvePixel) << x;
        markerPixels += p == cMarkerPixel;
    }
    EXPECT_GT(markerPixels, 10);
    // Nothing is drawn outside the plot: the frame's background shows
    // through the axes bitmap, whose own axis column is drawn.
    EXPECT_EQ(pixel(cutoffX, T - 1), cFrameBackground);
    EXPECT_EQ(pixel(cutoffX, B), cFrameBackground);
    EXPECT_EQ(pixel(R, gainY), cFrameBackground);
    EXPECT_EQ(pixel(L - 1, gainY), 0xFF000000u);
    EXPECT_FALSE(display->isDirty());
}

INSTANTIATE_TEST_SUITE_P(KnownFilters, FilterResponse,
                         testing::Values(ResponseCase{"LowPassOneStage", 0, 1000, 0.7071f, 0, 1},
                                         ResponseCase{"LowPassTwoStages", 0, 1000, 0.7071f, 0, 2},
                                         ResponseCase{"LowPassAtMinus6dB", 0, 300, 0.7071f, -6, 2},
                                         ResponseCase{"BandPassAt0dB", 2, 2000, 4.0f, 0, 2},
                                         ResponseCase{"BandPassAtMinus12dB", 2, 2000, 4.0f, -12, 2},
                                         ResponseCase{"BandPassAtPlus6dBOneStage", 2, 500, 2.0f, 6,
                                                      1}),
                         [](const testing::TestParamInfo<ResponseCase>& info)
                         { return std::string(info.param.name); });

// A notch at a quarter of the rate on a linear axis whose grid has a point
// right there: the response at that point lies hundreds of dB down and the
// curve drops straight through the bottom of the plot.
TEST_F(FilterDisplayTest, NotchDropsThroughTheBottomOfThePlot)
{
    engine.setSampleRate(44000.0f);
    setBandFilter(engine, QzBiquad::cNotch, 11000.0f, 10.0f, 0.0f);
    // 30 pixels, 120 points from 0 to 11900 Hz: point 110 is 11000 Hz.
    QzFilterDisplay* display = addDisplay(2, false, 0.0f, 11900.0f, CRect(12, 6, 42, 68));
    editor.idle();
    ASSERT_EQ(display->getNumPoints(), 120u);
    ASSERT_EQ(display->getFrequencies()[110], 11000.0f);
    const int x = display->getXPositions()[110];
    EXPECT_EQ(x, static_cast<int>(32 + 11000.0 / 11900.0 * 30));
    EXPECT_LT(display->getMagnitudes()[110], -300.0f);
    EXPECT_EQ(display->getXPositions()[109], x);
    const int before = static_cast<int>(levelY(display->getMagnitudes()[109]));
    ASSERT_LT(before, B);
    for (int y = before; y < B; ++y)
        EXPECT_EQ(pixel(x, y), cCurvePixel) << y;
    EXPECT_EQ(pixel(x, B), cFrameBackground);
}

// A high pass is exactly zero at 0 Hz: that point is drawn at -100000 dB
// per stage, far below the plot, and the curve comes up from there.
TEST_F(FilterDisplayTest, ExactZeroIsDrawnAtMinus100000dBAndClippedAway)
{
    setBandFilter(engine, QzBiquad::cHighPass, 100.0f, 0.7071f, 0.0f);
    QzFilterDisplay* display = addDisplay(2, false, 0.0f, 11900.0f, CRect(12, 6, 42, 68));
    editor.idle();
    EXPECT_EQ(display->getFrequencies()[0], 0.0f);
    EXPECT_EQ(display->getMagnitudes()[0], -200000.0f);
    EXPECT_EQ(display->getXPositions()[0], L);
    EXPECT_EQ(display->getXPositions()[1], L);
    const int next = static_cast<int>(levelY(display->getMagnitudes()[1]));
    ASSERT_GT(next, T);
    ASSERT_LT(next, B);
    for (int y = next; y < B; ++y)
        EXPECT_EQ(pixel(L, y), cCurvePixel) << y;
    EXPECT_EQ(pixel(L, B), cFrameBackground);
}

// Sections the caller owns whose response has no level anywhere: the curve
// lies outside the plot everywhere, and only the markers are drawn.
struct LevelessCase
{
    const char* name;
    double b, a;
};

class LevelessSection : public FilterDisplayTest, public testing::WithParamInterface<LevelessCase>
{
};

TEST_P(LevelessSection, DrawsNoCurve)
{
    QzBiquad section;
    section.frequency = 1000.0f;
    section.gain = 0.0f;
    section.b0 = section.b1 = section.b2 = GetParam().b;
    section.a0 = section.a1 = section.a2 = GetParam().a;
    QzFilterDisplay* display = addDisplay(2);
    display->setFilter(&section);
    display->updateLayout();
    editor.idle();
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x)
            ASSERT_NE(pixel(x, y), cCurvePixel) << x << "," << y;
    const int gainY = static_cast<int>(levelY(0.0));
    EXPECT_EQ(pixel(L + 1, gainY), cMarkerPixel);
    if (GetParam().a != 0.0)
    {
        EXPECT_EQ(display->getMagnitudes()[5], -200000.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, LevelessSection,
                         testing::Values(LevelessCase{"ZeroResponse", 0.0, 1.0},
                                         LevelessCase{"NotANumber", 0.0, 0.0},
                                         LevelessCase{"Infinite", 1.0, 0.0}),
                         [](const testing::TestParamInfo<LevelessCase>& info)
                         { return std::string(info.param.name); });

TEST_F(FilterDisplayTest, FollowsTheEngineAndASampleRateChangeAfterUpdateLayout)
{
    setBandFilter(engine, QzBiquad::cLowPass, 1000.0f, 0.7071f, 0.0f);
    QzFilterDisplay* display = addDisplay(2);
    editor.idle();
    const float before = display->getMagnitudes()[200];
    // A parameter change shows at the next drawing.
    engine.applyValue(par_FilterXGain, -6.0f);
    display->setDirty(true);
    editor.idle();
    EXPECT_NEAR(display->getMagnitudes()[200], before - 6.0f, 1e-3);
    const int gainY = static_cast<int>(levelY(-6.0));
    EXPECT_EQ(pixel(R - 1, gainY), cMarkerPixel);
    // A new rate: the grid follows at updateLayout.
    ASSERT_TRUE(engine.setSampleRate(96000.0f));
    display->updateLayout();
    EXPECT_EQ(display->getSection().gridSampleRate, 96000.0f);
    EXPECT_EQ(display->getNumPoints(), 364u);
    display->setDirty(true);
    editor.idle();
    EXPECT_EQ(display->getSection().sampleRate, 96000.0f);
}

// Mouse gestures. Entries start at 0.5 with defaults 0.1 to 0.4.
class FilterMouseTest : public FilterDisplayTest
{
protected:
    FilterMouseTest()
    {
        setBandFilter(engine, QzBiquad::cLowPass, 1000.0f, 0.7071f, 0.0f);
        display = addDisplay(2);
        for (int32_t i = 0; i < 4; ++i)
        {
            display->setDefaultValueAt(i, 0.1f * (i + 1));
            display->setValueAt(i, 0.5f);
        }
        editor.idle();
    }

    static float cutoffEntry(int x)
    {
        const double xa = logX(cCutoffMin, cAxisFreqMin, cAxisFreqMax, L, R);
        const double xb = logX(cCutoffMax, cAxisFreqMin, cAxisFreqMax, L, R);
        return clamp((x - xa) / (xb - xa));
    }
    static float gainEntry(int y)
    {
        return clamp((y - levelY(cGainMin)) / (levelY(cGainMax) - levelY(cGainMin)));
    }
    static float qEntry(int y) { return clamp(static_cast<double>(y - B) / (T - B)); }
    static float clamp(double v) { return static_cast<float>(v < 0 ? 0 : v > 1 ? 1 : v); }

    std::vector<float> entries() const
    {
        return {display->getValueAt(0), display->getValueAt(1), display->getValueAt(2),
                display->getValueAt(3)};
    }
    void expectEntries(const std::vector<float>& expected)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(display->getValueAt(i), expected[i], 1e-6) << "entry " << i;
    }

    QzFilterDisplay* display;
};

const std::vector<int> cFullGesture = {par_FilterXCutoff,      par_FilterXGain,
                                       par_FilterXQ,           -(par_FilterXCutoff + 1),
                                       -(par_FilterXGain + 1), -(par_FilterXQ + 1)};

TEST_F(FilterMouseTest, LeftButtonSetsCutoffAndGainWithTheirModifiers)
{
    const CPoint at(70, 40);
    struct Case
    {
        long modifiers;
        bool cutoff, gain;
    };
    for (const Case c : {Case{0, true, true}, Case{kShift, false, true}, Case{kAlt, true, false},
                         Case{kShift | kAlt, false, false}})
    {
        SCOPED_TRACE(c.modifiers);
        for (int32_t i = 0; i < 4; ++i)
            display->setValueAt(i, 0.5f);
        editor.idle();
        listener.reports.clear();
        host.editGestures.clear();
        window->press(at, kLButton | c.modifiers);
        expectEntries(
            {c.cutoff ? cutoffEntry(at.x) : 0.5f, c.gain ? gainEntry(at.y) : 0.5f, 0.5f, 0.5f});
        EXPECT_EQ(listener.reports.size(), c.cutoff || c.gain ? 1u : 0u);
        EXPECT_EQ(gestures(), cFullGesture);
    }
    EXPECT_EQ(listener.tags.back(), cCutoffTag);
}

TEST_F(FilterMouseTest, RightButtonSetsQLinearlyOverThePlotHeight)
{
    for (const int y : {B, T, 47, 20})
    {
        host.editGestures.clear();
        window->press(CPoint(60, y), kRButton);
        expectEntries({0.5f, 0.5f, qEntry(y), 0.5f});
        EXPECT_EQ(gestures(), cFullGesture);
    }
    EXPECT_EQ(display->getValueAt(2), qEntry(20));
    window->press(CPoint(60, B), kRButton);
    EXPECT_EQ(display->getValueAt(2), 0.0f);
    window->press(CPoint(60, T), kRButton);
    EXPECT_EQ(display->getValueAt(2), 1.0f);
}

TEST_F(FilterMouseTest, RightButtonDuringALeftDragActsOnlyAfterTheLeftIsReleased)
{
    const CPoint first(50, 60), second(90, 30), third(100, 25);
    window->press(first, kLButton,
                  {{second, kLButton | kRButton},
                   {second, kLButton | kRButton},
                   {second, kLButton | kRButton},
                   {third, kRButton},
                   {third, kRButton}});
    expectEntries({cutoffEntry(second.x), gainEntry(second.y), qEntry(third.y), 0.5f});
    // Q stayed while the left button was down.
    bool leftSeen = false;
    for (const auto& report : listener.reports)
    {
        if (report[0] == cutoffEntry(second.x))
            leftSeen = true;
        if (!leftSeen)
        {
            EXPECT_EQ(report[2], 0.5f);
        }
    }
    EXPECT_TRUE(leftSeen);
    EXPECT_EQ(gestures(), cFullGesture);
}

TEST_F(FilterMouseTest, ControlClickResetsEveryEntryWithOneReportAndNoGesture)
{
    for (const long buttons : {kLButton | kControl, kRButton | kControl})
    {
        for (int32_t i = 0; i < 4; ++i)
            display->setValueAt(i, 0.5f);
        editor.idle();
        listener.reports.clear();
        window->press(CPoint(60, 40), buttons);
        expectEntries({0.1f, 0.2f, 0.3f, 0.4f});
        EXPECT_EQ(listener.reports.size(), 1u);
        EXPECT_TRUE(gestures().empty());
    }
}

TEST_F(FilterMouseTest, ClicksOutsideThePlotOrWithoutButtonsDoNothing)
{
    const struct
    {
        CPoint where;
        long buttons;
    } presses[] = {{CPoint(L - 1, 40), kLButton}, {CPoint(R + 1, 40), kLButton},
                   {CPoint(60, T - 1), kRButton}, {CPoint(60, B + 1), kLButton | kControl},
                   {CPoint(60, 40), kMButton},    {CPoint(60, 40), kShift}};
    for (const auto& p : presses)
        window->press(p.where, p.buttons);
    display->setMouseEnabled(false);
    window->press(CPoint(60, 40), kLButton);
    window->press(CPoint(60, 40), kLButton | kControl);
    expectEntries({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_TRUE(gestures().empty());
}

TEST_F(FilterMouseTest, PlotEdgesCountAsInsideAndValuesClampToTheEntryBounds)
{
    // The bottom-right corner: beyond X(cutoffMax) and below Y(gainMin).
    window->press(CPoint(R, B), kLButton);
    expectEntries({1.0f, 0.0f, 0.5f, 0.5f});
    // The top-left corner: left of X(cutoffMin) and above Y(gainMax).
    window->press(CPoint(L, T), kLButton);
    expectEntries({0.0f, 1.0f, 0.5f, 0.5f});
    // A lower bound of the entry is where a click left of X(cutoffMin) ends.
    display->setMinAt(0, 0.25f);
    display->setMaxAt(1, 0.75f);
    window->press(CPoint(L + 2, T), kLButton);
    expectEntries({0.25f, 0.75f, 0.5f, 0.5f});
    // A drag out of the control keeps tracking and clamps.
    display->setMinAt(0, 0.0f);
    display->setMaxAt(1, 1.0f);
    window->press(CPoint(60, 40), kLButton, {{CPoint(500, -300), kLButton}});
    expectEntries({1.0f, 1.0f, 0.5f, 0.5f});
    window->press(CPoint(60, 40), kRButton, {{CPoint(-50, 900), kRButton}});
    expectEntries({1.0f, 1.0f, 0.0f, 0.5f});
    EXPECT_EQ(gestures().size(), 5 * cFullGesture.size());
}

TEST_F(FilterMouseTest, GesturesNameTheTagsWithoutATranslation)
{
    display->setParameterOfTag(nullptr);
    window->press(CPoint(60, 40), kLButton);
    EXPECT_EQ(gestures(), (std::vector<int>{cCutoffTag, cGainTag, cQTag, -(cCutoffTag + 1),
                                            -(cGainTag + 1), -(cQTag + 1)}));
    host.editGestures.clear();
    // Tags without a parameter announce nothing.
    display->setParameterOfTag([](int32_t tag) { return tag == cGainTag ? -1 : tag + 100; });
    window->press(CPoint(60, 40), kLButton);
    EXPECT_EQ(gestures(), (std::vector<int>{cCutoffTag + 100, cQTag + 100, -(cCutoffTag + 101),
                                            -(cQTag + 101)}));
}

} // namespace

namespace
{

// A display without a band, on an engine without a rate, or on a band the
// engine does not have draws the idle section it read and nothing else.
TEST_F(FilterDisplayTest, IdleBindingsDrawTheIdleSection)
{
    QzTriggerEngine rateless;
    QzFilterDisplay* display = addDisplay(2);
    for (const auto bind : {+[](QzFilterDisplay*d, QzTriggerEngine*) { d->setFilter(nullptr); },
                            +[](QzFilterDisplay*d, QzTriggerEngine*e) { d->setFilter(e, 0); },
                            +[](QzFilterDisplay*d, QzTriggerEngine*e) { d->setFilter(e, 24); }})
    {
        bind(display, &rateless);
        display->updateLayout();
        display->setDirty(true);
        editor.idle();
        EXPECT_EQ(display->getNumPoints(), 364u);
        for (uint32_t i = 0; i < display->getNumPoints(); ++i)
            ASSERT_GE(display->getXPositions()[i], L - 1);
        EXPECT_FALSE(display->isDirty());
    }
    display->setFilter(&engine, -1);
    display->updateLayout();
    editor.idle();
    EXPECT_EQ(display->getSection().type, QzBiquad::cLowPass);
    EXPECT_EQ(display->getSection().frequency, 11025.0f);
}

} // namespace
