/*
 * Turns URL text into a path and adds up what is ticked in one module. The conversion runs in
 * stages: the scheme and the blanks are replaced in the text, then the remaining escapes become
 * bytes, which are checked as UTF-8 before they are handed back. The tally goes through the shared
 * module table from category to row to child and changes nothing in it. The two calls do not
 * depend on each other and keep no state between calls.
 */
#include "app/Services.hpp"

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "platform/foundation/HexDigit.hpp"

#include <optional>

namespace {

// Builds the result in a second string, so text just put in is not searched again. `from` must not
// be empty: it would be found at the same place without end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

bool isValidUtf8(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must exist: a three-byte
        // lead at i = 4 needs n to be at least 7.
        if (i + extra >= n) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six low bits: C3 A9 starts with 3 and ends as 3 * 64 +
            // 41 = 233.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> percentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two characters must follow the sign: "a%4" has i = 1 and size 3, so it fails here.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexDigitValue(s[i + 1]);
        const int lo = hexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked only once all is decoded, since one character may be spread over several escapes.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

} // namespace

std::string Services::handleString(const std::string& path) {
    std::string text = path;
    replaceAll(text, "file://", "");
    replaceAll(text, "%20", " ");
    return percentDecode(text).value_or(std::string());
}

std::pair<std::int64_t, std::int64_t> Services::calculateModuleSizeAndNumber(std::int64_t moduleIndex) {
    std::int64_t bytes = 0;
    std::int64_t count = 0;
    auto& modules = AppModuleService::appModules();
    if (moduleIndex < 0 || moduleIndex >= static_cast<std::int64_t>(modules.size())) return {0, 0};
    const auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
    if (!categories) return {0, 0};
    for (const auto& category : *categories) {
        // A category in state 0 is left out with all its rows, whatever their marks say.
        if (category.state == 0) continue;
        for (const auto& row : category.files) {
            if (row->checked == 1) {
                ++count;
                bytes += row->size;
            } else if (row->checked == -1) {
                for (const auto& child : row->children) {
                    if (child->checked == 1) {
                        ++count;
                        bytes += child->size;
                    }
                }
            }
        }
    }
    return {bytes, count};
}
