/*
 * Checks the values behind the system status pies and their legends: the ranking of the figures,
 * the colour key of each rank, the legend text, the type behind a cell identifier and the look of
 * each edition. The ranking step also cleans its input, so NaN and negative sizes leave it as 0.
 * The calls are static and take plain values, so no chart has to be built.
 */
#include "app/SystemStatus/SystemStatusChart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using Figures = SystemStatusChart::FigureList;
} // namespace

// Every figure keeps its own slice and row, largest first; equal sizes stay in the order read.
TEST(SystemStatusChartTest, FiguresRankLargestFirstAndEveryOneStays) {
    // NaN compares false with every number, itself included, so it can neither be sorted reliably
    // nor matched by EXPECT_EQ; the case below expects 0 in its place.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Figures in;
        Figures out;
    };
    // Each tie case fails under an unstable sort: b and c, both 3, must keep their order behind e.
    // NaN and -3 both turn into 0 and so tie as well, leaving a before b. Names are not merged, so
    // x appears twice.
    const Case cases[] = {
        {"cpu",
         {{"System", 12.5}, {"User", 30.25}, {"Idle", 57.25}, {"Nice", 0}},
         {{"Idle", 57.25}, {"User", 30.25}, {"System", 12.5}, {"Nice", 0}}},
        {"zero in the middle", {{"a", 10}, {"b", 0}, {"c", 5}}, {{"a", 10}, {"c", 5}, {"b", 0}}},
        {"ties keep their order",
         {{"a", 2}, {"b", 3}, {"c", 3}, {"d", 1}, {"e", 4}},
         {{"e", 4}, {"b", 3}, {"c", 3}, {"a", 2}, {"d", 1}}},
        {"all equal", {{"a", 1}, {"b", 1}, {"c", 1}}, {{"a", 1}, {"b", 1}, {"c", 1}}},
        {"no number and below zero count as 0",
         {{"a", nan}, {"b", -3}, {"c", 2}},
         {{"c", 2}, {"a", 0}, {"b", 0}}},
        {"a name twice keeps both", {{"x", 1}, {"x", 2}}, {{"x", 2}, {"x", 1}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemStatusChart::ranked(c.in), c.out) << c.what;
}

// Ranks count from 0 and keys from 1. The colour follows the rank after sorting, not the name of
// the figure.
TEST(SystemStatusChartTest, RanksTakeTheColourKeysFromOne) {
    EXPECT_EQ(SystemStatusChart::colorKey(0), "charts-color-1");
    EXPECT_EQ(SystemStatusChart::colorKey(4), "charts-color-5");
    EXPECT_EQ(SystemStatusChart::colorKey(11), "charts-color-12");
}

TEST(SystemStatusChartTest, LegendValues) {
    struct Case {
        const char* type;
        double size;
        const char* text;
    };
    // CPU and Disk sizes are already percentages and are only rounded, so 99.999 shows as 100.00%.
    // Memory sizes come in tenths of a gigabyte and are divided by ten: 12.5 becomes 1.25 GB.
    const Case cases[] = {
        {"CPU", 99.999, "100.00%"}, {"CPU", 3.14159, "3.14%"},   {"Disk", 0, "0.00%"},
        {"Disk", 42.35, "42.35%"},  {"Memory", 12.5, "1.25 GB"}, {"Memory", 0, "0.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemStatusChart::valueText(c.type, c.size), c.text) << c.type << " " << c.size;
    // The optional third argument replaces the unit, here for a translated text; the number is
    // formed as before, 25 / 10 = 2.50.
    EXPECT_EQ(SystemStatusChart::valueText("Memory", 25, "Go"), "2.50 Go");
}

TEST(SystemStatusChartTest, TypesAndCellIdentifiers) {
    // The pairing crosses over: StorageCell carries the CPU pie and ProcessorCell the Disk pie, so
    // an identifier cannot be read as its type.
    EXPECT_EQ(SystemStatusChart::typeOfCell("StorageCell"), "CPU");
    EXPECT_EQ(SystemStatusChart::typeOfCell("ProcessorCell"), "Disk");
    EXPECT_EQ(SystemStatusChart::typeOfCell("MemoryCell"), "Memory");
    // Matching is exact and case-sensitive; an unknown identifier gives no type, and an unknown
    // type gives an empty figure list.
    for (const char* other : {"storageCell", "categoryCell", ""})
        EXPECT_FALSE(SystemStatusChart::typeOfCell(other)) << other;
    for (const char* other : {"cpu", "memory", "Battery", ""})
        EXPECT_TRUE(SystemStatusChart::figures(other).empty()) << other;
}

TEST(SystemStatusChartTest, EachEditionsPies) {
    const auto quandrill = SystemStatusChart::look("Quandrill");
    EXPECT_EQ(quandrill.centerFont, "HelveticaNeue-Bold");
    EXPECT_EQ(quandrill.centerSize, 16);
    EXPECT_TRUE(quandrill.centerWhite);
    EXPECT_EQ(quandrill.sliceSpace, 5);
    EXPECT_TRUE(quandrill.holeInCenterColor);
    // EXPECT_EQ compares exactly, which holds only while the radii are kept as doubles: 0.65
    // stored as a float would differ from this literal.
    EXPECT_EQ(quandrill.holeRadius, 0.65);
    EXPECT_EQ(quandrill.ringRadius, 0.72);
    EXPECT_FALSE(quandrill.whiteRing);

    const auto tidvel = SystemStatusChart::look("Tidvel");
    EXPECT_EQ(tidvel.centerFont, "Comic Sans MS");
    EXPECT_EQ(tidvel.centerSize, 15);
    EXPECT_FALSE(tidvel.centerWhite);
    EXPECT_EQ(tidvel.sliceSpace, 0);
    EXPECT_FALSE(tidvel.holeInCenterColor);
    EXPECT_EQ(tidvel.holeRadius, 0);
    EXPECT_EQ(tidvel.ringRadius, 0.5);
    EXPECT_TRUE(tidvel.whiteRing);

    // Edition names match exactly, so "tidvel" in lower case gets the same fallback look as an
    // unlisted or empty name.
    for (const char* other : {"Pelgrimond", "tidvel", ""}) {
        const auto look = SystemStatusChart::look(other);
        EXPECT_EQ(look.centerFont, "HelveticaNeue-Bold") << other;
        EXPECT_FALSE(look.centerWhite) << other;
        EXPECT_EQ(look.sliceSpace, 0) << other;
        EXPECT_TRUE(look.holeInCenterColor) << other;
        EXPECT_EQ(look.holeRadius, 0.65) << other;
        EXPECT_EQ(look.ringRadius, 0) << other;
    }
}
