/*
 * Checks a wave-shaped memory gauge by feeding it made-up memory figures and stepping its timer by
 * hand. A Gauge points the host root at its own fixture, writes the figures and grabs the view,
 * since the first drawing is what starts the animation. A test then rewrites the figures and
 * advances the clock by 0.1 seconds, one tick, which makes the view read them again and rebuild
 * its two waves.
 */
#include "app/View/StatusDetailMemoryView.hpp"

#include "platform/foundation/Timer.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/platform/host/HostFixture.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// 100 GiB of memory, so that gigabytes are percentages, with the given gigabytes in the page
// classes the gauge counts and in those it ignores.
void memory(const HostFixture& host, double active, double inactive, double zswap, double wired = 0.5,
            double free = 1) {
    // 1 GiB is 1048576 kB, and the cast drops any fraction of a kB: 0.5 becomes 524288.
    auto kB = [](double gigabytes) { return std::to_string(static_cast<long long>(gigabytes * 1048576)); };
    host.write("/proc/meminfo", "MemTotal: 104857600 kB\nMemFree: " + kB(free) +
                                    " kB\nActive: " + kB(active) + " kB\nInactive: " + kB(inactive) +
                                    " kB\nUnevictable: " + kB(wired) + " kB\nZswap: " + kB(zswap) + " kB\n");
}

// A drawn gauge over its own host files. The members' order matters: the view is destroyed before
// the clock its timer runs on, and the scope ends before the fixture it points at goes.
struct Gauge {
    HostFixture host;
    HostRoot::Scope scope{host.root()};
    Timer::ManualClock clock;
    StatusDetailMemoryView view;

    explicit Gauge(double width = 100, double height = 100) {
        host.cpus(4, 1);
        memory(host, 25, 13, 12);
        view.setFrame(Rect{0, 0, width, height});
        // Grabbing paints the widget, and that first paint starts the timer; without it, advancing
        // the clock would move nothing.
        view.grab();
    }
};

const Color low = Color::colorWithRed(131 / 255.0, 175 / 255.0, 155 / 255.0, 155 / 255.0);
const Color high = Color::colorWithRed(254 / 255.0, 67 / 255.0, 101 / 255.0, 1);

} // namespace

TEST(StatusDetailMemoryViewTest, NothingAnimatesBeforeTheFirstDrawing) {
    Timer::ManualClock clock;
    StatusDetailMemoryView view;
    EXPECT_FALSE(view.waveShapeLayer);
    EXPECT_FALSE(view.waveTime);
    EXPECT_EQ(view.waveHeights, 30);
    EXPECT_EQ(clock.scheduledCount(), 0);
}

// In each case the level is the sum of active, inactive and compressed memory in percent, less 10:
// 25 + 13 + 12 gives 40. The cases sit close around the lower change of colour: 19 is still low,
// while 20 already takes the default colours.
TEST(StatusDetailMemoryViewTest, TheLevelFollowsTheMemoryInUseAndSetsTheColours) {
    struct Case {
        double active, inactive, zswap; // percent
        double level;
        Color first, second;
    };
    // A view that is not drawn keeps its initial colours, so the middle cases compare with those
    // instead of a copy of the values.
    const StatusDetailMemoryView defaults;
    const Case cases[] = {
        {25, 13, 12, 40, defaults.waveShapeColor, defaults.waveShapeColorT},
        {20, 9, 0, 19, low, low},
        {20, 0, 10, 20, defaults.waveShapeColor, defaults.waveShapeColorT},
        {50, 25, 10, 75, high, high},
    };
    Gauge gauge;
    for (const auto& c : cases) {
        memory(gauge.host, c.active, c.inactive, c.zswap);
        gauge.clock.advance(0.1);
        EXPECT_NEAR(gauge.view.waveHeights, c.level, 1e-9) << c.level;
        EXPECT_EQ(gauge.view.waveShapeLayer->fillColor, c.first) << c.level;
        EXPECT_EQ(gauge.view.waveShapeLayerT->fillColor, c.second) << c.level;
    }
}

TEST(StatusDetailMemoryViewTest, WiredAndFreeMemoryDoNotMoveTheLevel) {
    Gauge gauge;
    gauge.clock.advance(0.1);
    const double level = gauge.view.waveHeights;
    // Wired goes from 0.5 to 30 and free from 1 to 2 while the three counted classes stay the
    // same, so the level must be exactly equal, not just near.
    memory(gauge.host, 25, 13, 12, 30, 2);
    gauge.clock.advance(0.1);
    EXPECT_EQ(gauge.view.waveHeights, level);
}

TEST(StatusDetailMemoryViewTest, NoMemoryFiguresShowTheHighColour) {
    Gauge gauge;
    std::filesystem::remove(gauge.host / "/proc/meminfo");
    testing::internal::CaptureStdout();
    // With the file gone the level becomes NaN, which compares false with any bound, yet a colour
    // must still be chosen. The tick's console output is caught and dropped.
    gauge.clock.advance(0.1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::isnan(gauge.view.waveHeights));
    EXPECT_EQ(gauge.view.waveShapeLayer->fillColor, high);
}

TEST(StatusDetailMemoryViewTest, EachTickMovesBothPhases) {
    Gauge gauge;
    // Seven ticks of 0.1 seconds fit into 0.75. The first phase starts at 300 and gains 5 a tick,
    // reaching 335; the second starts at 0 and gains 3, reaching 21.
    gauge.clock.advance(0.75);
    EXPECT_EQ(gauge.view.offset, 300 + 5 * 7);
    EXPECT_EQ(gauge.view.offsetT, 3 * 7);
}

TEST(StatusDetailMemoryViewTest, AViewFiftyPointsWideDrawsWavesOfAHundredPoints) {
    Gauge gauge(50, 50);
    EXPECT_EQ(gauge.view.waveWidth, 100);
    gauge.clock.advance(0.1);
    const auto& path = gauge.view.waveShapeLayer->path;
    // One start point, 100 samples one point apart, then four points that close the shape: out to
    // x 100 at the last height, to y 0, to the origin and back to the start. Samples begin at
    // 0.000001, so the last lies at 99.000001 and another step would pass the width.
    ASSERT_EQ(path.size(), 1 + 100 + 4u);
    EXPECT_EQ(path[0].x, 0);
    EXPECT_DOUBLE_EQ(path[1].x, 0.000001);
    EXPECT_DOUBLE_EQ(path[100].x, 99.000001);
    const double yLast = path[100].y;
    EXPECT_EQ(path[101], (Point{100, yLast}));
    EXPECT_EQ(path[102], (Point{100, 0}));
    EXPECT_EQ(path[103], (Point{0, 0}));
    EXPECT_EQ(path[104], path[0]);
    // The surface swings 20 points around the level.
    for (std::size_t i = 1; i <= 100; ++i)
        EXPECT_LE(std::abs(path[i].y - gauge.view.waveHeights), 20.0001);
    // The start point: the first wave over its own length, the second over the view's width.
    EXPECT_NEAR(path[0].y, 5 * std::sin(305 * M_PI * 2 / 100), 1e-5);
    // After one tick the phases are 305 and 3. 305 over 100 is 3.05 turns, giving about 1.55; 3
    // over 50 is 0.06 of a turn, giving about 1.84. Neither start point includes the level.
    EXPECT_NEAR(gauge.view.waveShapeLayerT->path[0].y, 5 * std::sin(3 * M_PI * 2 / 50), 1e-5);
}

TEST(StatusDetailMemoryViewTest, AWaveWithoutLengthHasOnlyItsCorners) {
    StatusDetailMemoryView view;
    // The width equals the first sample's x, so no sample is taken and the closing height stays 0
    // despite the level of 40. The start point and the four closing points remain.
    view.waveWidth = 0.000001;
    view.waveHeights = 40;
    const auto path = view.wavePath(0, 100);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path[1], (Point{0.000001, 0}));
    EXPECT_EQ(path[2], (Point{0.000001, 0}));
    EXPECT_EQ(path[3], (Point{0, 0}));
    EXPECT_EQ(path[4], path[0]);
}

TEST(StatusDetailMemoryViewTest, TheGaugeIsASquareWithARoundWindow) {
    // The shorter side decides: both shapes give a 100-point square at the origin, and a corner
    // radius of half that side makes it a circle.
    for (auto [width, height] : {std::pair{120.0, 100.0}, std::pair{100.0, 120.0}}) {
        Gauge gauge(width, height);
        EXPECT_EQ(gauge.view.gaugeBounds(), (Rect{0, 0, 100, 100}));
        ASSERT_TRUE(gauge.view.layerIfAny());
        EXPECT_EQ(gauge.view.layerIfAny()->cornerRadius, 50);
        EXPECT_EQ(gauge.view.layerIfAny()->borderWidth, 6);
    }
}

TEST(StatusDetailMemoryViewTest, LaterDrawingsMakeNoSecondTimer) {
    Gauge gauge;
    // The timer is held across two more paints to show that the same one stays in use; a second
    // would move the waves twice as fast.
    auto timer = gauge.view.waveTime;
    gauge.view.grab();
    gauge.view.grab();
    EXPECT_EQ(gauge.view.waveTime, timer);
    EXPECT_EQ(gauge.clock.scheduledCount(), 1);
    EXPECT_EQ(StatusDetailMemoryView::min(3, 3), 3);
    EXPECT_EQ(StatusDetailMemoryView::min(4, 3), 3);
}
