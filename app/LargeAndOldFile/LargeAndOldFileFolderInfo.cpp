#include "app/LargeAndOldFile/LargeAndOldFileFolderInfo.hpp"

#include "app/AppModuleService.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"

#include <optional>

namespace {

using Kind = LargeAndOldFileService::Kind;

void place(Category& category, const std::shared_ptr<FolderInfo>& row) {
    row->findex = static_cast<std::int64_t>(category.files.size());
    category.files.push_back(row);
    category.size += row->size;
}

std::optional<Kind> ageOf(const FolderInfo& row, Date yearLimit, Date monthLimit) {
    if (row.date < yearLimit) return Kind::LessThanYear;
    if (row.date < monthLimit) return Kind::LessThanMonth;
    return std::nullopt;
}

std::optional<Kind> sizeOf(const FolderInfo& row) {
    if (row.size > LargeAndOldFileService::midSize) return Kind::Over100M;
    if (row.size > LargeAndOldFileService::minSize) return Kind::Over5M;
    return std::nullopt;
}

std::shared_ptr<FolderInfo> copyOf(const FolderInfo& row) {
    auto copy =
        std::make_shared<FolderInfo>(0, row.name, row.icon, row.size, row.color, row.isFolder, row.date,
                                     row.url, row.isPackage, row.children, row.hidden, row.checked);
    copy->takeIdentity(row);
    return copy;
}

} // namespace

std::vector<Category> LargeAndOldFileFolderInfo::getLargeAndOldFileInfoList(std::vector<Category> categories,
                                                                            const Progress& progress,
                                                                            const ShowPercent& showPercent,
                                                                            const ValuesFilter& filter) {
    const FolderUrl root(AppModuleService::updateModuleURL(LargeAndOldFileService::defaultURL));
    const Date yearLimit(Date::now().timeIntervalSince1970 - LargeAndOldFileService::oneYear);
    const Date monthLimit(Date::now().timeIntervalSince1970 - LargeAndOldFileService::oneMonth);
    ChildrenInfo walked = filesFromDirWithFilter(root, progress, showPercent, filter);
    placeRows(categories, walked.children, yearLimit, monthLimit);
    return categories;
}

void LargeAndOldFileFolderInfo::placeRows(std::vector<Category>& categories, const NodeList& rows,
                                          Date yearLimit, Date monthLimit) {
    if (categories.size() <= static_cast<std::size_t>(Kind::LessThanMonth)) return;
    auto at = [&categories](Kind k) -> Category& { return categories[static_cast<std::size_t>(k)]; };
    for (const auto& row : rows) {
        // The walk lists a ".zip" folder without entering it, so it comes with no size. Shown as
        // empty it would be removed whole and counted as nothing freed. So, as the one exception
        // to this pass touching no files, its contents are summed here (never listed as rows),
        // and that size can put it in a size category as well as an age category.
        if (row->isFolder) row->size = FolderInfo::getFolderSize(row->url);
        std::shared_ptr<FolderInfo> sizeRow = row;
        if (auto age = ageOf(*row, yearLimit, monthLimit)) {
            place(at(*age), row);
            sizeRow = copyOf(*row);
        }
        if (auto size = sizeOf(*sizeRow)) place(at(*size), sizeRow);
    }
}
