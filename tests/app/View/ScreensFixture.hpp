#pragma once
// What the graph and popover tests share: the built bundle as the main bundle (theme, images,
// string tables), no interface-language bundle unless a test sets one, and a host root of
// fixture files for the figures.

#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/UIInfo.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/platform/host/HostFixture.hpp"

#include <gtest/gtest.h>

#include <string>

struct ScreensFixture {
    ScreensFixture() {
        auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
        EXPECT_TRUE(bundle) << TIDVEL_BUNDLE_DIR;
        if (bundle) Bundle::setMain(*bundle);
        LeftTableViewController::languageBundle.reset();
    }
    ~ScreensFixture() { LeftTableViewController::languageBundle.reset(); }

    // Processor ticks: user, system, idle, nice.
    void ticks(long long user, long long system, long long idle, long long nice) const {
        host.write("/proc/stat", "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " +
                                     std::to_string(system) + " " + std::to_string(idle) +
                                     " 0 0 0 0 0 0\nbtime 1\n");
    }
    // Memory in GiB: total, then wired, active, inactive, compressed, free.
    void memory(double total, double wired, double active, double inactive, double compressed,
                double free) const {
        auto kB = [](double gigabytes) {
            return std::to_string(static_cast<long long>(gigabytes * 1048576));
        };
        host.write("/proc/meminfo", "MemTotal: " + kB(total) + " kB\nMemFree: " + kB(free) +
                                        " kB\nActive: " + kB(active) + " kB\nInactive: " + kB(inactive) +
                                        " kB\nUnevictable: " + kB(wired) + " kB\nZswap: " + kB(compressed) +
                                        " kB\n");
    }
    // A laptop battery counting charge in mAh.
    void battery(const std::string& status, int current, int maximum, int cycles, int minutes) const {
        const std::string bat = "/sys/class/power_supply/BAT0/";
        host.write(bat + "type", "Battery\n");
        host.write(bat + "status", status + "\n");
        host.write(bat + "charge_now", std::to_string(current * 1000) + "\n");
        host.write(bat + "charge_full", std::to_string(maximum * 1000) + "\n");
        host.write(bat + "cycle_count", std::to_string(cycles) + "\n");
        host.write(bat + (status == "Charging" ? "time_to_full_now" : "time_to_empty_now"),
                   std::to_string(minutes * 60) + "\n");
    }

    HostFixture host;
    HostRoot::Scope scope{host.root()};
};
