/*
 * Checks two helpers: turning URL text into a file path, and adding up size and count of the
 * ticked rows of a module. The path cases need no setup; the totals start from a module table
 * filled by hand.
 */
#include "app/Services.hpp"

#include "tests/app/ModuleTableSupport.hpp"

#include <gtest/gtest.h>

using namespace moduletable;

TEST(ServicesTest, HandleStringTurnsURLTextsIntoPaths) {
    struct Case {
        const char* text;
        const char* path;
    };
    const Case cases[] = {
        {"file:///Users/me/My%20Files/a%2Bb.txt", "/Users/me/My Files/a+b.txt"},
        {"file:///Users/me/caf%C3%A9.txt", "/Users/me/café.txt"},
        {"/Users/me/plain.txt", "/Users/me/plain.txt"},
        {"file:///a/file:///b", "/a//b"},
        {"file:///tmp/100%", ""},
        {"file:///tmp/%zz", ""},
        {"file:///tmp/%4", ""},
        {"file:///tmp/%FF", ""},       // not UTF-8
        {"file:///tmp/%C0%AF", ""},    // overlong form
        {"file:///tmp/%ED%A0%80", ""}, // surrogate
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Services::handleString(c.text), c.path) << c.text;
}

TEST(ServicesTest, TotalsFollowTheMarks) {
    table();
    // Category 0 is off: nothing in it counts, even a ticked row.
    // Category 1: a ticked row with children counts once with its own size; a mixed row counts
    // its ticked children only; a mixed child adds nothing.
    setCategories(2, {
                         category(0, {node(0, 1000, 1)}),
                         category(-1,
                                  {
                                      node(0, 10, 1, {node(0, 1, 1), node(1, 2, 1), node(2, 3, 0)}),
                                      node(1, 99, -1, {node(0, 5, 1), node(1, 7, 0), node(2, 11, 1)}),
                                      node(2, 50, -1, {node(0, 13, -1, {node(0, 13, 1)})}),
                                      node(3, 40, 0),
                                  }),
                     });
    // The first row gives 10, the second 5 + 11, the third and fourth nothing: 26 bytes in 3
    // items.
    EXPECT_EQ(Services::calculateModuleSizeAndNumber(2), std::make_pair(std::int64_t{26}, std::int64_t{3}));
}

TEST(ServicesTest, TotalsOfEmptyAndMissingModules) {
    table();
    setCategories(2, {});
    EXPECT_EQ(Services::calculateModuleSizeAndNumber(2), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    table()[3].categories.reset();
    EXPECT_EQ(Services::calculateModuleSizeAndNumber(3), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    // Index 99 lies outside the table and must give zeros like an empty module.
    EXPECT_EQ(Services::calculateModuleSizeAndNumber(99), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}
