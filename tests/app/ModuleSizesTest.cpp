#include "app/ModuleSizes.hpp"

#include "tests/app/ModuleTableSupport.hpp"

#include <gtest/gtest.h>

using namespace moduletable;

namespace {

std::vector<std::shared_ptr<FolderInfo>>
rowsOf(const std::vector<std::pair<std::string, std::int64_t>>& rows) {
    std::vector<std::shared_ptr<FolderInfo>> out;
    for (const auto& [url, size] : rows)
        out.push_back(node(static_cast<std::int64_t>(out.size()), size, 0, {}, url));
    return out;
}

} // namespace

TEST(ModuleSizesTest, EachModuleWeighsItsCategoriesByItsOwnRule) {
    table();
    struct Case {
        std::int64_t module;
        std::vector<std::int64_t> sizes;
        std::int64_t expected;
    };
    const Case cases[] = {
        {2, {10, 20, 30}, 60},     // Junk File: every row
        {6, {100, 100, 100}, 100}, // Duplicate: one copy
        {6, {}, 0},
        {7, {10, 20, 30}, 50}, // Similar: the photos after the first
        {7, {10}, 0},
        {8, {1, 2}, 3},
    };
    for (const auto& c : cases) {
        Category category;
        for (std::int64_t size : c.sizes)
            category.files.push_back(node(0, size, 0));
        EXPECT_EQ(ModuleSizes::categorySize(c.module, category), c.expected) << c.module;
    }
}

// A file in two of Large & Old's buckets, or a photo in two similar groups, counts once in the
// module's total, as the module's own bar says it.
TEST(ModuleSizesTest, AModuleTotalCountsAFileListedTwiceOnce) {
    table();
    Category big = category(0, rowsOf({{"file:///a.iso", 500}, {"file:///b.mov", 300}}));
    Category old = category(0, rowsOf({{"file:///a.iso", 500}, {"file:///c.doc", 7}}));
    big.size = 800;
    old.size = 507;
    setCategories(4, {big, old});
    EXPECT_EQ(ModuleSizes::totalSize(4), 807);

    Category one = category(0, rowsOf({{"file:///p1.jpg", 1}, {"file:///p2.jpg", 20}}));
    Category two =
        category(0, rowsOf({{"file:///p3.jpg", 3}, {"file:///p2.jpg", 20}, {"file:///p4.jpg", 40}}));
    setCategories(7, {one, two});
    EXPECT_EQ(ModuleSizes::totalSize(7), 60);

    Category junk = category(0, rowsOf({{"file:///x", 5}}));
    junk.size = 5;
    Category more = category(0, rowsOf({{"file:///x", 5}}));
    more.size = 5;
    setCategories(2, {junk, more});
    EXPECT_EQ(ModuleSizes::totalSize(2), 10);
}
