#pragma once
// One delete or shred request, item by item, in the order sent: each success is reported as it
// happens and the request ends with exactly one `finished`, every item in it as it was sent.
//
// When the watchdog finds an item stuck, the request ends there: the report lists the failures so
// far, the stuck item and every item not yet reached, and nothing more is done or reported for
// it, so what the client learns is exact. A request whose client is gone stops at the next item.

#include "Warden/HelperProtocol.hpp"
#include "platform/xpc/XPCConnection.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ItemOperation : public std::enable_shared_from_this<ItemOperation> {
public:
    // Acts on one item; the size it freed, or nothing when it failed. The path is the item's.
    using Act = std::function<std::optional<std::int64_t>(const std::string& item, const std::string& path,
                                                          const std::shared_ptr<ItemOperation>& operation)>;

    // Whether an item that failed went with what the request removed after it, asked once the
    // request is done.
    using WentWith = std::function<bool(const std::string& path)>;

    // Takes the connection whose request is being delivered on this thread as its client. With
    // wentWith, a failed item it tells went is reported as removed (of size 0) before the final
    // report instead.
    ItemOperation(std::vector<std::string> urls, std::shared_ptr<DeleteFilesProgressProtocol> progress,
                  WentWith wentWith = {});

    // Runs on the request's thread.
    void run(const Act& act);
    // The watchdog's over-time handler for the item being worked on; it runs on the watchdog's
    // queue and does nothing once that item has been reported.
    std::function<void(const std::string&)> overTimeHandler();
    void overTime(std::size_t index);
    // Tells the client, at most once an interval, that the item being worked on still moves: the
    // closure runs on the request's thread as the item makes progress.
    std::function<void()> progressReporter(std::chrono::steady_clock::duration interval);
    // Names something left below the item being worked on, which is listed after that item when
    // the item fails. Runs on the request's thread.
    void alsoFailed(std::string url);

private:
    bool clientGone() const;

    const std::vector<std::string> urls_;
    const std::shared_ptr<DeleteFilesProgressProtocol> progress_;
    const std::optional<XPCConnection> client_;
    const WentWith wentWith_;

    // Reports go out under the mutex, so none can pass the final one on its way.
    std::mutex mutex_;
    bool finished_ = false;               // under mutex_
    std::size_t current_ = 0;             // under mutex_: the first item not yet reported
    std::vector<std::string> errorFiles_; // under mutex_
    // Each failed item's path and its place among errorFiles_ with what was named below it;
    // request's thread only.
    struct Failure {
        std::string path;
        std::size_t begin, end;
    };
    std::vector<Failure> failures_;
    // What alsoFailed named for the item being worked on; request's thread only.
    std::vector<std::string> left_;
};
