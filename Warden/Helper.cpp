#include "Warden/Helper.hpp"

#include "Warden/ItemOperation.hpp"
#include "Warden/TimeCountdown.hpp"
#include "Warden/WardenLog.hpp"
#include "Warden/shredder/Shredder.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/launchd/JobDescription.hpp"
#include "platform/security/SecCode.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern "C" const unsigned char kWardenInfoPlist[];
extern "C" const std::size_t kWardenInfoPlistSize;
extern "C" const unsigned char kWardenLaunchdPlist[];
extern "C" const std::size_t kWardenLaunchdPlistSize;

std::shared_ptr<Helper> helper;

namespace {
PropertyList embedded(const unsigned char* bytes, std::size_t size) {
    auto parsed = PropertyList::parse(std::string(reinterpret_cast<const char*>(bytes), size));
    if (!parsed || !parsed->dictionaryValue()) {
        NSLog("the embedded property lists are unreadable");
        std::abort();
    }
    return *parsed;
}

std::string requiredString(const PropertyList& plist, const char* key) {
    auto v = plist.get(key) ? plist.get(key)->stringValue() : std::nullopt;
    if (!v) {
        NSLog(std::string("the embedded bundle information has no ") + key);
        std::abort();
    }
    return *v;
}

// Test seam: the launchd stand-in's environment may shorten the idle interval.
double idleInterval() {
    if (const char* s = std::getenv("TIDVEL_WARDEN_IDLE_SECONDS")) {
        double v = std::atof(s);
        if (v > 0) return v;
    }
    return 30;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute path with its empty components dropped (so "/a/b/" names "b" in "/a", and "/a//b"
// has "/a" for its parent, as the kernel resolves it). Nothing when a component is "." or "..":
// root acts on the folder an item names, and these would make it another one, e.g. a delete of
// "/a/b/.." that empties "/a".
std::optional<std::string> plainPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t at = 0;
    while (at < path.size()) {
        if (path[at] == '/') {
            ++at;
            continue;
        }
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(at, end - at);
        if (component == "." || component == "..") return std::nullopt;
        out.push_back('/');
        out.append(component);
        at = end;
    }
    if (out.empty()) out = "/";
    return out;
}

// The file manager's test: the item exists (as itself, links not followed) and its folder may be
// written and searched by this process, the sticky rule included. st receives the item's lstat.
bool isDeletableFile(const std::string& path, struct stat& st) {
    if (path == "/") return false;
    if (::lstat(path.c_str(), &st) != 0) return false;
    const std::string parent = parentOf(path);
    if (::access(parent.c_str(), W_OK | X_OK) != 0) return false;
    // The sticky rule cannot refuse root or the item's owner, so their folder is not looked at.
    const uid_t me = ::geteuid();
    if (me != 0 && st.st_uid != me) {
        struct stat ps {};
        if (::stat(parent.c_str(), &ps) == 0 && (ps.st_mode & S_ISVTX) && ps.st_uid != me) return false;
    }
    return true;
}

bool removeEntry(int dirfd, const char* name, const std::function<void()>& onEntry, int depth);

// Empties and removes a folder that an unlink refused.
bool removeFolder(int dirfd, const char* name, const std::function<void()>& onEntry, int depth) {
    if (depth > 512) return false;
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        if (std::string_view(e->d_name) == "." || std::string_view(e->d_name) == "..") continue;
        if (!removeEntry(fd, e->d_name, onEntry, depth + 1)) ok = false;
    }
    ::closedir(dir);
    return ok && ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0;
}

// Removes an entry and, for a folder, everything in it. Links are removed, never followed.
bool removeEntry(int dirfd, const char* name, const std::function<void()>& onEntry, int depth) {
    if (onEntry) onEntry();
    if (::unlinkat(dirfd, name, 0) == 0) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    return removeFolder(dirfd, name, onEntry, depth);
}

bool removeItem(const std::string& path, const std::function<void()>& onEntry) {
    // Most items are files: one unlink does, without opening their folder.
    if (onEntry) onEntry();
    if (::unlinkat(AT_FDCWD, path.c_str(), 0) == 0) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    int dirfd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return false;
    bool ok = removeFolder(dirfd, lastComponent(path).c_str(), onEntry, 0);
    ::close(dirfd);
    return ok;
}

std::int64_t fileSizeOf(const struct stat& st) {
    return S_ISREG(st.st_mode) ? st.st_size : 0;
}

bool makeFolders(const std::string& path) {
    if (path.empty() || path == "/") return true;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!makeFolders(parentOf(path))) return false;
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Replaces every occurrence of `what` in s.
std::string removingAll(std::string s, const std::string& what) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
    return s;
}

} // namespace

const PropertyList& Helper::infoDictionary() {
    static const PropertyList info = embedded(kWardenInfoPlist, kWardenInfoPlistSize);
    return info;
}

const PropertyList& Helper::launchdPlist() {
    static const PropertyList job = embedded(kWardenLaunchdPlist, kWardenLaunchdPlistSize);
    return job;
}

std::string Helper::version() {
    return requiredString(infoDictionary(), "CFBundleVersion");
}

Helper::Helper()
    : listener(XPCListener::machServiceName(requiredString(infoDictionary(), "CFBundleIdentifier"))),
      timeoutInterval(idleInterval()), keysToRead{"localizedName",
                                                  "path",
                                                  "fileSize",
                                                  "customIcon",
                                                  "effectiveIcon",
                                                  "typeIdentifier",
                                                  "contentModificationDate",
                                                  "isDirectory",
                                                  "isPackage",
                                                  "isHidden"} {}

void Helper::run() {
    if (!listener.isValid()) {
        NSLog("no socket was handed over for the Mach service; Warden runs only under launchd");
        std::fflush(stdout);
        ::_exit(1);
    }
    listener.setDelegate(shared_from_this());
    listener.resume();
    armIdleTimer();
    int code = MainQueue::run();
    std::fflush(stdout);
    ::_exit(code);
}

void Helper::armIdleTimer() {
    const std::uint64_t generation = ++timerGeneration_;
    auto self = shared_from_this();
    DispatchQueue::main().asyncAfter(std::chrono::duration<double>(timeoutInterval), [self, generation] {
        if (generation == self->timerGeneration_) self->timeout();
    });
}

void Helper::timeout() {
    if (holdsIdleExit()) {
        // Looked at again later: a client may go away while its operation is stuck.
        armIdleTimer();
        return;
    }
    NSLog("timeout when wating for the new request");
    exitWithCode(0);
}

bool Helper::holdsIdleExit() {
    std::lock_guard lock(runningMutex_);
    for (const auto& client : running_)
        if (!client || client->isConnected()) return true;
    return false;
}

void Helper::exitWithCode(std::int64_t code) {
    if (code < INT32_MIN || code > INT32_MAX) {
        NSLog("exit code " + std::to_string(code) + " does not fit in 32 bits; not exiting");
        return;
    }
    NSLog("exit with code " + std::to_string(code));
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(static_cast<int>(code));
}

void Helper::connectWithEndpointReply(std::function<void(XPCListenerEndpoint)> reply) {
    armIdleTimer();
    NSLog("Yes it is in");
    reply(listener.endpoint());
}

void Helper::getVersionWithReply(std::function<void(std::string)> reply) {
    armIdleTimer();
    reply(version());
}

void Helper::uninstall() {
    armIdleTimer();
    const std::string identifier = requiredString(infoDictionary(), "CFBundleIdentifier");
    if (::unlink(JobDescription::toolPath(identifier).c_str()) != 0 ||
        ::unlink(JobDescription::jobPath(identifier).c_str()) != 0) {
        std::printf("error in uninstalling helper tool\n");
        std::fflush(stdout);
    }
}

bool Helper::shouldAcceptNewConnection(XPCListener&, XPCConnection newConnection) {
    const PropertyList& info = infoDictionary();
    const auto* clients = info.array("SMAuthorizedClients");
    auto text = clients && !clients->empty() ? (*clients)[0].stringValue() : std::nullopt;
    auto requirement = text ? SecRequirement::withString(*text) : std::nullopt;
    auto token = newConnection.auditToken();
    auto code = token ? SecCode::withAuditToken(*token) : std::nullopt;
    if (!requirement || !code || !code->checkValidity(*requirement)) {
        NSLog("refused a connection from process " + std::to_string(token ? token->pid() : -1) + " (" +
              (code ? code->executablePath() : std::string("unknown")) + ")");
        return false;
    }
    newConnection.setExportedInterface(HelperProtocol::interfaceWithProgress());
    newConnection.setExportedObject<HelperProtocol>(shared_from_this());
    newConnection.resume();
    return true;
}

void Helper::operationFiles(const std::vector<std::string>& urls,
                            std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind) {
    armIdleTimer();
    // A running operation holds the exit off while its client is there; its end arms the timer
    // again.
    struct Running {
        Helper& helper;
        std::list<std::optional<XPCConnection>>::iterator at;
        explicit Running(Helper& h) : helper(h) {
            std::lock_guard lock(helper.runningMutex_);
            at = helper.running_.insert(helper.running_.end(), XPCConnection::current());
        }
        ~Running() {
            {
                std::lock_guard lock(helper.runningMutex_);
                helper.running_.erase(at);
            }
            helper.armIdleTimer();
        }
    } running(*this);
    if (kind == static_cast<std::int64_t>(operaKind::delete_)) {
        delteFiles(urls, progress);
    } else if (kind == static_cast<std::int64_t>(operaKind::shredder)) {
        shredFiles(urls, progress);
    } else {
        auto [result, list] = moveFiles(urls, progress);
        if (progress) progress->finished(result, list);
    }
}

std::optional<std::string> Helper::handleString(const std::string& url) {
    static const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string path;
    path.reserve(url.size() - scheme.size());
    for (std::size_t i = scheme.size(); i < url.size(); ++i) {
        char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size()) return std::nullopt;
            int hi = hexDigit(url[i + 1]), lo = hexDigit(url[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            path.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '?' || c == '#') {
            // The encoder escapes these; raw, they would not be part of the path.
            return std::nullopt;
        } else {
            path.push_back(c);
        }
    }
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    return plainPath(path);
}

void Helper::delteFiles(const std::vector<std::string>& urls,
                        const std::shared_ptr<DeleteFilesProgressProtocol>& progress) {
    auto watchdog = TimeCountdown::shareInstance();
    std::make_shared<ItemOperation>(urls, progress)
        ->run([watchdog](const std::string& item, const std::string& path,
                         const std::shared_ptr<ItemOperation>& operation) -> std::optional<std::int64_t> {
            struct stat st {};
            if (!isDeletableFile(path, st)) return std::nullopt;
            const std::int64_t size = fileSizeOf(st);
            watchdog->startTimeOut(30, item, operation->overTimeHandler());
            if (!removeItem(path, [watchdog] { watchdog->restartCount(); })) return std::nullopt;
            return size;
        });
}

void Helper::shredFiles(const std::vector<std::string>& urls,
                        const std::shared_ptr<DeleteFilesProgressProtocol>& progress) {
    auto watchdog = TimeCountdown::shareInstance();
    std::make_shared<ItemOperation>(urls, progress)
        ->run([watchdog](const std::string& item, const std::string& path,
                         const std::shared_ptr<ItemOperation>& operation) -> std::optional<std::int64_t> {
            watchdog->startTimeOut(2, item, operation->overTimeHandler());
            if (shred_file(path.c_str(), [watchdog] { watchdog->restartCount(); }) != 1) return std::nullopt;
            struct stat st {};
            const std::int64_t size = ::lstat(path.c_str(), &st) == 0 ? fileSizeOf(st) : 0;
            if (::unlink(path.c_str()) != 0) return std::nullopt;
            return size;
        });
}

std::pair<bool, std::vector<std::string>>
Helper::moveFiles(const std::vector<std::string>& urls,
                  const std::shared_ptr<DeleteFilesProgressProtocol>& progress) {
    bool result = true;
    std::vector<std::string> list;
    for (const auto& item : urls) {
        auto path = handleString(item);
        if (!path || *path == "/") {
            result = false;
            list.push_back(item);
            continue;
        }
        struct stat st {};
        const std::int64_t size = ::lstat(path->c_str(), &st) == 0 ? fileSizeOf(st) : 0;
        const std::string name = lastComponent(*path);
        const std::string parent = parentOf(*path);
        const std::string parentName = lastComponent(parent);
        std::string target;
        bool ok = true;
        if (parentName.find(" Display") != std::string::npos) {
            target =
                parentOf(parent) + (parentOf(parent) == "/" ? "" : "/") + removingAll(parentName, " Display");
        } else {
            target = parent + " Display";
            struct stat ts {};
            if (::lstat(target.c_str(), &ts) != 0) ok = makeFolders(target);
        }
        // Root moves only into a real folder: a link in its place could point anywhere.
        struct stat ts {};
        ok = ok && ::lstat(target.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode);
        const std::string destination = target + "/" + name;
        ok = ok && ::renameat2(AT_FDCWD, path->c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0;
        if (ok) {
            list.push_back(destination);
            if (progress) progress->processed(item, size);
        } else {
            result = false;
            list.push_back(item);
        }
    }
    return {result, list};
}
