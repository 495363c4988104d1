#include "Warden/Helper.hpp"

#include "Warden/ItemOperation.hpp"
#include "Warden/TimeCountdown.hpp"
#include "Warden/WardenLog.hpp"
#include "Warden/shredder/Shredder.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/FolderDescriptor.hpp"
#include "platform/foundation/HexDigit.hpp"
#include "platform/foundation/ItemStamp.hpp"
#include "platform/foundation/ParentFolders.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/RemovedNames.hpp"
#include "platform/foundation/ShredStamp.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/launchd/AdmittedUsers.hpp"
#include "platform/launchd/JobDescription.hpp"
#include "platform/security/SecCode.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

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

// Test seam: the launchd stand-in's environment may slow every shredded block down, so that a
// test's shred takes long on a small file.
std::chrono::milliseconds shredPause() {
    if (const char* s = std::getenv("TIDVEL_WARDEN_SHRED_BLOCK_MS")) {
        const long v = std::atol(s);
        if (v > 0 && v <= 10000) return std::chrono::milliseconds(v);
    }
    return std::chrono::milliseconds(0);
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

std::int64_t fileSizeOf(const struct stat& st) {
    return S_ISREG(st.st_mode) ? st.st_size : 0;
}

// Replaces every occurrence of `what` in s.
std::string removingAll(std::string s, const std::string& what) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
    return s;
}

using ListedStamps = std::unordered_map<std::string, std::string>;

// Each item as sent to what the client listed of it; an item sent twice keeps its first. Stamps
// that do not pair with the items would leave some unchecked, or check one against another's: the
// request is then refused whole, and nothing is given.
std::shared_ptr<const ListedStamps>
listedStamps(const char* request, const std::vector<std::string>& urls,
             const std::vector<std::string>& stamps,
             const std::shared_ptr<DeleteFilesProgressProtocol>& progress) {
    if (!stamps.empty() && stamps.size() != urls.size()) {
        NSLog(std::string("refused a ") + request + " of " + std::to_string(urls.size()) + " item" +
              (urls.size() == 1 ? "" : "s") + " sent with " + std::to_string(stamps.size()) + " stamp" +
              (stamps.size() == 1 ? "" : "s"));
        if (progress) progress->finished(false, urls);
        return nullptr;
    }
    auto listed = std::make_shared<ListedStamps>();
    for (std::size_t i = 0; i < stamps.size(); ++i)
        if (!stamps[i].empty()) listed->emplace(urls[i], stamps[i]);
    return listed;
}

// Acting with rights its client lacks, this process acts only on what the client listed and still
// is what it listed. Running as the client's own user, it has no rights the client lacks.
bool stampsNeeded(std::optional<uid_t> forUser) {
    const uid_t user = forUser.value_or(::geteuid());
    return user != 0 && user != ::geteuid();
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
      timeoutInterval(idleInterval()), shredBlockPause(shredPause()), keysToRead{"localizedName",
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
        return;
    }
    // The next installation starts again from the user who asks for it.
    ::unlink(AdmittedUsers::path(identifier).c_str());
}

bool Helper::admitsPeerUser(uid_t user) {
    std::string recordRefused;
    if (AdmittedUsers::admits(requiredString(infoDictionary(), "CFBundleIdentifier"), user, &recordRefused))
        return true;
    const std::uint64_t refused = ++refusedSinceLog_;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::int64_t last = lastRefusalLog_.load();
    if (last != now && lastRefusalLog_.compare_exchange_strong(last, now)) {
        refusedSinceLog_ -= refused;
        NSLog("refused " + std::to_string(refused) + " connection" + (refused == 1 ? "" : "s") +
              " of users whom Warden does not serve, the last of user " + std::to_string(user) +
              (recordRefused.empty() ? ""
                                     : " (the record of its users was not trusted: " + recordRefused + ")"));
    }
    return false;
}

bool Helper::shouldAcceptNewConnection(XPCListener&, XPCConnection newConnection) {
    const PropertyList& info = infoDictionary();
    const auto* clients = info.array("SMAuthorizedClients");
    auto text = clients && !clients->empty() ? (*clients)[0].stringValue() : std::nullopt;
    auto requirement = text ? SecRequirement::withString(*text) : std::nullopt;
    auto token = newConnection.auditToken();
    const pid_t pid = token ? token->pid() : -1;
    // The user is what keeps other users out, since code identity cannot be proven here.
    std::string recordRefused;
    if (!token ||
        !AdmittedUsers::admits(requiredString(info, "CFBundleIdentifier"), token->uid(), &recordRefused)) {
        NSLog("refused a connection from process " + std::to_string(pid) + " of user " +
              (token ? std::to_string(token->uid()) : std::string("unknown")) +
              ", whom Warden does not serve" +
              (recordRefused.empty() ? ""
                                     : " (the record of its users was not trusted: " + recordRefused + ")"));
        return false;
    }
    auto code = SecCode::withAuditToken(*token, std::chrono::seconds(2));
    if (!requirement || !code || !code->checkValidity(*requirement)) {
        NSLog("refused a connection from process " + std::to_string(pid) + " (" +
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
    operationFiles(urls, {}, std::move(progress), kind);
}

void Helper::operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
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
        delteFiles(urls, progress, stamps, requester());
    } else if (kind == static_cast<std::int64_t>(operaKind::shredder)) {
        shredFiles(urls, progress, stamps, requester());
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
            int hi = hexDigitValue(url[i + 1]), lo = hexDigitValue(url[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            const char decoded = static_cast<char>(hi * 16 + lo);
            // A separator inside a name would make the item another one than it shows.
            if (decoded == '/') return std::nullopt;
            path.push_back(decoded);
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

uid_t Helper::requester() {
    const auto client = XPCConnection::current();
    if (!client) return ::geteuid();
    // Admitted connections all carry their peer's token; without one, nobody's but root's is taken.
    const auto token = client->auditToken();
    return token ? token->uid() : static_cast<uid_t>(-1);
}

// Runs one delete or shred request item by item. Every entry removed and every block shredded
// counts as progress, so the watchdog only ends an item that has stopped moving.
void Helper::runItems(const std::vector<std::string>& urls,
                      const std::shared_ptr<DeleteFilesProgressProtocol>& progress, std::int64_t limit,
                      bool reportsProgress, const ItemAction& act, const GoneWith& goneWith) {
    auto watchdog = TimeCountdown::shareInstance();
    auto folders = std::make_shared<ParentFolders>();
    const std::function<void()> step = [watchdog, hook = afterStep] {
        watchdog->restartCount();
        if (hook) hook();
    };
    // Once the request is done, a failed item that names nothing may have gone with a folder
    // removed after it.
    const ItemOperation::WentWith wentWith =
        !goneWith ? ItemOperation::WentWith() : [goneWith](const std::string& path) {
            FolderDescriptor folder;
            std::string name;
            ItemStamp now;
            std::error_code ec = FolderDescriptor::openParent(path, folder, name);
            if (!ec) ec = folder.look(name, now);
            const bool gone = ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
            return gone && goneWith(path);
        };
    std::make_shared<ItemOperation>(urls, progress, wentWith)
        ->run([=, interval = progressInterval](
                  const std::string& item, const std::string& path,
                  const std::shared_ptr<ItemOperation>& operation) -> std::optional<std::int64_t> {
            std::string name;
            std::error_code error;
            const FolderDescriptor* folder = folders->folderOf(path, name, error);
            if (!folder) {
                const bool gone =
                    error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
                return gone && goneWith && goneWith(path) ? std::optional<std::int64_t>(0) : std::nullopt;
            }
            watchdog->startTimeOut(limit, item, operation->overTimeHandler());
            const Place place{item, path, *folder, name, *operation};
            if (!reportsProgress) return act(place, step);
            auto report = operation->progressReporter(interval);
            return act(place, [&step, &report] {
                step();
                report();
            });
        });
}

void Helper::delteFiles(const std::vector<std::string>& urls,
                        const std::shared_ptr<DeleteFilesProgressProtocol>& progress,
                        const std::vector<std::string>& stamps, std::optional<uid_t> forUser) {
    const auto listed = listedStamps("delete", urls, stamps, progress);
    if (!listed) return;
    // The folders this request removed whole: an item listed below one of them went with it.
    auto removedFolders = std::make_shared<std::set<std::string>>();
    const GoneWith goneWith = [removedFolders](const std::string& path) {
        if (removedFolders->count(path)) return true;
        for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1))
            if (removedFolders->count(path.substr(0, slash))) return true;
        return false;
    };
    // The names of one file that this request removed excuse the status change they made to its
    // other listed names, and nothing else.
    auto removedNames = std::make_shared<RemovedNames>();
    const uid_t user = forUser.value_or(::geteuid());
    const bool stamped = stampsNeeded(forUser);
    runItems(
        urls, progress, deleteWatchdogSeconds, false,
        [listed, removedFolders, removedNames, goneWith, user,
         stamped](const Place& at, const std::function<void()>& step) -> std::optional<std::int64_t> {
            // What is removed is what this look saw, or nothing.
            ItemStamp now;
            if (auto ec = at.folder.look(at.name, now))
                return ec == std::errc::no_such_file_or_directory && goneWith(at.path)
                           ? std::optional<std::int64_t>(0)
                           : std::nullopt;
            // Below a folder, root goes only where the requester and root alone can change
            // anything; what it leaves is named with the item, in the one form of the chain.
            FolderDescriptor::Removal how{
                step, user, [&at](const std::string& below, bool isFolder) {
                    at.operation.alsoFailed(
                        URL::fileURLWithPath(at.path + "/" + below, isFolder).absoluteString());
                }};
            const auto removeSeen = [&] { return at.folder.removeSeen(at.name, now, how); };
            if (const auto text = listed->find(at.item); text != listed->end()) {
                const std::optional<ItemStamp> stamp = ItemStamp::fromText(text->second);
                if (!stamp || !removedNames->matches(*stamp, now) || removedNames->remove(*stamp, removeSeen))
                    return std::nullopt;
            } else if (stamped || removeSeen()) {
                return std::nullopt;
            }
            if (now.type == ItemStamp::Type::folder) removedFolders->insert(at.path);
            return now.type == ItemStamp::Type::regular ? now.size : 0;
        },
        goneWith);
}

void Helper::shredFiles(const std::vector<std::string>& urls,
                        const std::shared_ptr<DeleteFilesProgressProtocol>& progress,
                        const std::vector<std::string>& stamps, std::optional<uid_t> forUser) {
    const auto listed = listedStamps("shred", urls, stamps, progress);
    if (!listed) return;
    const bool forOther = forUser && *forUser != 0;
    const uid_t user = forUser.value_or(0);
    // One folder aside serves the files of one folder in a row.
    auto aside = std::make_shared<FolderDescriptor::Aside>();
    const bool stamped = stampsNeeded(forUser);
    runItems(urls, progress, shredWatchdogSeconds, true,
             [listed, stamped, forOther, forUser, user, aside, pause = shredBlockPause](
                 const Place& at, const std::function<void()>& step) -> std::optional<std::int64_t> {
                 const auto paced = [&step, pause] {
                     if (pause.count() > 0) std::this_thread::sleep_for(pause);
                     step();
                 };
                 std::optional<ShredStamp> stamp;
                 if (const auto text = listed->find(at.item); text != listed->end()) {
                     stamp = ShredStamp::fromText(text->second);
                     if (!stamp) return std::nullopt;
                 } else if (stamped) {
                     // Without what the user's side saw, any file put at the name would pass for the one
                     // picked.
                     NSLog("refused to shred " + at.path + ", sent without a stamp");
                     return std::nullopt;
                 }
                 // Below a folder the user picked, root goes only where no third user can have put
                 // anything, as a removal for the requester goes below a listed folder.
                 const bool belowListed = forOther && stamp && stamp->below;
                 const FolderDescriptor* folder = &at.folder;
                 FolderDescriptor reached;
                 if (belowListed) {
                     std::vector<std::string> names;
                     std::string top = PathComponents::parentFolder(at.path);
                     for (std::uint32_t level = 1; level < stamp->below->depth; ++level) {
                         if (top == "/") return std::nullopt;
                         names.insert(names.begin(), PathComponents::lastName(top));
                         top = PathComponents::parentFolder(top);
                     }
                     if (auto ec = FolderDescriptor::openBelowListed(top, stamp->below->folder, names, user,
                                                                     reached)) {
                         NSLog("left " + at.path + " unshredded: " +
                               (ec == std::errc::operation_not_permitted
                                    ? std::string("a user other than its requester could have put it there")
                                    : ec.message()));
                         return std::nullopt;
                     }
                     folder = &reached;
                 }
                 const PickedCheck isPicked = [&stamp, belowListed, user](const FileDescriptor& file,
                                                                          const struct stat& st) {
                     if (!stamp) return true;
                     ItemStamp now;
                     if (FolderDescriptor::lookAt(file.get(), "", now) || !stamp->file.matches(now))
                         return false;
                     // A third user's file was not the requester's to pick.
                     return !belowListed || FolderDescriptor::isOwnedFor(st.st_uid, user);
                 };
                 std::int64_t size = 0;
                 if (shred_picked_file(*folder, at.name, isPicked, paced, forUser, *aside, size) != 1)
                     return std::nullopt;
                 return size;
             });
    // Nothing of this process stays among the user's entries once the request is done.
    aside->release();
}

namespace {
// Where a move puts an item: from a folder into its " Display" sibling, which is made when
// missing, and from a " Display" folder back into the folder named without it. The folders are
// opened from their common parent, so the rename goes between the two folders that were checked.
std::optional<std::string> moveOne(const std::string& path) {
    FolderDescriptor grand;
    std::string parentName;
    const std::string parent = PathComponents::parentFolder(path);
    const std::string name = PathComponents::lastName(path);
    if (parent == "/" || FolderDescriptor::openParent(parent, grand, parentName)) return std::nullopt;
    FolderDescriptor source, target;
    if (grand.openFolder(parentName, source)) return std::nullopt;
    std::string targetName;
    if (parentName.find(" Display") != std::string::npos) {
        targetName = removingAll(parentName, " Display");
        if (targetName.empty() || grand.openFolder(targetName, target)) return std::nullopt;
    } else {
        targetName = parentName + " Display";
        if (auto ec = grand.openFolder(targetName, target)) {
            if (ec != std::errc::no_such_file_or_directory) return std::nullopt;
            if (auto made = grand.makeFolder(targetName, 0755); made && made != std::errc::file_exists)
                return std::nullopt;
            if (grand.openFolder(targetName, target)) return std::nullopt;
        }
    }
    if (source.moveItem(name, target, name)) return std::nullopt;
    const std::string grandPath = PathComponents::parentFolder(parent);
    return grandPath + (grandPath == "/" ? "" : "/") + targetName + "/" + name;
}
} // namespace

std::pair<bool, std::vector<std::string>>
Helper::moveFiles(const std::vector<std::string>& urls,
                  const std::shared_ptr<DeleteFilesProgressProtocol>& progress) {
    bool result = true;
    std::vector<std::string> list;
    for (const auto& item : urls) {
        auto path = handleString(item);
        std::int64_t size = 0;
        std::optional<std::string> destination;
        if (path && *path != "/") {
            FolderDescriptor folder;
            std::string name;
            struct stat st {};
            if (!FolderDescriptor::openParent(*path, folder, name) && !folder.stat(name, st))
                size = fileSizeOf(st);
            destination = moveOne(*path);
        }
        if (destination) {
            list.push_back(*destination);
            if (progress) progress->processed(item, size);
        } else {
            result = false;
            list.push_back(item);
        }
    }
    return {result, list};
}
