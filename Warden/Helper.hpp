#pragma once
// Warden's one service object: it listens on its Mach service, admits only the clients that its
// authorized-client requirement names, hands out the endpoint of its listener, and deletes,
// shreds or moves lists of items as root, reporting each item and the result on the progress
// proxy of the request.
//
// Warden exits when idle: every request puts the exit off by the idle interval again, and a
// running operation holds it off until the operation has sent its result or its client is gone.

#include "Warden/HelperProtocol.hpp"
#include "Warden/shredder/Shredder.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/xpc/XPCListener.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class FolderDescriptor;
class ItemOperation;

class Helper : public HelperProtocol,
               public XPCListenerDelegate,
               public std::enable_shared_from_this<Helper> {
public:
    enum class operaKind : std::int64_t { delete_ = 1, shredder = 2, move = 4 };

    Helper();

    // The embedded bundle information and launchd job of this executable.
    static const PropertyList& infoDictionary();
    static const PropertyList& launchdPlist();
    static std::string version();

    // Resumes the listener, arms the idle timer and runs the main run loop; does not return.
    [[noreturn]] void run();
    // Runs on the main queue when the idle interval has passed.
    void timeout();

    void connectWithEndpointReply(std::function<void(XPCListenerEndpoint)> reply) override;
    void getVersionWithReply(std::function<void(std::string)> reply) override;
    void uninstall() override;
    void exitWithCode(std::int64_t code) override;
    void operationFiles(const std::vector<std::string>& urls,
                        std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind) override;
    // A delete and a shred check the stamps: an item whose stamp does not read, or that is no
    // longer what its stamp says, is not removed and fails.
    void operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                        std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind) override;

    bool shouldAcceptNewConnection(XPCListener& listener, XPCConnection newConnection) override;
    // Root and the admitted users; any other user's connections are closed as they arrive, so that
    // no number of them takes the places or the time that clients are served with.
    bool admitsPeerUser(uid_t user) override;

    // For a user (none: this process's own), as whose request the delete runs: for a user other
    // than root, below a folder it removes, only what no user but that one and root can change
    // goes, and what is left below a listed item is named after it as failed too; an item without
    // a stamp is refused to a user other than root and this process's own. An item gone with a
    // folder the request removed counts as removed, whatever its stamp or spelling.
    void delteFiles(const std::vector<std::string>& urls,
                    const std::shared_ptr<DeleteFilesProgressProtocol>& progress,
                    const std::vector<std::string>& stamps = {}, std::optional<uid_t> forUser = std::nullopt);
    // Each item with what the user's side saw of it (a ShredStamp's text): a file is shredded only
    // while it is that file, judged on the one descriptor it is opened and written through, and its
    // name is removed only while it names that file still. An item without a stamp is refused to a
    // user other than root and this process's own. For a user other than root, a file listed from
    // a picked folder is shredded only when no user but the requester and root can change the
    // folders from that one down to it, and it is not a third user's.
    void shredFiles(const std::vector<std::string>& urls,
                    const std::shared_ptr<DeleteFilesProgressProtocol>& progress,
                    const std::vector<std::string>& stamps = {}, std::optional<uid_t> forUser = std::nullopt);
    std::pair<bool, std::vector<std::string>>
    moveFiles(const std::vector<std::string>& urls,
              const std::shared_ptr<DeleteFilesProgressProtocol>& progress);
    // A file URL string as a plain path, empty components dropped: nothing when the item is no
    // "file://" URL, an escape does not decode or decodes to a "/", or the path is not absolute,
    // holds a NUL byte or has a "." or ".." component. Such items are never acted on.
    static std::optional<std::string> handleString(const std::string& url);

    XPCListener listener;
    double timeoutInterval = 30;
    // The watchdog's tick, in seconds, which is also the number of ticks without progress after
    // which an item is over time.
    std::int64_t deleteWatchdogSeconds = 30;
    std::int64_t shredWatchdogSeconds = 2;
    // Test seam: runs after each entry removed and each block shredded.
    std::function<void()> afterStep;
    // Test seam: a pause after each block shredded (TIDVEL_WARDEN_SHRED_BLOCK_MS).
    std::chrono::milliseconds shredBlockPause{0};
    // How often, at most, a shred tells its client that a long file is still being overwritten.
    std::chrono::steady_clock::duration progressInterval = std::chrono::seconds(1);
    std::vector<std::string> keysToRead;

private:
    // One item of a request: as sent, its plain path, and its name inside its checked parent
    // folder.
    struct Place {
        const std::string& item;
        const std::string& path;
        const FolderDescriptor& folder;
        const std::string& name;
        ItemOperation& operation;
    };
    // Acts on one item; calls `step` as it makes progress and gives the size freed, or nothing when
    // the item failed.
    using ItemAction =
        std::function<std::optional<std::int64_t>(const Place& at, const std::function<void()>& step)>;
    // Whether an item whose path names nothing went with what the request removed before it; an
    // item that failed and is gone once the request is done is asked again, and reported as
    // removed when it went with a folder removed after it.
    using GoneWith = std::function<bool(const std::string& path)>;
    void runItems(const std::vector<std::string>& urls,
                  const std::shared_ptr<DeleteFilesProgressProtocol>& progress, std::int64_t limit,
                  bool reportsProgress, const ItemAction& act, const GoneWith& goneWith = {});
    // The user whose request is delivered on this thread: the peer of its connection, or this
    // process's own user for a call made in this process.
    static uid_t requester();

    // Puts the idle exit off by the idle interval from now.
    void armIdleTimer();

    // Whether an operation under way, whose client is still there, holds the idle exit off.
    bool holdsIdleExit();

    std::atomic<std::uint64_t> timerGeneration_{0};
    // When a refused user was last logged, in steady-clock seconds; a flood is logged once a
    // second, not once a connection.
    std::atomic<std::int64_t> lastRefusalLog_{-1};
    std::atomic<std::uint64_t> refusedSinceLog_{0};
    std::mutex runningMutex_;
    // The clients of the operations under way (none: a direct call). Under runningMutex_.
    std::list<std::optional<XPCConnection>> running_;
};

// The one Helper of the process.
extern std::shared_ptr<Helper> helper;
