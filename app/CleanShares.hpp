#pragma once
// What each item of a clean weighs in its bar: the work its removal takes. A file is one entry to
// remove; a folder is itself and every entry below it, as the scan that sized it counted them, so
// a cache folder of a hundred thousand files fills most of the bar while it goes and a small file
// beside it hardly moves it. A folder whose entries no scan counted weighs as many entries as its
// bytes would make, at the bytes per entry of the counted folders of the clean (or of a typical
// cache file when none was counted).
//
// The shares of all items add up to the whole, 1; a row's share is the sum of its items'.

#include "app/CleanPlan.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class FolderInfo;

class CleanShares {
public:
    // Whether the item at (category, position) is removed by the clean at all; one that is not (a
    // later sighting of an item listed twice) weighs nothing.
    using Removes = std::function<bool(std::size_t ci, std::size_t i)>;

    CleanShares() = default;
    CleanShares(const CleanPlan& plan, const Removes& removes);

    // The item's part of the whole.
    double item(std::size_t ci, std::size_t i) const { return items_[ci][i]; }
    // The steps its removal takes: the calls a removal makes before the item and before each entry
    // inside it, as far as the scan knew them; at least 1.
    double steps(std::size_t ci, std::size_t i) const { return steps_[ci][i]; }
    // The part of the whole of row fi of category ci: its items' shares; 0 for a row with none.
    double row(std::size_t ci, std::int64_t fi) const;

    // The steps a node's removal takes, given what one entry of an uncounted folder weighs.
    static double stepsOf(const FolderInfo& node, double bytesPerEntry);

private:
    std::vector<std::vector<double>> items_;
    std::vector<std::vector<double>> steps_;
    std::vector<std::vector<double>> rows_; // of examined categories only
};
