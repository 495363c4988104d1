#include "app/Privacy/BrowserProfileLock.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "platform/foundation/AsciiCase.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/RecordLock.hpp"
#include "platform/host/HostFiles.hpp"
#include "platform/host/HostRoot.hpp"
#include "platform/host/ProcessPrograms.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

std::string inFolder(std::string folder, const std::string& name) {
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + name;
}

// The process a lock link names: its target ends with the process id, after the host's name or
// address ("host-1234", "127.0.0.1:+1234"). Nothing when it ends with no number.
std::optional<std::int64_t> namedProcess(const std::string& target) {
    const std::size_t digits = target.find_last_not_of("0123456789");
    const std::string id = digits == std::string::npos ? target : target.substr(digits + 1);
    if (id.empty()) return std::nullopt;
    return HostFiles::parseInteger(id);
}

// Whether one of the files is the folder or lies below it; the kernel names open files by their
// paths with every link resolved.
bool opensBelow(const std::vector<std::string>& files, std::string folder) {
    if (const std::optional<std::string> resolved =
            FileManager::defaultManager().resolvingSymlinksInPath(folder))
        folder = *resolved;
    folder = PathComponents::withoutTrailingSlashes(folder);
    if (folder.empty()) return false;
    for (const std::string& file : files)
        if (PathComponents::isOrLiesInside(file, folder)) return true;
    return false;
}

} // namespace

bool BrowserProfileLock::isLinkHeld(const std::string& path, const std::string& word,
                                    const std::string& folder) {
    const std::optional<std::string> target = FileManager::defaultManager().destinationOfSymbolicLink(path);
    if (!target) return false;
    const std::optional<std::int64_t> pid = namedProcess(*target);
    if (!pid || *pid == ProcessPrograms::currentProcess()) return false;
    const std::string root = HostRoot::path();
    const std::optional<ProcessPrograms::Program> program = ProcessPrograms::process(root, *pid);
    if (!program) return false;
    // Named as in the list of running applications, the browser's own program; a copy started under
    // a name of its own is told by the files of its folder it holds open.
    const std::optional<std::string> name = ProcessPrograms::nameOf(*program);
    if (name && name->find(word) != std::string::npos) return true;
    return opensBelow(ProcessPrograms::openFiles(root, *pid), folder);
}

bool BrowserProfileLock::isHeld(const std::string& word) {
    const std::string browser = AsciiCase::lowered(word);
    if (browser == "chrome") {
        const std::string data = PrivacyService::chromeDataPath();
        return isLinkHeld(inFolder(data, "SingletonLock"), "Chrome", data);
    }
    if (browser == "firefox") {
        const std::string profile = PrivacyFolderInfo::getFireFoxPath();
        if (profile.empty()) return false;
        if (RecordLock::isHeld(inFolder(profile, ".parentlock"))) return true;
        // A link with "+" is left behind at every quit; one without is the only lock there is.
        const std::string lock = inFolder(profile, "lock");
        const std::optional<std::string> target =
            FileManager::defaultManager().destinationOfSymbolicLink(lock);
        return target && target->find('+') == std::string::npos && isLinkHeld(lock, "Firefox", profile);
    }
    return false;
}
