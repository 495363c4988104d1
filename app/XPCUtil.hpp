#pragma once
// Tidvel's end of the privileged channel: one connection to Courier for the life of the process,
// over which every delete, shred and move request goes, and from which the callbacks come back.
//
// Requests run one at a time: the next is sent when the running one has ended with `finished` or
// `installFail`, so every callback reaches the delegate of its own request. A request that cannot
// reach Courier, or loses it before it has ended, ends with `finished(false, …)` naming the items
// as sent that were not reported processed.
// A list longer than one message can carry, with room for its reply, goes as several requests in
// turn; the delegate sees one request: the reports of every part and one end.
// Callbacks arrive on the connection's queue, not on the main queue; delegates move their work.

#include "Courier/CourierProtocol.hpp"
#include "platform/xpc/XPCConnection.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class XPCUtil : public DeleteFilesProgressProtocol, public std::enable_shared_from_this<XPCUtil> {
public:
    enum class operaKind : std::int64_t { delete_ = 1, shredder = 2, move = 4 };

    // The process's one connection, to the Courier of the root it works on (TIDVEL_ROOT).
    static std::shared_ptr<XPCUtil> main();

    // Returns at once; the outcome reaches the delegate later. stamps, when given, holds beside
    // each item the text of what the scan listed of it (see HelperProtocol), one per item: a
    // request whose stamps do not pair with its items is refused, every item failed.
    void operationFiles(const std::vector<std::string>& urls,
                        std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind,
                        const std::vector<std::string>& stamps = {});
    void installHelper(std::function<void(bool)> reply);
    // The parts a list is sent in: each fits in one message and so does its reply (a move's list
    // of new paths is a little longer than the list sent). At least one part. Each part holds its
    // items and, cut where the items are, their stamps (none when no stamps are given, else one
    // per item).
    static std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>
    parts(const std::vector<std::string>& urls, const std::vector<std::string>& stamps);

    void processed(const std::string& url, std::int64_t size) override;
    void processing(const std::string& url) override;
    void finished(bool result, const std::vector<std::string>& errorFiles) override;
    void installFail(const std::string& error) override;

    // Shows an installation error (message, informative text) from the main queue. The screens
    // set it to their critical alert; unset, the error is written to standard output.
    static std::function<void(const std::string&, const std::string&)> alertPresenter;

    std::optional<XPCConnection> helperConnection;
    const std::string serviceName;

    XPCConnection courierConnection();

    XPCUtil();

private:
    // The parts of one list and what their ends add up to. Under mutex_.
    struct Batch {
        std::size_t partsLeft = 0;
        bool result = true;
        std::vector<std::string> errorFiles;
    };
    struct Request {
        std::uint64_t id = 0;
        // Shared: the running request is copied out of the lock to be sent.
        std::shared_ptr<const std::vector<std::string>> urls;
        std::shared_ptr<const std::vector<std::string>> stamps;
        std::shared_ptr<DeleteFilesProgressProtocol> delegate;
        std::int64_t kind = 0;
        // What Warden has reported done so far, while the request runs.
        std::unordered_set<std::string> processed;
        std::shared_ptr<Batch> batch;
    };
    void startNext();
    // Ends the running request if it is still the one given (0: whichever runs).
    void endRunning(std::uint64_t id);
    std::shared_ptr<DeleteFilesProgressProtocol> runningDelegate();
    std::optional<Request> takeRunning();
    // One part has ended; the last one ends the list for its delegate.
    void endPart(const Request& part, bool result, const std::vector<std::string>& errorFiles);

    std::mutex mutex_;
    std::optional<XPCConnection> courierConnection_;
    std::shared_ptr<DeleteFilesProgressProtocol> customerProgress_;
    std::deque<Request> waiting_;
    std::optional<Request> running_;
    std::uint64_t nextId_ = 1;
};
