/*
 * Queues file operations and sends them to Courier one message at a time. operationFiles cuts a
 * list into parts that share a Batch and queues them; startNext moves the front of waiting_ into
 * running_ and sends it. A part ends through finished, endRunning or installFail; the first two
 * add its outcome to the Batch in endPart, and every ending calls startNext, which keeps the queue
 * moving. mutex_ guards the queue, the running request and the batches, and is released before a
 * delegate is called, because the delegate may come straight back with a new request.
 */
#include "app/XPCUtil.hpp"

#include "app/Editions.hpp"
#include "app/LogUtil.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

std::function<void(const std::string&, const std::string&)> XPCUtil::alertPresenter;

namespace {
std::string editionName() {
    const PropertyList* v = Bundle::main().objectForInfoDictionaryKey("File Name");
    auto name = v ? v->stringValue() : std::nullopt;
    // The constructor needs this name to address Courier, so a bundle without it ends the process.
    if (!name) {
        std::fprintf(stderr, "Tidvel: the bundle's Info.plist has no \"File Name\" string\n");
        std::abort();
    }
    return *name;
}
} // namespace

std::shared_ptr<XPCUtil> XPCUtil::main() {
    // Courier works on the root it was started on: a process that turns to another root (as the
    // tests do, one root each) gets a connection, and a Courier, of that root.
    static std::mutex mutex;
    // Entries are not erased, so each instance lives until the process exits.
    static std::map<std::string, std::shared_ptr<XPCUtil>> instances;
    std::lock_guard lock(mutex);
    std::shared_ptr<XPCUtil>& instance = instances[HostPaths::root()];
    if (!instance) instance = std::make_shared<XPCUtil>();
    return instance;
}

XPCUtil::XPCUtil() : serviceName(editionName()) {}

XPCConnection XPCUtil::courierConnection() {
    // The lock keeps two threads from each making a connection. Callers must not hold mutex_,
    // which is not recursive; startNext leaves its locked block first.
    std::lock_guard lock(mutex_);
    if (!courierConnection_) {
        auto c = XPCConnection::serviceName(Editions::courierServiceName(serviceName));
        c.setRemoteObjectInterface(CourierProtocol::interface());
        c.setExportedInterface(DeleteFilesProgressProtocol::interface());
        c.setExportedObject<DeleteFilesProgressProtocol>(shared_from_this());
        // A request under way when Courier goes away would otherwise wait for ever.
        std::weak_ptr<XPCUtil> weak = weak_from_this();
        // 0 stands for whichever request runs, as real ids start at 1: the handler knows that the
        // connection is gone, not what it carried. The weak pointer keeps the handler from holding
        // the object that holds its connection.
        c.setInterruptionHandler([weak] {
            if (auto self = weak.lock()) self->endRunning(0);
        });
        c.setInvalidationHandler([weak] {
            if (auto self = weak.lock()) self->endRunning(0);
        });
        c.resume();
        courierConnection_ = c;
    }
    return *courierConnection_;
}

void XPCUtil::operationFiles(const std::vector<std::string>& urls,
                             std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind,
                             const std::vector<std::string>& stamps) {
    // Stamps that do not pair with the items would leave some unchecked: nothing is sent.
    if (!stamps.empty() && stamps.size() != urls.size()) {
        LogUtil::consoleLine("refused a request of " + std::to_string(urls.size()) + " items with " +
                             std::to_string(stamps.size()) + " stamps");
        // Sent from another queue, so that the delegate is not called from inside its own call to
        // operationFiles.
        if (progress) DispatchQueue::global().async([progress, urls] { progress->finished(false, urls); });
        return;
    }
    auto cut = parts(urls, stamps);
    {
        std::lock_guard lock(mutex_);
        // A request without a delegate goes to the last one given. Each part keeps its own
        // pointer, so a later change does not redirect parts already queued.
        if (progress) customerProgress_ = progress;
        auto batch = std::make_shared<Batch>();
        batch->partsLeft = cut.size();
        for (auto& part : cut)
            waiting_.push_back({nextId_++,
                                std::make_shared<const std::vector<std::string>>(std::move(part.first)),
                                std::make_shared<const std::vector<std::string>>(std::move(part.second)),
                                customerProgress_,
                                kind,
                                {},
                                batch});
        // Whatever ends the running request calls startNext, which will reach these parts in their
        // turn.
        if (running_) return;
    }
    startNext();
}

std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>
XPCUtil::parts(const std::vector<std::string>& urls, const std::vector<std::string>& stamps) {
    // A quarter of what a message may hold leaves the reply and the call's own fields room; a
    // stamp is a value of its own.
    const bool stamped = !stamps.empty();
    // A stamped item brings two values, so half as many fit. Were kMaxValues 8000, a part would
    // hold 2000 plain items, or 1000 items and 1000 stamps: 2000 values either way.
    const std::size_t kItems = XPCCodec::kMaxValues / (stamped ? 8 : 4);
    constexpr std::size_t kBytes = XPCCodec::kMaxPayloadSize / 4;
    // Starting with one empty part means that an empty list is still sent and still gets its end.
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> out(1);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::string stamp = stamped ? stamps[i] : std::string();
        // Each string also costs a tag and a length on the wire.
        const std::size_t cost = urls[i].size() + 8 + (stamped ? stamp.size() + 8 : 0);
        auto& last = out.back().first;
        // An empty part takes any item, so one that is larger than kBytes goes in a part of its
        // own and no empty part is left before it.
        if (!last.empty() && (last.size() == kItems || bytes + cost > kBytes)) {
            out.emplace_back();
            bytes = 0;
        }
        out.back().first.push_back(urls[i]);
        if (stamped) out.back().second.push_back(stamp);
        bytes += cost;
    }
    return out;
}

void XPCUtil::startNext() {
    Request request;
    {
        std::lock_guard lock(mutex_);
        // Several threads may get here at once; the test and the move into running_ share one
        // lock, so only one of them sends.
        if (running_ || waiting_.empty()) return;
        running_ = std::move(waiting_.front());
        waiting_.pop_front();
        request = *running_;
    }
    auto connection = courierConnection();
    std::weak_ptr<XPCUtil> weak = weak_from_this();
    const std::uint64_t id = request.id;
    // The id ties the error to this request: if it comes after the request has ended, endRunning
    // finds another id and leaves the next request alone.
    auto proxy = connection.remoteObjectProxyWithErrorHandler<CourierProtocol>([weak, id](const XPCError& e) {
        LogUtil::consoleLine("Courier Error: " + e.localizedDescription());
        if (auto self = weak.lock()) self->endRunning(id);
    });
    if (!proxy) {
        endRunning(id);
        return;
    }
    proxy->operationFiles(*request.urls, *request.stamps, request.kind);
}

// Hands out a copy of the pointer, so the delegate stays alive and is called with mutex_ free.
std::shared_ptr<DeleteFilesProgressProtocol> XPCUtil::runningDelegate() {
    std::lock_guard lock(mutex_);
    return running_ ? running_->delegate : nullptr;
}

std::optional<XPCUtil::Request> XPCUtil::takeRunning() {
    std::lock_guard lock(mutex_);
    // Taking and clearing in one locked step means that two threads cannot both end the same part.
    return std::exchange(running_, std::nullopt);
}

// For three parts of which the second fails with two items, partsLeft goes 3, 2, 1, 0 and the
// delegate gets a single finished(false, …) with those two items. total is set, and read, only for
// the last part.
void XPCUtil::endPart(const Request& part, bool result, const std::vector<std::string>& errorFiles) {
    bool last;
    bool total;
    std::vector<std::string> list;
    {
        std::lock_guard lock(mutex_);
        Batch& b = *part.batch;
        b.result = b.result && result;
        b.errorFiles.insert(b.errorFiles.end(), errorFiles.begin(), errorFiles.end());
        last = --b.partsLeft == 0;
        if (last) {
            total = b.result;
            list = std::move(b.errorFiles);
        }
    }
    if (last && part.delegate) part.delegate->finished(total, list);
}

void XPCUtil::endRunning(std::uint64_t id) {
    std::optional<Request> ended;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || (id != 0 && running_->id != id)) return;
        // Moving from an optional leaves it holding a moved-from value, so without the reset
        // running_ would still look busy and startNext would send nothing.
        ended = std::move(running_);
        running_.reset();
    }
    // If a, b and c were sent and only a was reported, b and c are listed. Items are matched by
    // their exact text.
    std::vector<std::string> notDone;
    for (const std::string& url : *ended->urls)
        if (!ended->processed.count(url)) notDone.push_back(url);
    endPart(*ended, false, notDone);
    LogUtil::consoleLine("false");
    startNext();
}

void XPCUtil::processed(const std::string& url, std::int64_t size) {
    {
        std::lock_guard lock(mutex_);
        // Noted before the delegate hears of it, so that an end forced by a lost connection does
        // not list this item as failed.
        if (running_) running_->processed.insert(url);
    }
    if (auto d = runningDelegate()) d->processed(url, size);
    LogUtil::consoleLine("Deleted file: " + url);
}

void XPCUtil::processing(const std::string& url) {
    if (auto d = runningDelegate()) d->processing(url);
}

void XPCUtil::finished(bool result, const std::vector<std::string>& errorFiles) {
    if (auto part = takeRunning()) endPart(*part, result, errorFiles);
    LogUtil::consoleLine(result ? "true" : "false");
    startNext();
}

void XPCUtil::installFail(const std::string& error) {
    if (auto part = takeRunning()) {
        // The rest of the list would meet the same failure: it is not sent.
        {
            std::lock_guard lock(mutex_);
            // Only parts of the same list are dropped; other requests keep their places. endPart
            // is not called, so the delegate gets installFail in place of finished.
            std::erase_if(waiting_, [&](const Request& r) { return r.batch == part->batch; });
        }
        if (part->delegate) part->delegate->installFail(error);
    }
    LogUtil::consoleLine(error);
    startNext();
}

// Uses the shared connection but not the queue, so it does not wait for a running request.
void XPCUtil::installHelper(std::function<void(bool)> reply) {
    auto proxy = courierConnection().remoteObjectProxyWithErrorHandler<CourierProtocol>(
        [](const XPCError& e) { LogUtil::debug("Courier error: " + e.localizedDescription()); });
    if (!proxy) return;
    proxy->installWarden([reply](std::optional<XPCError> error) {
        if (!error) {
            reply(true);
            return;
        }
        std::string message = error->localizedDescription();
        std::string informative = " ";
        // The first key present wins: a recovery suggestion is shown before a failure reason, and
        // with neither the text stays a single space.
        for (const char* key : {"NSLocalizedRecoverySuggestion", "NSLocalizedFailureReason"}) {
            if (auto it = error->userInfo.find(key); it != error->userInfo.end()) {
                informative = it->second;
                break;
            }
        }
        // Only posted here, so reply(false) below may run before the alert is shown.
        DispatchQueue::main().async([message, informative] {
            if (alertPresenter)
                alertPresenter(message, informative);
            else
                LogUtil::consoleLine(message);
        });
        reply(false);
    });
}
