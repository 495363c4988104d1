#include "platform/security/SecCode.hpp"

#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<SecCode> SecCode::withAuditToken(const AuditToken& token) {
    if (!token.isAlive()) return std::nullopt;
    const std::string proc = "/proc/" + std::to_string(token.pid()) + "/exe";
    char buf[PATH_MAX];
    ssize_t n = ::readlink(proc.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return std::nullopt;
    int exe = ::open(proc.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat running {};
    bool ok = exe >= 0 && ::fstat(exe, &running) == 0;
    if (exe >= 0) ::close(exe);
    // Everything above was read from the process the token pins only if it is still running.
    if (!ok || !token.isAlive()) return std::nullopt;

    SecCode code;
    code.executablePath_.assign(buf, static_cast<std::size_t>(n));
    const std::string macos = PathComponents::parentFolder(code.executablePath_);
    const std::string contents = PathComponents::parentFolder(macos);
    if (PathComponents::lastName(macos) != "MacOS" || PathComponents::lastName(contents) != "Contents")
        return code;
    auto info = PropertyList::read(contents + "/Info.plist");
    if (!info) return code;
    const std::string executable = info->string("CFBundleExecutable");
    const std::string identifier = info->string("CFBundleIdentifier");
    if (executable.empty() || identifier.empty() || executable.find('/') != std::string::npos) return code;
    struct stat named {};
    if (::stat((macos + "/" + executable).c_str(), &named) != 0) return code;
    if (named.st_dev != running.st_dev || named.st_ino != running.st_ino) return code;
    code.bundleIdentifier_ = identifier;
    return code;
}

bool SecCode::checkValidity(const SecRequirement& requirement) const {
    return bundleIdentifier_ && requirement.isSatisfiedByIdentifier(*bundleIdentifier_);
}
