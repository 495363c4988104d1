/*
 * Sets tick counters on the fixture's host, draws CPUView into a recording context and checks the
 * shares as texts and as segment widths. The counters only grow, so a share is the difference
 * between two samples: the view takes the first when it is made and a new one at a drawing, and
 * restartSample moves the starting point. The order of calls therefore decides the figures: ticks
 * set before the view is made are left out, and ticks set after it are shown. The helper takes
 * ticks as user, system, idle, nice, while the view draws system before user.
 */
#include "app/View/CPUView.hpp"

#include "tests/app/View/RecordingGraphContext.hpp"
#include "tests/app/View/ScreensFixture.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The view samples from the moment it is made: made at zero ticks, its first drawing shows the
// shares of the ticks set after it.
std::unique_ptr<CPUView> viewFromZero(const ScreensFixture& fixture) {
    fixture.ticks(0, 0, 0, 0);
    return std::make_unique<CPUView>();
}

// Gives the widths in drawing order: system, user, idle, nice.
std::vector<double> widths(const RecordingGraphContext& context) {
    std::vector<double> out;
    for (const auto& s : context.segments())
        out.push_back(s.clip->width);
    return out;
}

} // namespace

TEST(CPUViewTest, SharesAsSegmentsAndPercentTexts) {
    ScreensFixture fixture;
    fixture.host.cpus(8, 2);
    auto made = viewFromZero(fixture);
    CPUView& view = *made;
    fixture.ticks(250, 125, 500, 125); // 25 %, 12.5 %, 50 %, 12.5 %
    view.resize(340, 100);             // a bar of 200 points
    RecordingGraphContext context;
    view.drawCPUBarGraphInContext(&context);
    EXPECT_EQ(widths(context), (std::vector<double>{25, 50, 100, 25}));
    // Caption first, then pairs of name and percentage. Later tests rely on these positions: 2 is
    // the system share, 4 user, 6 idle and 8 nice.
    EXPECT_EQ(context.strings(), (std::vector<std::string>{"8 Cores", "System", "12.5%", "User", "25.0%",
                                                           "Idle", "50.0%", "Nice", "12.5%"}));
    ASSERT_EQ(context.icons.size(), 1u);
    EXPECT_EQ(context.icons[0].name, "CPU");
    EXPECT_EQ(context.icons[0].rect.y, 40);
}

TEST(CPUViewTest, TheColoursOfEachShareAndTheIdleBackground) {
    ScreensFixture fixture;
    fixture.host.cpus(2, 1);
    auto made = viewFromZero(fixture);
    CPUView& view = *made;
    // One tick of each kind gives four equal shares, so no segment is empty while the colours are
    // compared.
    fixture.ticks(1, 1, 1, 1);
    view.resize(340, 100);
    RecordingGraphContext context;
    view.drawCPUBarGraphInContext(&context);
    const char* keys[] = {"system", "user", "idle", "nice"};
    const auto segments = context.segments();
    ASSERT_EQ(segments.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(segments[i].stroke, UIInfo::nsColor(std::string("cpu_") + keys[i] + "_stroke_color"))
            << keys[i];
        EXPECT_EQ(segments[i].fill, UIInfo::nsColor(std::string("cpu_") + keys[i] + "_fill_color"))
            << keys[i];
    }
    EXPECT_EQ(context.shapes[0].fill, UIInfo::nsColor("cpu_idle_fill_color"));
    // Unknown names fall back to the idle colours. Lower-case "system" is among them, so the
    // lookup expects the capitalised name although the theme keys are in lower case.
    for (const char* other : {"Free", "system", "Steal"}) {
        EXPECT_EQ(view.colorsForCPU(other).fillColor, UIInfo::nsColor("cpu_idle_fill_color")) << other;
        EXPECT_EQ(view.colorsForCPU(other).strokeColor, UIInfo::nsColor("cpu_idle_stroke_color")) << other;
    }
}

TEST(CPUViewTest, WholePointsLeaveTheRestOfTheBarIdle) {
    ScreensFixture fixture;
    fixture.host.cpus(2, 1);
    auto made = viewFromZero(fixture);
    CPUView& view = *made;
    fixture.ticks(250, 125, 500, 125);
    view.resize(343, 100); // a bar of 203 points
    RecordingGraphContext context;
    view.drawCPUBarGraphInContext(&context);
    // Each width is cut down to whole points: 25.375 becomes 25, 50.75 becomes 50 and 101.5
    // becomes 101. That adds up to 201 of 203 points, and the idle-coloured background shows in
    // the remaining two.
    EXPECT_EQ(widths(context), (std::vector<double>{25, 50, 101, 25}));
}

TEST(CPUViewTest, EachDrawingShowsTheSharesSinceTheDrawingBefore) {
    ScreensFixture fixture;
    fixture.host.cpus(2, 1);
    auto made = viewFromZero(fixture);
    CPUView& view = *made;
    fixture.ticks(100, 100, 800, 0);
    view.resize(340, 100);
    RecordingGraphContext first;
    view.drawCPUBarGraphInContext(&first);
    EXPECT_EQ(first.strings()[2], "10.0%");
    // 100 ticks later, half of them spent in system time.
    fixture.ticks(125, 150, 825, 0);
    RecordingGraphContext second;
    view.drawCPUBarGraphInContext(&second);
    // Against the first drawing user grew by 25, system by 50 and idle by 25, 100 ticks in all.
    // Measured from zero, system would be 150 of 1100, about 13.6 percent.
    EXPECT_EQ(second.strings(), (std::vector<std::string>{"2 Cores", "System", "50.0%", "User", "25.0%",
                                                          "Idle", "25.0%", "Nice", "0.0%"}));
    EXPECT_EQ(widths(second), (std::vector<double>{100, 50, 50, 0}));
}

TEST(CPUViewTest, WithoutPowerStatusTheCaptionSaysMinusOneCores) {
    ScreensFixture fixture;
    fixture.ticks(1, 1, 1, 1);
    // No processors were set on the host, and making the view may print about it, so the capture
    // surrounds the constructor.
    testing::internal::CaptureStdout();
    CPUView view;
    testing::internal::GetCapturedStdout();
    // The count of -1 marks an unknown number and goes into the caption as it is.
    EXPECT_EQ(view.cpuThermalStatus.processorCount, -1);
    view.resize(340, 100);
    RecordingGraphContext context;
    view.drawCPUBarGraphInContext(&context);
    EXPECT_EQ(context.strings()[0], "-1 Cores");
}

TEST(CPUViewTest, LegendNamesAndCaptionComeFromTheInterfaceLanguage) {
    ScreensFixture fixture;
    fixture.host.cpus(2, 1);
    // The ticks are set before the view is made, so no share has been counted yet; this test looks
    // at names alone.
    fixture.ticks(1, 1, 1, 1);
    LeftTableViewController::languageBundle =
        Bundle::atPath(std::string(TIDVEL_BUNDLE_DIR) + "/Contents/Resources/de.lproj");
    ASSERT_TRUE(LeftTableViewController::languageBundle);
    CPUView view;
    view.resize(340, 100);
    RecordingGraphContext context;
    view.drawCPUBarGraphInContext(&context);
    EXPECT_EQ(context.strings()[3], "Benutzer");
    EXPECT_EQ(context.strings()[5], "Leerlauf");
    EXPECT_EQ(context.strings()[0], "2 Kerne");
}

// The host has run a long time, mostly idle, before the view is made: what it shows is the time
// since then, not since the host started.
TEST(CPUViewTest, TheFirstDrawingShowsTheTimeSinceTheViewWasMade) {
    ScreensFixture fixture;
    fixture.host.cpus(2, 1);
    // The total is a million ticks here. Had the view measured from the start of the host, the
    // later 100 ticks would hardly show, and system would read about 1.0 percent.
    fixture.ticks(10000, 10000, 980000, 0);
    CPUView view;
    view.resize(340, 100);
    // Since the view was made: 50 user, 25 system and 25 idle, hence 50, 25 and 25 percent.
    fixture.ticks(10050, 10025, 980025, 0);
    RecordingGraphContext context;
    view.drawCPUBarGraphInContext(&context);
    EXPECT_EQ(context.strings(), (std::vector<std::string>{"2 Cores", "System", "25.0%", "User", "50.0%",
                                                           "Idle", "25.0%", "Nice", "0.0%"}));
}

// A drawing with no tick counted since the one before (a repaint, a second drawing within 10 ms)
// keeps the figures shown; a view that has counted nothing yet shows an idle bar at zero.
TEST(CPUViewTest, WithoutATickSinceTheLastDrawingTheFiguresStay) {
    ScreensFixture fixture;
    fixture.host.cpus(2, 1);
    auto made = viewFromZero(fixture);
    CPUView& view = *made;
    view.resize(340, 100);
    RecordingGraphContext none;
    // Nothing has been counted since the view was made, so the difference is zero and must not be
    // used as a divisor. All segments get width 0, which leaves the background.
    view.drawCPUBarGraphInContext(&none);
    EXPECT_EQ(none.strings(), (std::vector<std::string>{"2 Cores", "System", "0.0%", "User", "0.0%", "Idle",
                                                        "0.0%", "Nice", "0.0%"}));
    EXPECT_EQ(widths(none), (std::vector<double>{0, 0, 0, 0}));

    fixture.ticks(100, 100, 800, 0);
    RecordingGraphContext first;
    view.drawCPUBarGraphInContext(&first);
    // Two repeats, so that a repaint which itself had no new ticks is also followed by another
    // one.
    for (int again = 0; again < 2; ++again) {
        RecordingGraphContext same;
        view.drawCPUBarGraphInContext(&same);
        EXPECT_EQ(same.strings(), first.strings());
        EXPECT_EQ(widths(same), widths(first));
    }
    // Makes sure that the figures kept were real ones; the comparisons above would also hold if
    // all drawings showed zero.
    EXPECT_EQ(first.strings()[2], "10.0%");
}

// Restarting leaves out what was counted before it, as a popover shown again after a while does.
TEST(CPUViewTest, ARestartedSampleCountsFromTheRestart) {
    ScreensFixture fixture;
    fixture.host.cpus(2, 1);
    auto made = viewFromZero(fixture);
    CPUView& view = *made;
    view.resize(340, 100);
    fixture.ticks(0, 0, 1000, 0); // closed: all idle
    // Takes a new starting point at 0, 0, 1000, 0. Without it the next drawing would spread 50
    // user and 50 system ticks over 1100, about 4.5 percent each, instead of over 100.
    view.restartSample();
    fixture.ticks(50, 50, 1000, 0);
    RecordingGraphContext context;
    view.drawCPUBarGraphInContext(&context);
    EXPECT_EQ(context.strings()[2], "50.0%");
    EXPECT_EQ(context.strings()[4], "50.0%");
    EXPECT_EQ(context.strings()[6], "0.0%");
}
