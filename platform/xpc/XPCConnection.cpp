/*
 * Gives callers a copyable handle on a shared XPCConnectionImpl: the factories create one for a
 * service, a Mach service or an endpoint, and the methods forward to it or touch its fields under
 * its mutex. Nothing connects in the factories or setters; they only store what resume() and later
 * messages use. Interfaces are stored as new immutable objects, so a proxy made earlier keeps the
 * one it was made with.
 */
#include "platform/xpc/XPCConnection.hpp"

#include "platform/xpc/XPCConnectionImpl.hpp"

XPCConnection XPCConnection::serviceName(const std::string& name) {
    return XPCConnection(std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::Service, name));
}

XPCConnection XPCConnection::machServiceName(const std::string& name, Options) {
    return XPCConnection(std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::MachService, name));
}

XPCConnection XPCConnection::listenerEndpoint(const XPCListenerEndpoint& endpoint) {
    auto impl = std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::Endpoint, "");
    impl->endpoint = endpoint;
    return XPCConnection(impl);
}

void XPCConnection::setExportedInterface(const XPCInterface& interface) {
    std::lock_guard lock(impl_->mutex);
    impl_->exportedInterface = std::make_shared<const XPCInterface>(interface);
}

void XPCConnection::setExportedDispatch(std::function<void(XPCInvocation&)> dispatch, const XPCProtocol*,
                                        std::shared_ptr<void> keepAlive) {
    // Calls for target 0 need this dispatch and the interface from setExportedInterface()
    // together, so set both before resume().
    std::lock_guard lock(impl_->mutex);
    impl_->root.dispatch = std::move(dispatch);
    impl_->root.keepAlive = std::move(keepAlive);
}

void XPCConnection::setRemoteObjectInterface(const XPCInterface& interface) {
    std::lock_guard lock(impl_->mutex);
    impl_->remoteInterface = std::make_shared<const XPCInterface>(interface);
}

std::optional<XPCRemoteObject> XPCConnection::remoteObject(XPCRemoteObject::ErrorHandler handler) const {
    std::shared_ptr<const XPCInterface> iface;
    {
        std::lock_guard lock(impl_->mutex);
        iface = impl_->remoteInterface;
    }
    if (!iface) return std::nullopt;
    // Target 0 is the peer's root object, the one its side looks up in root.
    return XPCRemoteObject(impl_, 0, iface, std::move(handler));
}

void XPCConnection::setInvalidationHandler(std::function<void()> handler) {
    std::lock_guard lock(impl_->mutex);
    // Invalidation has already taken and cleared the handlers. One stored afterwards would never
    // run, and if it captured this connection it would keep it alive.
    if (impl_->state != XPCConnectionImpl::State::Invalid) impl_->invalidationHandler = std::move(handler);
}

void XPCConnection::setInterruptionHandler(std::function<void()> handler) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->state != XPCConnectionImpl::State::Invalid) impl_->interruptionHandler = std::move(handler);
}

void XPCConnection::resume() {
    impl_->resume();
}
void XPCConnection::invalidate() {
    // The held calls must go first, since invalidate() closes the socket they need.
    impl_->flushHeld();
    impl_->invalidate();
}

bool XPCConnection::isConnected() const {
    std::lock_guard lock(impl_->mutex);
    // The state stays Connected until the queued loss runs, so lossQueued has to be looked at too.
    return impl_->state == XPCConnectionImpl::State::Connected && !impl_->lossQueued;
}

pid_t XPCConnection::processIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    // Losing the socket does not clear the peer, so this goes on naming the last one.
    return impl_->peer ? impl_->peer->pid() : -1;
}

uid_t XPCConnection::effectiveUserIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer ? impl_->peer->uid() : static_cast<uid_t>(-1);
}

std::optional<AuditToken> XPCConnection::auditToken() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer;
}

std::optional<XPCConnection> XPCConnection::current() {
    auto c = XPCConnectionImpl::current();
    if (!c) return std::nullopt;
    return XPCConnection(std::move(c));
}
