#pragma once
// The back end of the Uninstall module: lists the applications at the top of "/Applications",
// matches each with its leftovers in the Library folders, turns every application into one
// category (the bundle's row, then one row per leftover) written back on the main queue, and hands
// a clean to the clean engine.

#include "app/FolderInfo.hpp"
#include "app/Services.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CleanProtocol;

class UninstallService : public Services {
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Done = std::function<void()>;
    using AppMatchFile = std::map<std::string, std::vector<std::string>>;

    static constexpr std::int64_t moduleIndex = 8;
    // Names of applications-folder entries never offered for removal, compared whole.
    static const std::vector<std::string>& BLACK_LIST();
    // Identifier prefixes that make a key worth the dotted pass.
    static const std::vector<std::string>& WHITE_LIST();
    static constexpr const char* path = "/Applications";

    // The progress texts of the scan's last two stages; the screens show them localised.
    static constexpr const char* analyzingText = "Analyzing Data";
    static constexpr const char* organizeText = "Organize Data";

    // Matches every application, one after another, on the caller's thread, then sizes them all
    // at once on the global queue and replaces the module's categories on the main queue before
    // done. Every report is posted to the main queue: per application its name and a percent
    // step of 1/(n + 2), then the analysing text and one more step, then the organising text with
    // the bytes found. While the module is being cleaned nothing is scanned and only done is
    // posted.
    static void scan(Progress progress, ShowPercent showPercent, Done done);
    // The sizing half of the scan, on the same thread; it sends no percent step. The applications
    // named in `sharing` have their identifier in common with another installed application: they
    // are offered without leftovers, and their rows say why (sharedNote).
    static void origainData(const AppMatchFile& appMatchFile, Progress progress, ShowPercent showPercent,
                            Done done, const std::set<std::string>& sharing = {});

    // Whether an application is the browser whose leftovers are a fixed list rather than matched:
    // by its bundle name or its identifier, so another name holding the word is matched as usual.
    static bool isChromeBrowser(const std::string& appName,
                                const std::optional<std::string>& bundleIdentifier);

    // Starts the clean of the ticked rows and returns at once; false when it is refused because
    // the module is being scanned or cleaned. An application that is running is not removed, nor
    // its leftovers: its rows stay, counted as not removed, and its row says why (runningNote).
    // The leftovers of an application whose ticked bundle stays (Warden cannot remove it either,
    // or it is not what the scan listed) stay with it, counted as not removed.
    static bool cleanModule(std::shared_ptr<CleanProtocol> cleanController);

    // The program files the user's processes run, as the host names them; the application installs
    // the check of the workspace's list, and until it does none counts as running. A scan asks it
    // too: the bundle a program runs from claims its data, wherever it lies.
    using RunningPrograms = std::function<std::vector<std::string>()>;
    static void setRunningPrograms(RunningPrograms list);
    // Whether one of the programs lies inside the bundle at a host path: an application runs while
    // anything inside it does (its helpers, its login items).
    static bool runsInside(const std::string& bundle, const std::vector<std::string>& programs);
    static constexpr const char* runningNote = "Not removed: the application is open";
    // Two copies of one application (one identifier) use the same data: uninstalling either
    // removes only its bundle.
    static constexpr const char* sharedNote = "Data kept: another copy of the application uses it";
};
