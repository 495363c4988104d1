/*
 * Turns the ticks of a module's categories into a flat, ordered list of removals per category.
 * CleanPlan::take walks the rows in table order, adding either a row itself or, through
 * addTickedChildren, its ticked children, and then derives from that list what must wait, be kept
 * as a keeper or be held.
 */
#include "app/CleanPlan.hpp"

#include "app/FolderInfo.hpp"

namespace {

void addTickedChildren(const std::shared_ptr<FolderInfo>& row, std::int64_t fi,
                       std::vector<CleanPlan::Item>& items) {
    const auto count = static_cast<std::int64_t>(row->children.size());
    for (std::int64_t k = 0; k < count; ++k) {
        const auto& child = row->children[static_cast<std::size_t>(k)];
        if (child->checked == 1) items.push_back({child, fi, k});
    }
}

} // namespace

CleanPlan CleanPlan::take(const std::vector<Category>* categories, const Held& held, Groups groups) {
    CleanPlan plan;
    plan.groups = groups;
    if (!categories) return plan;
    plan.categories.reserve(categories->size());
    for (const Category& category : *categories) {
        CategoryPlan part;
        part.examined = category.state != 0;
        part.rowCount = static_cast<std::int64_t>(category.files.size());
        if (part.examined) {
            const bool localization = category.type == "Localization";
            for (std::int64_t fi = 0; fi < part.rowCount; ++fi) {
                const auto& row = category.files[static_cast<std::size_t>(fi)];
                if (row->checked == 1 && localization) {
                    // An application's own bundle is never removed here, only its ticked localisations.
                    addTickedChildren(row, fi, part.items);
                    part.localizationRows.push_back(fi);
                } else if (row->checked == 1) {
                    part.items.push_back({row, fi, -1});
                } else if (row->checked == -1) {
                    addTickedChildren(row, fi, part.items);
                }
            }
            // An application's leftovers go after its bundle, and only once it is gone.
            part.afterFirstRow = category.type == "app" && !part.items.empty() &&
                                 part.items.front().fi == 0 && part.items.front().k < 0;
            // A partly ticked row (-1) is a keeper too, as only a full tick excludes it.
            if (groups != Groups::none && !part.items.empty())
                for (const auto& row : category.files)
                    if (row->checked != 1) part.keepers.push_back(row);
        }
        if (held && !part.items.empty() && held(category))
            for (Item& item : part.items)
                item.held = true;
        // Added even when unexamined, so that a category's position here equals its position in
        // the table.
        plan.categories.push_back(std::move(part));
    }
    return plan;
}
