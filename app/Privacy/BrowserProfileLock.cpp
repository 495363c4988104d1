#include "app/Privacy/BrowserProfileLock.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/RecordLock.hpp"
#include "platform/host/HostFiles.hpp"
#include "platform/host/HostRoot.hpp"
#include "platform/host/ProcessPrograms.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string inFolder(std::string folder, const std::string& name) {
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + name;
}

} // namespace

bool BrowserProfileLock::isLinkHeld(const std::string& path) {
    const std::optional<std::string> target = FileManager::defaultManager().destinationOfSymbolicLink(path);
    if (!target) return false;
    // The process id ends the text, after the host's name or address.
    const std::size_t digits = target->find_last_not_of("0123456789");
    const std::string id = digits == std::string::npos ? *target : target->substr(digits + 1);
    const std::optional<std::int64_t> pid = HostFiles::parseInteger(id);
    if (id.empty() || !pid || *pid <= 0) return true;
    return ProcessPrograms::isRunning(HostRoot::path(), *pid);
}

bool BrowserProfileLock::isHeld(const std::string& word) {
    const std::string browser = lowered(word);
    if (browser == "chrome") {
        const std::string data = PrivacyService::storeOnHost("/Users/" + NSUserName() +
                                                             "/Library/Application Support/Google/Chrome");
        return isLinkHeld(inFolder(data, "SingletonLock"));
    }
    if (browser == "firefox") {
        const std::string profile = PrivacyFolderInfo::getFireFoxPath();
        if (profile.empty()) return false;
        return isLinkHeld(inFolder(profile, "lock")) || RecordLock::isHeld(inFolder(profile, ".parentlock"));
    }
    return false;
}
