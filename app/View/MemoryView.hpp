#pragma once
// The popover's memory graph: the machine's memory split into wired, active, inactive, compressed
// and free pages, the memory icon with the installed memory, and a legend of five columns.

#include "app/View/GraphView.hpp"

class MemoryView : public GraphView {
public:
    explicit MemoryView(QWidget* parent = nullptr);

    // Gigabytes, taken once.
    const double physicalMemory;

    void drawMemoryBarGraphInContext(GraphicsContext* context);
    SegmentColors colorsForMemory(const std::string& type) const;
    void drawGraph(GraphicsContext* context) override { drawMemoryBarGraphInContext(context); }

    // A size in gigabytes as the legend writes it: "2.50GB", or below one gigabyte "500MB".
    static std::string memoryUnit(double value);
};
