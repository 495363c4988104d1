#pragma once
// The receiving side of one call: its arguments, already checked against the exported interface,
// the proxies that came with it, and its reply block.

#include "platform/xpc/XPCRemoteObject.hpp"

#include <functional>
#include <memory>

class XPCInvocation {
public:
    using Reply = std::function<void(std::vector<XPCValue>)>;

    XPCInvocation(std::shared_ptr<XPCConnectionImpl> connection, const XPCInterface& interface,
                  XPCMessage message);

    const std::string& selector() const { return message_.selector; }
    const XPCValue& argument(std::size_t index) const { return message_.arguments.at(index); }
    std::vector<std::string> stringsArgument(std::size_t index) const;

    // A proxy for the object the caller passed in that position; null when it passed none.
    template <class P> std::shared_ptr<P> proxyArgument(std::size_t index) const {
        auto remote = remoteArgument(index);
        if (!remote) return nullptr;
        if (&remote->interface().protocol() != &XPCProtocolTraits<P>::protocol()) return nullptr;
        return XPCProtocolTraits<P>::proxy(*remote);
    }

    // Sends the reply; only the first call sends anything.
    Reply reply() const;

private:
    std::optional<XPCRemoteObject> remoteArgument(std::size_t index) const;

    std::shared_ptr<XPCConnectionImpl> connection_;
    const XPCInterface& interface_;
    XPCMessage message_;
};

template <class P>
XPCValue XPCRemoteObject::exportArgument(const std::shared_ptr<P>& object, const std::string& selector,
                                         std::size_t index) const {
    if (!object) return XPCValue();
    return exportDispatcher([object](XPCInvocation& call) { XPCProtocolTraits<P>::dispatch(*object, call); },
                            selector, index);
}
