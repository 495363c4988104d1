/*
 * Drives animations through the real Qt event loop and records the values they hand to their
 * callback, for a finite run, a stopped endless one and a destroyed one. Values arrive only while
 * events are processed, so each check has to pump the loop first.
 */
#include "platform/appkit/Animation.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
void runEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}
} // namespace

TEST(AnimationTest, AFiniteAnimationRunsThroughItsKeyValuesAndEndsOnTheLast) {
    std::vector<double> seen;
    Animation a({{0, 0.0}, {0.5, 1.0}, {1, 0.25}}, 0.1, 2, [&](double v) { seen.push_back(v); });
    EXPECT_FALSE(a.isRunning());
    a.start();
    EXPECT_TRUE(a.isRunning());
    QElapsedTimer clock;
    clock.start();
    // Two runs of 0.1 s need about 0.2 s; the 5 s limit turns an animation that never ends into a
    // failure instead of a hang.
    while (a.isRunning() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(a.isRunning()) << "two runs of a tenth of a second end";
    ASSERT_GT(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen.back(), 0.25);
    for (double v : seen) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 0.25) << "it passes through the middle key";
}

TEST(AnimationTest, AnAnimationForEverRunsUntilStoppedAndIsSilentOnceGone) {
    int changes = 0;
    auto a = std::make_unique<Animation>(std::vector<Animation::KeyValue>{{0, 0.0}, {1, 1.0}}, 0.02,
                                         Animation::repeatForever, [&](double) { ++changes; });
    a->start();
    runEventsFor(120);
    EXPECT_TRUE(a->isRunning());
    a->stop();
    EXPECT_FALSE(a->isRunning());
    const int stopped = changes;
    runEventsFor(60);
    EXPECT_EQ(changes, stopped);

    // Started again so that it is destroyed while running; changes is declared before the
    // animation and outlives it.
    a->start();
    runEventsFor(30);
    a.reset();
    const int gone = changes;
    runEventsFor(60);
    EXPECT_EQ(changes, gone);
}
