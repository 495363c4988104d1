#include "app/Uninstall/UninstallService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Category.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/Uninstall/UninstallFolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <mutex>
#include <set>
#include <utility>

namespace {

constexpr const char* appImage = "App_Cache";
constexpr const char* chromeName = "Google Chrome.app";
constexpr const char* chromeIdentifier = "com.google.Chrome";

// One scan's tally; touched on the main queue only.
struct Bookkeeping {
    std::vector<Category> categories;
    std::int64_t total = 0;
    std::size_t finished = 0;
    std::size_t count = 0;
};

void setModuleCategories(std::vector<Category> categories) {
    auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(UninstallService::moduleIndex) < modules.size())
        modules[static_cast<std::size_t>(UninstallService::moduleIndex)].categories = std::move(categories);
}

ImageHandle iconOf(URLResourceValues& values) {
    if (values.effectiveIcon) return std::move(*values.effectiveIcon);
    return ImageHandle::named(appImage);
}

// The category of one application: its bundle's row, then a row per leftover. Runs on the global
// queue and reads only the file system.
Category categoryFor(const std::string& appName, const std::vector<std::string>& leftovers) {
    const std::string macPath = std::string(UninstallService::path) + "/" + appName;
    const URL bundleURL = URL::fileURLWithPath(HostPaths::resolve(macPath), true);
    URLResourceValues values =
        bundleURL.resourceValues(FolderInfo::listingKeys()).value_or(URLResourceValues{});
    const std::int64_t bundleSize = FileManager::defaultManager().totalFileSize(bundleURL);
    const std::string title = values.localizedName.value_or("no name");

    FolderInfo::NodeList rows;
    rows.push_back(std::make_shared<FolderInfo>(0, title, iconOf(values), bundleSize, ColorState{}, true,
                                                values.contentModificationDate.value_or(Date::now()),
                                                bundleURL));
    rows.front()->takeIdentity(values);
    std::int64_t total = bundleSize;
    for (const std::string& leftover : leftovers) {
        bool isDirectory = false;
        FileManager::defaultManager().fileExists(leftover, isDirectory);
        const URL url = URL::fileURLWithPath(leftover, isDirectory);
        URLResourceValues v = url.resourceValues(FolderInfo::listingKeys()).value_or(URLResourceValues{});
        const bool folder = v.isDirectory.value_or(false);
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
    category.realImage = rows.front()->icon;
    category.files = std::move(rows);
    category.state = 0;
    return category;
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
    return appName == chromeName || (bundleIdentifier && *bundleIdentifier == chromeIdentifier);
}

void UninstallService::scan(Progress progress, ShowPercent showPercent, Done done) {
    // The module is being cleaned: its rows are about to change under the engine.
    if (!ModuleCleanService::beginScan(moduleIndex, done)) return;
    const std::vector<std::string> names = UninstallFolderInfo::getAppPaths();
    const float step = 1.0f / static_cast<float>(names.size() + 2);
    std::vector<std::optional<std::string>> identifiers;
    std::vector<bool> bundled;
    std::vector<std::pair<std::string, std::string>> matched;
    for (const std::string& name : names) {
        auto bundle = Bundle::atPath(HostPaths::resolve(std::string(path) + "/" + name));
        identifiers.push_back(bundle ? bundle->bundleIdentifier() : std::nullopt);
        bundled.push_back(bundle.has_value());
        if (bundle && !isChromeBrowser(name, identifiers.back()))
            matched.emplace_back(identifiers.back().value_or(""), name);
    }
    // The Library folders are read once for all applications.
    const UninstallFolderListing listing = UninstallFolderInfo::libraryListing(matched);
    AppMatchFile appMatchFile;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        DispatchQueue::main().async([progress, name] {
            if (progress) progress(name, 0);
        });
        if (isChromeBrowser(name, identifiers[i])) {
            appMatchFile[name] = UninstallFolderInfo::getChromeInfoList();
        } else if (bundled[i]) {
            const auto found =
                UninstallFolderInfo::matchAppInfoList(listing, identifiers[i].value_or(""), name);
            appMatchFile[name] = std::vector<std::string>(found.begin(), found.end());
        } else {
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
    origainData(appMatchFile, std::move(progress), std::move(showPercent), std::move(done));
}

void UninstallService::origainData(const AppMatchFile& appMatchFile, Progress progress, ShowPercent,
                                   Done done) {
    DispatchQueue::main().async([] { setModuleCategories({}); });
    auto book = std::make_shared<Bookkeeping>();
    book->count = appMatchFile.size();
    auto finish = [book, progress, done] {
        setModuleCategories(book->categories);
        ModuleCleanService::endScan(moduleIndex);
        if (progress) progress(organizeText, book->total);
        if (done) done();
    };
    if (appMatchFile.empty()) {
        DispatchQueue::main().async(finish);
        return;
    }
    for (const auto& [name, leftovers] : appMatchFile) {
        DispatchQueue::global().async([book, finish, name, leftovers] {
            Category category = categoryFor(name, leftovers);
            DispatchQueue::main().async([book, finish, category = std::move(category)]() mutable {
                category.finder = static_cast<std::int64_t>(book->categories.size());
                book->total += category.size;
                book->categories.push_back(std::move(category));
                if (++book->finished == book->count) finish();
            });
        });
    }
}

namespace {

std::mutex runningMutex;
UninstallService::RunningApplications runningApplications; // under runningMutex

// The name a running application goes by: its bundle's name without ".app".
std::string runningName(const std::string& macPath) {
    std::string name = macPath.substr(macPath.rfind('/') + 1);
    if (name.ends_with(".app")) name.resize(name.size() - 4);
    return name;
}

} // namespace

void UninstallService::setRunningApplications(RunningApplications list) {
    std::lock_guard lock(runningMutex);
    runningApplications = std::move(list);
}

bool UninstallService::cleanModule(std::shared_ptr<CleanProtocol> cleanController) {
    if (ModuleCleanService::isCleaning(moduleIndex)) return false;
    RunningApplications list;
    {
        std::lock_guard lock(runningMutex);
        list = runningApplications;
    }
    std::set<std::string> running;
    if (list)
        for (std::string& name : list())
            running.insert(std::move(name));
    auto open = [running](const Category& category) {
        return running.count(runningName(category.description)) > 0;
    };
    // An open application's files are in use: removing them would pull them from under it, and
    // the clean would report an uninstall that did not happen.
    auto& modules = AppModuleService::appModules();
    const auto at = static_cast<std::size_t>(moduleIndex);
    if (at < modules.size() && modules[at].categories)
        for (Category& category : *modules[at].categories)
            category.note = open(category) ? std::optional<std::string>(runningNote) : std::nullopt;
    return ModuleCleanService::cleanModule(moduleIndex, std::move(cleanController), open);
}
