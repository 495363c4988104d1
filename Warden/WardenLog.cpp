#include "Warden/WardenLog.hpp"

#include <cstdio>
#include <unistd.h>

namespace {
void escapeByte(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
}

// The length of the well-formed UTF-8 sequence at the start of s, and its code point; 0 when
// the bytes are no such sequence.
std::size_t decodeUtf8(const unsigned char* s, std::size_t left, char32_t& cp) {
    const unsigned char c = s[0];
    std::size_t n;
    unsigned char low = 0x80, high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0f;
        if (c == 0xe0) low = 0xa0;
        if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07;
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char b = s[i];
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xbf)) return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    return n;
}

// Names reach the log as they were sent: every byte that could end the line, move the cursor or
// pass for another character is written as an escape, and so is the backslash that starts one.
std::string escaped(const std::string& message) {
    std::string out;
    out.reserve(message.size());
    const auto* s = reinterpret_cast<const unsigned char*>(message.data());
    for (std::size_t i = 0; i < message.size();) {
        const unsigned char c = s[i];
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            escapeByte(out, c);
            ++i;
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else {
            char32_t cp = 0;
            const std::size_t n = decodeUtf8(s + i, message.size() - i, cp);
            const bool control = cp <= 0x9f || cp == 0x2028 || cp == 0x2029;
            if (n == 0 || control) {
                for (std::size_t k = 0; k < (n == 0 ? 1 : n); ++k)
                    escapeByte(out, s[i + k]);
                i += n == 0 ? 1 : n;
            } else {
                out.append(message, i, n);
                i += n;
            }
        }
    }
    return out;
}
} // namespace

void NSLog(const std::string& message) {
    std::string line = "Warden[" + std::to_string(::getpid()) + "] " + escaped(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
