/*
 * Checks the tables that tie screen names, module numbers and child positions together, and the
 * functions that convert between them. Most checks read static members; one test makes a split
 * controller to take screen names apart and record which screen a module shows. That record,
 * viewStatusDict, is shared by all controllers, so the test that writes it expects zeros at the
 * start and leaves a zero behind. The last test does the same kind of check for the table of
 * scanned modules.
 */
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"

#include <gtest/gtest.h>

TEST(RightSplitControllerTable, ScreenNamesMapToChildPositionsAndBack) {
    EXPECT_EQ(RightSplitController::tabChildrenDict.size(), 21u);
    EXPECT_EQ(RightSplitController::tabChildrenDict.at("System Status Overview"), 0);
    EXPECT_EQ(RightSplitController::tabChildrenDict.at("Junk File Detail"), 3);
    EXPECT_EQ(RightSplitController::tabChildrenDict.at("Clutter Detail"), 5);
    EXPECT_EQ(RightSplitController::tabChildrenDict.at("Privacy Overview"), 18);
    EXPECT_EQ(RightSplitController::tabChildrenDict.at("cleanDoneView"), 20);
    EXPECT_EQ(RightSplitController::chilrenDict.at("TopController"), 0);
    EXPECT_EQ(RightSplitController::chilrenDict.at("BottomController"), 1);

    // Every module position round-trips, and its screens sit at 2k and 2k+1 in table order.
    const int positions[] = {0, 2, 3, 4, 6, 7, 8, 9, 10, 11};
    // k counts table entries and is not the module number, because numbers 1 and 5 have no module.
    // Duplicate, for example, is number 6 but sits at k = 4, so its screens are children 8 and 9.
    for (int k = 0; k < 10; ++k) {
        const std::string name = RightSplitController::viewNumberConvertViewName(positions[k]);
        EXPECT_EQ(RightSplitController::viewNameConvertViewNumber(name), positions[k]) << name;
        EXPECT_EQ(RightSplitController::tabChildrenDict.at(name + " Overview"), 2 * k) << name;
        EXPECT_EQ(RightSplitController::tabChildrenDict.at(name + " Detail"), 2 * k + 1) << name;
    }
}

// Unknown numbers give "None", while unknown names give 0, which is also the number of System
// Status. A caller cannot tell a failed name lookup from that module.
TEST(RightSplitControllerTable, ConversionsNeverFail) {
    struct NumberCase {
        int number;
        const char* name;
    };
    const NumberCase numbers[] = {{6, "Duplicate"}, {0, "System Status"}, {1, "None"},
                                  {5, "None"},      {12, "None"},         {-1, "None"}};
    for (const auto& c : numbers)
        EXPECT_EQ(RightSplitController::viewNumberConvertViewName(c.number), c.name);

    struct NameCase {
        const char* name;
        int number;
    };
    // The match is exact: a screen suffix, another case or an empty string all fall back to 0.
    const NameCase names[] = {{"Junk File", 2},          {"Privacy", 11},  {"System Status", 0},
                              {"Junk File Overview", 0}, {"junk file", 0}, {"", 0}};
    for (const auto& c : names)
        EXPECT_EQ(RightSplitController::viewNameConvertViewNumber(c.name), c.number) << c.name;
}

TEST(RightSplitControllerTable, SplittingAScreenNameAndRecordingIt) {
    RightSplitController split;
    using Result = std::pair<int, std::string>;
    // The first part is 0 for an overview and 1 for a detail screen. A name with neither ending
    // comes back whole with 1.
    EXPECT_EQ(split.stringDeleteOverviewOrDetail("Junk File Overview"), Result(0, "Junk File"));
    EXPECT_EQ(split.stringDeleteOverviewOrDetail("Junk File Detail"), Result(1, "Junk File"));
    EXPECT_EQ(split.stringDeleteOverviewOrDetail("cleanDoneView"), Result(1, "cleanDoneView"));

    EXPECT_EQ(split.currentRightTopController, "System Status Overview");
    EXPECT_EQ(split.currentRightBottomController, "System Status Overview");
    EXPECT_EQ(RightSplitController::viewStatusDict.size(), 10u);
    for (const auto& [name, status] : RightSplitController::viewStatusDict)
        EXPECT_EQ(status, 0) << name;

    split.viewStatusChangeStatus("Junk File Detail");
    EXPECT_EQ(RightSplitController::viewStatusDict.at("Junk File"), 1);
    split.viewStatusChangeStatus("Junk File Overview");
    EXPECT_EQ(RightSplitController::viewStatusDict.at("Junk File"), 0);
}

TEST(SystemStatusServiceTable, EightModulesStartNotScanned) {
    EXPECT_EQ(SystemStatusService::scanDict.size(), 8u);
    for (const char* key : {"Junk File", "Clutter", "LargeAndOld File", "Duplicate", "Similar", "Uninstall",
                            "Extensions", "Privacy"})
        EXPECT_EQ(SystemStatusService::scanDict.at(key), 0) << key;
    // Asked with count, because at() throws for a key that is absent.
    EXPECT_EQ(SystemStatusService::scanDict.count("Shredder"), 0u);
}
