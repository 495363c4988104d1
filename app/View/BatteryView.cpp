/*
 * Draws the battery graph from readings taken afresh at each drawing. A drawing first opens the
 * battery service just to see whether it is there, then opens it again to read the figures and
 * paint the bar, icon and legend. The outcome of the first step lives in a static flag shared by
 * every instance, and redraw requests pass only while it is true.
 */
#include "app/View/BatteryView.hpp"

#include "app/Battery.hpp"
#include "app/BatteryPanel.hpp"
#include "app/UIInfo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool BatteryView::batteryIsOpen = true;

BatteryView::BatteryView(QWidget* parent) : GraphView(parent) {}

void BatteryView::redraw() {
    if (batteryIsOpen) GraphView::redraw();
}

// Any type other than "charged" gets the empty colours.
GraphView::SegmentColors BatteryView::colorsForBattery(const std::string& type) const {
    if (type == "charged")
        return SegmentColors{UIInfo::nsColor("battery_charged_stroke_color"),
                             UIInfo::nsColor("battery_charged_fill_color")};
    return SegmentColors{UIInfo::nsColor("battery_empty_stroke_color"),
                         UIInfo::nsColor("battery_empty_fill_color")};
}

int BatteryView::iconLevel(double charge) {
    return BatteryPanel::level(charge);
}

// The probe is closed before the drawing opens its own connection. Only this path clears the
// shared flag; calling drawBatteryBarGraphInContext directly just prints a message and draws
// nothing.
void BatteryView::drawGraph(GraphicsContext* context) {
    Battery battery;
    if (battery.open() != kIOReturnSuccess) {
        batteryIsOpen = false;
        return;
    }
    battery.close();
    drawBatteryBarGraphInContext(context);
}

void BatteryView::drawBatteryBarGraphInContext(GraphicsContext* context) {
    Battery battery;
    if (battery.open() != kIOReturnSuccess) {
        std::fprintf(stderr, "No Battery Service Found\n");
        return;
    }
    // Everything is read before the close, so the drawing below works on local values alone.
    const bool charged = battery.isCharged();
    const bool charging = battery.isCharging();
    const double charge = battery.charge();
    const std::int64_t currentCapacity = battery.currentCapacity();
    const std::int64_t maxCapacity = battery.maxCapactiy();
    const std::int64_t cycles = battery.cycleCount();
    const std::string timeRemaining = battery.timeRemainingFormatted();
    battery.close();

    const double offset = Constants::batteryBarOffset;
    drawCategoryInfo(context, offset, "Battery-" + std::to_string(iconLevel(charge)), timeRemaining);

    const Rect bar = barChartRectangle(offset);
    const SegmentColors empty = colorsForBattery("empty");
    const SegmentColors full = colorsForBattery("charged");
    // The whole bar is painted as empty first, and the charged part is then drawn over it.
    drawRoundedRect(bar, context, Constants::barChartCornerRadius, empty.strokeColor, empty.fillColor);
    // A maximum capacity of 0 gives no number, and a worn gauge can read above 100 %.
    double fraction = charge / 100.0;
    // A charge of 50 gives 0.5 and 104 gives 1. Infinity is not finite but above 0, so it gives 1;
    // NaN fails both tests and gives 0, where clamp alone would have let it through.
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : (fraction > 0 ? 1.0 : 0.0);
    Rect clip = bar;
    drawClipRect(context, bar, clip, fraction, full);

    // Charged is tested first, so it wins when both flags are set.
    const std::string state = charged    ? localized("Charged Completed")
                              : charging ? localized("Charging")
                                         : localized("Not Charging");
    drawLegendInfo(context, bar, 0, state, localized("Charge Cycles:") + " " + std::to_string(cycles), 2,
                   full);
    drawLegendInfo(context, bar, 1,
                   localized("Current Capacity:") + " " + std::to_string(currentCapacity) + " mAh ",
                   localized("Max Capacity:") + " " + std::to_string(maxCapacity) + " mAh", 2, empty);
}
