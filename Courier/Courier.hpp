#pragma once
// One Courier per connection from Tidvel. It has Warden installed when it holds no connection to
// it, relays each file operation to Warden on a connection of its own, and passes Warden's
// reports back on the connection of the Tidvel that sent the request. Every request ends with
// `finished` or `installFail` on that connection, also when Warden cannot be reached or goes away
// before it has finished.

#include "Courier/CourierProtocol.hpp"
#include "platform/launchd/PrivilegedHelperError.hpp"
#include "platform/xpc/XPCConnection.hpp"
#include "platform/xpc/XPCListener.hpp"

#include <mutex>

class Courier : public CourierProtocol,
                public DeleteFilesProgressProtocol,
                public std::enable_shared_from_this<Courier> {
public:
    explicit Courier(XPCConnection appConnection);

    void bundledHelperVersion(std::function<void(std::string)> reply) override;
    void installWarden(std::function<void(std::optional<XPCError>)> reply) override;
    void connect(std::function<void(std::optional<XPCListenerEndpoint>)> reply) override;
    void disconnect() override;
    void operationFiles(const std::vector<std::string>& urls, std::int64_t kind) override;
    void operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                        std::int64_t kind) override;

    void installFail(const std::string& error) override;
    void processed(const std::string& url, std::int64_t size) override;
    void processing(const std::string& url) override;
    void finished(bool result, const std::vector<std::string>& errorFiles) override;

    std::string promptName() const;
    bool hasWardenConnection() const;
    // The error that installWarden replies for a failure of the kit.
    static XPCError installError(const PrivilegedHelperError& error);
    static XPCError unknownInstallError();

private:
    // The endpoint, or none; installFailed tells that installFail has already gone to Tidvel.
    using EndpointReply = std::function<void(std::optional<XPCListenerEndpoint>, bool installFailed)>;
    void connectToWarden(EndpointReply reply);

    mutable std::mutex mutex_;
    std::optional<XPCConnection> wardenConnection_;
    XPCConnection appConnection_;
    std::string promptName_;
};

class ServiceDelegate : public XPCListenerDelegate {
public:
    bool shouldAcceptNewConnection(XPCListener& listener, XPCConnection newConnection) override;
};
