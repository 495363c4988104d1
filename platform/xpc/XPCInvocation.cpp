/*
 * Gives a received call's handler its arguments, proxies and reply block. The interface is held by
 * reference and must outlive the invocation, while the connection is shared.
 */
#include "platform/xpc/XPCInvocation.hpp"

#include "platform/xpc/XPCConnectionImpl.hpp"

#include <atomic>

XPCInvocation::XPCInvocation(std::shared_ptr<XPCConnectionImpl> connection, const XPCInterface& interface,
                             XPCMessage message)
    : connection_(std::move(connection)), interface_(interface), message_(std::move(message)) {}

std::vector<std::string> XPCInvocation::stringsArgument(std::size_t index) const {
    return argument(index).stringList().value_or(std::vector<std::string>{});
}

std::optional<XPCRemoteObject> XPCInvocation::remoteArgument(std::size_t index) const {
    const XPCValue& v = argument(index);
    if (v.type() != XPCValue::Type::Proxy) return std::nullopt;
    const XPCInterface* sub = interface_.interfaceFor(message_.selector, index, false);
    if (!sub) return std::nullopt;
    // The proxy gets its own copy of the interface, so it can outlive this invocation.
    return XPCRemoteObject(connection_, v.proxy().objectId, std::make_shared<const XPCInterface>(*sub), {});
}

XPCInvocation::Reply XPCInvocation::reply() const {
    auto sent = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t id = message_.replyId;
    // Weak, so a stored reply block does not keep the connection alive; once that is gone,
    // replying does nothing.
    std::weak_ptr<XPCConnectionImpl> weak = connection_;
    return [weak, id, sent](std::vector<XPCValue> arguments) {
        // Copies of the block share the flag, and the atomic exchange lets just one of them send,
        // even across threads.
        if (id == 0 || sent->exchange(true)) return;
        if (auto c = weak.lock()) c->sendReply(id, std::move(arguments));
    };
}
