#pragma once
// The values that cross a connection: integers, Booleans, strings (as bytes), arrays, error
// objects, listener endpoints and references to objects exported by the sender. Everything but a
// proxy reference is copied; an endpoint carries a live descriptor of its listener.

#include "platform/foundation/FileDescriptor.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// An error object: domain, code and user info, as the system's error objects carry them.
struct XPCError {
    std::string domain;
    std::int64_t code = 0;
    std::map<std::string, std::string> userInfo;

    std::string localizedDescription() const;
    bool operator==(const XPCError&) const = default;
};

// The user-info key of an error's description.
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";

// A reference to a live listener. Connections opened from it reach that listener for as long as
// it runs; once it is gone they are invalidated. Copies share one descriptor.
class XPCListenerEndpoint {
public:
    XPCListenerEndpoint() = default;
    // Takes ownership of the descriptor of the listener's connect channel.
    static XPCListenerEndpoint adopt(int fd);

    bool isValid() const { return fd_ != nullptr; }
    int fd() const;
    bool operator==(const XPCListenerEndpoint& other) const { return fd_ == other.fd_; }

private:
    std::shared_ptr<FileDescriptor> fd_;
};

// An object the sender exported on the connection; the receiver calls it through a proxy.
struct XPCProxyReference {
    std::uint64_t objectId = 0;
    bool operator==(const XPCProxyReference&) const = default;
};

class XPCValue {
public:
    enum class Type { Null, Integer, Bool, String, Array, Error, Endpoint, Proxy };
    using Array = std::vector<XPCValue>;

    XPCValue() = default;
    XPCValue(std::int64_t v) : value_(v) {}
    XPCValue(int v) : value_(std::int64_t{v}) {}
    XPCValue(bool v) : value_(v) {}
    XPCValue(const char* v) : value_(std::string(v)) {}
    XPCValue(std::string v) : value_(std::move(v)) {}
    XPCValue(Array v) : value_(std::move(v)) {}
    XPCValue(XPCError v) : value_(std::move(v)) {}
    XPCValue(XPCListenerEndpoint v) : value_(std::move(v)) {}
    XPCValue(XPCProxyReference v) : value_(v) {}
    static XPCValue strings(const std::vector<std::string>& list);

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::Null; }

    std::int64_t integer() const { return std::get<std::int64_t>(value_); }
    bool boolean() const { return std::get<bool>(value_); }
    const std::string& string() const { return std::get<std::string>(value_); }
    const Array& array() const { return std::get<Array>(value_); }
    const XPCError& error() const { return std::get<XPCError>(value_); }
    const XPCListenerEndpoint& endpoint() const { return std::get<XPCListenerEndpoint>(value_); }
    XPCProxyReference proxy() const { return std::get<XPCProxyReference>(value_); }
    // An array of strings as a list; nothing when this is not one.
    std::optional<std::vector<std::string>> stringList() const;
    // Whether stringList() would give a list, without making it.
    bool isStringList() const;

    bool operator==(const XPCValue&) const = default;

private:
    std::variant<std::monostate, std::int64_t, bool, std::string, Array, XPCError, XPCListenerEndpoint,
                 XPCProxyReference>
        value_;
};
