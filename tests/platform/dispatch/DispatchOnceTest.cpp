/*
 * Checks that a block runs a single time when eight threads race for it and that the other callers
 * wait until it has ended. The sleep before `value` is set would expose a caller let through too
 * early.
 */
#include "platform/dispatch/DispatchOnce.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(DispatchOnceTest, RunsOnceAcrossThreadsAndEveryCallerSeesTheResult) {
    DispatchOnce once;
    std::atomic<int> runs{0};
    int value = 0; // written once, read by every thread after perform() returns
    std::atomic<int> sawValue{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            once.perform([&] {
                ++runs;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                value = 42;
            });
            if (value == 42) ++sawValue;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sawValue, 8);
    once.perform([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}
