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
