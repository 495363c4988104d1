/*
 * Selects, orders and words the figures that the pies and legends draw. A type name picks a
 * reading from SystemStatusService, ranked() sorts a copy of it, and the position in that order
 * then picks the colour through colorKey(). No state is kept here.
 */
#include "app/SystemStatus/SystemStatusChart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

SystemStatusChart::FigureList SystemStatusChart::figures(const std::string& type) {
    if (type == "CPU") return SystemStatusService::getCPUInfo();
    if (type == "Memory") return SystemStatusService::getMemoryInfo();
    if (type == "Disk") return SystemStatusService::getDiskInfo();
    return {};
}

std::optional<std::string> SystemStatusChart::typeOfCell(const std::string& cellName) {
    if (cellName == "StorageCell") return "CPU";
    if (cellName == "ProcessorCell") return "Disk";
    if (cellName == "MemoryCell") return "Memory";
    return std::nullopt;
}

SystemStatusChart::FigureList SystemStatusChart::ranked(const FigureList& figures) {
    FigureList ranked = figures;
    // Sizes are cleaned before sorting because a NaN, such as 0 / 0 gives, compares false with
    // everything and would break the ordering std::stable_sort requires.
    for (auto& [name, size] : ranked)
        if (!std::isfinite(size) || size < 0) size = 0;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return ranked;
}

std::string SystemStatusChart::colorKey(std::size_t rank) {
    return "charts-color-" + std::to_string(rank + 1);
}

// Memory sizes arrive in tenths of a gigabyte, so 84.5 becomes "8.45 GB". Other types are already
// percentages: 12.5 becomes "12.50%".
std::string SystemStatusChart::valueText(const std::string& type, double size, const std::string& gigabytes) {
    char text[64];
    if (type == "Memory") {
        std::snprintf(text, sizeof text, "%.2f ", size / 10.0);
        return text + gigabytes;
    }
    std::snprintf(text, sizeof text, "%.2f%%", size);
    return text;
}

SystemStatusChart::Look SystemStatusChart::look(const std::string& edition) {
    Look look;
    if (edition == "Quandrill") {
        look.centerFont = "HelveticaNeue-Bold";
        look.centerSize = 16;
        look.centerWhite = true;
        look.sliceSpace = 5;
        look.holeRadius = 0.65;
        look.ringRadius = 0.72;
    } else if (edition == "Tidvel") {
        look.centerFont = "Comic Sans MS";
        look.centerSize = 15;
        look.holeInCenterColor = false;
        look.holeRadius = 0;
        look.ringRadius = 0.5;
        look.whiteRing = true;
    } else {
        // Any other edition changes only the font and keeps the defaults declared in Look.
        look.centerFont = "HelveticaNeue-Bold";
    }
    return look;
}
