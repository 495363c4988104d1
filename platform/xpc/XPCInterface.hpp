#pragma once
// Interfaces: what a protocol's methods take and reply, and which argument crosses as a proxy.
// A receiver checks every call against its exported interface before any code of its own runs,
// so a peer that sends the wrong selector, count or types is refused.

#include "platform/xpc/XPCMessage.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Object, Error and Endpoint values may also be absent (null).
enum class XPCType { Integer, Bool, String, StringArray, Error, Endpoint, Object };

struct XPCMethod {
    std::string selector;
    std::vector<XPCType> arguments;
    // The reply block's arguments; nothing when the method takes no reply block.
    std::optional<std::vector<XPCType>> reply;
};

class XPCProtocol {
public:
    // What becomes of a one-way call whose selector the protocol does not have. A protocol of
    // reports, which a newer peer may send more kinds of than this side knows, ignores them;
    // any other refuses them, which ends the connection.
    enum class UnknownCalls { Refused, Ignored };

    XPCProtocol(std::string name, std::vector<XPCMethod> methods,
                UnknownCalls unknown = UnknownCalls::Refused);
    const std::string& name() const { return name_; }
    const std::vector<XPCMethod>& methods() const { return methods_; }
    const XPCMethod* method(const std::string& selector) const;
    UnknownCalls unknownCalls() const { return unknown_; }

private:
    std::string name_;
    std::vector<XPCMethod> methods_;
    UnknownCalls unknown_;
};

bool xpcValueMatches(const XPCValue& value, XPCType type);

class XPCInterface {
public:
    static XPCInterface withProtocol(const XPCProtocol& protocol);

    // The object in that argument position crosses as a proxy described by `interface`.
    void setInterface(const XPCInterface& interface, const std::string& selector, std::size_t argumentIndex,
                      bool ofReply);
    const XPCInterface* interfaceFor(const std::string& selector, std::size_t argumentIndex,
                                     bool ofReply) const;

    const XPCProtocol& protocol() const { return *protocol_; }

    // A call is admitted when its selector belongs to the protocol, it asks for a reply exactly
    // when the method takes one, and its arguments have the method's count and types; an object
    // argument must have an interface set here.
    bool accepts(const XPCMessage& message) const;
    // A one-way call of a selector the protocol does not have, which the protocol ignores: it is
    // dropped without reaching the object, and the connection goes on.
    bool ignores(const XPCMessage& message) const;
    bool acceptsReply(const std::string& selector, const std::vector<XPCValue>& arguments) const;

private:
    struct Slot {
        std::string selector;
        std::size_t index = 0;
        bool ofReply = false;
        std::shared_ptr<XPCInterface> interface;
    };
    const XPCProtocol* protocol_ = nullptr;
    std::vector<Slot> slots_;
};

class XPCInvocation;
class XPCRemoteObject;

// Binds a C++ protocol class to its description: how a received call reaches an object of the
// class, and how a proxy of the class turns calls into messages. Each protocol specialises it.
template <class P> struct XPCProtocolTraits;
