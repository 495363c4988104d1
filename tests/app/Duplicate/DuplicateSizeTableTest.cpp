#include "app/Duplicate/DuplicateSizeTable.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Identity = DuplicateSizeTable::Identity;

using Listed = DuplicateSizeTable::Listed;
using Seen = DuplicateSizeTable::Seen;

Listed listed(std::string path, Seen seen) {
    Listed l;
    static_cast<Seen&>(l) = seen;
    l.path = std::move(path);
    return l;
}

struct Added {
    std::int64_t size;
    std::string text;
    std::optional<Listed> listed;
};

void add(DuplicateSizeTable& table, const Added& a) {
    if (a.listed)
        table.add(a.size, a.text, a.listed->path, *a.listed);
    else
        table.add(a.size, a.text);
}

// Each entry keeps its own text and what the walk saw of it through a join of two tables and the
// sort by size: whether its folder is shared with the entry before it or not, whether its URL
// text spells its name as its path does or not, whether the walk listed it or only its text is
// known; whether it lies on its folder's device or another (a file mounted there), whether its
// status changed after its contents or with them, and whether it has one name, none read or more.
TEST(DuplicateSizeTableTest, EntriesKeepTheirTextsAndWhatTheWalkSawThroughJoinAndSort) {
    const std::vector<Added> first = {
        {300, "file:///Users/u/a/one",
         listed("/Users/u/a/one", {Identity{1, 10}, 77, Date(1.5), Date(1.5), 1})},
        {300, "file:///Users/u/a/mounted",
         listed("/Users/u/a/mounted", {Identity{9, 10}, 1ull << 63 | 5, Date(3), Date(4.25), 2})},
        {100, "file:///Users/u/a/two", std::nullopt},
        {300, "file:///Users/u/b%20c/three%20x",
         listed("/Users/u/b c/three x", {Identity{0, 0}, 0, Date(-2), Date(), 0})},
        {300, "file:///Users/u/b%20c/three",
         listed("/Users/u/b c/three", {Identity{3, 30}, ~0ull, Date(7), Date(7), 70000})},
    };
    const std::vector<Added> second = {
        {100, "file:///Users/u/b%20c/four",
         listed("/Users/u/b c/four", {Identity{~0ull, ~0ull}, 1, Date(1e9), Date(1e9 + 1e-6), UINT32_MAX})},
        {200, "no-slash", std::nullopt},
        {300, "file:///Users/u/b/", std::nullopt},
        {300, "file:///Users/u/a/one", listed("/Users/u/a/one", {Identity{1, 11}, 2, Date(2), Date(1), 1})},
        {300, "file:///Users/u/a/again",
         listed("/Users/u/a/again", {Identity{1, 12}, 3, Date(2), Date(2), 1})},
    };
    DuplicateSizeTable table, other;
    for (const Added& a : first)
        add(table, a);
    for (const Added& a : second)
        add(other, a);
    table.append(std::move(other));
    table.sortBySize();

    // By size, those of one size in the order they were added.
    const std::vector<Added> want = {first[2], second[0], second[1], first[0],  first[1],
                                     first[3], first[4],  second[2], second[3], second[4]};
    const auto expectKept = [](const DuplicateSizeTable& kept, const std::vector<Added>& want) {
        ASSERT_EQ(kept.entries().size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const DuplicateSizeTable::Entry& e = kept.entries()[i];
            EXPECT_EQ(e.size, want[i].size) << i;
            EXPECT_EQ(DuplicateSizeTable::text(e), want[i].text) << i;
            const std::optional<Listed> got = DuplicateSizeTable::listed(e);
            ASSERT_EQ(got.has_value(), want[i].listed.has_value()) << want[i].text;
            EXPECT_EQ(DuplicateSizeTable::seen(e).has_value(), want[i].listed.has_value()) << want[i].text;
            if (!got) continue;
            EXPECT_EQ(got->path, want[i].listed->path) << i;
            EXPECT_EQ(static_cast<const Seen&>(*got), static_cast<const Seen&>(*want[i].listed))
                << want[i].text;
            EXPECT_EQ(DuplicateSizeTable::seen(e), static_cast<const Seen&>(*want[i].listed)) << i;
        }
    };
    expectKept(table, want);

    // A table of some of the entries, in another order, keeps all they hold.
    const std::vector<std::size_t> some = {4, 9, 0, 3, 5, 8};
    std::vector<Added> wantSome;
    for (std::size_t i : some)
        wantSome.push_back(want[i]);
    expectKept(DuplicateSizeTable::copyOf(table, some), wantSome);
}

} // namespace
