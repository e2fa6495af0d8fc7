// Built only where an address-space limit can be set (POSIX) and left out of
// sanitizer builds, whose runtime needs far more address space than any such
// limit allows.
#include "QzException.h"
#include "QzRingBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <sys/resource.h>

namespace
{

// In a child process with a 4 GiB address-space limit, so that the refused
// 16 GiB allocation cannot disturb the other tests.
TEST(QzRingBufferDeathTest, OutOfMemoryKeepsTheOldStorage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(1) << 32;
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                std::exit(2);
            QzRingBuffer<float> buffer;
            buffer.resize(3);
            buffer.setClearValue(0.0f);
            buffer.clear();
            for (float v : {1.0f, 2.0f, 3.0f, 4.0f})
                buffer.write(v);
            const float* storage = buffer.getData();
            std::string message;
            try
            {
                buffer.resize(std::numeric_limits<std::uint32_t>::max());
            }
            catch (const QzException& e)
            {
                message = e.what();
            }
            const bool unchanged = buffer.getData() == storage && buffer.getSize() == 3 &&
                                   buffer.getPosition() == 1 && buffer.get(0) == 4.0f &&
                                   buffer.get(2) == 2.0f;
            std::exit(message == "Out of memory" && unchanged ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
