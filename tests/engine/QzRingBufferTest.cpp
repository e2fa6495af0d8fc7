#include "QzRingBuffer.h"
#include "QzException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define QZ_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_TEST_UNDER_ASAN 1
#endif
#endif

namespace
{

// The message of the QzException that `operation` throws; empty if none.
template <typename Operation> std::string thrownMessage(Operation operation)
{
    try
    {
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
    EXPECT_EQ(thrownMessage([&] { buffer.get(std::numeric_limits<std::uint32_t>::max()); }),
              "Index out of bounds");

    // get returns a reference into the slot.
    buffer.get(1) = 7.0f;
    EXPECT_EQ(buffer.getUnchecked(1), 7.0f);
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
    copy.write(5.0f);
    EXPECT_EQ(original.get(0), 4.0f);
    EXPECT_EQ(copy.get(0), 5.0f);
    EXPECT_EQ(copy.get(1), 4.0f);
    QzRingBuffer<float> assigned;
    assigned = original;
    EXPECT_EQ(assigned.get(2), 2.0f);
    EXPECT_NE(assigned.getData(), original.getData());
}

#ifndef QZ_TEST_UNDER_ASAN
// In a child process with a small address-space limit, so that the refused
// allocation cannot disturb the other tests (the sanitizer runtime needs far
// more address space than any such limit allows, so it is left out there).
TEST(QzRingBufferDeathTest, OutOfMemoryKeepsTheOldStorage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(1) << 32;
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                std::exit(2);
            QzRingBuffer<float> buffer = filledBuffer();
            const float* storage = buffer.getData();
            const std::string message =
                thrownMessage([&] { buffer.resize(std::numeric_limits<std::uint32_t>::max()); });
            const bool unchanged = buffer.getData() == storage && buffer.getSize() == 3 &&
                                   buffer.getPosition() == 1 && buffer.get(0) == 4.0f &&
                                   buffer.get(2) == 2.0f;
            std::exit(message == "Out of memory" && unchanged ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

TEST(QzException, CarriesItsMessage)
{
    const QzException e("Out of memory");
    EXPECT_STREQ(e.what(), "Out of memory");
    const QzException copy = e;
    EXPECT_STREQ(copy.what(), "Out of memory");
    const std::exception& base = copy;
    EXPECT_STREQ(base.what(), "Out of memory");
    EXPECT_STREQ(QzException("").what(), "");
}

} // namespace
