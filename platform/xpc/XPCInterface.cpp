/*
 * Describes what a peer may call and checks messages against that description. An XPCProtocol
 * lists methods by selector; an XPCInterface points to one and adds slots, which say what
 * interface a proxy has at a given selector, argument index and direction. accepts() and
 * acceptsReply() look up the method, then share argumentsMatch() for count, types and slots.
 * ignores() covers the one-way calls that may be dropped instead of refused.
 */
#include "platform/xpc/XPCInterface.hpp"

XPCProtocol::XPCProtocol(std::string name, std::vector<XPCMethod> methods, UnknownCalls unknown)
    : name_(std::move(name)), methods_(std::move(methods)), unknown_(unknown) {}

// The result points into methods_ and lives no longer than the protocol. If a selector is listed
// twice, the first wins.
const XPCMethod* XPCProtocol::method(const std::string& selector) const {
    for (const auto& m : methods_)
        if (m.selector == selector) return &m;
    return nullptr;
}

bool xpcValueMatches(const XPCValue& value, XPCType type) {
    switch (type) {
    case XPCType::Integer:
        return value.type() == XPCValue::Type::Integer;
    case XPCType::Bool:
        return value.type() == XPCValue::Type::Bool;
    case XPCType::String:
        return value.type() == XPCValue::Type::String;
    case XPCType::StringArray:
        return value.isStringList();
    case XPCType::Error:
        return value.isNull() || value.type() == XPCValue::Type::Error;
    case XPCType::Endpoint:
        return value.isNull() || value.type() == XPCValue::Type::Endpoint;
    case XPCType::Object:
        return value.isNull() || value.type() == XPCValue::Type::Proxy;
    }
    return false;
}

XPCInterface XPCInterface::withProtocol(const XPCProtocol& protocol) {
    XPCInterface i;
    // Only the address is kept, so the protocol must outlive this interface and its copies.
    // Identity matters too: proxyArgument() compares protocol addresses.
    i.protocol_ = &protocol;
    return i;
}

void XPCInterface::setInterface(const XPCInterface& interface, const std::string& selector,
                                std::size_t argumentIndex, bool ofReply) {
    for (auto& s : slots_) {
        if (s.selector == selector && s.index == argumentIndex && s.ofReply == ofReply) {
            // Stores a copy, so set up nested slots before passing an interface in; later changes
            // to the caller's object do not show here.
            s.interface = std::make_shared<XPCInterface>(interface);
            return;
        }
    }
    slots_.push_back({selector, argumentIndex, ofReply, std::make_shared<XPCInterface>(interface)});
}

const XPCInterface* XPCInterface::interfaceFor(const std::string& selector, std::size_t argumentIndex,
                                               bool ofReply) const {
    for (const auto& s : slots_)
        if (s.selector == selector && s.index == argumentIndex && s.ofReply == ofReply)
            return s.interface.get();
    return nullptr;
}

namespace {
bool argumentsMatch(const XPCInterface& iface, const std::string& selector, const std::vector<XPCType>& types,
                    const std::vector<XPCValue>& values, bool ofReply) {
    // Checked first, so that values[i] below stays in range.
    if (types.size() != values.size()) return false;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // Null passes for an Object and, not being a Proxy, needs no slot.
        if (!xpcValueMatches(values[i], types[i])) return false;
        // A proxy may only arrive where this side knows what it can be called with.
        if (values[i].type() == XPCValue::Type::Proxy && !iface.interfaceFor(selector, i, ofReply))
            return false;
    }
    return true;
}
} // namespace

bool XPCInterface::accepts(const XPCMessage& message) const {
    if (!protocol_ || message.kind != XPCMessage::Kind::Invoke) return false;
    const XPCMethod* m = protocol_->method(message.selector);
    if (!m) return false;
    // A replyId of 0 marks a one-way call. A method with a reply block called with replyId 0 gives
    // true != false and is refused, as is the reverse.
    if (m->reply.has_value() != (message.replyId != 0)) return false;
    return argumentsMatch(*this, message.selector, m->arguments, message.arguments, false);
}

// A known selector with bad arguments is not ignored, and neither is an unknown one that asks for
// a reply.
bool XPCInterface::ignores(const XPCMessage& message) const {
    return protocol_ && protocol_->unknownCalls() == XPCProtocol::UnknownCalls::Ignored &&
           message.kind == XPCMessage::Kind::Invoke && message.replyId == 0 &&
           !protocol_->method(message.selector);
}

bool XPCInterface::acceptsReply(const std::string& selector, const std::vector<XPCValue>& arguments) const {
    if (!protocol_) return false;
    const XPCMethod* m = protocol_->method(selector);
    // An empty reply list still counts as a reply, one with zero arguments; only an absent list
    // fails here.
    if (!m || !m->reply) return false;
    return argumentsMatch(*this, selector, *m->reply, arguments, true);
}
