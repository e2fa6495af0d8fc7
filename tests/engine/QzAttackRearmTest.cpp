#include "QzAttackRearm.h"
#include "QzSyntheticEnvelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

QzAttackRearm makeRearm(float riseDb, float riseSeconds, float fs = 44100.0f)
{
    QzAttackRearm rearm;
    rearm.sampleRate = fs;
    rearm.riseDecibels = riseDb;
    rearm.riseSeconds = riseSeconds;
    rearm.updateCoefficients();
    return rearm;
}

// Seconds of the samples at which an attack is reported, after `from`.
std::vector<double> attacksAfter(QzAttackRearm& rearm, const std::vector<float>& envelope, float fs,
                                 double from)
{
    std::vector<double> at;
    bool inAttack = false;
    for (std::size_t n = 0; n < envelope.size(); ++n)
    {
        const bool attack = rearm.process(envelope[n]);
        const double t = static_cast<double>(n) / fs;
        if (attack && !inAttack && t >= from)
            at.push_back(t);
        inAttack = attack;
    }
    return at;
}

struct AttackCase
{
    const char* name;
    std::vector<QzEnvelopeHit> hits;
    float riseDb;
    float riseSeconds;
    std::vector<double> expected; // starts of reported attacks after 50 ms
};

class AttackRearmFinds : public testing::TestWithParam<AttackCase>
{
};

TEST_P(AttackRearmFinds, NewAttacksAndNotTheRing)
{
    const AttackCase& c = GetParam();
    const float fs = 44100.0f;
    QzAttackRearm rearm = makeRearm(c.riseDb, c.riseSeconds, fs);
    const std::vector<double> found =
        attacksAfter(rearm, qzSyntheticEnvelope(fs, 0.6, c.hits), fs, 0.05);
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], c.expected[i], 0.002) << "attack " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Envelopes, AttackRearmFinds,
    testing::Values(
        // A snare ringing for over a second, hit again after 200 ms.
        AttackCase{"SecondSnareOnARing", {{0.01, 1.0, 20.0}, {0.2, 0.8, 60.0}}, 4.0f, 0.01f, {0.2}},
        // The same without a second hit: the ring alone.
        AttackCase{"RingAlone", {{0.01, 1.0, 20.0}}, 4.0f, 0.01f, {}},
        // An open hi-hat with a 1.5 dB ripple, a closed one on it at 150 ms.
        AttackCase{"ClosedHatOnAnOpenOne",
                   {{0.01, 0.5, 8.0, 0.001, 1.5, 30.0}, {0.15, 0.5, 150.0, 0.0005}},
                   3.0f,
                   0.01f,
                   {0.15}},
        // The rise needed is more than the second hit brings.
        AttackCase{
            "RiseAboveWhatTheHitBrings", {{0.01, 1.0, 20.0}, {0.2, 0.8, 60.0}}, 12.0f, 0.01f, {}},
        // Off.
        AttackCase{"Off", {{0.01, 1.0, 20.0}, {0.2, 0.8, 60.0}}, 0.0f, 0.01f, {}},
        // A swell of 3 dB over 100 ms is no attack.
        AttackCase{"SlowSwell", {{0.01, 0.5, 0.0}, {0.2, 0.2, 10.0, 0.1}}, 4.0f, 0.01f, {}}),
    [](const testing::TestParamInfo<AttackCase>& info) { return std::string(info.param.name); });

TEST(QzAttackRearm, SlowFollowerHalvesItsDistanceInItsTime)
{
    const float fs = 1000.0f;
    QzAttackRearm rearm = makeRearm(6.0f, 0.01f, fs);
    for (int n = 0; n < 10; ++n)
        rearm.process(1.0f);
    EXPECT_NEAR(rearm.getSlowLevel(), 0.5f, 1e-5f);
    rearm.reset();
    EXPECT_EQ(rearm.getSlowLevel(), 0.0f);
}

} // namespace
