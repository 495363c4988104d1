/*
 * Drives timers through a Timer::ManualClock that the tests move by hand, so due times are exact
 * and nothing waits; the last test uses no such clock and drains the real main queue instead. Each
 * clock is made before its timers, since scheduledTimer is not handed it. Callbacks write to
 * locals captured by reference, and advance() has run the ones due by the time it returns.
 */
#include "platform/foundation/Timer.hpp"

#include "platform/dispatch/MainQueue.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(TimerTest, RepeatingTimersFireEveryIntervalUntilInvalidated) {
    Timer::ManualClock clock;
    std::vector<double> firings;
    auto timer = Timer::scheduledTimer(2.0, true, PropertyList("cpu"), [&](Timer& t) {
        firings.push_back(clock.now());
        EXPECT_EQ(t.userInfo().stringValue(), "cpu");
    });
    clock.advance(1.9);
    EXPECT_TRUE(firings.empty());
    // The clock now stands at 6.1, so one step passes the due times 2, 4 and 6. Inside each
    // callback now() reads that timer's due time, not the end of the step.
    clock.advance(4.2);
    EXPECT_EQ(firings, (std::vector<double>{2.0, 4.0, 6.0}));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    clock.advance(10);
    EXPECT_EQ(firings.size(), 3u);
    EXPECT_EQ(clock.scheduledCount(), 0);
}

TEST(TimerTest, TimersFireInTheOrderOfTheirDueTimes) {
    Timer::ManualClock clock;
    std::vector<std::string> firings;
    auto slow = Timer::scheduledTimer(5.0, true, {}, [&](Timer&) { firings.push_back("disk"); });
    auto fast = Timer::scheduledTimer(2.0, true, {}, [&](Timer&) { firings.push_back("cpu"); });
    clock.advance(10);
    // At 10 s both are due; the one scheduled first fires first.
    EXPECT_EQ(firings, (std::vector<std::string>{"cpu", "cpu", "disk", "cpu", "cpu", "disk", "cpu"}));
    EXPECT_EQ(clock.scheduledCount(), 2);
}

TEST(TimerTest, AOneShotTimerFiresOnceAndLetsGo) {
    Timer::ManualClock clock;
    int firings = 0;
    std::weak_ptr<Timer> weak;
    {
        auto timer = Timer::scheduledTimer(0.5, false, {}, [&](Timer&) { ++firings; });
        weak = timer;
    }
    // The run loop keeps a scheduled timer alive by itself.
    EXPECT_FALSE(weak.expired());
    // Six intervals fit in this span, yet only the first counts.
    clock.advance(3);
    EXPECT_EQ(firings, 1);
    EXPECT_TRUE(weak.expired());
}

TEST(TimerTest, ShortIntervalsAddUpWithoutDrift) {
    Timer::ManualClock clock;
    int ticks = 0;
    auto timer = Timer::scheduledTimer(0.1, true, {}, [&](Timer&) { ++ticks; });
    // The tenth firing is due right at the end of the span. As 0.1 has no exact binary form, a due
    // time that landed slightly past 1.0 would leave nine.
    clock.advance(1.0);
    EXPECT_EQ(ticks, 10);
    timer->invalidate();
}

TEST(TimerTest, AnInvalidatedTimerCanBeInvalidatedAgainAndDoesNotFire) {
    Timer::ManualClock clock;
    int firings = 0;
    auto timer = Timer::scheduledTimer(1.0, true, {}, [&](Timer&) { ++firings; });
    timer->invalidate();
    timer->invalidate();
    // A direct call is held back too, not only the clock's.
    timer->fire();
    clock.advance(5);
    EXPECT_EQ(firings, 0);
}

TEST(TimerTest, RealTimersFireOnTheMainQueue) {
    int firings = 0;
    auto timer = Timer::scheduledTimer(0.01, true, {}, [&](Timer&) {
        EXPECT_TRUE(MainQueue::isMainThread());
        ++firings;
    });
    // Waiting for two firings shows that the timer repeats.
    EXPECT_TRUE(MainQueue::drainUntil([&] { return firings >= 2; }));
    timer->invalidate();
}
