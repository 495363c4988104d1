/*
 * Drives a Battery reader against a fixture tree that stands in for the kernel's power-supply
 * files. A test lays out a laptop or a desktop, opens the reader, rewrites single files under BAT0
 * and checks that the next read shows the new figure, so nothing read at opening may be held on
 * to. Messages go to standard output, which the tests capture and compare word for word.
 */
#include "app/Battery.hpp"

#include "platform/host/HostRoot.hpp"
#include "tests/platform/host/HostFixture.hpp"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A path inside the fixture tree. host.write() takes it as it stands, while direct file system
// calls need host.root() in front of it.
const std::string bat = "/sys/class/power_supply/BAT0/";
// Messages name the source file they come from, so the expected text is built from the source
// directory given at build time.
const std::string source = std::string(TIDVEL_SOURCE_DIR) + "/app/Battery.cpp";

// Takes milliampere-hours and writes the kernel's microampere-hours: 4000 becomes "4000000".
void capacities(const HostFixture& host, int current, int maximum) {
    host.write(bat + "charge_now", std::to_string(current * 1000) + "\n");
    host.write(bat + "charge_full", std::to_string(maximum * 1000) + "\n");
}

// Each test reads the figures of its own fixture tree.
class BatteryTest : public testing::Test {
protected:
    HostFixture host;
    // Declared after host, whose root it needs, and before battery, so that the reader is
    // destroyed while the scope still stands.
    HostRoot::Scope scope{host.root()};
    Battery battery;
};

} // namespace

TEST_F(BatteryTest, ALaptopOpensAndReadsItsFigures) {
    host.laptop();
    CaptureStdout();
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    EXPECT_EQ(battery.currentCapacity(), 4000);
    EXPECT_EQ(battery.maxCapactiy(), 5000);
    EXPECT_EQ(battery.designCapacity(), 5200);
    EXPECT_EQ(battery.cycleCount(), 512);
    EXPECT_EQ(battery.designCycleCount(), 0);
    EXPECT_FALSE(battery.isACPowered());
    EXPECT_FALSE(battery.isCharging());
    EXPECT_FALSE(battery.isCharged());
    // 4000 of 5000 is 80 percent.
    EXPECT_EQ(battery.charge(), 80.0);
    EXPECT_EQ(battery.timeRemaining(), 240);
    EXPECT_EQ(battery.timeRemainingFormatted(), "4:00");
    EXPECT_EQ(battery.close(), kIOReturnSuccess);
    // A reader that opens, reads and closes without trouble prints nothing.
    EXPECT_EQ(GetCapturedStdout(), "");
    // A reader opened again after close() finds the service afresh.
    EXPECT_EQ(battery.open(), kIOReturnSuccess);
    battery.close();
}

TEST_F(BatteryTest, ChargeIsRoundedDown) {
    struct Case {
        int current, maximum;
        double charge;
    };
    // 4999 of 5000 is 99.98 percent and reads 99. The result is not capped at 100: 5100 of 5000
    // gives 102.
    const Case cases[] = {{4000, 5000, 80.0}, {4999, 5000, 99.0}, {5100, 5000, 102.0}, {0, 5000, 0.0}};
    host.laptop();
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    for (const auto& c : cases) {
        capacities(host, c.current, c.maximum);
        EXPECT_EQ(battery.charge(), c.charge) << c.current << "/" << c.maximum;
    }
    // A full charge of zero is left to floating-point division: 100/0 is infinite and 0/0 is not a
    // number, so callers cannot count on a finite charge.
    capacities(host, 100, 0);
    EXPECT_TRUE(std::isinf(battery.charge()));
    capacities(host, 0, 0);
    EXPECT_TRUE(std::isnan(battery.charge()));
    battery.close();
}

TEST_F(BatteryTest, TimeRemainingAsHoursAndMinutes) {
    struct Case {
        int minutes;
        const char* text;
    };
    // Minutes are padded to two digits and hours are not, so 125 minutes reads "2:05".
    const Case cases[] = {{0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {125, "2:05"}, {600, "10:00"}};
    host.laptop();
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    for (const auto& c : cases) {
        // The kernel file holds seconds: 125 minutes are written as 7500.
        host.write(bat + "time_to_empty_now", std::to_string(c.minutes * 60) + "\n");
        EXPECT_EQ(battery.timeRemainingFormatted(), c.text) << c.minutes;
    }
    battery.close();
}

TEST_F(BatteryTest, TemperatureIsRoundedUpInEachUnit) {
    struct Case {
        int hundredths;
        double celsius, fahrenheit, kelvin;
    };
    // The kernel counts tenths of a degree; the registry hundredths.
    const Case cases[] = {{3010, 31.0, 87.0, 304.0}, {3000, 30.0, 86.0, 304.0}};
    host.laptop();
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    for (const auto& c : cases) {
        host.write(bat + "temp", std::to_string(c.hundredths / 10) + "\n");
        // Without an argument the unit is Celsius.
        EXPECT_EQ(battery.temperature(), c.celsius);
        EXPECT_EQ(battery.temperature(Battery::TemperatureUnit::Celsius), c.celsius);
        EXPECT_EQ(battery.temperature(Battery::TemperatureUnit::Fahrenheit), c.fahrenheit);
        EXPECT_EQ(battery.temperature(Battery::TemperatureUnit::Kelvin), c.kelvin);
    }
    battery.close();
}

TEST_F(BatteryTest, ChargingAndFullStates) {
    host.laptop("Charging", true);
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    EXPECT_TRUE(battery.isACPowered());
    EXPECT_TRUE(battery.isCharging());
    EXPECT_FALSE(battery.isCharged());
    // The status changes under an open reader and must show without a reopening.
    host.write(bat + "status", "Full\n");
    EXPECT_TRUE(battery.isCharged());
    EXPECT_FALSE(battery.isCharging());
    battery.close();
}

TEST_F(BatteryTest, OpeningTwiceWarnsAndKeepsTheFirstHandle) {
    host.laptop();
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    CaptureStdout();
    EXPECT_EQ(battery.open(), kIOReturnStillOpen);
    EXPECT_EQ(GetCapturedStdout(),
              "WARNING - " + source + ":open() - AppleSmartBattery connection already open\n");
    // The refused second open leaves the first connection usable, and a single close still ends
    // it.
    EXPECT_EQ(battery.currentCapacity(), 4000);
    EXPECT_EQ(battery.close(), kIOReturnSuccess);
}

TEST_F(BatteryTest, ADesktopHasNoBatteryEveryTime) {
    // A battery found first, so whatever an earlier reader said does not count here.
    host.laptop();
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    battery.close();
    host.mains(true);
    // The battery goes only after the reader was closed, so the opens below have to look for it
    // again.
    std::filesystem::remove_all(host.root() + bat);
    CaptureStdout();
    EXPECT_EQ(battery.open(), kIOReturnNotFound);
    EXPECT_EQ(battery.open(), kIOReturnNotFound);
    // A second reader adds no line of its own, so the mark that the message was said is shared
    // between readers, not kept in each.
    Battery another;
    EXPECT_EQ(another.open(), kIOReturnNotFound);
    const std::string line = "ERROR - " + source + ":open() - AppleSmartBattery service not found\n";
    // Said once, however often the panels ask.
    EXPECT_EQ(GetCapturedStdout(), line);
    // Nothing is open: reads give zeros and closing fails.
    EXPECT_EQ(battery.currentCapacity(), 0);
    EXPECT_FALSE(battery.isCharging());
    CaptureStdout();
    EXPECT_NE(battery.close(), kIOReturnSuccess);
    EXPECT_EQ(GetCapturedStdout(), "ERROR - " + source + ":close() - Failed to close\n");
}

TEST_F(BatteryTest, ABatteryThatGoesAwayAgainIsSaidMissingAgain) {
    const std::string line = "ERROR - " + source + ":open() - AppleSmartBattery service not found\n";
    host.mains(true);
    // Fails and uses up the one message, whether or not an earlier test had already done so.
    battery.open();
    host.laptop();
    // Finding a battery resets the mark, so the next failure speaks again, and again only once.
    ASSERT_EQ(battery.open(), kIOReturnSuccess);
    battery.close();
    std::filesystem::remove_all(host.root() + bat);
    CaptureStdout();
    EXPECT_EQ(battery.open(), kIOReturnNotFound);
    EXPECT_EQ(battery.open(), kIOReturnNotFound);
    EXPECT_EQ(GetCapturedStdout(), line);
}
