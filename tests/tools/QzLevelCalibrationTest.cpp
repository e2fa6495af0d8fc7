#include "QzLevelCalibration.h"

#include "QzDrumSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr float cRate = 44100.0f;

std::vector<float> scaled(const std::vector<float>& signal, double db)
{
    std::vector<float> out(signal);
    for (float& x : out)
        x *= qzGainFactor(db);
    return out;
}

double levelOf(const std::vector<float>& left, const std::vector<float>* right = nullptr,
               long piece = 1000)
{
    QzLevelCalibration meter(cRate);
    for (std::size_t at = 0; at < left.size(); at += static_cast<std::size_t>(piece))
    {
        const long n = static_cast<long>(std::min<std::size_t>(piece, left.size() - at));
        meter.add(&left[at], right != nullptr ? &(*right)[at] : nullptr, n);
    }
    return meter.getLevelDb();
}

} // namespace

TEST(QzLevelCalibration, FollowsTheRecordingsLevelDecibelForDecibel)
{
    // Hits of two loudnesses, four beats a second for four seconds.
    std::vector<QzToneHit> hits;
    for (int i = 0; i < 16; ++i)
        hits.push_back({0.05 + 0.25 * i, i % 4 == 0 ? 0.9f : 0.3f, 200.0 + 37.0 * i, 0.02});
    const std::vector<float> song = qzToneHits(cRate, hits, 4.0);
    const double level = levelOf(song);
    EXPECT_LT(level, 0.0);
    EXPECT_GT(level, 20.0 * std::log10(0.3) - 3.0);
    for (double db : {-30.0, -20.0, -6.0, +6.0})
        EXPECT_NEAR(levelOf(scaled(song, db)), level + db, 1e-3) << db << " dB";
    // How the frames come in changes nothing.
    EXPECT_EQ(levelOf(song, nullptr, 1), level);
    EXPECT_EQ(levelOf(song, nullptr, 44100 * 4), level);
}

TEST(QzLevelCalibration, HearsTheInputsAsThePluginMixesThem)
{
    const std::vector<float> song = qzHitTrain(cRate, 2.0, 0.01, 0.1, {300.0}, 0.5f);
    const std::vector<float> silent(song.size(), 0.0f);
    // Left alone: half of it in the mix of two inputs, 6 dB down.
    EXPECT_NEAR(levelOf(song, &silent), levelOf(song) - 20.0 * std::log10(2.0), 1e-4);
    EXPECT_EQ(levelOf(song, &song), levelOf(song));
}

TEST(QzLevelCalibration, LiftsARecordingToTheReferenceWithinItsLimit)
{
    const std::vector<float> song = qzHitTrain(cRate, 2.0, 0.01, 0.1, {300.0}, 0.5f);
    QzLevelCalibration meter(cRate);
    meter.add(song.data(), nullptr, static_cast<long>(song.size()));
    ASSERT_TRUE(meter.heardSound());
    EXPECT_NEAR(meter.gainDbFor(-12.0), -12.0 - meter.getLevelDb(), 1e-9);

    // A whisper is not lifted by more than the limit.
    const std::vector<float> whisper = scaled(song, -100.0);
    QzLevelCalibration quiet(cRate);
    quiet.add(whisper.data(), nullptr, static_cast<long>(whisper.size()));
    EXPECT_EQ(quiet.gainDbFor(-12.0), QzLevelCalibration::cMaxGainDb);

    // Silence, or nothing at all, is left as it is.
    const std::vector<float> silence(44100, 0.0f);
    QzLevelCalibration nothing(cRate);
    EXPECT_FALSE(nothing.heardSound());
    nothing.add(silence.data(), nullptr, static_cast<long>(silence.size()));
    EXPECT_FALSE(nothing.heardSound());
    EXPECT_EQ(nothing.gainDbFor(-12.0), 0.0);
}

TEST(QzLevelCalibration, IsNotMovedByAFewStrayPeaks)
{
    // Ten seconds of steady hits with three loud clicks in them.
    std::vector<float> song = qzHitTrain(cRate, 10.0, 0.01, 0.125, {250.0, 900.0}, 0.25f);
    const double steady = levelOf(song);
    for (double at : {1.0, 4.5, 8.0})
        song[static_cast<std::size_t>(at * cRate)] = 1.0f;
    EXPECT_NEAR(levelOf(song), steady, 0.5);
}

namespace
{

// A close microphone's stem: its own drum every ownSpacing seconds at
// accented and softer strokes, and the bleed of a busy kit (sixteenths at
// 120 BPM, every other one louder) bleedDb below the drum's loudest.
std::vector<float> closeMicStem(double ownSpacing, double bleedDb, double seconds)
{
    static const float cStrokes[] = {1.0f, 0.8f, 0.6f, 0.9f, 0.7f};
    std::vector<QzToneHit> hits;
    int stroke = 0;
    for (double t = 0.1; t < seconds; t += ownSpacing)
        hits.push_back({t, cStrokes[stroke++ % 5], 70.0, 0.08});
    const float bleed = qzGainFactor(bleedDb);
    int step = 0;
    for (double t = 0.03; t < seconds; t += 0.125)
        hits.push_back({t, bleed * (step++ % 2 == 0 ? 1.0f : 0.5f), 2500.0, 0.03});
    return qzToneHits(cRate, hits, seconds);
}

double levelOf(const std::vector<float>& signal, QzLevelMeasure measure)
{
    QzLevelCalibration meter(cRate);
    meter.add(signal.data(), nullptr, static_cast<long>(signal.size()));
    return meter.getLevelDb(measure);
}

} // namespace

TEST(QzLevelCalibration, BothMeasuresFollowTheRecordingsLevelDecibelForDecibel)
{
    const std::vector<float> stem = closeMicStem(2.0, -12.0, 16.0);
    for (const QzLevelMeasure measure : {QzLevelMeasure::Windows, QzLevelMeasure::Hits})
    {
        const double level = levelOf(stem, measure);
        for (double db : {-30.0, -6.0, +6.0})
            EXPECT_NEAR(levelOf(scaled(stem, db), measure), level + db, 1e-3)
                << qzLevelMeasureName(measure) << " " << db << " dB";
    }
}

TEST(QzLevelCalibration, HitsMeasureFindsASparseDrumOverLoudBleed)
{
    // The drum's strokes peak from -4.8 to -0.4 dB. Played densely, both
    // measures find its strokes; played a few times a bar or less, the
    // windows' percentile is the bleed, the loud hits stay the drum's.
    // Near one hit per 8 s the loud hits are nearly all of the drum's, its softest
    // stroke among them.
    struct Case
    {
        double ownSpacing;
        double seconds;
        double fromDenseDb;
    };
    const Case dense = {0.5, 32.0, 0.0};
    const std::vector<Case> sparse = {{2.0, 32.0, 2.5}, {4.0, 32.0, 2.5}, {6.0, 48.0, 4.5}};
    for (double bleedDb : {-25.0, -12.0, -6.0})
    {
        const double denseHits =
            levelOf(closeMicStem(dense.ownSpacing, bleedDb, dense.seconds), QzLevelMeasure::Hits);
        EXPECT_GT(denseHits, -5.0) << bleedDb;
        EXPECT_LT(denseHits, 0.5) << bleedDb;
        for (const Case& c : sparse)
        {
            const std::vector<float> stem = closeMicStem(c.ownSpacing, bleedDb, c.seconds);
            const std::string what = "one hit every " + std::to_string(c.ownSpacing) + " s for " +
                                     std::to_string(c.seconds) + " s, bleed " +
                                     std::to_string(bleedDb) + " dB";
            const double hits = levelOf(stem, QzLevelMeasure::Hits);
            EXPECT_GT(hits, -5.0) << what;
            EXPECT_LT(hits, 0.5) << what;
            EXPECT_NEAR(hits, denseHits, c.fromDenseDb) << what;
            // What the windows' percentile hears instead: the bleed, or the
            // decay of the drum's strokes.
            EXPECT_LT(levelOf(stem, QzLevelMeasure::Windows), hits - 2.0) << what;
        }
    }
}

TEST(QzLevelCalibration, HitsMeasureIsNotMovedByAFewStrayPeaksNorByTheLength)
{
    // Hits every half second at 0.5 and 0.25 in turn, with three loud
    // clicks in 32 s: the loudest hits are the drum's, not the clicks.
    std::vector<QzToneHit> strokes;
    for (int i = 0; i < 64; ++i)
        strokes.push_back({0.1 + 0.5 * i, i % 2 == 0 ? 0.5f : 0.25f, 180.0, 0.04});
    std::vector<float> song = qzToneHits(cRate, strokes, 32.0);
    const double steady = levelOf(song, QzLevelMeasure::Hits);
    EXPECT_NEAR(steady, 20.0 * std::log10(0.5), 0.5);
    for (double at : {3.0, 14.5, 27.0})
        song[static_cast<std::size_t>(at * cRate)] = 1.0f;
    EXPECT_EQ(levelOf(song, QzLevelMeasure::Hits), steady);
    // Four times as long, with twelve clicks: the same level.
    std::vector<float> longer;
    for (int i = 0; i < 4; ++i)
        longer.insert(longer.end(), song.begin(), song.end());
    EXPECT_NEAR(levelOf(longer, QzLevelMeasure::Hits), steady, 1e-6);
}

TEST(QzLevelCalibration, HitsMeasureHearsAFewHitsInSilence)
{
    // Four hits in ten seconds of digital silence: most windows are silent,
    // so the windows' percentile hears nothing; the hits measure hears them.
    std::vector<QzToneHit> strokes;
    for (int i = 0; i < 4; ++i)
        strokes.push_back({1.0 + 2.0 * i, 0.5f, 1000.0, 0.005});
    const std::vector<float> song = qzToneHits(cRate, strokes, 10.0);
    QzLevelCalibration meter(cRate);
    meter.add(song.data(), nullptr, static_cast<long>(song.size()));
    EXPECT_FALSE(meter.heardSound(QzLevelMeasure::Windows));
    EXPECT_EQ(meter.gainDbFor(-6.0, QzLevelMeasure::Windows), 0.0);
    ASSERT_TRUE(meter.heardSound(QzLevelMeasure::Hits));
    EXPECT_NEAR(meter.getLevelDb(QzLevelMeasure::Hits), 20.0 * std::log10(0.5), 0.5);
    EXPECT_NEAR(meter.gainDbFor(-6.0, QzLevelMeasure::Hits),
                -6.0 - meter.getLevelDb(QzLevelMeasure::Hits), 1e-9);
}

TEST(QzLevelCalibration, MeasuresHaveTheirNames)
{
    for (const QzLevelMeasure measure : {QzLevelMeasure::Windows, QzLevelMeasure::Hits})
    {
        QzLevelMeasure read =
            measure == QzLevelMeasure::Hits ? QzLevelMeasure::Windows : QzLevelMeasure::Hits;
        ASSERT_TRUE(qzLevelMeasureForName(qzLevelMeasureName(measure), read));
        EXPECT_EQ(read, measure);
    }
    QzLevelMeasure untouched = QzLevelMeasure::Hits;
    for (const char* bad : {"", "Hits", "hit", "window", "peaks"})
    {
        EXPECT_FALSE(qzLevelMeasureForName(bad, untouched)) << bad;
        EXPECT_EQ(untouched, QzLevelMeasure::Hits) << bad;
    }
}
