#include "QzHistoryRowsWriter.h"
#include "QzRingBuffer.h"
#include "QzTriggerEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using engine_test::drumSignal;
using engine_test::EngineFixture;

// Rows of a run as the bank lays them out: eight envelopes and eight
// results per sample at a stride.
struct RunSource
{
    static constexpr std::size_t cStride = 24;
    std::vector<float> envelopes;
    std::vector<std::int32_t> results;

    explicit RunSource(std::uint32_t count, std::uint32_t seed)
        : envelopes(count * cStride), results(count * cStride)
    {
        for (std::size_t i = 0; i < envelopes.size(); ++i)
        {
            envelopes[i] = 0.001f * static_cast<float>((i * 7 + seed) % 1000) - 0.25f;
            results[i] = static_cast<std::int32_t>((i * 5 + seed) % 3) - 1;
        }
    }
};

std::string messageOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const QzException& e)
    {
        return e.what();
    }
    return "";
}

// Against a ring buffer per band, written sample by sample: runs of many
// lengths across the wrap, some bands off (written as 0), delayed reads of
// every age up to the size, also shorter than the run.
TEST(QzHistoryRows, RunsWriteWhatARingPerBandWouldAndReadTheDelayedRowsAndPeaks)
{
    const std::uint32_t size = 37;
    const std::uint32_t bandsOn = 0b10110111;
    QzHistoryRows rows;
    rows.allocate(size, 3);
    rows.clear();
    QzRingBuffer<float> envelopes[QzHistoryRows::cBands];
    QzRingBuffer<std::int32_t> triggers[QzHistoryRows::cBands];
    for (int l = 0; l < QzHistoryRows::cBands; ++l)
    {
        envelopes[l].resize(size);
        envelopes[l].setClearValue(0.0f);
        envelopes[l].clear();
        triggers[l].resize(size);
        triggers[l].setClearValue(0);
        triggers[l].clear();
    }

    const std::uint32_t lengths[] = {1, 64, 5, 36, 2, 17, 64, 3};
    long checked = 0;
    for (int run = 0; run < 40; ++run)
    {
        const std::uint32_t count = lengths[run % 8];
        // Some runs with every band on, which writes without masks.
        const std::uint32_t rowsOn = run % 3 == 0 ? 0xff : bandsOn;
        const std::uint32_t age = static_cast<std::uint32_t>(run * 11) % size;
        const RunSource source(count, static_cast<std::uint32_t>(run));
        std::vector<std::uint64_t> delayed(count * 2, ~std::uint64_t{0});
        rows.writeRun(source.envelopes.data(), source.results.data(), RunSource::cStride, count,
                      rowsOn, age, delayed.data(), 2);
        for (std::uint32_t j = 0; j < count; ++j)
        {
            std::uint64_t expected = 0;
            for (int l = 0; l < QzHistoryRows::cBands; ++l)
            {
                const bool on = (rowsOn >> l & 1) != 0;
                const std::size_t at = j * RunSource::cStride + static_cast<std::size_t>(l);
                envelopes[l].write(on ? source.envelopes[at] : 0.0f);
                triggers[l].write(on ? source.results[at] : 0);
                // Only the bands on now: a row may still hold results of a
                // band from before it was switched off.
                if (on)
                    expected |= std::uint64_t(static_cast<std::uint8_t>(triggers[l].get(age)))
                                << (8 * l);
            }
            EXPECT_EQ(delayed[2 * j], expected) << "run " << run << " sample " << j;
            EXPECT_EQ(delayed[2 * j + 1], ~std::uint64_t{0}) << "only every other word";
        }
        // The velocity scan: newest first, up to and including the first -1.
        for (std::uint32_t firstAge : {0u, 3u, size - 9})
        {
            for (int l = 0; l < QzHistoryRows::cBands; ++l)
            {
                float peak = 0.0f;
                for (std::uint32_t a = firstAge; a < size; ++a)
                {
                    peak = envelopes[l].get(a) > peak ? envelopes[l].get(a) : peak;
                    if (triggers[l].get(a) == -1)
                        break;
                }
                ASSERT_EQ(rows.peakOf(l, firstAge, size - firstAge), peak)
                    << "run " << run << " band " << l << " from " << firstAge;
            }
        }
        const std::uint32_t newest = rows.getPosition();
        for (std::uint32_t a = 0; a < size; ++a)
        {
            for (int l = 0; l < QzHistoryRows::cBands; ++l)
            {
                const std::uint32_t slot = rows.slotOf(a, newest);
                ASSERT_EQ(rows.getEnvelopeAtSlot(l, slot), envelopes[l].get(a));
                ASSERT_EQ(rows.getTriggerAtSlot(l, slot), triggers[l].get(a));
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);

    // A band's column clears alone; the others and the position stay.
    const std::uint32_t position = rows.getPosition();
    rows.clearBand(2);
    EXPECT_EQ(rows.getPosition(), position);
    for (std::uint32_t a = 0; a < size; ++a)
    {
        const std::uint32_t slot = rows.slotOf(a, position);
        for (int l = 0; l < QzHistoryRows::cBands; ++l)
        {
            ASSERT_EQ(rows.getEnvelopeAtSlot(l, slot), l == 2 ? 0.0f : envelopes[l].get(a));
            ASSERT_EQ(rows.getTriggerAtSlot(l, slot), l == 2 ? 0 : triggers[l].get(a));
        }
    }
    rows.clear();
    EXPECT_EQ(rows.getPosition(), 0u);
    for (std::uint32_t slot = 0; slot < size; ++slot)
    {
        EXPECT_EQ(rows.getEnvelopeAtSlot(0, slot), 0.0f);
        EXPECT_EQ(rows.getTriggerAtSlot(7, slot), 0);
    }
}

// writeRuns() over R histories against writeRun() on twins of each: the
// histories at different positions (their wraps fall on different samples
// of a run), inputs of consecutive groups of bands or of groups in another
// order, every band on or some off.
template <int R> void expectRunsAsSingleRuns(bool consecutive)
{
    const std::uint32_t size = 37;
    QzHistoryRows together[R];
    QzHistoryRows alone[R];
    for (QzHistoryRows* set : {together, alone})
    {
        for (int r = 0; r < R; ++r)
        {
            set[r].allocate(size, static_cast<std::uint32_t>(r));
            set[r].clear();
            // Positions 0, 13 and 26 before the first run.
            const RunSource lead(1, 99);
            for (int k = 0; k < 13 * r; ++k)
                set[r].writeOne(lead.envelopes.data(), lead.results.data(), 0xff, 0);
        }
    }
    const std::uint32_t lengths[] = {64, 5, 36, 2, 17, 64, 3, 1};
    for (int run = 0; run < 24; ++run)
    {
        const std::uint32_t count = lengths[run % 8];
        const std::uint32_t age = static_cast<std::uint32_t>(run * 7 + 1) % size;
        const RunSource source(count, static_cast<std::uint32_t>(run * 3));
        QzHistoryRows* rows[R];
        const float* envelopeRows[R];
        const std::int32_t* resultRows[R];
        std::uint32_t bandsOn[R];
        int columns[R];
        for (int r = 0; r < R; ++r)
        {
            const int group = consecutive ? r : 2 - r;
            rows[r] = &together[r];
            envelopeRows[r] = source.envelopes.data() + 8 * group;
            resultRows[r] = source.results.data() + 8 * group;
            bandsOn[r] = run % 3 == 0 ? 0xff : 0xff >> (r + 1) | 0x80;
            columns[r] = group;
        }
        constexpr std::size_t cColumns = 3;
        std::vector<std::uint64_t> delayed(count * cColumns, ~std::uint64_t{0});
        std::vector<std::uint64_t> expected(count * cColumns, ~std::uint64_t{0});
        std::uint32_t withResult[2] = {0, 0x80000000u};
        QzHistoryRows::writeRuns<R>(rows, envelopeRows, resultRows, bandsOn, columns,
                                    RunSource::cStride, count, age, delayed.data(), cColumns,
                                    withResult);
        for (int r = 0; r < R; ++r)
            alone[r].writeRun(envelopeRows[r], resultRows[r], RunSource::cStride, count, bandsOn[r],
                              age, expected.data() + columns[r], cColumns);
        EXPECT_EQ(delayed, expected) << "run " << run;
        for (std::uint32_t j = 0; j < 64; ++j)
        {
            bool some = j == 63; // a bit beyond the run stays as it was
            for (int r = 0; j < count && r < R; ++r)
                some = some || expected[j * cColumns + columns[r]] != 0;
            EXPECT_EQ((withResult[j / 32] >> (j % 32) & 1) != 0, some)
                << "run " << run << " sample " << j;
        }
        for (int r = 0; r < R; ++r)
        {
            ASSERT_EQ(together[r].getPosition(), alone[r].getPosition());
            for (std::uint32_t slot = 0; slot < size; ++slot)
            {
                for (int l = 0; l < QzHistoryRows::cBands; ++l)
                {
                    ASSERT_EQ(together[r].getEnvelopeAtSlot(l, slot),
                              alone[r].getEnvelopeAtSlot(l, slot))
                        << "run " << run << " history " << r << " slot " << slot;
                    ASSERT_EQ(together[r].getTriggerAtSlot(l, slot),
                              alone[r].getTriggerAtSlot(l, slot))
                        << "run " << run << " history " << r << " slot " << slot;
                }
            }
        }
    }
}

TEST(QzHistoryRows, SeveralHistoriesInOnePassWriteWhatEachAloneWould)
{
    for (const bool consecutive : {true, false})
    {
        SCOPED_TRACE(consecutive ? "consecutive inputs" : "inputs in another order");
        expectRunsAsSingleRuns<1>(consecutive);
        expectRunsAsSingleRuns<2>(consecutive);
        expectRunsAsSingleRuns<3>(consecutive);
    }
}

TEST(QzHistoryRows, RefusedSizesChangeNothing)
{
    QzHistoryRows rows;
    rows.allocate(10, 0);
    rows.clear();
    const void* data = rows.getEnvelopeData();
    EXPECT_EQ(messageOf([&] { rows.allocate(0, 0); }), "Buffer size should be > 0");
    EXPECT_EQ(rows.getSize(), 10u);
    EXPECT_EQ(rows.getEnvelopeData(), data);

    const QzHistoryColumn<float> column(&rows, 3);
    EXPECT_EQ(column.get(9), 0.0f);
    EXPECT_EQ(messageOf([&] { column.get(10); }), "Index out of bounds");
    EXPECT_EQ(messageOf([] { QzHistoryColumn<std::int32_t>().get(0); }), "Index out of bounds");
}

// The engine keeps eight bands to a row. Bands 1 to 3 (row 1), 10 (row 2)
// and 18 (row 3) run; then bands 2 and 18 are switched off: band 2 shares
// its row with bands that run on, band 18 is alone in its row.
TEST(QzTriggerEngineHistories, RowsKeepEachBandsHistoryAndClearBandsOneByOne)
{
    EngineFixture f;
    for (int b : {1, 2, 9, 17})
        f.set(par_BandXState + b, 1.0f);
    const std::vector<float> input = drumSignal(
        44100.0f, {{0.02, 1.5f, 180.0, 0.05}, {0.1, 1.0f, 900.0, 0.03}, {0.2, 2.0f, 3000.0, 0.02}},
        0.3);
    f.run(input);
    f.set(par_BandXState + 17, 0.0f);
    f.set(par_BandXState + 1, 0.0f);
    const auto envelopeOf = [&](int b)
    {
        std::vector<float> e;
        const QzHistoryColumn<float> column = f.engine.getEnvelopeHistory(b);
        for (std::uint32_t a = 0; a < column.getSize(); ++a)
            e.push_back(column.get(a));
        return e;
    };
    const std::vector<float> frozen = envelopeOf(17);
    f.run(input);

    // The view reads what the columns hold. A band that is off in a row
    // that runs records silence: band 2's newest entries are all 0, its
    // older ones are those of the first run.
    const std::uint32_t secondRun = static_cast<std::uint32_t>(input.size());
    for (int b : {0, 1, 2, 9, 17})
    {
        const QzHistoryView view(f.engine, b);
        const QzHistoryColumn<float> envelopes = f.engine.getEnvelopeHistory(b);
        const QzHistoryColumn<std::int32_t> triggers = f.engine.getTriggerHistory(b);
        ASSERT_EQ(view.getSize(), 44101u);
        long newNonZero = 0;
        long oldNonZero = 0;
        for (std::uint32_t a = 0; a < view.getSize(); ++a)
        {
            ASSERT_EQ(view.getEnvelope(a), envelopes.get(a)) << "band " << b << " age " << a;
            ASSERT_EQ(view.getTrigger(a), triggers.get(a)) << "band " << b << " age " << a;
            (a < secondRun ? newNonZero : oldNonZero) += envelopes.get(a) != 0.0f;
        }
        if (b == 1)
            EXPECT_EQ(newNonZero, 0) << "an off band in a running row";
        else
            EXPECT_GT(newNonZero, 1000) << "band " << b;
        // Band 18's row stood still: its first run is still the newest.
        if (b != 17)
        {
            EXPECT_GT(oldNonZero, 1000) << "band " << b;
        }
    }
    // A row with no band on is not written: band 18 keeps its history.
    EXPECT_EQ(envelopeOf(17), frozen);

    // Band 3 back on: its column alone is cleared, band 1's stays.
    const std::vector<float> first = envelopeOf(0);
    f.set(par_BandXState + 2, 0.0f);
    f.set(par_BandXState + 2, 1.0f);
    EXPECT_EQ(envelopeOf(0), first);
    for (float e : envelopeOf(2))
        ASSERT_EQ(e, 0.0f);
    const QzHistoryColumn<std::int32_t> triggers = f.engine.getTriggerHistory(2);
    for (std::uint32_t a = 0; a < triggers.getSize(); ++a)
        ASSERT_EQ(triggers.get(a), 0);
}

} // namespace
