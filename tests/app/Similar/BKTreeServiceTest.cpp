/*
 * These tests check a tree of photo hashes against a plain list searched from end to end. Random
 * photos go into both, the same queries run on both, and the path sets must agree; a few
 * hand-built trees then pin down the node layout. Queries change the tree, because an entry that
 * has been returned is left out of later ones. So a test either keeps tree and model in step,
 * query by query, or builds a fresh tree for each term.
 */
#include "app/Similar/BKTreeService.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Paths = std::set<std::string>;

// An ordered copy lets results compare equal whatever order the tree found them in.
Paths sorted(const std::unordered_set<std::string>& s) {
    return {s.begin(), s.end()};
}

struct Photo {
    std::uint64_t hash;
    std::string path;
};

// Clusters of near hashes (a few bits flipped), exact copies and loners, so that every threshold
// finds something and the tree has both deep chains and equal-hash nodes.
std::vector<Photo> randomPhotos(std::mt19937_64& rng, int clusters) {
    std::vector<Photo> photos;
    // Both ends of these ranges are included, so a cluster has at least one member.
    std::uniform_int_distribution<int> bits(0, 63), flips(0, 6), size(1, 6);
    for (int c = 0; c < clusters; ++c) {
        const std::uint64_t base = rng();
        const int n = size(rng);
        for (int i = 0; i < n; ++i) {
            std::uint64_t h = base;
            // The number of flips is drawn once, before the loop. The same bit may be drawn twice
            // and cancel out, so a member lies at most 6 bits from its base and at most 12 from
            // another member.
            for (int f = flips(rng); f > 0; --f)
                h ^= std::uint64_t{1} << bits(rng);
            photos.push_back({h, "/p/" + std::to_string(c) + "-" + std::to_string(i) + ".jpg"});
            // Members 0 and 3 get a twin with the same hash, so each cluster holds at least one
            // equal-hash pair.
            if (i % 3 == 0)
                photos.push_back({h, "/p/" + std::to_string(c) + "-" + std::to_string(i) + " copy.jpg"});
        }
    }
    // Shuffling mixes the clusters, so the root and the insertion order don't follow the way the
    // photos were made.
    std::shuffle(photos.begin(), photos.end(), rng);
    return photos;
}

// The tree's contract told plainly: one entry per distinct hash in the order first seen, holding
// every path put with it; a query takes every entry in range that no earlier query took.
class BruteForce {
public:
    explicit BruteForce(const std::vector<Photo>& photos) {
        for (const auto& p : photos) {
            auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const Entry& e) { return e.hash == p.hash; });
            if (it == entries_.end())
                entries_.push_back({p.hash, {p.path}, false});
            else
                it->paths.insert(p.path);
        }
    }
    Paths query(std::uint64_t term, int threshold, bool consume) {
        Paths found;
        for (auto& e : entries_) {
            // The bits set in the XOR are those that differ, and a distance equal to the threshold
            // still counts as in range.
            if (std::popcount(e.hash ^ term) > threshold || e.chosen) continue;
            found.insert(e.paths.begin(), e.paths.end());
            // Only entries not yet chosen get here, so storing false can't bring back one that was
            // taken.
            e.chosen = consume;
        }
        return found;
    }

private:
    struct Entry {
        std::uint64_t hash;
        Paths paths;
        bool chosen;
    };
    std::vector<Entry> entries_;
};

} // namespace

// One tree and one model live through the whole run of queries for a threshold, so a wrong take in
// one query also shows in later ones. With threshold 0, the first photo of an equal-hash pair
// returns both paths and its twin then returns none.
TEST(BKTreeServiceTest, ConsumingQueriesMatchABruteForceSearch) {
    std::mt19937_64 rng(20261226);
    for (int threshold : {0, 1, 3, 5, 8, 20}) {
        const auto photos = randomPhotos(rng, 150);
        BKTreeService tree;
        for (const auto& p : photos)
            tree.put(p.hash, p.path);
        BruteForce model(photos);
        // Two empty sets also compare equal, so this count proves that some comparisons had paths
        // in them.
        std::size_t nonEmpty = 0;
        for (const auto& p : photos) {
            std::unordered_set<std::string> results;
            // This calls the root node directly, which needs at least one earlier put; 150
            // non-empty clusters provide it.
            tree.root->query(p.hash, p.path, threshold, results);
            const Paths got = sorted(results);
            ASSERT_EQ(got, model.query(p.hash, threshold, true))
                << "threshold " << threshold << " at " << p.path;
            nonEmpty += !got.empty();
        }
        EXPECT_GT(nonEmpty, 0u) << threshold;
    }
}

// Here the model is asked not to consume and so serves all terms of a threshold, while the tree,
// which does consume, is rebuilt for each one. The thresholds run from exact match to 64, which
// takes in every hash.
TEST(BKTreeServiceTest, FreshTreeQueriesMatchABruteForceSearch) {
    std::mt19937_64 rng(7);
    const auto photos = randomPhotos(rng, 60);
    for (int threshold : {0, 2, 4, 7, 12, 32, 64}) {
        BruteForce model(photos);
        for (std::size_t i = 0; i < photos.size(); i += 5) {
            BKTreeService tree;
            for (const auto& p : photos)
                tree.put(p.hash, p.path);
            const std::uint64_t term = i % 2 ? photos[i].hash : rng(); // stored and unseen terms
            ASSERT_EQ(sorted(tree.query(term, "", threshold)), model.query(term, threshold, false))
                << "threshold " << threshold << " term " << term;
        }
    }
}

TEST(BKTreeServiceTest, EqualHashesShareOneNodeByWholePath) {
    struct Case {
        std::vector<std::string> puts;
        std::string name;
        // The paths put after the first, in order of arrival and without repeats: putting a, b, a,
        // b leaves a as name and only b here.
        std::vector<std::string> sameName;
    };
    const Case cases[] = {
        {{"/p/a.jpg"}, "/p/a.jpg", {}},
        {{"/p/a.jpg", "/p/b.jpg"}, "/p/a.jpg", {"/p/b.jpg"}},
        {{"/p/a.jpg", "/p/b.jpg", "/p/a.jpg", "/p/b.jpg"}, "/p/a.jpg", {"/p/b.jpg"}},
        // A path inside another is still another photo, in either order.
        {{"/p/a.jpg 2.jpg", "/p/a.jpg"}, "/p/a.jpg 2.jpg", {"/p/a.jpg"}},
        {{"/p/a.jpg", "/p/a.jpg 2.jpg"}, "/p/a.jpg", {"/p/a.jpg 2.jpg"}},
        {{"/p/x.png", "/p/c.png", "/p/b.png"}, "/p/x.png", {"/p/c.png", "/p/b.png"}},
    };
    for (const auto& c : cases) {
        BKTreeService tree;
        for (const auto& p : c.puts)
            tree.put(0xF0F0, p);
        // The checks below dereference the root, so the test has to stop here if there is none.
        ASSERT_TRUE(tree.root);
        EXPECT_EQ(tree.root->name, c.name);
        EXPECT_EQ(tree.root->sameName, c.sameName) << c.puts.front();
        EXPECT_TRUE(tree.root->children.empty());
        EXPECT_EQ(sorted(tree.query(0xF0F0, "", 0)), Paths(c.puts.begin(), c.puts.end()));
    }
}

// A small tree traced by hand: /deep.jpg collides with /four.jpg on edge 4 and so moves down a
// level, where 10111 and 01111 differ in 2 bits.
TEST(BKTreeServiceTest, ChildrenAreKeyedByDistanceAndQueriesConsumeThem) {
    BKTreeService tree;
    EXPECT_TRUE(tree.query(0, "", 64).empty());
    tree.put(0b0000, "/root.jpg");
    tree.put(0b1111, "/four.jpg");  // distance 4 from the root
    tree.put(0b0001, "/one.jpg");   // distance 1
    tree.put(0b10111, "/deep.jpg"); // distance 4 from the root, 2 from /four.jpg
    ASSERT_EQ(tree.root->children.size(), 2u);
    EXPECT_EQ(tree.root->children.at(4)->name, "/four.jpg");
    EXPECT_EQ(tree.root->children.at(4)->children.at(2)->name, "/deep.jpg");
    EXPECT_EQ(tree.root->children.at(1)->name, "/one.jpg");

    // Neither the root nor /four.jpg is in range, yet the grandchild within range is reached.
    EXPECT_EQ(sorted(tree.query(0b110111, "", 1)), (Paths{"/deep.jpg"}));
    // Taken once, never again; the rest stays available.
    EXPECT_TRUE(tree.query(0b10111, "", 0).empty());
    // /four.jpg is at exactly 4 and is included; /deep.jpg is at 4 too but was taken above.
    EXPECT_EQ(sorted(tree.query(0b0000, "", 4)), (Paths{"/root.jpg", "/one.jpg", "/four.jpg"}));
    EXPECT_TRUE(tree.query(0b0000, "", 64).empty());
}

TEST(BKTreeServiceTest, DistanceCountsDifferingBits) {
    EXPECT_EQ(BKTreeService::calculateHamming(0, 0), 0);
    EXPECT_EQ(BKTreeService::calculateHamming(0, ~std::uint64_t{0}), 64);
    // Only bit 63 differs, so a count cut down to 32 bits would give 0.
    EXPECT_EQ(BKTreeService::calculateHamming(0x8000000000000001, 0x1), 1);
}

TEST(BKTreeServiceTest, MadeFromATableHoldsEveryPath) {
    // Measured from hash 1 the distances are 0, 0 and 1, so threshold 2 covers the whole table,
    // including the two paths that share a hash.
    auto tree = BKTreeService::mkBKTree({{"/a.jpg", 1}, {"/b.jpg", 1}, {"/c.jpg", 3}});
    EXPECT_EQ(sorted(tree->query(1, "", 2)), (Paths{"/a.jpg", "/b.jpg", "/c.jpg"}));
}
