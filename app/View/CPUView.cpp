/*
 * Draws processor time as one bar split into four shares, with a legend column for each. Every
 * drawing takes its figures from the view's own sampler, so a restart changes what the next
 * drawing covers. The same list of segments drives the bar, the colours and the legend.
 */
#include "app/View/CPUView.hpp"

#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"

#include <cstdio>
#include <utility>
#include <vector>

// The power status is read once here and is const, so the core count shown stays the same for the
// view's lifetime.
CPUView::CPUView(QWidget* parent) : GraphView(parent), cpuThermalStatus(System::CPUPowerLimit()) {}

void CPUView::restartSample() {
    sampler.restart();
}

// An unknown name falls back to the idle colours.
GraphView::SegmentColors CPUView::colorsForCPU(const std::string& type) const {
    auto pair = [](const char* stroke, const char* fill) {
        return SegmentColors{UIInfo::nsColor(stroke), UIInfo::nsColor(fill)};
    };
    if (type == "System") return pair("cpu_system_stroke_color", "cpu_system_fill_color");
    if (type == "User") return pair("cpu_user_stroke_color", "cpu_user_fill_color");
    if (type == "Idle") return pair("cpu_idle_stroke_color", "cpu_idle_fill_color");
    if (type == "Nice") return pair("cpu_nice_stroke_color", "cpu_nice_fill_color");
    return pair("cpu_idle_stroke_color", "cpu_idle_fill_color");
}

void CPUView::drawCPUBarGraphInContext(GraphicsContext* context) {
    const System::CPUUsage& usage = sampler.sample();
    const double offset = Constants::memoryBarOffset;
    drawCategoryInfo(context, offset, "CPU",
                     std::to_string(cpuThermalStatus.processorCount) + " " + localized("Cores"));

    const Rect bar = barChartRectangle(offset);
    // "Free" is none of the named types, so the background takes the idle colours through the
    // fallback.
    const SegmentColors background = colorsForCPU("Free");
    drawRoundedRect(bar, context, Constants::barChartCornerRadius, background.strokeColor,
                    background.fillColor);

    // Declared outside the loop so that all segments are drawn with the same clip rectangle.
    Rect clip = bar;
    const std::vector<std::pair<std::string, double>> segments = {
        {"System", usage.system}, {"User", usage.user}, {"Idle", usage.idle}, {"Nice", usage.nice}};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& [name, size] = segments[i];
        char text[64];
        // A share of 12.34 reads "12.3%" here, while the bar below receives it as the fraction
        // 0.1234.
        std::snprintf(text, sizeof text, "%.1f%%", size);
        const SegmentColors colors = colorsForCPU(name);
        drawClipRect(context, bar, clip, size / 100, colors);
        drawLegendInfo(context, bar, static_cast<int>(i), localized(name), UIUtil::localizedNumber(text),
                       static_cast<int>(segments.size()), colors);
    }
}
