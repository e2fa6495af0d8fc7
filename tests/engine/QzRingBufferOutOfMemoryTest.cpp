// Built only where an address-space limit can be set (POSIX) and left out of
// sanitizer builds, whose runtime needs far more address space than any such
// limit allows.
#include "EngineTestSupport.h"
#include "QzException.h"
#include "QzRingBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// The address space the process uses now, in bytes.
rlim_t usedAddressSpace()
{
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1)
        std::exit(2);
    std::fclose(statm);
    return static_cast<rlim_t>(pages) * 4096;
}

// A valid rate whose histories cannot be had leaves the engine working at its
// old rate: its notes, its scan length and a later change to another rate.
TEST(QzTriggerEngineDeathTest, RateWithoutMemoryKeepsTheOldRateWorking)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            using namespace engine_test;
            EngineFixture f;
            const std::vector<float> hit = drumSignal(44100.0f, {{0.05, 2.5f, 180.0, 0.05}}, 0.5);
            if (f.run(hit).empty())
                std::exit(3);
            // Room for far less than the 150 MB of histories at 768 kHz.
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = usedAddressSpace() + (rlim_t(32) << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                std::exit(2);
            const bool refused = !f.engine.setSampleRate(768000.0f);
            const bool kept = f.engine.getSampleRate() == 44100.0f &&
                              f.engine.getScanLength() == 882 &&
                              f.engine.getEnvelopeHistory(0).getSize() == 44101;
            const bool notesStill = f.run(hit).size() == 2;
            const bool laterChange =
                f.engine.setSampleRate(8000.0f) && f.engine.getScanLength() == 160;
            std::exit(refused && kept && notesStill && laterChange ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
