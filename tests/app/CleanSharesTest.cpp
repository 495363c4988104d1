#include "app/CleanShares.hpp"

#include "app/FolderInfo.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

struct Listed {
    bool folder;
    std::int64_t size;
    std::optional<std::int64_t> entries;
};

std::shared_ptr<FolderInfo> listed(const Listed& l) {
    auto n = std::make_shared<FolderInfo>(0, "n", ImageHandle(), l.size, ColorState::white(), l.folder);
    n->takeEntries(l.entries);
    return n;
}

// One examined category, each item a row of its own.
CleanPlan planOf(const std::vector<Listed>& items) {
    CleanPlan plan;
    CleanPlan::CategoryPlan c;
    c.examined = true;
    c.rowCount = static_cast<std::int64_t>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        c.items.push_back({listed(items[i]), static_cast<std::int64_t>(i), -1});
    plan.categories.push_back(std::move(c));
    return plan;
}

} // namespace

// Each item weighs the steps of its removal: a file one, a folder itself and the entries counted
// below it, an uncounted folder its bytes at the clean's bytes per counted entry.
TEST(CleanSharesTest, AnItemsShareFollowsTheStepsOfItsRemoval) {
    struct Case {
        const char* name;
        std::vector<Listed> items;
        std::vector<double> shares;
    };
    const Case cases[] = {
        {"a counted folder among files",
         {{true, 99000, 99}, {false, 10, {}}, {false, 1 << 20, {}}},
         {100.0 / 102, 1.0 / 102, 1.0 / 102}},
        {"an empty counted folder is one step", {{true, 0, 0}, {false, 5, {}}}, {0.5, 0.5}},
        {"an uncounted folder at the counted bytes per entry",
         {{true, 1000, 9}, {true, 1000 * 30, {}}}, // 1000/9 bytes per entry: 270 entries
         {10.0 / 281, 271.0 / 281}},
        {"with no folder counted, a typical cache file per entry",
         {{true, 16 * 1024 * 7, {}}, {false, 1, {}}},
         {8.0 / 9, 1.0 / 9}},
    };
    for (const auto& c : cases) {
        const CleanShares shares(planOf(c.items), {});
        double sum = 0;
        for (std::size_t i = 0; i < c.shares.size(); ++i) {
            EXPECT_NEAR(shares.item(0, i), c.shares[i], 1e-9) << c.name << " " << i;
            EXPECT_NEAR(shares.row(0, static_cast<std::int64_t>(i)), c.shares[i], 1e-9) << c.name;
            sum += shares.item(0, i);
        }
        EXPECT_NEAR(sum, 1.0, 1e-9) << c.name;
    }
}

// What the clean does not remove weighs nothing; a row takes the sum of its items, a row without
// ticked items nothing, and an unexamined category has no rows to step through.
TEST(CleanSharesTest, RowsTakeTheirItemsAndWhatIsNotRemovedWeighsNothing) {
    CleanPlan plan;
    CleanPlan::CategoryPlan rows;
    rows.examined = true;
    rows.rowCount = 3;
    rows.items.push_back({listed({false, 1, {}}), 0, 0});
    rows.items.push_back({listed({false, 1, {}}), 0, 1});
    rows.items.push_back({listed({true, 1, 3}), 2, -1}); // a later sighting
    plan.categories.push_back(std::move(rows));
    CleanPlan::CategoryPlan more;
    more.examined = true;
    more.rowCount = 1;
    more.items.push_back({listed({true, 1, 1}), 0, -1});
    plan.categories.push_back(std::move(more));
    CleanPlan::CategoryPlan off;
    off.rowCount = 4;
    plan.categories.push_back(std::move(off));

    const CleanShares shares(plan, [](std::size_t ci, std::size_t i) { return !(ci == 0 && i == 2); });
    EXPECT_DOUBLE_EQ(shares.row(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(shares.row(0, 1), 0);
    EXPECT_DOUBLE_EQ(shares.row(0, 2), 0);
    EXPECT_DOUBLE_EQ(shares.item(0, 2), 0);
    EXPECT_DOUBLE_EQ(shares.steps(0, 2), 4);
    EXPECT_DOUBLE_EQ(shares.row(1, 0), 0.5);
    EXPECT_DOUBLE_EQ(shares.row(2, 0), 0);
    EXPECT_DOUBLE_EQ(shares.row(1, 7), 0);
}
