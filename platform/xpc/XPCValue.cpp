/*
 * Builds and inspects the values a message carries, with helpers that wrap a descriptor, describe
 * an error and turn string lists into arrays and back.
 */
#include "platform/xpc/XPCValue.hpp"

XPCListenerEndpoint XPCListenerEndpoint::adopt(int fd) {
    XPCListenerEndpoint e;
    // A negative descriptor leaves fd_ empty, so isValid() is false and fd() gives -1.
    if (fd >= 0) e.fd_ = std::make_shared<FileDescriptor>(fd);
    return e;
}

int XPCListenerEndpoint::fd() const {
    return fd_ ? fd_->get() : -1;
}

std::string XPCError::localizedDescription() const {
    if (auto it = userInfo.find(NSLocalizedDescriptionKey); it != userInfo.end()) return it->second;
    // Without a description of its own, code 4 in domain "X" ends in "(X error 4.)".
    return "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

XPCValue XPCValue::strings(const std::vector<std::string>& list) {
    Array a;
    a.reserve(list.size());
    for (const auto& s : list)
        a.emplace_back(s);
    return XPCValue(std::move(a));
}

bool XPCValue::isStringList() const {
    if (type() != Type::Array) return false;
    for (const auto& v : array())
        if (v.type() != Type::String) return false;
    return true;
}

std::optional<std::vector<std::string>> XPCValue::stringList() const {
    if (type() != Type::Array) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(array().size());
    for (const auto& v : array()) {
        // One item of another type rejects the whole list, while an empty array gives an empty
        // list.
        if (v.type() != Type::String) return std::nullopt;
        out.push_back(v.string());
    }
    return out;
}
