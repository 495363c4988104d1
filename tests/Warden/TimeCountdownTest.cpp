/*
 * Checks the timing of a shared watchdog that counts ticks for the item being worked on and calls
 * a handler with its name once the limit is reached. The first tick counts at once, so a limit of
 * 1 fires immediately and a limit of 2 fires at the next tick, about two seconds later. Every test
 * uses the same instance, and each startTimeOut replaces what the previous one left running.
 */
#include "Warden/TimeCountdown.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Handlers run while the test thread sleeps, so access is locked. They hold the object by shared
// pointer because the watchdog can still call them after a test has returned.
struct Calls {
    std::mutex m;
    std::vector<std::string> names;
    void add(const std::string& n) {
        std::lock_guard lock(m);
        names.push_back(n);
    }
    std::size_t size() {
        std::lock_guard lock(m);
        return names.size();
    }
};

template <class F> bool eventually(F f, std::chrono::milliseconds limit = 5000ms) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(10ms))
        if (f()) return true;
    // One last check catches a condition that came true during the final sleep.
    return f();
}
} // namespace

TEST(TimeCountdownTest, OneSecondIsOverAtTheFirstTick) {
    auto watchdog = TimeCountdown::shareInstance();
    EXPECT_EQ(watchdog, TimeCountdown::shareInstance());
    auto calls = std::make_shared<Calls>();
    watchdog->startTimeOut(1, "/a", [calls](const std::string& n) { calls->add(n); });
    ASSERT_TRUE(eventually([&] { return calls->size() >= 1; }, 500ms));
    EXPECT_EQ(calls->names[0], "/a");
    ASSERT_TRUE(eventually([&] { return calls->size() >= 2; }, 2500ms)) << "and again on every later tick";
}

TEST(TimeCountdownTest, ARestartDropsTheEarlierHandler) {
    auto watchdog = TimeCountdown::shareInstance();
    auto first = std::make_shared<Calls>();
    auto second = std::make_shared<Calls>();
    watchdog->startTimeOut(2, "/first", [first](const std::string& n) { first->add(n); });
    std::this_thread::sleep_for(200ms);
    watchdog->startTimeOut(2, "/second", [second](const std::string& n) { second->add(n); });
    ASSERT_TRUE(eventually([&] { return second->size() >= 1; }, 4000ms));
    EXPECT_EQ(first->size(), 0u);
    EXPECT_EQ(second->names[0], "/second");
}

TEST(TimeCountdownTest, ARestartCountsFromItselfNotFromTheEarlierCadence) {
    auto watchdog = TimeCountdown::shareInstance();
    auto calls = std::make_shared<Calls>();
    watchdog->startTimeOut(2, "/earlier", [](const std::string&) {});
    std::this_thread::sleep_for(1500ms);
    watchdog->startTimeOut(2, "/later", [calls](const std::string& n) { calls->add(n); });
    EXPECT_EQ(watchdog->currentTime(), 1) << "the first tick comes at once";
    // The earlier restart's next tick (2 s after it) has passed by now, but belongs to nobody.
    std::this_thread::sleep_for(1000ms);
    // The earlier start would have ticked at 2 s and it is now about 2.5 s. The later start's own
    // second tick is due at about 3.5 s.
    EXPECT_EQ(watchdog->currentTime(), 1);
    EXPECT_EQ(calls->size(), 0u);
    ASSERT_TRUE(eventually([&] { return calls->size() >= 1; }, 3000ms));
    EXPECT_EQ(calls->names[0], "/later");
}

TEST(TimeCountdownTest, ProgressHoldsTheWatchdogOff) {
    auto watchdog = TimeCountdown::shareInstance();
    auto calls = std::make_shared<Calls>();
    watchdog->startTimeOut(2, "/slow", [calls](const std::string& n) { calls->add(n); });
    // A long item that keeps moving: 5 seconds, with progress every 200 ms.
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(200ms);
        // 25 steps of 200 ms span the ticks at about 2 s and 4 s, and without these resets the
        // first of them would reach the limit.
        watchdog->restartCount();
    }
    EXPECT_EQ(calls->size(), 0u) << "only a stuck item is over time";
    ASSERT_TRUE(eventually([&] { return calls->size() >= 1; }, 5000ms)) << "once it stops moving, it is";
    // Replaces the handler that would otherwise keep firing on the shared instance, with a limit
    // too long to be reached soon.
    watchdog->startTimeOut(1000, "/idle", [](const std::string&) {});
}
