#include "app/Duplicate/DuplicateSizeTable.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Identity = DuplicateSizeTable::Identity;

using Listed = DuplicateSizeTable::Listed;

struct Added {
    std::int64_t size;
    std::string text;
    std::optional<Listed> listed;
};

void add(DuplicateSizeTable& table, const Added& a) {
    if (a.listed)
        table.add(a.size, a.text, a.listed->path, a.listed->identity, a.listed->modified);
    else
        table.add(a.size, a.text);
}

// Each entry keeps its own text and what the walk saw of it through a join of two tables and the
// sort by size: whether its folder is shared with the entry before it or not, whether its URL
// text spells its name as its path does or not, whether the walk listed it or only its text is
// known.
TEST(DuplicateSizeTableTest, EntriesKeepTheirTextsAndWhatTheWalkSawThroughJoinAndSort) {
    const std::vector<Added> first = {
        {300, "file:///Users/u/a/one", Listed{"/Users/u/a/one", Identity{1, 10}, Date(1.5)}},
        {100, "file:///Users/u/a/two", std::nullopt},
        {300, "file:///Users/u/b%20c/three%20x", Listed{"/Users/u/b c/three x", Identity{0, 0}, Date(-2)}},
        {300, "file:///Users/u/b%20c/three", Listed{"/Users/u/b c/three", Identity{3, 30}, Date(7)}},
    };
    const std::vector<Added> second = {
        {100, "file:///Users/u/b%20c/four", Listed{"/Users/u/b c/four", Identity{~0ull, ~0ull}, Date(1e9)}},
        {200, "no-slash", std::nullopt},
        {300, "file:///Users/u/b/", std::nullopt},
        {300, "file:///Users/u/a/one", Listed{"/Users/u/a/one", Identity{1, 11}, Date(2)}},
    };
    DuplicateSizeTable table, other;
    for (const Added& a : first)
        add(table, a);
    for (const Added& a : second)
        add(other, a);
    table.append(std::move(other));
    table.sortBySize();

    // By size, those of one size in the order they were added.
    const std::vector<Added> want = {first[1], second[0], second[1], first[0],
                                     first[2], first[3],  second[2], second[3]};
    ASSERT_EQ(table.entries().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const DuplicateSizeTable::Entry& e = table.entries()[i];
        EXPECT_EQ(e.size, want[i].size) << i;
        EXPECT_EQ(DuplicateSizeTable::text(e), want[i].text) << i;
        const std::optional<Listed> listed = DuplicateSizeTable::listed(e);
        ASSERT_EQ(listed.has_value(), want[i].listed.has_value()) << want[i].text;
        EXPECT_EQ(DuplicateSizeTable::identity(e).has_value(), want[i].listed.has_value()) << want[i].text;
        if (!listed) continue;
        EXPECT_EQ(listed->path, want[i].listed->path) << i;
        EXPECT_EQ(listed->identity, want[i].listed->identity) << i;
        EXPECT_EQ(listed->modified, want[i].listed->modified) << i;
        EXPECT_EQ(DuplicateSizeTable::identity(e), want[i].listed->identity) << i;
    }
}

} // namespace
