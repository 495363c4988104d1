/*
 * Checks the processor power status and the thermal warning level that are worked out from files
 * under /sys. A test writes just the files its case needs into a fixture tree and compares the
 * return code and the out parameter. Missing sources must give kIOReturnNotFound and leave the out
 * parameter as it was.
 */
#include "platform/host/PowerManagement.hpp"

#include "tests/platform/host/HostFixture.hpp"

#include <gtest/gtest.h>

TEST(PowerManagementTest, CPUPowerStatusCountsOnlineProcessorsAndTheClockLimit) {
    HostFixture host;
    host.cpus(8, 2);
    // The speed limit is the allowed clock as a percentage of the highest one: 2000000 of 4000000
    // gives 50.
    host.write("/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq", "2000000\n");
    host.write("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4000000\n");
    std::optional<PropertyList> status;
    ASSERT_EQ(PowerManagement::copyCPUPowerStatus(host.root(), status), kIOReturnSuccess);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->integer("CPU_Available_CPUs", -1), 8);
    EXPECT_EQ(status->integer("CPU_Speed_Limit", -1), 50);
    EXPECT_EQ(status->integer("CPU_Scheduler_Limit", -1), 100);
}

TEST(PowerManagementTest, WithoutFrequencyScalingTheProcessorsRunUnlimited) {
    HostFixture host;
    // The range includes both ends, so 0-2 means three processors.
    host.write("/sys/devices/system/cpu/online", "0-2\n");
    std::optional<PropertyList> status;
    ASSERT_EQ(PowerManagement::copyCPUPowerStatus(host.root(), status), kIOReturnSuccess);
    EXPECT_EQ(status->integer("CPU_Available_CPUs", -1), 3);
    EXPECT_EQ(status->integer("CPU_Speed_Limit", -1), 100);
}

TEST(PowerManagementTest, NoProcessorListMeansNoStatus) {
    HostFixture host;
    std::optional<PropertyList> status;
    EXPECT_EQ(PowerManagement::copyCPUPowerStatus(host.root(), status), kIOReturnNotFound);
    EXPECT_FALSE(status);
}

TEST(PowerManagementTest, ThermalLevelFollowsTheTripPointsReached) {
    struct Case {
        int temperature;
        // Passing the passive point alone changes nothing, so 80000 is still normal. A point
        // counts as reached when the temperature equals it: 90000 is danger and 100000 is crisis,
        // while 99999 stays one step below.
        std::uint32_t level;
    };
    // Trip points: passive 70 °C, hot 90 °C, critical 100 °C (in millidegrees).
    const Case cases[] = {{50000, kIOPMThermalLevelNormal},
                          {80000, kIOPMThermalLevelNormal},
                          {90000, kIOPMThermalLevelDanger},
                          {99999, kIOPMThermalLevelDanger},
                          {100000, kIOPMThermalLevelCrisis}};
    for (const auto& c : cases) {
        HostFixture host;
        host.write("/sys/class/thermal/cooling_device0/type", "Processor\n");
        // A cool zone without trip points comes first. It must neither fail the call nor hide the
        // level of thermal_zone1.
        host.write("/sys/class/thermal/thermal_zone0/temp", "40000\n");
        std::string zone = "/sys/class/thermal/thermal_zone1/";
        host.write(zone + "temp", std::to_string(c.temperature) + "\n");
        host.write(zone + "trip_point_0_type", "passive\n");
        host.write(zone + "trip_point_0_temp", "70000\n");
        host.write(zone + "trip_point_1_type", "hot\n");
        host.write(zone + "trip_point_1_temp", "90000\n");
        host.write(zone + "trip_point_2_type", "critical\n");
        host.write(zone + "trip_point_2_temp", "100000\n");
        // No case expects 77, so a call that reports success without setting the level is caught.
        std::uint32_t level = 77;
        ASSERT_EQ(PowerManagement::thermalWarningLevel(host.root(), level), kIOReturnSuccess)
            << c.temperature;
        EXPECT_EQ(level, c.level) << c.temperature;
    }
}

TEST(PowerManagementTest, NoThermalZoneIsNotPublished) {
    HostFixture host;
    // The thermal folder exists but holds only a cooling device, which has no temperature and does
    // not count as a zone.
    host.write("/sys/class/thermal/cooling_device0/type", "Processor\n");
    std::uint32_t level = 77;
    EXPECT_EQ(PowerManagement::thermalWarningLevel(host.root(), level), kIOReturnNotFound);
    EXPECT_EQ(level, 77u);
}
