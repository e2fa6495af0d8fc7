// The generator's songs thinned for the stems of drums that play sparsely.
#include "QzDrumSong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{

// The hits of a song by microphone, as (sample, voice) in time order.
std::map<QzMicrophone, std::vector<std::pair<std::int64_t, QzVoice>>>
byMicrophone(const QzDrumSong& song)
{
    std::map<QzMicrophone, std::vector<std::pair<std::int64_t, QzVoice>>> all;
    // A microphone gets an entry only once it has a hit, so at() on the result throws for one that
    // has none.
    for (const QzSongHit& hit : song.getHits())
        all[QzDrumSong::microphoneOf(hit.voice)].push_back({hit.sample, hit.voice});
    return all;
}

TEST(QzDrumSong, KeepsOneHitOfAMicrophonesDrumsPerBarsAndTheOthersAsTheyWere)
{
    struct Case
    {
        QzMicrophone microphone;
        int bars;
    };
    for (const Case c : {Case{QzMicrophone::Kick, 1}, Case{QzMicrophone::Snare, 2},
                         Case{QzMicrophone::HiHat, 1}, Case{QzMicrophone::HiHat, 4}})
    {
        // Both songs are built from the same arguments, so the full one shows what the sparse one
        // held before thinning.
        const QzDrumSong full(7, 42, 30.0);
        QzDrumSong sparse(7, 42, 30.0);
        sparse.keepOneHitPer(c.microphone, c.bars);
        const std::string what = std::string(QzDrumSong::nameOf(c.microphone)) + " per " +
                                 std::to_string(c.bars) + " bars";
        const auto before = byMicrophone(full);
        const auto after = byMicrophone(sparse);
        for (const auto& microphone : before)
            if (microphone.first != c.microphone)
            {
                EXPECT_EQ(after.at(microphone.first), microphone.second) << what;
            }

        // Each period of the bars that held the drum's hits keeps its first.
        const double period = c.bars * 4.0 * 60.0 / full.getTempoBpm() * QzDrumSong::cSampleRate;
        // Periods are counted from half a second in. The floor below puts a hit just before that
        // in period -1, where a bare cast would round it into period 0.
        const double leadIn = 0.5 * QzDrumSong::cSampleRate;
        // emplace leaves an existing key alone, so with hits in time order the earliest of each
        // period stays. A period without hits gets no entry.
        std::map<long, std::pair<std::int64_t, QzVoice>> firsts;
        for (const auto& hit : before.at(c.microphone))
            firsts.emplace(static_cast<long>(std::floor((hit.first - leadIn) / period)), hit);
        std::vector<std::pair<std::int64_t, QzVoice>> expected;
        for (const auto& first : firsts)
            expected.push_back(first.second);
        EXPECT_EQ(after.at(c.microphone), expected) << what;
        // The slack of 3 leaves room for periods without hits: at 120 BPM four bars last 8 s,
        // giving 3.75 - 3, so at least one hit.
        EXPECT_GE(expected.size(), 30.0 * QzDrumSong::cSampleRate / period - 3.0) << what;
        EXPECT_LT(expected.size(), before.at(c.microphone).size() / 2) << what;
    }
}

} // namespace
