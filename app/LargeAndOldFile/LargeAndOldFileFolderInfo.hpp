#pragma once
// The finder of the LargeAndOld File scan: the home folder walked with the scan's filter, and every
// row placed into at most one age and at most one size category. A file of both kinds becomes two
// rows with the same URL, the walk's row in the age category and a copy in the size category.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"
#include "platform/foundation/Date.hpp"

#include <vector>

class LargeAndOldFileFolderInfo : public FolderInfo {
public:
    using FolderInfo::FolderInfo;

    // Categories in and out are in the order of LargeAndOldFileService::Kind; only the files and
    // sizes of the first four change. Runs on the caller's thread; the walk posts the reports.
    static std::vector<Category> getLargeAndOldFileInfoList(std::vector<Category> categories,
                                                            const Progress& progress,
                                                            const ShowPercent& showPercent,
                                                            const ValuesFilter& filter);

    // Places the walk's rows, in walk order, against the two limits (files dated strictly before
    // a limit are older than its span). Rows are read, not looked up on disk, except a folder row
    // (a ".zip" folder, never entered by the walk): it is first given the size of everything below
    // it, so what removing it frees is what it shows.
    static void placeRows(std::vector<Category>& categories, const NodeList& rows, Date yearLimit,
                          Date monthLimit);
};
