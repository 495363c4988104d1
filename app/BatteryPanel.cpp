/*
 * Takes one snapshot of the battery for display and derives the bar fraction and the level picture
 * from it.
 */
#include "app/BatteryPanel.hpp"

#include "app/Battery.hpp"

#include <algorithm>
#include <cmath>

BatteryPanel BatteryPanel::read() {
    BatteryPanel panel;
    Battery battery;
    if (battery.open() != kIOReturnSuccess) return panel;
    panel.hasBattery = true;
    panel.currentCapacity = battery.currentCapacity();
    panel.maxCapacity = battery.maxCapactiy();
    // A maximum of 0 gives no number: the bar then reads empty rather than nothing.
    const double fraction =
        static_cast<double>(panel.currentCapacity) / static_cast<double>(panel.maxCapacity);
    panel.fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    panel.charging = battery.isCharging();
    panel.timeRemaining = battery.timeRemainingFormatted();
    // charge() reads both capacities from the registry again, so the level may rest on slightly
    // newer figures than the fraction above.
    panel.levelImage = "Battery-" + std::to_string(level(battery.charge()));
    battery.close();
    return panel;
}

std::string BatteryPanel::line(const std::string& leftText) const {
    return timeRemaining + " " + leftText + " (" + std::to_string(currentCapacity) + "/" +
           std::to_string(maxCapacity) + ")";
}

int BatteryPanel::level(double charge) {
    // Infinity counts as full, NaN as lowest, since NaN > 0 is false.
    if (!std::isfinite(charge)) return charge > 0 ? 5 : 1;
    // 45 percent gives 2.25, floored to 2, plus 1 is 3; 100 gives 6 and is held to 5.
    return static_cast<int>(std::clamp(std::floor(charge / 20.0) + 1.0, 1.0, 5.0));
}
