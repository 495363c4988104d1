/*
 * Puts a made-up battery into the fixture's host, draws BatteryView into a recording context and
 * checks the texts, icon, colours and widths that were recorded. Charge is current capacity over
 * maximum capacity, and it drives both the icon level and the width of the filled segment. The
 * static flag batteryIsOpen is shared by all views: a drawing that finds no battery clears it, and
 * from then on redraw requests nothing. Tests that draw therefore go through a fixture that sets
 * the flag again.
 */
#include "app/View/BatteryView.hpp"

#include "tests/app/View/RecordingGraphContext.hpp"
#include "tests/app/View/ScreensFixture.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The flag is set on the way in and on the way out, so a test that clears it cannot silence the
// views of a later one.
struct BatteryFixture : ScreensFixture {
    BatteryFixture() { BatteryView::batteryIsOpen = true; }
    ~BatteryFixture() { BatteryView::batteryIsOpen = true; }
};

} // namespace

TEST(BatteryViewTest, IconLevels) {
    struct Case {
        double charge;
        int level;
    };
    // Levels go up in steps of 20 percent, with the limit belonging to the upper level: 19 is
    // level 1, 20 is level 2. Anything from 80 up stays at 5, infinity included, and negative
    // values and NaN fall to 1, so an icon name can be formed from any charge.
    const Case cases[] = {{0, 1},
                          {19, 1},
                          {20, 2},
                          {59, 3},
                          {79, 4},
                          {80, 5},
                          {100, 5},
                          {119, 5},
                          {250, 5},
                          {-5, 1},
                          {std::numeric_limits<double>::infinity(), 5},
                          {std::nan(""), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(BatteryView::iconLevel(c.charge), c.level) << c.charge;
}

TEST(BatteryViewTest, ChargeStateCyclesAndCapacities) {
    BatteryFixture fixture;
    // 4000 of 5000 is 80 percent, which gives icon level 5 and 160 of the 200 points. The last
    // argument is in minutes: 125 becomes "2:05".
    fixture.battery("Discharging", 4000, 5000, 512, 125);
    BatteryView view;
    view.resize(340, 100); // a bar of 200 points
    RecordingGraphContext context;
    view.drawGraph(&context);
    // The order of the texts is part of the check, and other tests index into it: time first, then
    // state, cycles, current capacity and maximum. The current capacity ends in a space.
    EXPECT_EQ(context.strings(),
              (std::vector<std::string>{"2:05", "Not Charging", "Charge Cycles: 512",
                                        "Current Capacity: 4000 mAh ", "Max Capacity: 5000 mAh"}));
    ASSERT_EQ(context.icons.size(), 1u);
    EXPECT_EQ(context.icons[0].name, "Battery-5");
    const auto segments = context.segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].clip->width, 160);
    EXPECT_EQ(segments[0].fill, UIInfo::nsColor("battery_charged_fill_color"));
    // The first shape recorded has the empty colour, so the charged segment is laid over a
    // background and the uncharged part needs no segment of its own.
    EXPECT_EQ(context.shapes[0].fill, UIInfo::nsColor("battery_empty_fill_color"));
    const auto squares = context.squares();
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_EQ(squares[0].fill, UIInfo::nsColor("battery_charged_fill_color"));
    EXPECT_EQ(squares[1].fill, UIInfo::nsColor("battery_empty_fill_color"));
    EXPECT_EQ(squares[1].rect.x, 120 + 100);
}

TEST(BatteryViewTest, AFullBatteryShowsChargedCompletedAndAChargingOneCharging) {
    BatteryFixture fixture;
    fixture.battery("Full", 5000, 5000, 3, 0);
    BatteryView view;
    view.resize(340, 100);
    RecordingGraphContext full;
    view.drawGraph(&full);
    EXPECT_EQ(full.strings()[1], "Charged Completed");
    EXPECT_EQ(full.segments()[0].clip->width, 200);

    // 900 of 5000 is 18 percent: below 20, so icon level 1, and 36 of 200 points. The same view is
    // drawn again, which shows that it reads the battery anew for each drawing.
    fixture.battery("Charging", 900, 5000, 3, 90);
    RecordingGraphContext charging;
    view.drawGraph(&charging);
    EXPECT_EQ(charging.strings()[0], "1:30");
    EXPECT_EQ(charging.strings()[1], "Charging");
    EXPECT_EQ(charging.icons[0].name, "Battery-1");
    EXPECT_EQ(charging.segments()[0].clip->width, 36);
}

TEST(BatteryViewTest, AWornGaugeAndNoMaximumStayInsideTheBar) {
    BatteryFixture fixture;
    // 5400 of 5000 would be 108 percent, or 216 points; the segment has to stop at the 200 points
    // of the bar.
    fixture.battery("Discharging", 5400, 5000, 900, 300);
    BatteryView view;
    view.resize(340, 100);
    RecordingGraphContext over;
    view.drawGraph(&over);
    EXPECT_EQ(over.icons[0].name, "Battery-5");
    EXPECT_EQ(over.segments()[0].clip->width, 200);

    // With a maximum of 0 there is no meaningful ratio. The drawing must still give a usable level
    // and a width of 0, not a NaN that reaches the clip.
    fixture.battery("Discharging", 0, 0, 900, 0);
    RecordingGraphContext none;
    view.drawGraph(&none);
    EXPECT_EQ(none.icons[0].name, "Battery-1");
    EXPECT_EQ(none.segments()[0].clip->width, 0);
}

TEST(BatteryViewTest, LabelsComeFromTheInterfaceLanguage) {
    BatteryFixture fixture;
    fixture.battery("Charging", 2500, 5000, 7, 60);
    // The labels are looked up in this static bundle. The translations hold the whole label with
    // its punctuation, such as the French space before the colon, so text and number are not
    // joined by a fixed separator.
    LeftTableViewController::languageBundle =
        Bundle::atPath(std::string(TIDVEL_BUNDLE_DIR) + "/Contents/Resources/fr.lproj");
    BatteryView view;
    view.resize(340, 100);
    RecordingGraphContext context;
    view.drawGraph(&context);
    EXPECT_EQ(context.strings()[1], "En charge");
    EXPECT_EQ(context.strings()[2], "Cycles de charge : 7");
    EXPECT_EQ(context.strings()[3], "Capacité actuelle : 2500 mAh ");
}

TEST(BatteryViewTest, WithoutABatteryTheGraphStaysEmptyAndStopsAskingForDrawings) {
    BatteryFixture fixture;
    // The host lists a mains adapter and nothing else, so a power supply exists but no battery
    // does.
    fixture.host.write("/sys/class/power_supply/AC/type", "Mains\n");
    BatteryView view;
    view.resize(340, 100);
    view.redraw();
    EXPECT_TRUE(view.needsDisplay());
    RecordingGraphContext context;
    // Drawing without a battery may print to standard output; capturing it keeps the test log
    // quiet, and the capture must be ended by fetching the text.
    testing::internal::CaptureStdout();
    view.drawGraph(&context);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(context.shapes.empty());
    EXPECT_TRUE(context.texts.empty());
    EXPECT_FALSE(BatteryView::batteryIsOpen);
    // Painting the widget uses up the request made by the first redraw. Without this, needsDisplay
    // would still be true from before and the next check would say nothing about the second
    // redraw.
    view.grab();
    view.redraw();
    EXPECT_FALSE(view.needsDisplay());
    // A view that has never been drawn is silent too, because the flag belongs to the class and
    // not to the object.
    BatteryView another;
    another.redraw();
    EXPECT_FALSE(another.needsDisplay());
}

TEST(BatteryViewTest, ColoursOfTheTwoParts) {
    BatteryFixture fixture;
    BatteryView view;
    EXPECT_EQ(view.colorsForBattery("charged").strokeColor, UIInfo::nsColor("battery_charged_stroke_color"));
    EXPECT_EQ(view.colorsForBattery("empty").strokeColor, UIInfo::nsColor("battery_empty_stroke_color"));
    // The part name is matched with its case: "Charged" is not "charged" and gets the colours of
    // the empty part.
    EXPECT_EQ(view.colorsForBattery("Charged").fillColor, UIInfo::nsColor("battery_empty_fill_color"));
}
