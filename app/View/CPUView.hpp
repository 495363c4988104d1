#pragma once
// The popover's CPU graph: one bar split into the shares of processor time (system, user, idle,
// nice), the CPU icon with the number of available processors, and a legend of four columns.
// The graph keeps its own sampler, started when the view is made and again each time the popover
// shows it, so each drawing shows the shares since the previous one; a drawing with no tick
// counted since then keeps the figures it showed before.

#include "app/CPUSampler.hpp"
#include "app/System.hpp"
#include "app/View/GraphView.hpp"

class CPUView : public GraphView {
public:
    explicit CPUView(QWidget* parent = nullptr);

    const System::CPUPowerStatus cpuThermalStatus;

    void drawCPUBarGraphInContext(GraphicsContext* context);
    SegmentColors colorsForCPU(const std::string& type) const;
    void drawGraph(GraphicsContext* context) override { drawCPUBarGraphInContext(context); }

    // The next drawing shows the shares of the ticks counted from now on.
    void restartSample();

private:
    CPUSampler sampler;
};
