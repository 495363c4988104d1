/*
 * Checks the battery service that IORegistry derives from the files under /sys/class/power_supply,
 * with a HostFixture folder as the root. The tests write supply files, look up a handle through
 * battery() and, where there is one, read its properties through integer() or boolean(). Files can
 * be rewritten while a handle is open, since a property reflects the files at the time of the
 * call. A handle of 0 means that no battery was found.
 */
#include "platform/host/IORegistry.hpp"

#include "tests/platform/host/HostFixture.hpp"

#include <gtest/gtest.h>

namespace {

const std::string supply = "/sys/class/power_supply/";

io_service_t battery(const HostFixture& host) {
    return IORegistry::getMatchingService(host.root(), IORegistry::serviceNameMatching("AppleSmartBattery"));
}

// A missing or non-integer property gives -999, which no expectation here uses, so a lost key
// fails the comparison instead of dereferencing an empty value.
std::int64_t integer(io_service_t service, const char* key) {
    auto value = IORegistry::createProperty(service, key);
    return value && value->intValue() ? *value->intValue() : -999;
}

// The expectation inside matters: a missing key returns false, which alone would satisfy an
// EXPECT_FALSE in the caller.
bool boolean(io_service_t service, const char* key) {
    auto value = IORegistry::createProperty(service, key);
    EXPECT_TRUE(value && value->boolValue()) << key;
    return value && value->boolValue() && *value->boolValue();
}

} // namespace

TEST(IORegistryTest, ALaptopBatteryGivesItsCapacitiesInMilliampereHours) {
    HostFixture host;
    host.laptop();
    io_service_t service = battery(host);
    ASSERT_NE(service, 0u);
    EXPECT_EQ(integer(service, "CurrentCapacity"), 4000);
    EXPECT_EQ(integer(service, "MaxCapacity"), 5000);
    EXPECT_EQ(integer(service, "DesignCapacity"), 5200);
    EXPECT_EQ(integer(service, "CycleCount"), 512);
    // The fixture's 301 is in tenths of a degree and the property is in hundredths: 301 * 10 =
    // 3010.
    EXPECT_EQ(integer(service, "Temperature"), 3010);
    // The file holds a positive 1000000 µA; the minus sign reflects the discharging state.
    EXPECT_EQ(integer(service, "Amperage"), -1000);
    // 4000 mAh left at 1000 mA.
    EXPECT_EQ(integer(service, "TimeRemaining"), 240);
    EXPECT_FALSE(boolean(service, "ExternalConnected"));
    EXPECT_FALSE(boolean(service, "IsCharging"));
    EXPECT_FALSE(boolean(service, "FullyCharged"));
    EXPECT_FALSE(IORegistry::createProperty(service, "DesignCycleCount9C"));
    EXPECT_EQ(IORegistry::release(service), KERN_SUCCESS);
}

TEST(IORegistryTest, ChargingStateAndTimeToFull) {
    HostFixture host;
    host.laptop("Charging", true);
    io_service_t service = battery(host);
    EXPECT_TRUE(boolean(service, "ExternalConnected"));
    EXPECT_TRUE(boolean(service, "IsCharging"));
    EXPECT_FALSE(boolean(service, "FullyCharged"));
    // 1000 mAh missing at 1000 mA.
    EXPECT_EQ(integer(service, "TimeRemaining"), 60);
    // 1500 seconds make 25 minutes. The reported time wins over the 60 minutes worked out from
    // charge and current.
    host.write(supply + "BAT0/time_to_full_now", "1500\n");
    EXPECT_EQ(integer(service, "TimeRemaining"), 25);
    // time_to_full_now still holds 1500, yet a full battery must report 0 minutes remaining.
    host.write(supply + "BAT0/status", "Full\n");
    EXPECT_TRUE(boolean(service, "FullyCharged"));
    EXPECT_FALSE(boolean(service, "IsCharging"));
    EXPECT_EQ(integer(service, "TimeRemaining"), 0);
    IORegistry::release(service);
}

TEST(IORegistryTest, EveryReadIsFresh) {
    HostFixture host;
    host.laptop();
    io_service_t service = battery(host);
    EXPECT_EQ(integer(service, "CurrentCapacity"), 4000);
    host.write(supply + "BAT0/charge_now", "3500000\n");
    EXPECT_EQ(integer(service, "CurrentCapacity"), 3500);
    IORegistry::release(service);
}

TEST(IORegistryTest, EnergyCountingBatteriesAreTurnedIntoChargeAtTheDesignVoltage) {
    HostFixture host;
    std::string bat = supply + "BAT1/";
    host.write(bat + "type", "Battery\n");
    host.write(bat + "status", "Discharging\n");
    // At 11.4 V, 45600000 µWh become 4000 mAh and 57000000 µWh become 5000 mAh. The power of
    // 11400000 µW becomes 1000 mA, so 4000 mAh last 240 minutes.
    host.write(bat + "voltage_min_design", "11400000\n");
    host.write(bat + "energy_now", "45600000\n");
    host.write(bat + "energy_full", "57000000\n");
    host.write(bat + "energy_full_design", "57000000\n");
    host.write(bat + "power_now", "11400000\n");
    io_service_t service = battery(host);
    ASSERT_NE(service, 0u);
    EXPECT_EQ(integer(service, "CurrentCapacity"), 4000);
    EXPECT_EQ(integer(service, "MaxCapacity"), 5000);
    EXPECT_EQ(integer(service, "TimeRemaining"), 240);
    IORegistry::release(service);
}

TEST(IORegistryTest, ABatteryThatReportsOnlyItsLevelCountsInPercent) {
    HostFixture host;
    host.write(supply + "battery/type", "Battery\n");
    host.write(supply + "battery/status", "Discharging\n");
    host.write(supply + "battery/capacity", "63\n");
    io_service_t service = battery(host);
    EXPECT_EQ(integer(service, "CurrentCapacity"), 63);
    // With neither charge nor energy files, the level stands as the capacity and 100 as its
    // maximum, so the ratio is still 63 %.
    EXPECT_EQ(integer(service, "MaxCapacity"), 100);
    IORegistry::release(service);
}

TEST(IORegistryTest, ADesktopHasNoBatteryService) {
    HostFixture host;
    host.mains(true);
    // A wireless mouse's battery and an empty battery bay are not the machine's battery.
    host.write(supply + "hidpp_battery_0/type", "Battery\n");
    host.write(supply + "hidpp_battery_0/scope", "Device\n");
    host.write(supply + "BAT0/type", "Battery\n");
    host.write(supply + "BAT0/present", "0\n");
    EXPECT_EQ(battery(host), 0u);
    HostFixture bare;
    EXPECT_EQ(battery(bare), 0u);
}

TEST(IORegistryTest, OnlyTheSmartBatteryIsPublished) {
    HostFixture host;
    host.laptop("Full", true);
    EXPECT_EQ(IORegistry::getMatchingService(host.root(), IORegistry::serviceNameMatching("IOPMrootDomain")),
              0u);
    // An empty matching list finds nothing, even though a battery is present.
    EXPECT_EQ(IORegistry::getMatchingService(host.root(), PropertyList()), 0u);
}

TEST(IORegistryTest, AReleasedHandleReadsNothingAndCannotBeReleasedAgain) {
    HostFixture host;
    host.laptop();
    io_service_t first = battery(host);
    io_service_t second = battery(host);
    // Two lookups of the same battery give separate handles, so releasing the first must leave the
    // second readable.
    EXPECT_NE(first, second);
    EXPECT_EQ(IORegistry::release(first), KERN_SUCCESS);
    EXPECT_FALSE(IORegistry::createProperty(first, "CurrentCapacity"));
    EXPECT_EQ(integer(second, "CurrentCapacity"), 4000);
    EXPECT_NE(IORegistry::release(first), KERN_SUCCESS);
    EXPECT_NE(IORegistry::release(0), KERN_SUCCESS);
    EXPECT_EQ(IORegistry::release(second), KERN_SUCCESS);
}
