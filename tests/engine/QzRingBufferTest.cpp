/*
 * Checks the ring buffer and its exception type, mostly on a three-slot buffer whose contents can
 * be traced by hand. The position names the newest slot: a write steps it forward, with wrap,
 * before storing, and a read by age counts back from it. A buffer therefore needs resize, then
 * setClearValue and clear, before its contents mean anything. Calls that must be refused are
 * wrapped in a helper that turns the exception into its text. One test goes through the engine to
 * see where its history arrays lie in memory.
 */
#include "QzRingBuffer.h"
#include "QzException.h"
#include "QzTriggerEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{

// The message of the QzException that `operation` throws; empty if none.
template <typename Operation> std::string thrownMessage(Operation operation)
{
    try
    {
        // Other exception types are not caught here and fail the test. An exception with an empty
        // message would look like none.
        operation();
    }
    catch (const QzException& e)
    {
        return e.what();
    }
    return std::string();
}

QzRingBuffer<float> filledBuffer()
{
    // The writes go to slots 1, 2, 0 and 1, so the slots end as 3, 4, 2 with position 1 and the
    // value 1 overwritten.
    QzRingBuffer<float> buffer;
    buffer.resize(3);
    buffer.setClearValue(0.0f);
    buffer.clear();
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f})
        buffer.write(v);
    return buffer;
}

TEST(QzRingBuffer, ReadsByAgeNewestFirst)
{
    QzRingBuffer<float> buffer = filledBuffer();
    EXPECT_EQ(buffer.get(0), 4.0f);
    EXPECT_EQ(buffer.get(1), 3.0f);
    EXPECT_EQ(buffer.get(2), 2.0f);
    EXPECT_EQ(thrownMessage([&] { buffer.get(3); }), "Index out of bounds");
    // From position 1 this age would wrap in 32-bit arithmetic to slot 2, which exists, so the age
    // itself has to be checked.
    EXPECT_EQ(thrownMessage([&] { buffer.get(std::numeric_limits<std::uint32_t>::max()); }),
              "Index out of bounds");
}

TEST(QzRingBuffer, FirstWriteAfterClearGoesToSlotOne)
{
    QzRingBuffer<std::int32_t> buffer;
    buffer.resize(4);
    buffer.setClearValue(-5);
    buffer.clear();
    EXPECT_EQ(buffer.getPosition(), 0u);
    buffer.write(9);
    EXPECT_EQ(buffer.getPosition(), 1u);
    EXPECT_EQ(buffer.getData()[1], 9);
    EXPECT_EQ(buffer.get(1), -5);
    EXPECT_EQ(buffer.get(1), buffer.getData()[0]);
    // Age 3 from position 1 wraps backwards to slot 2, which still holds the clear value.
    EXPECT_EQ(buffer.get(3), buffer.getData()[2]);
}

TEST(QzRingBuffer, ResizeToTheSameSizeKeepsTheValuesAndRestartsThePosition)
{
    QzRingBuffer<float> buffer = filledBuffer();
    const float* storage = buffer.getData();
    buffer.resize(3);
    EXPECT_EQ(buffer.getData(), storage);
    EXPECT_EQ(buffer.getPosition(), 0u);
    // Slots 0, 1, 2 hold 3, 4, 2: position 0 is now the newest.
    EXPECT_EQ(buffer.get(0), 3.0f);
    EXPECT_EQ(buffer.get(1), 2.0f);
    EXPECT_EQ(buffer.get(2), 4.0f);

    // No new clear value is set after growing: the 0 given in filledBuffer has to survive the
    // resize.
    buffer.resize(5);
    EXPECT_EQ(buffer.getSize(), 5u);
    buffer.clear();
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(buffer.get(i), 0.0f);
}

TEST(QzRingBuffer, ResizeToZeroIsRefusedAndChangesNothing)
{
    QzRingBuffer<float> buffer = filledBuffer();
    EXPECT_EQ(thrownMessage([&] { buffer.resize(0); }), "Buffer size should be > 0");
    EXPECT_EQ(buffer.getSize(), 3u);
    EXPECT_EQ(buffer.get(0), 4.0f);
    EXPECT_EQ(buffer.get(2), 2.0f);

    // A buffer that never had storage must refuse in the same way and stay without any.
    QzRingBuffer<float> empty;
    EXPECT_EQ(thrownMessage([&] { empty.resize(0); }), "Buffer size should be > 0");
    EXPECT_EQ(empty.getData(), nullptr);
    EXPECT_EQ(empty.getSize(), 0u);
}

TEST(QzRingBuffer, WithoutStorageNothingIsWrittenOrRead)
{
    QzRingBuffer<float> buffer;
    buffer.write(1.0f);
    EXPECT_EQ(buffer.getPosition(), 0u);
    EXPECT_EQ(thrownMessage([&] { buffer.get(0); }), "Index out of bounds");
}

TEST(QzRingBuffer, CopiesOwnTheirStorage)
{
    const QzRingBuffer<float> original = filledBuffer();
    QzRingBuffer<float> copy(original);
    // This overwrites the oldest slot of the copy, which would show up in the original if the two
    // shared storage.
    copy.write(5.0f);
    EXPECT_EQ(original.get(0), 4.0f);
    EXPECT_EQ(copy.get(0), 5.0f);
    EXPECT_EQ(copy.get(1), 4.0f);
    QzRingBuffer<float> assigned;
    assigned = original;
    EXPECT_EQ(assigned.get(2), 2.0f);
    EXPECT_NE(assigned.getData(), original.getData());
}

// Offset of the first slot within its page, in cache lines.
template <typename T> std::uintptr_t lineInPage(const QzRingBuffer<T>& buffer)
{
    // The result is 0 to 63, as a 4096-byte page holds 64 lines of 64 bytes.
    return reinterpret_cast<std::uintptr_t>(buffer.getData()) % 4096 / 64;
}

TEST(QzRingBuffer, StaggerPlacesTheFirstSlotAndKeepsEverythingElse)
{
    QzRingBuffer<std::int32_t> buffer;
    buffer.resize(5000, 3);
    EXPECT_EQ(lineInPage(buffer), 3u);
    buffer.setClearValue(7);
    buffer.clear();
    // Value v lands in slot v % 5000, so 6000 ends in slot 1000 and the oldest value left is 6000
    // - 4999 = 1001.
    for (std::int32_t v = 1; v <= 6000; ++v)
        buffer.write(v);
    EXPECT_EQ(buffer.get(0), 6000);
    EXPECT_EQ(buffer.get(4999), 1001);

    // The same size and stagger keep the contents; a new stagger moves them
    // to fresh storage. Staggers count modulo a page.
    const std::int32_t* data = buffer.getData();
    buffer.resize(5000, 3);
    EXPECT_EQ(buffer.getData(), data);
    EXPECT_EQ(buffer.get(0), 5000); // slot 0, the position restarted there
    buffer.resize(5000, 64 + 10);
    EXPECT_EQ(lineInPage(buffer), 10u);

    const QzRingBuffer<std::int32_t> copy(buffer);
    EXPECT_EQ(lineInPage(copy), 10u);
}

TEST(QzTriggerEngineHistories, EveryHistoryWritesIntoItsOwnCacheSet)
{
    // All history arrays (the envelope and trigger rows of each eight
    // bands) write the same slot on every sample; page-aligned storage
    // without stagger would put all of them in one cache set.
    QzTriggerEngine engine;
    engine.setSampleRate(44100.0f);
    std::set<const void*> arrays;
    std::set<std::uintptr_t> lines;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        for (const void* data :
             {engine.getEnvelopeHistory(b).getData(), engine.getTriggerHistory(b).getData()})
        {
            arrays.insert(data);
            lines.insert(reinterpret_cast<std::uintptr_t>(data) % 4096 / 64);
        }
    }
    // Bands of one group report the same address, which the set folds into one entry, leaving two
    // arrays for each eight bands.
    EXPECT_EQ(arrays.size(), 2u * cNumOfBands / 8);
    EXPECT_EQ(lines.size(), arrays.size());
}

TEST(QzRingBuffer, RunsWriteAndReadAsSingleWritesDo)
{
    // Runs across the wrap of a 7-slot buffer, from a strided source, with
    // the delayed reads written back into the source in place.
    QzRingBuffer<std::int32_t> single;
    QzRingBuffer<std::int32_t> runs;
    for (QzRingBuffer<std::int32_t>* b : {&single, &runs})
    {
        b->resize(7);
        b->setClearValue(-1);
        b->clear();
    }
    const std::uint32_t age = 4;
    std::int32_t next = 0;
    // The run of nine is longer than the buffer: it writes 19 to 27 and reads back 15 to 23, so
    // its last five reads return values of the same run.
    for (std::uint32_t length : {1u, 3u, 6u, 7u, 2u, 9u})
    {
        std::vector<std::int32_t> strided(2 * length, 99);
        std::vector<std::int32_t> expected;
        for (std::uint32_t k = 0; k < length; ++k, ++next)
        {
            strided[2 * k] = next;
            expected.push_back(single.writeThenGetUnchecked(next, age));
        }
        // Source and destination are the same array, so a delayed value must not replace an input
        // before that input is stored.
        runs.writeRunUnchecked(strided.data(), 2, length, age, strided.data());
        for (std::uint32_t k = 0; k < length; ++k)
        {
            EXPECT_EQ(strided[2 * k], expected[k]) << "value " << k << " of a run of " << length;
            // The elements between the strides must stay untouched.
            EXPECT_EQ(strided[2 * k + 1], 99);
        }
        ASSERT_EQ(runs.getPosition(), single.getPosition());
        for (std::uint32_t i = 0; i < 7; ++i)
            ASSERT_EQ(runs.get(i), single.get(i));
    }

    // Without a destination only the writes happen.
    const float values[] = {1.0f, 2.0f, 3.0f};
    // Starting from position 1, the three values go to slots 2, 0 and 1 and replace the old
    // contents completely.
    QzRingBuffer<float> envelopes = filledBuffer();
    envelopes.writeRunUnchecked(values, 1, 3);
    EXPECT_EQ(envelopes.get(0), 3.0f);
    EXPECT_EQ(envelopes.get(2), 1.0f);
}

TEST(QzException, CarriesItsMessage)
{
    const QzException e("Out of memory");
    EXPECT_STREQ(e.what(), "Out of memory");
    const QzException copy = e;
    EXPECT_STREQ(copy.what(), "Out of memory");
    // Read through the base class, the message shows that handlers for std::exception get it too.
    const std::exception& base = copy;
    EXPECT_STREQ(base.what(), "Out of memory");
    EXPECT_STREQ(QzException("").what(), "");
}

} // namespace
