#pragma once
// A two-way channel to another process over a Unix-domain stream socket. Made by service name
// (the bundled service is spawned and joined by a socket pair), by Mach-service name (the socket
// the launchd stand-in holds for it), from a listener endpoint, or by a listener for a peer that
// connected. Messages are delivered in order on the connection's own serial queue.
//
// Interruption: the peer went away but can be reached again (a service or Mach-service peer);
// the next message reconnects. Invalidation: the peer was never there or is gone for good; the
// connection stays dead. A handle: copies refer to the same connection.

#include "platform/security/AuditToken.hpp"
#include "platform/xpc/XPCInvocation.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class XPCConnection {
public:
    enum Options : unsigned { none = 0, privileged = 1u << 12 };

    // Error codes of the errors that failed calls report.
    static constexpr std::int64_t kInterrupted = 4097;
    static constexpr std::int64_t kInvalid = 4099;
    static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";

    static XPCConnection serviceName(const std::string& name);
    static XPCConnection machServiceName(const std::string& name, Options options);
    static XPCConnection listenerEndpoint(const XPCListenerEndpoint& endpoint);

    void setExportedInterface(const XPCInterface& interface);
    template <class P> void setExportedObject(std::shared_ptr<P> object) {
        setExportedDispatch([object](XPCInvocation& call) { XPCProtocolTraits<P>::dispatch(*object, call); },
                            &XPCProtocolTraits<P>::protocol(), object);
    }
    void setRemoteObjectInterface(const XPCInterface& interface);

    // Null when the remote interface is not of protocol P.
    template <class P> std::shared_ptr<P> remoteObjectProxy() const {
        return remoteObjectProxyWithErrorHandler<P>({});
    }
    template <class P>
    std::shared_ptr<P> remoteObjectProxyWithErrorHandler(XPCRemoteObject::ErrorHandler handler) const {
        auto remote = remoteObject(std::move(handler));
        if (!remote || &remote->interface().protocol() != &XPCProtocolTraits<P>::protocol()) return nullptr;
        return XPCProtocolTraits<P>::proxy(*remote);
    }

    void setInvalidationHandler(std::function<void()> handler);
    void setInterruptionHandler(std::function<void()> handler);

    void resume();
    void invalidate();

    // Whether the peer is there now: false from the moment its loss is known, also while the
    // messages read before it are still being delivered.
    bool isConnected() const;

    // The peer's credentials, as the kernel recorded them for the socket; -1 until connected.
    pid_t processIdentifier() const;
    uid_t effectiveUserIdentifier() const;
    std::optional<AuditToken> auditToken() const;

    // The connection whose message is being delivered on the calling thread, if any.
    static std::optional<XPCConnection> current();

    explicit XPCConnection(std::shared_ptr<XPCConnectionImpl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<XPCConnectionImpl>& impl() const { return impl_; }
    bool operator==(const XPCConnection& other) const { return impl_ == other.impl_; }

private:
    void setExportedDispatch(std::function<void(XPCInvocation&)> dispatch, const XPCProtocol* protocol,
                             std::shared_ptr<void> keepAlive);
    std::optional<XPCRemoteObject> remoteObject(XPCRemoteObject::ErrorHandler handler) const;

    std::shared_ptr<XPCConnectionImpl> impl_;
};
