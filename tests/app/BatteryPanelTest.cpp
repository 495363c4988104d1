/*
 * Writes a battery's sysfs files under a test host root and checks the bar, picture name and text
 * that BatteryPanel::read derives from them. A test calls battery() before read(); without it the
 * panel finds no battery. The level thresholds are checked separately, without any host files.
 */
#include "app/BatteryPanel.hpp"

#include "platform/host/HostRoot.hpp"
#include "tests/platform/host/HostFixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

const std::string bat = "/sys/class/power_supply/BAT0/";

class BatteryPanelTest : public testing::Test {
protected:
    // Takes milliampere-hours and minutes, while sysfs holds microampere-hours and seconds: 4211
    // is written as 4211000, and 125 minutes as 7500. The status decides which of the two time
    // files exists.
    void battery(const std::string& status, int current, int maximum, int minutes) const {
        host.write(bat + "type", "Battery\n");
        host.write(bat + "status", status + "\n");
        host.write(bat + "charge_now", std::to_string(current * 1000) + "\n");
        host.write(bat + "charge_full", std::to_string(maximum * 1000) + "\n");
        host.write(bat + (status == "Charging" ? "time_to_full_now" : "time_to_empty_now"),
                   std::to_string(minutes * 60) + "\n");
    }
    HostFixture host;
    // Declared after `host` because members are built in this order and destroyed in reverse, so
    // the scope ends while the host is still there.
    HostRoot::Scope scope{host.root()};
};

} // namespace

TEST(BatteryPanelLevelTest, FiveLevelsHeldToTheirRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double charge;
        int level;
    };
    // The values sit on both sides of a step, such as 79 and 80. Charges out of range stay within
    // 1 to 5, and NaN gives the lowest level.
    const Case cases[] = {{0, 1},  {19, 1},  {20, 2},  {39, 2},  {40, 3}, {79, 4},  {80, 5},
                          {99, 5}, {100, 5}, {119, 5}, {150, 5}, {-5, 1}, {nan, 1}, {inf, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(BatteryPanel::level(c.charge), c.level) << c.charge;
}

TEST_F(BatteryPanelTest, ALaptopOnItsBattery) {
    battery("Discharging", 4211, 5486, 125);
    const BatteryPanel panel = BatteryPanel::read();
    EXPECT_TRUE(panel.hasBattery);
    EXPECT_FALSE(panel.charging);
    EXPECT_DOUBLE_EQ(panel.fraction, 4211.0 / 5486.0);
    EXPECT_EQ(panel.levelImage, "Battery-4"); // 76 %
    EXPECT_EQ(panel.line("left"), "2:05 left (4211/5486)");
    EXPECT_EQ(panel.line("restant"), "2:05 restant (4211/5486)");
}

TEST_F(BatteryPanelTest, ChargingAndFull) {
    battery("Charging", 5100, 5100, 45);
    const BatteryPanel panel = BatteryPanel::read();
    EXPECT_TRUE(panel.charging);
    EXPECT_EQ(panel.levelImage, "Battery-5");
    EXPECT_EQ(panel.fraction, 1);
    EXPECT_EQ(panel.line("left"), "0:45 left (5100/5100)");
}

TEST_F(BatteryPanelTest, AMaximumOfZeroReadsAsAnEmptyBar) {
    // Dividing 0 by 0 would give NaN, so the fraction must come out as a plain 0.
    battery("Discharging", 0, 0, 0);
    const BatteryPanel panel = BatteryPanel::read();
    EXPECT_TRUE(panel.hasBattery);
    EXPECT_EQ(panel.fraction, 0);
    EXPECT_EQ(panel.levelImage, "Battery-1");
}

TEST_F(BatteryPanelTest, ADesktopShowsAFullBarEveryTime) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        const BatteryPanel panel = BatteryPanel::read();
        EXPECT_FALSE(panel.hasBattery);
        EXPECT_EQ(panel.fraction, 1);
        EXPECT_TRUE(panel.levelImage.empty());
    }
    testing::internal::GetCapturedStdout();
}
