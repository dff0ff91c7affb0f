#include "CycleBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// One thread pushes while another reads, as the error display's poll thread and window do:
// every element read is whole, never a mix of two pushes.
TEST(CycleBufferThreads, ReadsDuringPushesSeeWholeElements)
{
    TCycleBuffer<std::string> ring(16);
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        for (int i = 0; i < 20000; ++i) ring.Push(std::string(64, static_cast<char>('a' + i % 26)));
        done = true;
    });
    int torn = 0;
    std::string element;
    while (!done) {
        const uint32_t count = ring.count();
        for (uint32_t i = 0; i < count; ++i) {
            if (!ring.GetAt(i, element)) continue;
            if (element.size() != 64 || element.find_first_not_of(element[0]) != std::string::npos) ++torn;
        }
    }
    pusher.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(ring.count(), 16u);
}

}  // namespace
