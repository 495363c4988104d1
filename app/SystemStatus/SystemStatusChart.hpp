#pragma once
// How the dashboard turns a figure list into a pie and its legend: the figures a pie type or a
// legend's cell identifier selects, their order (largest first, every figure kept: equal sizes
// keep the order they were read in), the colour key of each rank, the legend's value text and the
// look of the pies in each edition. Slice k and legend row k share rank k, so each swatch matches
// its slice.

#include "app/SystemStatus/SystemStatusService.hpp"

#include <cstddef>
#include <optional>
#include <string>

class SystemStatusChart {
public:
    SystemStatusChart() = delete;

    using FigureList = SystemStatusService::FigureList;

    // "CPU", "Memory" or "Disk", read anew; nothing for any other type.
    static FigureList figures(const std::string& type);
    // The pie type whose figures a legend table shows: "StorageCell" the CPU's, "ProcessorCell"
    // the disk's, "MemoryCell" the memory's; none for any other identifier.
    static std::optional<std::string> typeOfCell(const std::string& cellName);

    // Every figure, largest first; a size that is no number or below zero counts as 0.
    static FigureList ranked(const FigureList& figures);
    // The theme key of the colour of rank k (from 0): "charts-color-" followed by k + 1.
    static std::string colorKey(std::size_t rank);
    // A legend row's value: percentages with two decimals and "%"; memory in gigabytes, followed
    // by the interface language's word for them.
    static std::string valueText(const std::string& type, double size, const std::string& gigabytes = "GB");

    // The edition's pies.
    struct Look {
        std::string centerFont;
        double centerSize = 16;
        bool centerWhite = false;
        double sliceSpace = 0;
        // The hole takes the theme's centre colour, or none is drawn (clear).
        bool holeInCenterColor = true;
        double holeRadius = 0.65;
        double ringRadius = 0;
        // The ring's colour when the edition sets one (white at alpha 0.75); the view's own
        // otherwise.
        bool whiteRing = false;
    };
    static Look look(const std::string& edition);
};
