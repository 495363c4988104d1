/*
 * Checks a group's count of entered work: notify blocks are held back until the count is zero
 * again, and wait gives false if its time runs out first. Blocks for the main queue run only when
 * the test thread drains it, so the flags they set are plain variables, while those set on other
 * threads are atomic. Work posted together with the group is counted until it ends, even if it
 * throws.
 */
#include "platform/dispatch/DispatchGroup.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The limit turns a notification that never comes into a failed test, not a hang.
bool drainUntil(const std::function<bool()>& pred) {
    return MainQueue::drainUntil(pred, 20s);
}

} // namespace

TEST(DispatchGroupTest, NotifyOnAnEmptyGroupIsPostedAtOnce) {
    DispatchGroup group;
    bool fired = false;
    group.notify(DispatchQueue::main(), [&] { fired = true; });
    EXPECT_FALSE(fired); // posted, not run inline
    EXPECT_EQ(MainQueue::drain(), 1);
    EXPECT_TRUE(fired);
    EXPECT_TRUE(group.wait(0ms));
}

TEST(DispatchGroupTest, EveryNotifyFiresOnceAfterTheLastLeave) {
    DispatchGroup group;
    constexpr int members = 3;
    for (int i = 0; i < members; ++i)
        group.enter();
    int firstFired = 0, secondFired = 0;
    std::atomic<bool> onQueue{false};
    DispatchQueue serial("group-notify");
    group.notify(DispatchQueue::main(), [&] { ++firstFired; });
    group.notify(DispatchQueue::main(), [&] { ++secondFired; });
    group.notify(serial, [&] { onQueue = serial.isCurrent(); });

    // Two of the three members leave on pool threads. The third stays until the test thread
    // leaves, so nothing may fire before that.
    std::atomic<int> left{0};
    for (int i = 0; i < members - 1; ++i)
        DispatchQueue::global().async([&] {
            group.leave();
            ++left;
        });
    ASSERT_TRUE(drainUntil([&] { return left == members - 1; }));
    MainQueue::drain();
    EXPECT_EQ(firstFired + secondFired, 0);
    EXPECT_FALSE(group.wait(0ms));

    group.leave();
    ASSERT_TRUE(drainUntil([&] { return firstFired == 1 && secondFired == 1 && onQueue; }));
    // Drained once more, so that a block posted twice would raise its count to 2.
    MainQueue::drain();
    EXPECT_EQ(firstFired, 1);
    EXPECT_EQ(secondFired, 1);

    // The group can be used again.
    group.enter();
    bool again = false;
    group.notify(DispatchQueue::main(), [&] { again = true; });
    group.leave();
    ASSERT_TRUE(drainUntil([&] { return again; }));
    EXPECT_EQ(firstFired, 1);
}

TEST(DispatchGroupTest, AsyncOnQueuesCountsUntilTheWorkIsDone) {
    DispatchGroup group;
    DispatchQueue serial("group-async");
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) {
        serial.async(group, [&] { ++done; });
        DispatchQueue::global().async(group, [&] {
            std::this_thread::sleep_for(1ms);
            ++done;
        });
    }
    // Work that throws still leaves the group.
    testing::internal::CaptureStderr();
    serial.async(group, [] { throw std::runtime_error("hash failed"); });
    bool notified = false;
    group.notify(DispatchQueue::main(), [&] { notified = true; });
    EXPECT_TRUE(group.wait(20s));
    testing::internal::GetCapturedStderr();
    // 20 rounds with one item on each of two queues make 40; the throwing item adds nothing.
    EXPECT_EQ(done, 40);
    ASSERT_TRUE(drainUntil([&] { return notified; }));
}

TEST(DispatchGroupTest, WaitTimesOutWhileEnteredAndReturnsOnceLeft) {
    DispatchGroup group;
    EXPECT_TRUE(group.wait());
    group.enter();
    EXPECT_FALSE(group.wait(20ms));
    // The block holds a copy of the group. Copies share one count, so leaving through the copy
    // releases the wait on the original.
    DispatchQueue::global().asyncAfter(20ms, [group] { group.leave(); });
    EXPECT_TRUE(group.wait(20s));
    group.enter();
    std::thread leaver([&] {
        std::this_thread::sleep_for(10ms);
        group.leave();
    });
    EXPECT_TRUE(group.wait());
    leaver.join();
}

TEST(DispatchGroupTest, LeaveWithoutEnterIsCaughtAndDoesNotBreakTheGroup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DispatchGroup group;
#ifdef NDEBUG
    // Release builds report it and keep the count at zero.
    testing::internal::CaptureStderr();
    group.leave();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("without a matching enter"), std::string::npos) << err;
#else
    // The death takes place in a child process, so this process's count is untouched and the
    // checks below hold in both builds.
    EXPECT_DEATH(group.leave(), "without a matching enter");
#endif
    EXPECT_TRUE(group.wait(0ms));
    group.enter();
    EXPECT_FALSE(group.wait(0ms));
    bool fired = false;
    group.notify(DispatchQueue::main(), [&] { fired = true; });
    group.leave();
    ASSERT_TRUE(drainUntil([&] { return fired; }));
}
