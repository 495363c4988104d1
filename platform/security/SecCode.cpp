#include "platform/security/SecCode.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FolderDescriptor.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// A bundle's Info.plist is a few kilobytes; a client could name any file in its place.
constexpr off_t kMaxInfoPlist = 256 * 1024;
// Checks running at once; a client whose files hang a check holds one of them until it ends.
constexpr int kMaxRunningChecks = 8;

// The Info.plist of a bundle when it is a regular file of a bundle's size. The client names it,
// so nothing else is opened in its place: no link is followed to another file, and a FIFO or a
// device is refused before it is opened.
std::optional<PropertyList> readInfoPlist(const std::string& path) {
    FolderDescriptor folder;
    std::string name;
    FileDescriptor fd;
    struct stat st {};
    if (FolderDescriptor::openParent(path, folder, name) || folder.openRegularFile(name, O_RDONLY, fd, st) ||
        st.st_size > kMaxInfoPlist)
        return std::nullopt;
    return PropertyList::parse(fd.read(static_cast<std::size_t>(st.st_size)));
}

std::atomic<int> gRunningChecks{0};
} // namespace

std::optional<SecCode> SecCode::withAuditToken(const AuditToken& token, std::chrono::milliseconds limit) {
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;       // under mutex
        std::optional<SecCode> code; // under mutex
    };
    if (gRunningChecks.fetch_add(1) >= kMaxRunningChecks) {
        --gRunningChecks;
        return std::nullopt;
    }
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, token] {
            auto code = withAuditToken(token);
            {
                std::lock_guard lock(pending->mutex);
                pending->code = std::move(code);
                pending->finished = true;
            }
            pending->done.notify_all();
            --gRunningChecks;
        }).detach();
    } catch (...) {
        --gRunningChecks;
        return std::nullopt;
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_for(lock, limit, [&] { return pending->finished; })) return std::nullopt;
    return std::move(pending->code);
}

std::optional<SecCode> SecCode::withAuditToken(const AuditToken& token) {
    if (!token.isAlive()) return std::nullopt;
    const std::string proc = "/proc/" + std::to_string(token.pid()) + "/exe";
    char buf[PATH_MAX];
    ssize_t n = ::readlink(proc.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return std::nullopt;
    FileDescriptor exe(::open(proc.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat running {};
    bool ok = exe.valid() && ::fstat(exe.get(), &running) == 0;
    // Everything above was read from the process the token pins only if it is still running.
    if (!ok || !token.isAlive()) return std::nullopt;

    SecCode code;
    code.executablePath_.assign(buf, static_cast<std::size_t>(n));
    const std::string macos = PathComponents::parentFolder(code.executablePath_);
    const std::string contents = PathComponents::parentFolder(macos);
    if (PathComponents::lastName(macos) != "MacOS" || PathComponents::lastName(contents) != "Contents")
        return code;
    auto info = readInfoPlist(contents + "/Info.plist");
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
