#pragma once
// The sending side of an interface: a proxy's calls become messages to one object of the peer,
// the connection's exported object or an object the peer passed as a proxy argument.

#include "platform/xpc/XPCInterface.hpp"

#include <functional>
#include <memory>
#include <utility>

struct XPCConnectionImpl;

// A call's arguments, each value moved into place; a braced list would copy them all, a long list
// of paths included.
template <class... V> std::vector<XPCValue> xpcArguments(V&&... values) {
    std::vector<XPCValue> arguments;
    arguments.reserve(sizeof...(values));
    (arguments.emplace_back(std::forward<V>(values)), ...);
    return arguments;
}

class XPCRemoteObject {
public:
    using ReplyHandler = std::function<void(const std::vector<XPCValue>&)>;
    using ErrorHandler = std::function<void(const XPCError&)>;

    XPCRemoteObject(std::shared_ptr<XPCConnectionImpl> connection, std::uint64_t target,
                    std::shared_ptr<const XPCInterface> interface, ErrorHandler errorHandler);

    // Sends one call. A reply handler runs on the connection's queue when the answer arrives; if
    // the connection fails first, the error handler runs instead (when there is one).
    void send(const std::string& selector, std::vector<XPCValue> arguments, ReplyHandler reply = {}) const;

    // Exports a local object for an argument that the interface marks as a proxy; the value to
    // send in its place. Null for a null object.
    template <class P>
    XPCValue exportArgument(const std::shared_ptr<P>& object, const std::string& selector,
                            std::size_t index) const;

    const XPCInterface& interface() const { return *interface_; }

private:
    XPCValue exportDispatcher(std::function<void(XPCInvocation&)> dispatch, const std::string& selector,
                              std::size_t index) const;

    std::shared_ptr<XPCConnectionImpl> connection_;
    std::uint64_t target_ = 0;
    std::shared_ptr<const XPCInterface> interface_;
    ErrorHandler errorHandler_;
};
