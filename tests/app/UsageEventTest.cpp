// The vocabulary of usage events: the names, and titles built from the module table with nothing
// between the text and its suffix; positions outside the table or its category list give "None".
#include "app/UsageEvent.hpp"
#include "tests/app/ModuleTableSupport.hpp"

#include <gtest/gtest.h>

// The spellings do not follow one pattern: review and rescan carry a hyphenated "RE-", and change
// path, language and search have no "Button" in them. A name therefore cannot be worked out from
// its constant, and each is compared in full.
TEST(UsageEventTest, EventNames) {
    EXPECT_EQ(UsageEvent::menuButton, "MenuButtonEvent");
    EXPECT_EQ(UsageEvent::scanButton, "ScanButtonEvent");
    EXPECT_EQ(UsageEvent::reviewButton, "RE-ViewButtonEvent");
    EXPECT_EQ(UsageEvent::rescanButton, "RE-ScanButtonEvent");
    EXPECT_EQ(UsageEvent::backButton, "BackButtonEvent");
    EXPECT_EQ(UsageEvent::cleanButton, "CleanButtonEvent");
    EXPECT_EQ(UsageEvent::categoryButton, "CategoryButtonEvent");
    EXPECT_EQ(UsageEvent::changePathButton, "ChangePathEvent");
    EXPECT_EQ(UsageEvent::languageButton, "LanguageEvent");
    EXPECT_EQ(UsageEvent::searchButton, "SearchEvent");
}

TEST(UsageEventTest, TitlesFromTheModuleTable) {
    // Has to run before the cases are built, because the titles are computed while the array is
    // being initialised.
    moduletable::shippedTable();
    // The title is held as a std::string, so the comparison with the expected literal is by text
    // and not by pointer.
    struct Case {
        std::string title;
        const char* expected;
    };
    // The None rows sit on both sides of each limit: module 11 has a title and 12 does not, and -1
    // fails as well. Module 9 exists, as its clean title shows, so its None comes from the
    // category lookup, while 40 already fails at the module.
    const Case cases[] = {
        {UsageEvent::getMenuButtonName(2), "Junk File Menu Button"},
        {UsageEvent::getScanButtonName(2), "Junk File Scan Button"},
        {UsageEvent::getReviewButtonName(4), "LargeAndOld File Review Button"},
        {UsageEvent::getReScanButtonName(3), "Clutter Rescan Button"},
        {UsageEvent::getBackButtonName(8), "Uninstall Back Button"},
        {UsageEvent::getCleanButtonName(9), "Shredder Clean Button"},
        {UsageEvent::getChangePathButtonName(6), "Duplicate ChangePath Button"},
        {UsageEvent::getSearchButtonName(11), "Privacy search Button"},
        {UsageEvent::getLanguageButtonName("Deutsch"), "Deutsch ChangePath Button"},
        {UsageEvent::getCategoryScanButtonName(2, 1), "System Cache Category Button"},
        // Out of range, or no category list: "None".
        {UsageEvent::getCategoryScanButtonName(2, 7), "None Category Button"},
        {UsageEvent::getCategoryScanButtonName(2, -1), "None Category Button"},
        {UsageEvent::getCategoryScanButtonName(9, 0), "None Category Button"},
        {UsageEvent::getCategoryScanButtonName(40, 0), "None Category Button"},
        {UsageEvent::getScanButtonName(12), "None Scan Button"},
        {UsageEvent::getMenuButtonName(-1), "None Menu Button"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.title, c.expected);
}
