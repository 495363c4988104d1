#include "platform/dispatch/DispatchSourceTimer.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

bool drainUntil(const std::function<bool()>& pred) {
    return MainQueue::drainUntil(pred, 20s);
}

// Long enough for a wrongly running timer to fire many times over.
void idle() {
    MainQueue::drainUntil([] { return false; }, 100ms);
}

} // namespace

TEST(DispatchSourceTimerTest, StartsSuspendedThenFiresRepeatedlyOnItsQueue) {
    DispatchQueue queue("timer-queue");
    auto timer = DispatchSourceTimer::makeTimerSource(queue);
    std::atomic<int> fired{0};
    std::atomic<bool> offQueue{false};
    timer.setEventHandler([&] {
        if (!queue.isCurrent()) offQueue = true;
        ++fired;
    });
    timer.schedule(1ms, 5ms);
    idle();
    EXPECT_EQ(fired, 0);

    timer.resume();
    ASSERT_TRUE(drainUntil([&] { return fired >= 3; }));
    EXPECT_FALSE(offQueue);
    timer.cancel();
    queue.sync([] {}); // a handler already running finishes before the counters go
}

TEST(DispatchSourceTimerTest, OneShotFiresOnceAndCanBeScheduledAgain) {
    auto timer = DispatchSourceTimer::makeTimerSource(DispatchQueue::main());
    int fired = 0;
    bool onMain = false;
    timer.setEventHandler([&] {
        ++fired;
        onMain = MainQueue::isMainThread();
    });
    timer.schedule(5ms);
    timer.resume();
    ASSERT_TRUE(drainUntil([&] { return fired == 1; }));
    EXPECT_TRUE(onMain);
    idle();
    EXPECT_EQ(fired, 1);

    timer.schedule(5ms);
    ASSERT_TRUE(drainUntil([&] { return fired == 2; }));
    idle();
    EXPECT_EQ(fired, 2);
    timer.cancel();
}

TEST(DispatchSourceTimerTest, CancelStopsFiringForGood) {
    DispatchQueue queue("timer-cancel");
    auto timer = DispatchSourceTimer::makeTimerSource(queue);
    int fired = 0;            // touched on the queue only
    bool afterCancel = false; // handler started after cancel() returned
    bool cancelDone = false;
    timer.setEventHandler([&] {
        if (cancelDone) afterCancel = true;
        ++fired;
    });
    timer.schedule(0ms, 1ms);
    timer.resume();
    std::atomic<int> seen{0};
    ASSERT_TRUE(drainUntil([&] {
        queue.sync([&] { seen = fired; });
        return seen >= 3;
    }));
    // Cancelling on the queue itself: no handler can be running, and firings already queued
    // behind this must not run.
    queue.sync([&] {
        std::this_thread::sleep_for(5ms); // let firings pile up behind us
        timer.cancel();
        cancelDone = true;
    });
    EXPECT_TRUE(timer.isCancelled());
    idle();
    queue.sync([&] { EXPECT_FALSE(afterCancel); });

    // Cancel is final.
    timer.schedule(0ms, 1ms);
    timer.resume();
    idle();
    queue.sync([&] { EXPECT_FALSE(afterCancel); });
}

TEST(DispatchSourceTimerTest, CancelFromAnotherThreadLetsOnlyRunningHandlersFinish) {
    struct Counts {
        std::atomic<int> fired{0}, running{0};
    };
    auto counts = std::make_shared<Counts>(); // outlives a handler that is still finishing
    auto timer = DispatchSourceTimer::makeTimerSource(DispatchQueue::global());
    timer.setEventHandler([counts] {
        ++counts->running;
        ++counts->fired;
        std::this_thread::sleep_for(1ms);
        --counts->running;
    });
    timer.schedule(0ms, 1ms);
    timer.resume();
    ASSERT_TRUE(drainUntil([&] { return counts->fired >= 5; }));
    timer.cancel();
    ASSERT_TRUE(drainUntil([&] { return counts->running == 0; }));
    const int atCancel = counts->fired;
    idle();
    EXPECT_EQ(counts->fired, atCancel);
}

TEST(DispatchSourceTimerTest, CancelFromItsOwnHandler) {
    auto timer = DispatchSourceTimer::makeTimerSource(DispatchQueue::main());
    int fired = 0;
    // The handler holds its timer; cancel() releases the handler and so the cycle.
    timer.setEventHandler([timer, &fired] {
        if (++fired == 2) timer.cancel();
    });
    timer.schedule(0ms, 2ms);
    timer.resume();
    ASSERT_TRUE(drainUntil([&] { return timer.isCancelled(); }));
    idle();
    EXPECT_EQ(fired, 2);
}

TEST(DispatchSourceTimerTest, SuspendHoldsFiringsAndResumeGoesOn) {
    auto timer = DispatchSourceTimer::makeTimerSource(DispatchQueue::main());
    int fired = 0;
    timer.setEventHandler([&] { ++fired; });
    timer.schedule(0ms, 2ms);
    timer.resume();
    ASSERT_TRUE(drainUntil([&] { return fired >= 2; }));
    timer.suspend();
    timer.suspend(); // not counted
    const int atSuspend = fired;
    idle();
    EXPECT_EQ(fired, atSuspend);

    timer.resume();
    ASSERT_TRUE(drainUntil([&] { return fired >= atSuspend + 3; }));
    timer.cancel();
}

TEST(DispatchSourceTimerTest, OneShotDueWhileSuspendedFiresOnResume) {
    auto timer = DispatchSourceTimer::makeTimerSource(DispatchQueue::main());
    int fired = 0;
    timer.setEventHandler([&] { ++fired; });
    timer.schedule(0ms);
    timer.resume();
    // Let the firing reach the main queue, then suspend before it runs.
    std::this_thread::sleep_for(50ms);
    timer.suspend();
    MainQueue::drain();
    EXPECT_EQ(fired, 0);
    timer.resume();
    ASSERT_TRUE(drainUntil([&] { return fired == 1; }));
    idle();
    EXPECT_EQ(fired, 1);
}

TEST(DispatchSourceTimerTest, TimerStopsWhenItsLastHandleGoes) {
    auto fired = std::make_shared<std::atomic<int>>(0);
    {
        auto timer = DispatchSourceTimer::makeTimerSource(DispatchQueue::global());
        timer.setEventHandler([fired] { ++*fired; });
        timer.schedule(0ms, 1ms);
        timer.resume();
        ASSERT_TRUE(drainUntil([&] { return *fired >= 2; }));
    }
    idle(); // a firing already handed to the queue may still run
    const int atDrop = *fired;
    idle();
    EXPECT_EQ(*fired, atDrop);
}
