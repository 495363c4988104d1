/*
 * Looks for a running browser in two passes, first by a word in the names of the running
 * applications, then by the lock on each browser's profile. closeBowser turns the key that
 * runningBrowserKey finds into a modal request, while the other two functions read the application
 * list directly. Nothing is kept between calls, so an answer holds only for the moment it was
 * taken.
 */
#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"

#include "app/Privacy/BrowserProfileLock.hpp"
#include "app/SettingInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Workspace.hpp"

#include <array>
#include <utility>

std::optional<std::string> RunningBrowserCheck::runningBrowserKey(Asker asker) {
    // In this order: a name holding two of the words is the earlier one's.
    const std::array<std::pair<const char*, const char*>, 3> browsers = {{
        {"Chrome", "close_chrome_browser"},
        {"Firefox", "close_firefox_browser"},
        {"Safari", asker == Asker::dashboard ? "close_safari_browser" : "Please close safari browser"},
    }};
    for (const RunningApplication& app : Workspace::shared().runningApplications()) {
        if (!app.localizedName) continue;
        // The first matching application decides: with Firefox listed before Chrome, the answer is
        // close_firefox_browser.
        for (const auto& [word, key] : browsers)
            if (app.localizedName->find(word) != std::string::npos) return std::string(key);
    }
    // A browser started under a name the list does not know still holds its profile.
    for (const auto& [word, key] : browsers)
        if (BrowserProfileLock::isHeld(word)) return std::string(key);
    return std::nullopt;
}

// Goes by names alone, so it can be false while runningBrowserKey still reports that browser by
// its profile lock.
bool RunningBrowserCheck::isRunning(const std::string& word) {
    for (const RunningApplication& app : Workspace::shared().runningApplications())
        if (app.localizedName && app.localizedName->find(word) != std::string::npos) return true;
    return false;
}

std::vector<std::string> RunningBrowserCheck::runningPrograms() {
    std::vector<std::string> programs;
    for (const RunningApplication& app : Workspace::shared().runningApplications())
        if (app.executablePath) programs.push_back(*app.executablePath);
    return programs;
}

bool RunningBrowserCheck::closeBowser(Asker asker) {
    const std::optional<std::string> key = runningBrowserKey(asker);
    if (!key) return true;
    Alert alert;
    alert.messageText = UIUtil::localizedString("Warnning");
    alert.informativeText = UIUtil::localizedString(SettingInfo::valueOf(*key));
    alert.addButton("OK");
    alert.runModal();
    // The check is not repeated after the user dismisses the alert, so the caller has to ask
    // again.
    return false;
}
