#pragma once
// The popover's CPU graph: one bar split into the shares of processor time (system, user, idle,
// nice), the CPU icon with the number of available processors, and a legend of four columns.
// The graph keeps its own sampler, so each drawing shows the shares since the previous one (the
// first drawing, those since the host started).

#include "app/GraphView.hpp"
#include "app/System.hpp"

class CPUView : public GraphView {
public:
    explicit CPUView(QWidget* parent = nullptr);

    const System::CPUPowerStatus cpuThermalStatus;

    void drawCPUBarGraphInContext(GraphContext* context);
    SegmentColors colorsForCPU(const std::string& type) const;
    void drawGraph(GraphContext* context) override { drawCPUBarGraphInContext(context); }

private:
    System sampler;
};
