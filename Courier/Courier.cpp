/*
 * Carries file requests from Tidvel to Warden and the reports back. operationFiles gets an
 * endpoint through connectToWarden, which installs Warden first when no connection is held, then
 * opens a separate connection for the request and sends the items with an OperationRelay to take
 * the reports. The relay lets one ending through to the Courier's installFail or finished, which
 * send it on over appConnection_. mutex_ guards wardenConnection_ and promptName_, and
 * installWarden must have set promptName_ before the Mach service name can be worked out.
 */
#include "Courier/Courier.hpp"

#include "Courier/HelperClient.hpp"
#include "app/Editions.hpp"
#include "app/LogUtil.hpp"
#include "platform/foundation/Bundle.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

namespace {
std::string localized(const std::string& key) {
    return Bundle::main().localizedString(key, "", "Localizable");
}

XPCError courierError(std::int64_t code, const std::string& messageKey) {
    XPCError e;
    e.domain = "Courier";
    e.code = code;
    e.userInfo[NSLocalizedDescriptionKey] = localized(messageKey);
    return e;
}

// Relays one operation's reports and knows whether its `finished` has gone out, so that a request
// that cannot complete still ends, and one that has ended gets nothing more.
class OperationRelay : public DeleteFilesProgressProtocol {
public:
    OperationRelay(std::shared_ptr<Courier> courier, std::shared_ptr<const std::vector<std::string>> urls)
        : courier_(std::move(courier)), urls_(std::move(urls)) {}

    // The connection the request went on; closed once the request has ended, so that Warden
    // serves no more connections than there are requests under way.
    void setConnection(XPCConnection connection) {
        std::lock_guard lock(mutex_);
        connection_ = std::move(connection);
    }

    void installFail(const std::string& error) override {
        // exchange gives the old value, so of several endings the first alone gets past it. If an
        // error handler runs failUnfinished after finished(true, {}) has come in, done_ is already
        // true and Tidvel hears nothing more.
        if (!done_.exchange(true)) courier_->installFail(error);
        close();
    }
    void processed(const std::string& url, std::int64_t size) override {
        // After an early `finished` the request is over for Tidvel; later reports are not its.
        if (!done_) courier_->processed(url, size);
    }
    void processing(const std::string& url) override {
        if (!done_) courier_->processing(url);
    }
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        if (!done_.exchange(true)) courier_->finished(result, errorFiles);
        close();
    }
    // Names the whole request as failed, including items that processed has already told of.
    void failUnfinished() {
        if (!done_.exchange(true)) courier_->finished(false, *urls_);
        close();
    }
    // The operation connection is gone.
    void invalidated() {
        // close() invalidates the connection after done_ is set, so an ended request stops here;
        // without this test a normal ending could set off another installation.
        if (done_) return;
        LogUtil::consoleLine("XPC Connection is invalidated");
        auto courier = courier_;
        auto self = this;
        courier->installWarden([self](std::optional<XPCError> error) {
            if (!error) {
                LogUtil::consoleLine("success");
                // A successful installation does not resume the request: it still ends as failed,
                // and the items are not sent again.
                self->failUnfinished();
            } else {
                self->installFail(std::to_string(error->code));
            }
        });
    }

private:
    void close() {
        std::optional<XPCConnection> c;
        {
            std::lock_guard lock(mutex_);
            // Taking the connection out leaves none for a second close(). invalidate() runs after
            // the lock is released, so nothing it sets off has to wait for mutex_.
            c = std::exchange(connection_, std::nullopt);
        }
        if (c) c->invalidate();
    }

    std::shared_ptr<Courier> courier_;
    std::shared_ptr<const std::vector<std::string>> urls_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::optional<XPCConnection> connection_; // under mutex_
};
} // namespace

Courier::Courier(XPCConnection appConnection) : appConnection_(std::move(appConnection)) {}

// Empty until installWarden has run once.
std::string Courier::promptName() const {
    std::lock_guard lock(mutex_);
    return promptName_;
}

bool Courier::hasWardenConnection() const {
    std::lock_guard lock(mutex_);
    return wardenConnection_.has_value();
}

// The kinds share a few texts, but the code is taken from the error itself, whichever text it
// gets.
XPCError Courier::installError(const PrivilegedHelperError& error) {
    using Kind = PrivilegedHelperError::Kind;
    switch (error.kind) {
    case Kind::bundledHelperNotFound:
    case Kind::bundledHelperNotSigned:
    case Kind::codeObjectFailed:
    case Kind::signingInformationFailed:
        return courierError(error.code(), "Failed to install helper utility.");
    case Kind::blessFailed:
        return courierError(error.code(), "Unable to bless.");
    case Kind::authorizationDenied:
        return courierError(error.code(), "You entered an incorrect administrator password.");
    case Kind::authorizationCanceled:
        return courierError(error.code(), "Tidvel is stopping without making any changes.");
    case Kind::interactionNotAllowed:
    case Kind::authorizationFailed:
        return courierError(error.code(), "Failed to authorize as an administrator.");
    }
    // Reached by a value outside the listed kinds. The switch has no default, so a compiler that
    // warns of unhandled enumerators can point out a new one.
    return unknownInstallError();
}

XPCError Courier::unknownInstallError() {
    return courierError(0, "An unknown error occurred.");
}

// Replies once, before it returns; connectToWarden depends on this when it reads wardenConnection_
// right after the call.
void Courier::installWarden(std::function<void(std::optional<XPCError>)> reply) {
    const std::string prompt = Editions::promptName(courierBundleIdentifier());
    {
        // Held for the assignment alone: the reply given further down may call promptName(), which
        // locks the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        promptName_ = prompt;
    }
    std::optional<PrivilegedHelperError> failure;
    try {
        failure = HelperClient::installWithPrompt(prompt);
    } catch (const std::exception&) {
        reply(unknownInstallError());
        return;
    }
    if (!failure) {
        reply(std::nullopt);
        return;
    }
    // The reply has just a general text and the code, so the underlying cause goes to the log.
    if (failure->kind == PrivilegedHelperError::Kind::blessFailed) LogUtil::info(failure->underlying);
    reply(installError(*failure));
}

// Answers with an endpoint, or with none. installFailed is then true if Tidvel has been sent
// installFail, and false if the call to Warden failed or gave an invalid endpoint, in which case
// the caller has to tell Tidvel itself.
void Courier::connectToWarden(EndpointReply reply) {
    if (!hasWardenConnection()) {
        installWarden([this](std::optional<XPCError> error) {
            if (error) {
                installFail(std::to_string(error->code));
                return;
            }
            const std::string name = Editions::wardenMachServiceName(promptName());
            auto c = XPCConnection::machServiceName(name, XPCConnection::privileged);
            c.setRemoteObjectInterface(HelperProtocol::interface());
            // The Courier holds this connection, so a strong reference in its handler would keep
            // the Courier alive in a circle.
            std::weak_ptr<Courier> weak = weak_from_this();
            auto impl = c.impl();
            c.setInvalidationHandler([weak, impl] {
                auto self = weak.lock();
                if (!self) return;
                std::lock_guard lock(self->mutex_);
                // A late invalidation of an earlier connection must not drop a newer one: after
                // disconnect() and another connect, the two impl() values differ and the newer
                // connection stays.
                if (self->wardenConnection_ && self->wardenConnection_->impl() == impl)
                    self->wardenConnection_.reset();
            });
            c.resume();
            std::lock_guard lock(mutex_);
            wardenConnection_ = c;
        });
    }
    std::optional<XPCConnection> c;
    {
        std::lock_guard lock(mutex_);
        c = wardenConnection_;
    }
    if (!c) {
        reply(std::nullopt, true);
        return;
    }
    // The error handler and the reply might both run for one call; the shared flag lets the first
    // answer through, so one request cannot open two operations.
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto answer = [reply, once](std::optional<XPCListenerEndpoint> e) {
        if (!once->exchange(true)) reply(std::move(e), false);
    };
    auto proxy = c->remoteObjectProxyWithErrorHandler<HelperProtocol>(
        [answer](const XPCError&) { answer(std::nullopt); });
    if (!proxy) {
        answer(std::nullopt);
        return;
    }
    proxy->connectWithEndpointReply([answer](XPCListenerEndpoint e) {
        answer(e.isValid() ? std::optional<XPCListenerEndpoint>(std::move(e)) : std::nullopt);
    });
}

void Courier::connect(std::function<void(std::optional<XPCListenerEndpoint>)> reply) {
    connectToWarden([reply](std::optional<XPCListenerEndpoint> e, bool) { reply(std::move(e)); });
}

// Forgets the connection, so the next connectToWarden installs Warden again before it connects.
// Operations under way have connections of their own.
void Courier::disconnect() {
    std::lock_guard lock(mutex_);
    wardenConnection_.reset();
}

void Courier::operationFiles(const std::vector<std::string>& urls, std::int64_t kind) {
    operationFiles(urls, {}, kind);
}

void Courier::operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                             std::int64_t kind) {
    auto self = shared_from_this();
    // Shared rather than copied: a list may be long, and the reply is copied on its way.
    auto list = std::make_shared<const std::vector<std::string>>(urls);
    // Stamps that do not pair with the items would leave some unchecked: nothing is relayed.
    if (!stamps.empty() && stamps.size() != urls.size()) {
        LogUtil::consoleLine("refused a request of " + std::to_string(urls.size()) + " items with " +
                             std::to_string(stamps.size()) + " stamps");
        // This relay has no connection, so its close() finds nothing to invalidate. A request of 3
        // items with 2 stamps ends as finished(false) with all 3 listed, before Warden is
        // installed or called.
        std::make_shared<OperationRelay>(self, list)->failUnfinished();
        return;
    }
    auto listed = std::make_shared<const std::vector<std::string>>(stamps);
    // Capturing self keeps the Courier alive until the endpoint has come.
    connectToWarden([self, list, listed, kind](std::optional<XPCListenerEndpoint> endpoint,
                                               bool installFailed) {
        auto relay = std::make_shared<OperationRelay>(self, list);
        if (!endpoint) {
            // Warden was not reached: Tidvel has heard of a failed installation, or hears now.
            if (!installFailed) relay->failUnfinished();
            return;
        }
        auto operation = XPCConnection::listenerEndpoint(*endpoint);
        operation.setRemoteObjectInterface(HelperProtocol::interfaceWithProgress());
        // The handler and the relay's connection are in place before resume(): a report or an
        // invalidation may come as soon as messages flow, and close() cannot close a connection it
        // was not given.
        operation.setInvalidationHandler([relay] { relay->invalidated(); });
        relay->setConnection(operation);
        operation.resume();
        auto proxy = operation.remoteObjectProxyWithErrorHandler<HelperProtocol>([relay](const XPCError&) {
            LogUtil::consoleLine("Error connecting to helper");
            relay->failUnfinished();
        });
        if (!proxy) {
            LogUtil::consoleLine("Helper does not conform to HelperProtocol");
            relay->failUnfinished();
            return;
        }
        // The relay goes along as the progress object, so Warden's reports pass its done_ test
        // before they reach the Courier.
        proxy->operationFiles(*list, *listed, relay, kind);
    });
}

void Courier::bundledHelperVersion(std::function<void(std::string)> reply) {
    // The reply has no way to say "none", so a missing version goes out as an empty string.
    reply(HelperClient::bundledHelperVersion().value_or(""));
}

// Without a proxy for Tidvel's connection the report is dropped; the three methods below do the
// same.
void Courier::installFail(const std::string& error) {
    if (auto p = appConnection_.remoteObjectProxy<DeleteFilesProgressProtocol>()) p->installFail(error);
}

void Courier::processed(const std::string& url, std::int64_t size) {
    if (auto p = appConnection_.remoteObjectProxy<DeleteFilesProgressProtocol>()) p->processed(url, size);
}

void Courier::processing(const std::string& url) {
    if (auto p = appConnection_.remoteObjectProxy<DeleteFilesProgressProtocol>()) p->processing(url);
}

void Courier::finished(bool result, const std::vector<std::string>& errorFiles) {
    if (auto p = appConnection_.remoteObjectProxy<DeleteFilesProgressProtocol>())
        p->finished(result, errorFiles);
}

bool ServiceDelegate::shouldAcceptNewConnection(XPCListener&, XPCConnection newConnection) {
    // Everything is set before resume(), so the first message finds its Courier. The remote side
    // is the progress protocol because reports travel to Tidvel on this same connection.
    newConnection.setRemoteObjectInterface(DeleteFilesProgressProtocol::interface());
    newConnection.setExportedInterface(CourierProtocol::interface());
    newConnection.setExportedObject<CourierProtocol>(std::make_shared<Courier>(newConnection));
    newConnection.resume();
    return true;
}
