/*
 * Checks the grouping of photos whose 64-bit hashes lie close together, the size that removing
 * duplicates would free, and the direct comparison of two hashes. Photos are put into a BK-tree
 * and then queried against it in list order; a query that yields a group is turned into rows with
 * the query path first. The distance is the number of differing bits, and a group query accepts a
 * distance equal to the threshold while the direct comparison does not.
 */
#include "app/SimilarService.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Puts all photos into the tree before the first query, so that a query also finds photos that
// come later in the list. The result holds one row list per group, in query order.
Rows groupsOf(const std::vector<std::pair<std::string, std::uint64_t>>& photos, int threshold,
              bool inPictures) {
    BKTreeService tree;
    for (const auto& [path, hash] : photos)
        tree.put(hash, path);
    Rows rows;
    for (const auto& [query, found] : SimilarService::queryGroups(
             photos, tree, [=] { return threshold; }, inPictures))
        rows.push_back(SimilarService::groupRows(query, found));
    return rows;
}

} // namespace

TEST(SimilarServiceTest, PhotosFallIntoGroups) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::uint64_t>> photos; // in query order
        int threshold;
        bool inPictures;
        Rows groups;
    };
    // Distances behind the cases: 0x1, 0x3 and 0x7 lie 1, 2 and 3 bits from 0x0 and all pass
    // threshold 3, while 0xF at 4 bits does not. In the second-group case 011 and 101 are 2 bits
    // from 000 but 1 bit from 001, so only /p/b.jpg reaches them. Rows after the query sort by
    // path in byte order, not by distance, which puts UNADJUSTEDNONRAW before "a thumb".
    const Case cases[] = {
        {"nothing alike", {{"/p/a.jpg", 0x0}, {"/p/b.jpg", 0xFF}}, 3, false, {}},
        {"identical pair", {{"/p/b.jpg", 0x5}, {"/p/a.jpg", 0x5}}, 0, false, {{"/p/b.jpg", "/p/a.jpg"}}},
        {"one path inside another is still a photo of its own",
         {{"/p/a.jpg", 0x5}, {"/p/a.jpg 2.jpg", 0x5}},
         0,
         false,
         {{"/p/a.jpg", "/p/a.jpg 2.jpg"}}},
        {"query first, the rest sorted",
         {{"/p/m.jpg", 0x0}, {"/p/z.jpg", 0x1}, {"/p/b.jpg", 0x3}, {"/p/k.jpg", 0x7}},
         3,
         false,
         {{"/p/m.jpg", "/p/b.jpg", "/p/k.jpg", "/p/z.jpg"}}},
        {"beyond the threshold", {{"/p/a.jpg", 0x0}, {"/p/b.jpg", 0xF}}, 3, false, {}},
        // /p/b.jpg is taken by the first group, yet heads its own with two photos left free.
        {"a taken photo heads a second group",
         {{"/p/a.jpg", 0b000}, {"/p/b.jpg", 0b001}, {"/p/c.jpg", 0b011}, {"/p/d.jpg", 0b101}},
         1,
         false,
         {{"/p/a.jpg", "/p/b.jpg"}, {"/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}}},
        {"derived copies in Pictures only join",
         {{"/P/a thumb.jpg", 0x1}, {"/P/UNADJUSTEDNONRAW.jpg", 0x1}, {"/P/a.jpg", 0x1}},
         0,
         true,
         {{"/P/a.jpg", "/P/UNADJUSTEDNONRAW.jpg", "/P/a thumb.jpg"}}},
        {"derived copies elsewhere query as usual",
         {{"/P/a thumb.jpg", 0x1}, {"/P/a.jpg", 0x1}},
         0,
         false,
         {{"/P/a thumb.jpg", "/P/a.jpg"}}},
        {"a capital Thumb is no derived copy",
         {{"/P/a Thumb.jpg", 0x1}, {"/P/a.jpg", 0x1}},
         0,
         true,
         {{"/P/a Thumb.jpg", "/P/a.jpg"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(groupsOf(c.photos, c.threshold, c.inPictures), c.groups) << c.what;
}

TEST(SimilarServiceTest, ThresholdIsReadForEveryQuery) {
    const std::vector<std::pair<std::string, std::uint64_t>> photos{
        {"/p/a.jpg", 0x0}, {"/p/b.jpg", 0x3}, {"/p/c.jpg", 0xF00}, {"/p/d.jpg", 0xF03}};
    BKTreeService tree;
    for (const auto& [path, hash] : photos)
        tree.put(hash, path);
    // Counts one threshold read per photo, including the queries that form no group. With
    // threshold 2 the query of /p/b.jpg does reach /p/a.jpg, but that photo was taken by its own
    // query, so only one free photo is left and no group forms.
    int reads = 0;
    // The settings widen after the first query: /p/a.jpg took only itself, /p/c.jpg finds /p/d.jpg
    // at distance 2.
    const auto groups = SimilarService::queryGroups(
        photos, tree, [&] { return reads++ == 0 ? 1 : 2; }, false);
    EXPECT_EQ(reads, 4);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "/p/c.jpg");
    EXPECT_EQ(SimilarService::groupRows(groups[0].first, groups[0].second),
              (std::vector<std::string>{"/p/c.jpg", "/p/d.jpg"}));
}

// The queried photo is not in the tree itself, so even threshold 64, the largest distance two
// 64-bit hashes can have, finds nothing.
TEST(SimilarServiceTest, EmptyTreeMakesNoGroup) {
    BKTreeService tree;
    EXPECT_TRUE(SimilarService::queryGroups(
                    {{"/p/a.jpg", 0}}, tree, [] { return 64; }, false)
                    .empty());
}

TEST(SimilarServiceTest, RemovableSizeCountsEveryPathOnce) {
    // Powers of ten let each digit of a total show how often that path was counted.
    const std::map<std::string, std::int64_t> sizes{{"/a", 1}, {"/b", 10}, {"/c", 100}, {"/d", 1000}};
    const auto sizeOf = [&](const std::string& p) { return sizes.at(p); };
    struct Case {
        Rows groups;
        std::int64_t total;
    };
    // The first path of a group is the one kept and adds nothing there. In the third case /b
    // counts 10 through the first group although it heads the second, giving 10 + 100 + 1000; in
    // the last case /b is in both groups but counts once, giving 10 + 100.
    const Case cases[] = {
        {{}, 0},
        {{{"/a", "/b"}}, 10},
        {{{"/a", "/b"}, {"/b", "/c", "/d"}}, 1110},
        {{{"/a", "/b", "/c"}, {"/d", "/b"}}, 110},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimilarService::removableSize(c.groups, sizeOf), c.total) << c.total;
}

TEST(SimilarServiceTest, HammingResultHoldsBelowTheThresholdOnly) {
    struct Case {
        std::uint64_t pic1, pic2;
        std::int64_t threshold;
        bool similar;
    };
    // The outer bits are covered too: all ones against 0 differ in 64 bits, so only 65 accepts
    // them, and 1 << 63 against 1 differs in two bits, which is below 3.
    const Case cases[] = {
        {0, 0, 1, true},
        {0, 0, 0, false},     // nothing is below 0
        {0b111, 0, 3, false}, // three bits apart: not below 3, where a query takes it
        {0b111, 0, 4, true},
        {~std::uint64_t{0}, 0, 64, false},
        {~std::uint64_t{0}, 0, 65, true},
        {std::uint64_t{1} << 63, 1, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimilarService::getHammingResult(c.pic1, c.pic2, c.threshold), c.similar)
            << std::hex << c.pic1 << " " << c.pic2 << " " << std::dec << c.threshold;
}
