/*
 * Turns a clean plan into fractions of one progress bar. The constructor first derives an average
 * entry size, then weighs each item in steps, and only after that divides by the total, since no
 * share is known until the last item is weighed. Row shares are summed from the finished item
 * shares, and row() reads them back.
 */
#include "app/CleanShares.hpp"

#include "app/FolderInfo.hpp"

#include <algorithm>

namespace {

// What an uncounted folder's entry weighs when the clean counted none: a small cache file.
constexpr double kTypicalEntryBytes = 16 * 1024;

// Bytes per entry of the counted folders among the items, or the typical size.
double bytesPerEntry(const CleanPlan& plan) {
    double bytes = 0;
    double entries = 0;
    for (const auto& category : plan.categories)
        for (const auto& item : category.items)
            if (item.node->isFolder && item.node->entries && *item.node->entries > 0) {
                bytes += static_cast<double>(std::max<std::int64_t>(item.node->size, 0));
                entries += static_cast<double>(*item.node->entries);
            }
    // Pooled over the folders, so big ones count for more: 3000 bytes in 10 entries and 1000 in 30
    // give 4000 / 40 = 100.
    return bytes > 0 && entries > 0 ? bytes / entries : kTypicalEntryBytes;
}

} // namespace

double CleanShares::stepsOf(const FolderInfo& node, double bytesPerEntry) {
    if (!node.isFolder) return 1;
    if (node.entries) return 1 + static_cast<double>(std::max<std::int64_t>(*node.entries, 0));
    const double bytes = static_cast<double>(std::max<std::int64_t>(node.size, 0));
    // An uncounted folder of 1 MiB at 16 KiB per entry weighs 1 + 64 = 65 steps.
    return 1 + (bytesPerEntry > 0 ? bytes / bytesPerEntry : 0);
}

CleanShares::CleanShares(const CleanPlan& plan, const Removes& removes) {
    const double perEntry = bytesPerEntry(plan);
    const std::size_t n = plan.categories.size();
    items_.resize(n);
    steps_.resize(n);
    rows_.resize(n);
    double total = 0;
    for (std::size_t ci = 0; ci < n; ++ci) {
        const auto& items = plan.categories[ci].items;
        items_[ci].assign(items.size(), 0.0);
        steps_[ci].assign(items.size(), 1.0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            steps_[ci][i] = stepsOf(*items[i].node, perEntry);
            // An item left out keeps its step count but adds nothing to the total.
            if (!removes || removes(ci, i)) items_[ci][i] = steps_[ci][i];
            total += items_[ci][i];
        }
    }
    for (std::size_t ci = 0; ci < n; ++ci) {
        const auto& category = plan.categories[ci];
        // Other categories keep an empty row list, which the bounds check below and row() both
        // rely on.
        if (category.examined && category.rowCount > 0)
            rows_[ci].assign(static_cast<std::size_t>(category.rowCount), 0.0);
        for (std::size_t i = 0; i < category.items.size(); ++i) {
            double& share = items_[ci][i];
            // With nothing to remove the total is 0, and dividing would give NaN.
            share = total > 0 ? share / total : 0;
            const std::int64_t fi = category.items[i].fi;
            if (fi >= 0 && static_cast<std::size_t>(fi) < rows_[ci].size())
                rows_[ci][static_cast<std::size_t>(fi)] += share;
        }
    }
}

double CleanShares::row(std::size_t ci, std::int64_t fi) const {
    if (ci >= rows_.size() || fi < 0 || static_cast<std::size_t>(fi) >= rows_[ci].size()) return 0;
    return rows_[ci][static_cast<std::size_t>(fi)];
}
