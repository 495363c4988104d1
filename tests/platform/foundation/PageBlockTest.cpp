#include "platform/foundation/PageBlock.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

// A block is whole pages, at least what was asked, and keeps its bytes where they are as the
// block moves, so pointers into it stay good; a moved-from block holds nothing.
TEST(PageBlockTest, WholePagesThatStayPutAsTheBlockMoves) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t asked : {std::size_t{0}, std::size_t{1}, page, page + 1, 5 * page - 3})
        EXPECT_EQ(PageBlock(asked).size(), std::max<std::size_t>(1, (asked + page - 1) / page) * page) << asked;

    std::vector<PageBlock> blocks;
    blocks.emplace_back(100);
    char* at = blocks.back().data();
    std::memset(at, 'x', blocks.back().size());
    for (int i = 0; i < 20; ++i)
        blocks.emplace_back(page);
    EXPECT_EQ(blocks.front().data(), at);
    EXPECT_EQ(at[page - 1], 'x');

    PageBlock moved = std::move(blocks.front());
    EXPECT_EQ(moved.data(), at);
    EXPECT_EQ(blocks.front().data(), nullptr);
    EXPECT_EQ(blocks.front().size(), 0u);
    moved = std::move(blocks.back());
    EXPECT_NE(moved.data(), at);
}
