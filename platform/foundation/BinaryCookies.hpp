#pragma once
// The file format in which the Mac keeps a cookie store ("Cookies.binarycookies"): a header
// ("cook", the page count and each page's size, big-endian), pages of cookie records, a checksum
// of the pages and a fixed footer, then metadata this layer keeps as it stands. A page starts with
// 00 00 01 00, then the number of its records and their offsets (little-endian) and four zero
// bytes. A record holds its size, flags (1 secure, 4 HTTP only), the offsets of its domain, name,
// path and value texts, its expiry and creation dates as seconds since 2001, then the texts.
//
// A file is taken whole or not at all: a wrong checksum, a page or record that does not hold
// together, or a missing footer make parse() give nothing, so a damaged store is never rewritten.

#include "platform/foundation/HTTPCookie.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BinaryCookies {
public:
    struct Record {
        HTTPCookie cookie;
        // The record's bytes as read, written back unchanged.
        std::string bytes;
        // The position of the page that holds it.
        std::size_t page = 0;
    };

    std::vector<Record> records;
    // What follows the footer.
    std::string metadata;

    static std::optional<BinaryCookies> parse(std::string_view data);
    // The records regrouped into their pages, in order; a page left without records is dropped.
    std::string serialize() const;

    // A record for a cookie, as the format lays it out.
    static std::string encodeRecord(const HTTPCookie& cookie);

    // Seconds between 1970-01-01 and 2001-01-01, the format's origin.
    static constexpr double referenceDate = 978307200.0;
};
