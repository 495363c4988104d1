#pragma once
// What the dashboard's battery panel shows, read from the battery in one go: whether there is a
// battery, the charge bar's fraction, the level picture, the time left with the capacities, and
// whether it charges. Each reading opens its own reader and closes it before it returns.

#include <cstdint>
#include <string>

struct BatteryPanel {
    bool hasBattery = false;
    // 0 to 1; 1 (a full bar) without a battery.
    double fraction = 1;
    // "Battery-" followed by the level, 1 to 5.
    std::string levelImage;
    bool charging = false;
    std::string timeRemaining;
    std::int64_t currentCapacity = 0;
    std::int64_t maxCapacity = 0;

    // Reads the battery now.
    static BatteryPanel read();
    // "<time left> <left> (<current>/<maximum>)", with the interface language's word for "left".
    std::string line(const std::string& leftText) const;
    // The level picture's number for a charge in percent: 1 below 20 up to 5 from 80; a charge
    // above 100 or no number is held to 1...5.
    static int level(double charge);
};
