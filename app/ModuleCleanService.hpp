#pragma once
// The clean engine: removes the ticked items of one module with the user's own rights, hands what
// it cannot remove to Warden in one list per category, and prunes the cleaned entries from the
// module table when the clean ends, reporting to the module's screen through CleanProtocol.

#include "app/Category.hpp"
#include "app/CleanPlan.hpp"
#include "app/Services.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CleanManager;
class CleanProtocol;
class DeleteFilesProgressProtocol;

class ModuleCleanService : public Services {
public:
    // Starts the clean of the items of a module ticked now and returns at once; every report
    // reaches the screen later, on the main queue. Called on the main thread. A module that is
    // being scanned or cleaned is not cleaned: false, and the screen hears nothing. The ticked
    // items of every category `held` returns true for are left where they are, named among what
    // was not removed; with groups, for a module whose categories are groups of copies of one
    // file or of look-alikes (see CleanPlan). What other cleans running now take or keep is held
    // too (see RunningKeepers).
    static bool cleanModule(std::int64_t moduleIndex, std::shared_ptr<CleanProtocol> cleanService,
                            const std::function<bool(const Category&)>& held = {},
                            CleanPlan::Groups groups = CleanPlan::Groups::none);

    // The full pruning at the end of a clean: what was removed here and what Warden removed
    // leaves the module table; what Warden did not remove and is still on disk stays. Runs on the
    // main queue.
    static void updateModuleCategoryAndDetail(const std::shared_ptr<CleanManager>& cleanManager);
    static void cleanChildrenFile(const std::shared_ptr<CleanManager>& cleanManager);
    static void cleanFile(const std::shared_ptr<CleanManager>& cleanManager);
    // The pruning after Warden could not be installed: what was removed here leaves, and of what
    // was handed to Warden only what lists that Warden finished removed. Runs on the main queue.
    static void wardenInstallError(const std::shared_ptr<CleanManager>& cleanManager);

    // A module's scan and its clean never run at once. A scan entry point calls beginScan() first
    // and gives up when it returns false (the module is being cleaned); it calls endScan() on the
    // main queue once its results are written back, which sets every category's state from its
    // rows.
    static bool isCleaning(std::int64_t moduleIndex);
    // Whether any module is being cleaned, shredded or erased now; quitting would leave it half done.
    static bool isAnyCleaning();
    static bool beginScan(std::int64_t moduleIndex);
    using Progress = std::function<void(const std::string& path, std::int64_t size)>;
    using ShowPercent = std::function<void(float)>;
    // As beginScan(); a refused scan still tells `done`, on the main queue, so its screens leave
    // their scanning state. A scan asked for while the module's scan runs does not begin either:
    // it takes that scan's rows, its screen hears the running scan's reports (the percent steps
    // so far added up and the last line, then each step and line), and its `done` is told on the
    // main queue once that scan ended. A scan that begins reports through `progress` and
    // `showPercent` as they are on return, which pass every report on to the scans that join it.
    static bool beginScan(std::int64_t moduleIndex, Progress& progress, ShowPercent& showPercent,
                          std::function<void()> done);
    static void endScan(std::int64_t moduleIndex);
    // A scan's copy of its module's categories, taken on the main queue, where the table is
    // written; called from the scan's own queue.
    static std::optional<std::vector<Category>> scanCopy(std::int64_t moduleIndex);
    // Writes a scan's categories back into the table on the main queue, ends the scan there and
    // tells `done`.
    static void endScan(std::int64_t moduleIndex, std::optional<std::vector<Category>> categories,
                        std::function<void()> done);
    // A module that erases from stores of its own, without the engine, still takes the module's
    // turn: false while the module is scanned or cleaned. endClean() gives the turn back.
    static bool beginClean(std::int64_t moduleIndex);
    static void endClean(std::int64_t moduleIndex);

    // Where the clean hands a category's list: the privileged channel, or a stand-in that a test
    // scripts. An empty function restores the channel.
    using WardenDeleteFiles = std::function<void(
        const std::vector<std::string>& urls, const std::shared_ptr<DeleteFilesProgressProtocol>& delegate)>;
    static void setWardenDeleteFiles(WardenDeleteFiles handOff);

private:
    friend class CleanManager;
    // Runs on the main queue when the clean has reported its end to the screen.
    static void cleanDidEnd(std::int64_t moduleIndex);
    // Sends one list, with the stamp text of each item, through the hand-off in force; a stand-in
    // hears the items alone.
    static void handToWarden(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                             const std::shared_ptr<DeleteFilesProgressProtocol>& delegate);
};
