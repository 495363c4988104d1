#pragma once
// The back end of the Junk File module: scans the categories of its module-table entry into rows
// with byte totals, writes them back on the main queue and hands a clean to the clean engine.

#include "app/Category.hpp"
#include "app/JunkFile/JunkFileModuleInfo.hpp"
#include "app/Services.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CleanProtocol;

class JunkFileService : public Services {
public:
    using Progress = JunkFileModuleInfo::Progress;
    using ShowPercent = JunkFileModuleInfo::ShowPercent;
    using Done = std::function<void()>;
    using FolderFilter = JunkFileModuleInfo::FolderFilter;

    static constexpr std::int64_t moduleIndex = 2;
    // The user's Pictures folder, where the Photos library lives.
    static std::string photoPath();
    static constexpr const char* newOSXPhotoAddComponentPath1 = "resources/media/face";
    static constexpr const char* newOSXPhotoAddComponentPath2 = "resources/media/master";
    static constexpr const char* oldOSXPhotoAddComponentPath1 = "resources/media/moduleresources";

    // Scans every category of the module's entry and replaces them on the main queue, then calls
    // done there. Runs on the caller's thread; every report is posted to the main queue. While the
    // module is being cleaned the scan is refused: nothing is scanned and only done is posted.
    static void scan(Progress progress, ShowPercent showPercent, Done done);

    static void scanPhoto(Category& category, const Progress& progress, const ShowPercent& showPercent);
    static void scanSystemCache(Category& category, const Progress& progress, const ShowPercent& showPercent);
    // Also the listing of the Extensions manager. The filter, when given, decides which entries
    // below the category's folders become rows.
    static void scanFolder(Category& category, const Progress& progress, const ShowPercent& showPercent,
                           const FolderFilter& filter = {});

    // What the system-cache walk keeps: items the user may delete, below the per-user levels of
    // "/var/folders".
    static bool systemCacheFilter(const URL& u, DirectoryEnumerator& e);
    // What the Photos walk keeps: regular files.
    static bool photoFilter(const std::optional<URLResourceValues>& values);

    // Starts the clean of the ticked rows and returns at once; false when the clean is refused
    // because the module is being scanned or cleaned.
    static bool cleanJunkFile(std::shared_ptr<CleanProtocol> cleanController);
};
