#pragma once
// The ticked set of one module clean, taken on the main queue when the clean starts: which rows
// and children the loop removes, in the loop's order, and where each removal is recorded. Ticks
// changed while the clean runs do not reach it. The nodes are shared with the module table; the
// loop reads their url and size, which nothing changes while the module is cleaned.

#include "app/Category.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FolderInfo;

class CleanPlan {
public:
    struct Item {
        std::shared_ptr<FolderInfo> node;
        // The row's position in its category, and the child's in its row (-1 for the row itself).
        std::int64_t fi = 0;
        std::int64_t k = -1;
        // Kept by its module: left where it is and counted as not removed.
        bool held = false;
    };

    struct CategoryPlan {
        // An examined category (its state is not 0) reports a percent step for every row.
        bool examined = false;
        std::int64_t rowCount = 0;
        std::vector<Item> items;
        // Fully ticked rows of a "Localization" category: cleaned child by child, the row itself
        // recorded with what Warden was given.
        std::vector<std::int64_t> localizationRows;
        // For a group: the items left unticked. The ticked ones go only while one of these is
        // still what the group keeps (see Groups); none unticked, none kept.
        std::vector<std::shared_ptr<FolderInfo>> keepers;
        // For an application with its leftovers (an "app" category) whose first row, the bundle,
        // is ticked: the other items go only once the bundle is gone, and stay while it stays.
        bool afterFirstRow = false;
    };

    // What each category is: a list of items, a group of copies of one file, whose ticked copies
    // go only while a kept one is still the regular file it was listed as, content and status
    // unchanged, or a group of look-alike photos, whose ticked ones go while a kept one is still
    // the file listed (its identity) with the size and content date the scan saw, whatever became
    // of its mode or status since.
    enum class Groups : std::uint8_t { none, copies, lookalikes };

    std::vector<CategoryPlan> categories;
    Groups groups = Groups::none;

    // Runs on the main queue, which owns the module table. No list counts as an empty one. The
    // ticked items of a category `held` returns true for are held. With groups, each category is
    // a group and keeps its keepers.
    using Held = std::function<bool(const Category&)>;
    static CleanPlan take(const std::vector<Category>* categories, const Held& held = {},
                          Groups groups = Groups::none);
};
