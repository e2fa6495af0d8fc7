#include "QzLevelCalibration.h"

#include "QzDrumSignal.h"

#include <gtest/gtest.h>

#include <cmath>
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
