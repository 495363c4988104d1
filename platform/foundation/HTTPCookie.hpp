#pragma once
// One cookie as a cookie store holds it. A cookie is known by its domain, name and path: a store
// holds at most one cookie for each such triple, and deleting a cookie means deleting that one.

#include "platform/foundation/Date.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

struct HTTPCookie {
    std::string domain;
    std::string name;
    std::string path;
    std::string value;
    // Absent for a cookie that ends with its session.
    std::optional<Date> expiresDate;
    std::optional<Date> creationDate;
    bool isSecure = false;
    bool isHTTPOnly = false;

    // What the cookie is known by; it lives as long as the cookie.
    using Identity = std::tuple<std::string_view, std::string_view, std::string_view>;
    Identity identity() const { return {domain, name, path}; }

    bool sameCookie(const HTTPCookie& other) const { return identity() == other.identity(); }
    bool operator==(const HTTPCookie&) const = default;
};
