/*
 * Passes calls on to the shared connection, adding the target, interface and error handler fixed
 * at construction; a local object meant as an argument is exported first, and the reference
 * returned goes into the arguments of the send that follows.
 */
#include "platform/xpc/XPCRemoteObject.hpp"

#include "platform/xpc/XPCConnectionImpl.hpp"

#include <cstdio>

XPCRemoteObject::XPCRemoteObject(std::shared_ptr<XPCConnectionImpl> connection, std::uint64_t target,
                                 std::shared_ptr<const XPCInterface> interface, ErrorHandler errorHandler)
    : connection_(std::move(connection)), target_(target), interface_(std::move(interface)),
      errorHandler_(std::move(errorHandler)) {}

void XPCRemoteObject::send(const std::string& selector, std::vector<XPCValue> arguments,
                           ReplyHandler reply) const {
    connection_->sendInvoke(target_, selector, std::move(arguments), interface_, std::move(reply),
                            errorHandler_);
}

XPCValue XPCRemoteObject::exportDispatcher(std::function<void(XPCInvocation&)> dispatch,
                                           const std::string& selector, std::size_t index) const {
    const XPCInterface* sub = interface_->interfaceFor(selector, index, false);
    if (!sub) {
        std::fprintf(stderr, "xpc: \"%s\" takes no proxy in argument %zu\n", selector.c_str(), index);
        // Nothing has been exported at this point; the caller gets a null value to send and no
        // other sign of the failure.
        return XPCValue();
    }
    XPCConnectionImpl::Exported e;
    // Copied so that the export owns its interface and does not lean on the pointer looked up
    // above.
    e.interface = std::make_shared<const XPCInterface>(*sub);
    e.dispatch = std::move(dispatch);
    return XPCValue(XPCProxyReference{connection_->exportObject(std::move(e))});
}
