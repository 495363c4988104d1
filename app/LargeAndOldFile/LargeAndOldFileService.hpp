#pragma once
// The back end of the LargeAndOld File module: walks the home folder for files over 5 MiB or not
// changed for more than 30 days, sorts them into the module's two size and two age categories,
// writes them back on the main queue and hands a clean to the clean engine.
//
// A file can be listed twice, in a size and in an age category, as two rows with one URL; the
// figures the module shows count such a file once.

#include "app/FilterType.hpp"
#include "app/FolderInfo.hpp"
#include "app/Services.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CleanProtocol;

class LargeAndOldFileService : public Services {
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Done = std::function<void()>;

    static constexpr std::int64_t moduleIndex = 4;
    static constexpr const char* defaultURL = "file://~/";
    // A file is large above minSize; midSize parts the two size categories.
    static constexpr std::int64_t minSize = 5'242'880;
    static constexpr std::int64_t midSize = 104'857'600;
    static constexpr double oneMonth = 2'592'000;
    static constexpr double oneYear = 31'536'000;

    // The positions of the module's categories. The age cases hold files older than their span.
    enum class Kind : int { Over100M = 0, Over5M = 1, LessThanYear = 2, LessThanMonth = 3 };
    static std::optional<Kind> kind(int rawValue);

    // Walks the home folder and replaces the module's categories on the main queue, then calls done
    // there. Runs on the caller's thread; every report is posted to the main queue. While the module
    // is being cleaned the scan is refused: nothing is walked and only done is posted.
    static void scan(Progress progress, ShowPercent showPercent, Done done);

    // What the walk lists and enters, decided from the entry's own values, against the clock.
    static FilterType largeAndOldFileFilter(const URLResourceValues& props);
    static FilterType largeAndOldFileFilter(const URLResourceValues& props, Date now);

    // Starts the clean of the ticked rows and returns at once; false when the module is being
    // scanned and the clean is refused.
    static bool cleanModule(std::shared_ptr<CleanProtocol> cleanController);

    // The module's figures with every file counted once, whichever categories list it: the bytes
    // found, and the bytes and number of files ticked. Run on the main queue.
    static std::int64_t totalSize();
    static std::pair<std::int64_t, std::int64_t> calculateSizeAndNumber();
};
