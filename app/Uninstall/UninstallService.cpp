/*
 * Runs a scan in two halves and prepares a clean. The first half works on the caller's thread: it
 * names the applications, lets the installed and running ones claim their data, and then matches
 * each name to its leftovers. The second half sizes the applications in separate global-queue
 * tasks and gathers the results on the main queue, where the last to arrive publishes the
 * categories and ends the scan. The paths of bundles that share their data are kept from that
 * moment for the clean, which finds a category again by its description, the unresolved bundle
 * path.
 */
#include "app/Uninstall/UninstallService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Category.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/Uninstall/InstalledApplications.hpp"
#include "app/Uninstall/UninstallFolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/AsciiCase.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace {

constexpr const char* appImage = "App_Cache";
constexpr const char* chromeName = "Google Chrome.app";
constexpr const char* chromeIdentifier = "com.google.Chrome";

// One scan's tally; touched on the main queue only.
struct Bookkeeping {
    // Filled in the order the sizing tasks finish, which need not be the order of the names.
    std::vector<Category> categories;
    std::int64_t total = 0;
    std::size_t finished = 0;
    // Set before a task starts; the scan is complete when finished reaches it.
    std::size_t count = 0;
};

// The bundle paths of the applications the last scan found sharing their data with another copy;
// main queue only.
std::set<std::string>& sharingBundles() {
    // Replaced as a whole when a scan finishes and read by cleanModule, so its strings must be
    // spelled as bundlePath spells them.
    static std::set<std::string> bundles;
    return bundles;
}

// Gives the path before HostPaths::resolve: "Foo.app" becomes "/Applications/Foo.app".
// Descriptions and the sharing set both use this form, while file access resolves it first.
std::string bundlePath(const std::string& appName) {
    return std::string(UninstallService::path) + "/" + appName;
}

void setModuleCategories(std::vector<Category> categories) {
    auto& modules = AppModuleService::appModules();
    // The categories are dropped without a report when the module table has no entry at this
    // index.
    if (static_cast<std::size_t>(UninstallService::moduleIndex) < modules.size())
        modules[static_cast<std::size_t>(UninstallService::moduleIndex)].categories = std::move(categories);
}

ImageHandle iconOf(URLResourceValues& values) {
    // Moves the icon out, so it can be taken from one set of values only once; the other values
    // stay usable.
    if (values.effectiveIcon) return std::move(*values.effectiveIcon);
    return ImageHandle::named(appImage);
}

// The category of one application: its bundle's row, then a row per leftover. Runs on the global
// queue and reads only the file system.
Category categoryFor(const std::string& appName, const std::vector<std::string>& leftovers,
                     std::optional<std::string> note) {
    const std::string macPath = bundlePath(appName);
    const URL bundleURL = URL::fileURLWithPath(HostPaths::resolve(macPath), true);
    // Attributes that cannot be read become empty ones, so the application still gets a row, with
    // the fallback title and icon and the current time as its date.
    URLResourceValues values =
        bundleURL.resourceValues(FolderInfo::listingKeys()).value_or(URLResourceValues{});
    const std::int64_t bundleSize = FileManager::defaultManager().totalFileSize(bundleURL);
    const std::string title = values.localizedName.value_or("no name");

    FolderInfo::NodeList rows;
    rows.push_back(std::make_shared<FolderInfo>(0, title, iconOf(values), bundleSize, ColorState{}, true,
                                                values.contentModificationDate.value_or(Date::now()),
                                                bundleURL));
    rows.front()->takeIdentity(values);
    // Starts at the bundle's own size. A bundle of 100 bytes with leftovers of 20 and 5 gives rows
    // numbered 0, 1 and 2 and a category of 125 bytes.
    std::int64_t total = bundleSize;
    for (const std::string& leftover : leftovers) {
        // This flag only shapes the URL and stays false if the leftover has gone since matching;
        // the attributes read below decide how the row is sized.
        bool isDirectory = false;
        FileManager::defaultManager().fileExists(leftover, isDirectory);
        const URL url = URL::fileURLWithPath(leftover, isDirectory);
        URLResourceValues v = url.resourceValues(FolderInfo::listingKeys()).value_or(URLResourceValues{});
        const bool folder = v.isDirectory.value_or(false);
        // A folder is measured through its contents, a file by its own size, and an entry without
        // readable attributes counts as 0 bytes.
        const std::int64_t size = folder ? FolderInfo::getFolderSize(url) : v.fileSize.value_or(0);
        rows.push_back(std::make_shared<FolderInfo>(
            static_cast<std::int64_t>(rows.size()), v.localizedName.value_or("app"), iconOf(v), size,
            ColorState{}, folder, v.contentModificationDate.value_or(Date::now()), url));
        rows.back()->takeIdentity(v);
        total += size;
    }

    Category category;
    category.title = title;
    category.image = appImage;
    category.size = total;
    category.description = macPath;
    category.url = FolderUrl(macPath);
    category.type = "app";
    // Must come before the rows are moved into the category on the next line, since it reads the
    // first of them.
    category.realImage = rows.front()->icon;
    category.files = std::move(rows);
    category.state = 0;
    category.note = std::move(note);
    return category;
}

// The list may be installed on one thread while a scan or a clean asks for it on another.
std::mutex runningMutex;
UninstallService::RunningPrograms runningPrograms; // under runningMutex

// The program files the user's processes run now, as the host names them.
std::vector<std::string> currentPrograms() {
    UninstallService::RunningPrograms list;
    {
        // Only the copy is made under the lock. The call comes after it is released, so a slow
        // list does not block setRunningPrograms, and a list that calls it cannot deadlock.
        std::lock_guard lock(runningMutex);
        list = runningPrograms;
    }
    return list ? list() : std::vector<std::string>{};
}

} // namespace

const std::vector<std::string>& UninstallService::BLACK_LIST() {
    static const std::vector<std::string> names = {
        "Xcode.app",
        "iBook.app",
        "iMovie.app",
        "App Store.app",
        "iBooks.app",
        "Mail.app",
        "Photos.photoslibrary",
        "Messages.app",
        "Calendar.app",
        "FaceTime.app",
        "Notes.app",
        "Contacts.app",
        "System Preferences.app",
        "Font Book.app",
        "Dictionary.app",
        "Calculator.app",
        "Siri.app",
        "Automator.app",
        "Chess.app",
        "Photo Booth.app",
        "QuickTime Player.app",
        "Preview.app",
        "iTunes.app",
        "Safari.app",
        "Dashboard.app",
        "DVD Player.app",
        "Image Capture.app",
        "Launchpad.app",
        "Maps.app",
        "Mission Control.app",
        "Time Machine.app",
        "TextEdit.app",
        "Stickies.app",
        "Reminders.app",
        "Utilities",
        "Photos.app",
        "Game Center.app",
        "Quandrill.app",
        "Tidvel.app",
        "Vossmire.app",
    };
    return names;
}

const std::vector<std::string>& UninstallService::WHITE_LIST() {
    static const std::vector<std::string> prefixes = {"com.", "org.", "cx.c3", "co."};
    return prefixes;
}

bool UninstallService::isChromeBrowser(const std::string& appName,
                                       const std::optional<std::string>& bundleIdentifier) {
    // Either test is enough: a renamed bundle is still known by its identifier, and one without an
    // identifier by its name.
    return appName == chromeName || (bundleIdentifier && *bundleIdentifier == chromeIdentifier);
}

void UninstallService::scan(Progress progress, ShowPercent showPercent, Done done) {
    // The module is being cleaned: its rows are about to change under the engine.
    if (!ModuleCleanService::beginScan(moduleIndex, progress, showPercent, done)) return;
    const std::vector<std::string> names = UninstallFolderInfo::getAppPaths();
    // Two is added for the closing stages, which also keeps the divisor above zero for an empty
    // folder. With 8 applications a step is 0.1, and the scan sends nine: one for each application
    // and one with the analysing text.
    const float step = 1.0f / static_cast<float>(names.size() + 2);
    // Both lists run beside names, index for index, so every pass of the loop must append to each
    // of them.
    std::vector<std::optional<std::string>> identifiers;
    std::vector<bool> bundled;
    // Every installed application claims what is its own, offered or not, and so does every
    // application a program runs from, wherever it lies.
    InstalledApplications installed;
    for (const std::string& name : names) {
        const std::string host = HostPaths::resolve(bundlePath(name));
        auto bundle = Bundle::atPath(host);
        // An empty identifier can mean no bundle or a bundle without one; the flag on the next
        // line tells the two apart.
        identifiers.push_back(bundle ? bundle->bundleIdentifier() : std::nullopt);
        bundled.push_back(bundle.has_value());
        if (bundle) installed.add(*bundle, name);
    }
    UninstallFolderInfo::otherInstalledApplications(installed);
    // Both additions must come before sharedIdentifiers and claimFor, which work from
    // installed.all(); an application added later would claim nothing.
    installed.addRunning(currentPrograms());
    // The Library folders are read once for all applications, while the bundles inside them are
    // still being looked for.
    UninstallFolderListing listing = UninstallFolderInfo::libraryListing();
    const std::set<std::string> shared = UninstallFolderInfo::sharedIdentifiers(installed.all());
    // The claims must be in the listing before the first match. Otherwise an early application
    // could be offered entries that are closer to a later one's text.
    UninstallFolderInfo::claimFor(listing, installed.all());
    AppMatchFile appMatchFile;
    std::set<std::string> sharing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // The name is captured by value because the block may run after this loop, and names with
        // it, has ended.
        DispatchQueue::main().async([progress, name] {
            if (progress) progress(name, 0);
        });
        // Tested ahead of the browser case, so a browser installed twice also keeps its data
        // instead of getting the fixed list. The identifier is lower-cased for the look-up.
        if (bundled[i] && identifiers[i] && shared.count(AsciiCase::lowered(*identifiers[i]))) {
            // The other copy runs on the same data: only this bundle goes.
            appMatchFile[name] = {};
            sharing.insert(name);
        } else if (isChromeBrowser(name, identifiers[i])) {
            appMatchFile[name] = UninstallFolderInfo::getChromeInfoList();
        } else if (bundled[i]) {
            const auto found =
                UninstallFolderInfo::matchAppInfoList(listing, identifiers[i].value_or(""), name);
            appMatchFile[name] = std::vector<std::string>(found.begin(), found.end());
        } else {
            // An entry that does not open as a bundle is still offered, with its own row and no
            // leftovers.
            appMatchFile[name] = {};
        }
        DispatchQueue::main().async([showPercent, step] {
            if (showPercent) showPercent(step);
        });
    }
    DispatchQueue::main().async([progress, showPercent, step] {
        if (progress) progress(analyzingText, 0);
        if (showPercent) showPercent(step);
    });
    origainData(appMatchFile, std::move(progress), std::move(showPercent), std::move(done), sharing);
}

void UninstallService::origainData(const AppMatchFile& appMatchFile, Progress progress, ShowPercent,
                                   Done done, const std::set<std::string>& sharing) {
    // Posted before any sizing task starts, so on the serial main queue the old rows are cleared
    // before finish can write the new ones.
    DispatchQueue::main().async([] { setModuleCategories({}); });
    auto book = std::make_shared<Bookkeeping>();
    book->count = appMatchFile.size();
    std::set<std::string> bundles;
    // Turned from names into paths because cleanModule compares them with a category's
    // description.
    for (const std::string& name : sharing)
        bundles.insert(bundlePath(name));
    // Runs on the main queue, once per scan. The categories and the sharing set are in place and
    // the scan is ended before done is called, so done can rely on all three.
    auto finish = [book, progress, done, bundles = std::move(bundles)] {
        setModuleCategories(book->categories);
        sharingBundles() = bundles;
        ModuleCleanService::endScan(moduleIndex);
        if (progress) progress(organizeText, book->total);
        if (done) done();
    };
    // With no applications no task would ever bring the count up, so finish is posted here;
    // without it the scan would stay open and done would not be called.
    if (appMatchFile.empty()) {
        DispatchQueue::main().async(finish);
        return;
    }
    for (const auto& [name, leftovers] : appMatchFile) {
        std::optional<std::string> note;
        if (sharing.count(name)) note = sharedNote;
        // Everything is captured by value, since the map belongs to the caller and may be gone
        // when the task runs. The shared tally is only carried through here and first touched on
        // the main queue.
        DispatchQueue::global().async([book, finish, name, leftovers, note] {
            Category category = categoryFor(name, leftovers, note);
            DispatchQueue::main().async([book, finish, category = std::move(category)]() mutable {
                // The position the category is about to take, so it must be read before the push:
                // the third to arrive gets 2.
                category.finder = static_cast<std::int64_t>(book->categories.size());
                book->total += category.size;
                book->categories.push_back(std::move(category));
                // Only the last arrival matches: with three applications the tally passes 1 and 2
                // and calls finish at 3.
                if (++book->finished == book->count) finish();
            });
        });
    }
}

void UninstallService::setRunningPrograms(RunningPrograms list) {
    std::lock_guard lock(runningMutex);
    runningPrograms = std::move(list);
}

bool UninstallService::runsInside(const std::string& bundle, const std::vector<std::string>& programs) {
    std::vector<std::string> folders;
    // The bundle is tried both as given and with its links followed; a path that cannot be
    // resolved is skipped.
    for (std::optional<std::string> folder :
         {std::optional<std::string>(bundle),
          FileManager::defaultManager().resolvingSymlinksInPath(bundle)}) {
        if (!folder) continue;
        *folder = PathComponents::withoutTrailingSlashes(*folder);
        // An empty path or the root is left out, because every program lies inside the root and
        // each application would then count as open.
        if (!folder->empty() && *folder != "/") folders.push_back(*folder);
    }
    // The host names a program by its path with every link followed; the bundle may lie below one.
    return std::any_of(programs.begin(), programs.end(), [&folders](const std::string& program) {
        return std::any_of(folders.begin(), folders.end(), [&program](const std::string& folder) {
            return PathComponents::liesInside(program, folder);
        });
    });
}

bool UninstallService::cleanModule(std::shared_ptr<CleanProtocol> cleanController) {
    // Refused before any note is touched, so the rows of a clean under way keep theirs.
    if (ModuleCleanService::isCleaning(moduleIndex)) return false;
    // Asked once, so all the categories are judged by the same list of programs.
    const std::vector<std::string> programs = currentPrograms();
    // An open application's files are in use: removing them would pull them from under it, and
    // the clean would report an uninstall that did not happen.
    std::set<std::string> open;
    auto& modules = AppModuleService::appModules();
    const auto at = static_cast<std::size_t>(moduleIndex);
    if (at < modules.size() && modules[at].categories) {
        for (Category& category : *modules[at].categories) {
            // Notes start afresh at each clean, so an application closed since the last attempt
            // loses its running note. The sharing note comes back next, and the running note
            // replaces it when both apply.
            category.note = std::nullopt;
            if (sharingBundles().count(category.description)) category.note = sharedNote;
            if (runsInside(HostPaths::resolve(category.description), programs)) {
                open.insert(category.description);
                category.note = runningNote;
            }
        }
    }
    return ModuleCleanService::cleanModule(
        moduleIndex, std::move(cleanController),
        [open](const Category& category) { return open.count(category.description) > 0; });
}
