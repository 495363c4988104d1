#pragma once
// The popover's battery graph: the charge as the filled part of the bar, a battery icon of five
// levels with the time remaining, and two legend columns (charging state and cycle count; current
// and maximum capacity). Once a drawing finds no battery, no graph asks for refreshes any more.

#include "app/View/GraphView.hpp"

class BatteryView : public GraphView {
public:
    explicit BatteryView(QWidget* parent = nullptr);

    // False once a drawing has found no battery service; never set back.
    static bool batteryIsOpen;

    void redraw() override;
    void drawBatteryBarGraphInContext(GraphicsContext* context);
    SegmentColors colorsForBattery(const std::string& type) const;
    void drawGraph(GraphicsContext* context) override;

    // The icon level for a charge in percent, as the dashboard's battery panel takes it.
    static int iconLevel(double charge);
};
