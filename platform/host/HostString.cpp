/*
 * Turns arbitrary bytes into well-formed UTF-8. decodingUTF8 walks the input from the front,
 * copies each sequence that sequenceLength accepts, and writes one replacement character for each
 * stretch that maximalPrefix measures. fromField first cuts a fixed-size field to its used length.
 */
#include "platform/host/HostString.hpp"

#include <cstring>

namespace {
constexpr const char* replacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at the start of s, or 0 when it is ill-formed.
std::size_t sequenceLength(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    // Reads s[0] without a check, so s must not be empty; the loop in decodingUTF8 ensures that.
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms, so they end at the final return 0, as do stray
    // continuation bytes and leads above F4.
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (s.size() < 2) return 0;
        unsigned char second = byte(1);
        if (lead == 0xE0 && second < 0xA0) return 0; // overlong
        if (lead == 0xED && second > 0x9F) return 0; // surrogates
        return continuation(1) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (s.size() < 2) return 0;
        unsigned char second = byte(1);
        // F0 followed by less than 90 is overlong; F4 followed by more than 8F would lie beyond
        // U+10FFFF.
        if (lead == 0xF0 && second < 0x90) return 0;
        if (lead == 0xF4 && second > 0x8F) return 0;
        return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// How many bytes one replacement character stands for: the longest prefix of a sequence that
// could still have been well-formed, at least one byte.
std::size_t maximalPrefix(std::string_view s) {
    std::size_t n = 1;
    unsigned char lead = static_cast<unsigned char>(s[0]);
    std::size_t expected = lead >= 0xF0 && lead <= 0xF4   ? 4
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                                                          : 1;
    // For E2 82 41 this stops at n = 2: one replacement covers E2 82, and 41 is decoded next as
    // "A".
    while (n < expected && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) {
        unsigned char second = static_cast<unsigned char>(s[1]);
        // A second byte the lead does not allow ends the prefix at one byte, so E0 80 gives two
        // replacements, one for each byte.
        if (n == 1 && ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                       (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)))
            break;
        ++n;
    }
    return n;
}
} // namespace

std::string HostString::decodingUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t n = sequenceLength(bytes);
        if (n > 0) {
            text.append(bytes.substr(0, n));
        } else {
            n = maximalPrefix(bytes);
            text += replacement;
        }
        // n is at least 1 on both branches, so the loop always advances.
        bytes.remove_prefix(n);
    }
    return text;
}

std::string HostString::fromField(const char* field, std::size_t size) {
    // The search is bounded by size because a completely filled field has no terminator.
    const void* end = std::memchr(field, '\0', size);
    std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
    return decodingUTF8(std::string_view(field, length));
}
