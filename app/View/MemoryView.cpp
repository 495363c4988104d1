/*
 * Draws the memory graph in one pass: the caption, a background bar, then a coloured segment and a
 * legend column for each class of pages. Every drawing takes a fresh usage sample, while the
 * installed size, read once at construction, is the divisor that turns each class into a share of
 * the bar. Class names stay in English as colour keys and are translated only for the legend.
 */
#include "app/View/MemoryView.hpp"

#include "app/System.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Hundredths at most, which the caption under the icon has room for, and a ".0" when that leaves no
// point: 16 gives "16.0", 23.534803 "23.53".
std::string shortest(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", std::round(value * 100) / 100);
    // The set also holds "e" and "n", so exponent forms, "inf" and "nan" get no ".0".
    if (!std::strpbrk(text, ".eEn")) std::strcat(text, ".0");
    return text;
}

} // namespace

MemoryView::MemoryView(QWidget* parent) : GraphView(parent), physicalMemory(System::physicalMemory()) {}

std::string MemoryView::memoryUnit(double value) {
    char text[64];
    if (value >= 1.0) {
        std::snprintf(text, sizeof text, "%.2fGB", value);
        return UIUtil::localizedNumber(text);
    }
    // Truncated, not rounded, so a size just under one gigabyte cannot read "1000MB": 0.9996 gives
    // 999. NaN fails the test above, lands here and is written as "0MB".
    const double megabytes = std::trunc(value * 1000);
    std::snprintf(text, sizeof text, "%.0fMB", std::isfinite(megabytes) ? megabytes : 0.0);
    return text;
}

GraphView::SegmentColors MemoryView::colorsForMemory(const std::string& type) const {
    auto pair = [](const char* stroke, const char* fill) {
        return SegmentColors{UIInfo::nsColor(stroke), UIInfo::nsColor(fill)};
    };
    if (type == "Free") return pair("memory_free_stroke_color", "memory_free_fill_color");
    if (type == "Wired") return pair("memory_wired_stroke_color", "memory_wired_fill_color");
    if (type == "Active") return pair("memory_active_stroke_color", "memory_active_fill_color");
    if (type == "Inactive") return pair("memory_inactive_stroke_color", "memory_inactive_fill_color");
    if (type == "Compressed") return pair("memory_compressed_stroke_color", "memory_compressed_fill_color");
    // An unknown name gets the colours of free memory.
    return pair("memory_free_stroke_color", "memory_free_fill_color");
}

void MemoryView::drawMemoryBarGraphInContext(GraphicsContext* context) {
    const System::MemoryUsage usage = System::memoryUsage();
    const double offset = Constants::memoryBarOffset;
    drawCategoryInfo(context, offset, "Memory", UIUtil::localizedNumber(shortest(physicalMemory)) + "GB");

    const Rect bar = barChartRectangle(offset);
    const SegmentColors background = colorsForMemory("Free");
    // The whole bar is painted as free memory first, so a stretch that no segment covers reads as
    // free.
    drawRoundedRect(bar, context, Constants::barChartCornerRadius, background.strokeColor,
                    background.fillColor);

    Rect clip = bar;
    // This order is both the drawing order of the segments and the index of each legend column.
    // The names must match those in colorsForMemory().
    const std::vector<std::pair<std::string, double>> classes = {{"Wired", usage.wired},
                                                                 {"Active", usage.active},
                                                                 {"Inactive", usage.inactive},
                                                                 {"Compressed", usage.compressed},
                                                                 {"Free", usage.free}};
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const auto& [name, size] = classes[i];
        const SegmentColors colors = colorsForMemory(name);
        // The share is a fraction of the installed memory: 4 of 16 gigabytes pass 0.25.
        drawClipRect(context, bar, clip, size / physicalMemory, colors);
        drawLegendInfo(context, bar, static_cast<int>(i), localized(name), memoryUnit(size),
                       static_cast<int>(classes.size()), colors);
    }
}
