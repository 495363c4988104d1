#include "app/Duplicate/DuplicateSizeTable.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Identity = DuplicateSizeTable::Identity;

struct Added {
    std::int64_t size;
    std::string text;
    std::optional<Identity> identity;
};

// Each entry keeps its own text and identity through a join of two tables and the sort by size,
// whether its folder part is shared with the entry before it or not, with or without an identity.
TEST(DuplicateSizeTableTest, EntriesKeepTheirTextsAndIdentitiesThroughJoinAndSort) {
    const std::vector<Added> first = {
        {300, "file:///Users/u/a/one", Identity{1, 10}},
        {100, "file:///Users/u/a/two", std::nullopt},
        {300, "file:///Users/u/b/three%20x", Identity{0, 0}},
    };
    const std::vector<Added> second = {
        {100, "file:///Users/u/b/four", Identity{~0ull, ~0ull}},
        {200, "no-slash", Identity{2, 20}},
        {300, "file:///Users/u/b/", std::nullopt},
    };
    DuplicateSizeTable table, other;
    for (const Added& a : first)
        table.add(a.size, a.text, a.identity);
    for (const Added& a : second)
        other.add(a.size, a.text, a.identity);
    table.append(std::move(other));
    table.sortBySize();

    // By size, those of one size in the order they were added.
    const std::vector<Added> want = {first[1], second[0], second[1], first[0], first[2], second[2]};
    ASSERT_EQ(table.entries().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const DuplicateSizeTable::Entry& e = table.entries()[i];
        EXPECT_EQ(e.size, want[i].size) << i;
        EXPECT_EQ(DuplicateSizeTable::text(e), want[i].text) << i;
        EXPECT_EQ(DuplicateSizeTable::identity(e), want[i].identity) << want[i].text;
    }
}

} // namespace
