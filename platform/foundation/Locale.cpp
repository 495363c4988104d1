/*
 * Answers questions about languages and locales from the environment, the C library and ICU.
 * Language choice reads the POSIX variables and turns their values into hyphenated tags, while a
 * Locale object keeps an ICU identifier and passes it to ICU on each query. Text search works
 * apart from both: it decodes the two strings to code points, folds their case and looks for one
 * in the other. ICU failures end in nothing or in a default, not in an exception.
 */
#include "platform/foundation/Locale.hpp"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

namespace {

// Empty pieces are dropped, so "de::fr" gives "de" and "fr".
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(sep, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Decodes UTF-8; a byte that starts no valid sequence stands for itself in a private range, so
// names that are not UTF-8 still compare byte for byte.
std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The leading bits give the length: 110 two bytes, 1110 three, 11110 four. A continuation
        // byte or any other pattern gives 0 and fails below.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = len > 0 && i + std::size_t(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cc >> 6) != 2)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only this one byte is consumed, so a valid character right after a broken lead byte
            // is still decoded. Byte FF becomes 0x10FFFF.
            out.push_back(0x10FF00 + c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(len);
    }
    return out;
}

// Made once and kept for the life of the process. Folding through it does not depend on the locale
// the process has set; where "C.UTF-8" is missing, the "C" locale takes its place.
locale_t foldingLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return loc;
}

char32_t fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0x10FF00) return c;
    return char32_t(towlower_l(wint_t(c), foldingLocale()));
}

} // namespace

// Drops modifier and encoding, so "de_DE.UTF-8@euro" gives "de-DE". An empty name, "C" and "POSIX"
// name no language and give "".
std::string Locale::languageTag(std::string_view name) {
    std::string s(name);
    if (auto at = s.find('@'); at != std::string::npos) s.resize(at);
    if (auto dot = s.find('.'); dot != std::string::npos) s.resize(dot);
    if (s.empty() || s == "C" || s == "POSIX") return "";
    std::replace(s.begin(), s.end(), '_', '-');
    const auto dash = s.find('-');
    const std::string language = s.substr(0, dash);
    const std::string region = dash == std::string::npos ? "" : s.substr(dash + 1);
    // Chinese without a script gets one from its region: "zh_TW" becomes "zh-Hant-TW", "zh_CN"
    // becomes "zh-Hans-CN" and plain "zh" becomes "zh-Hans". A name that already holds "Han" is
    // left alone.
    if (language == "zh" && region.find("Han") == std::string::npos) {
        const bool traditional = region == "TW" || region == "HK" || region == "MO";
        return "zh-" + std::string(traditional ? "Hant" : "Hans") + (region.empty() ? "" : "-" + region);
    }
    return s;
}

std::vector<std::string> Locale::preferredLanguages() {
    std::vector<std::string> names;
    const char* language = std::getenv("LANGUAGE");
    if (language && *language) names = split(language, ':');
    // Only the first of these that is set and not empty counts, and it comes after the LANGUAGE
    // entries. LANGUAGE "de:en" with LANG "de_DE.UTF-8" gives de, en, de-DE, since duplicates are
    // judged by the whole tag.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            names.emplace_back(v);
            break;
        }
    }
    std::vector<std::string> tags;
    for (const auto& n : names) {
        std::string tag = languageTag(n);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
    }
    if (tags.empty()) tags.emplace_back("en");
    return tags;
}

bool Locale::localizedCaseInsensitiveContains(std::string_view text, std::string_view other) {
    // An empty needle would be found at position 0 of every text, so it is turned away first.
    if (other.empty()) return false;
    std::u32string hay = decode(text);
    std::u32string needle = decode(other);
    // Folding maps one code point to one, so matches that need a change of length, such as "ß"
    // against "ss", are not found.
    for (auto& c : hay)
        c = fold(c);
    for (auto& c : needle)
        c = fold(c);
    return hay.find(needle) != std::u32string::npos;
}

namespace {

using CodeReader = int32_t (*)(const char*, char*, int32_t, UErrorCode*);

// Runs one of ICU's code getters on the identifier. A code that is absent has length 0 and gives
// nothing, as does a failure. The string is built from the length, since ICU leaves off the
// terminator when the text exactly fills the buffer.
std::optional<std::string> code(const std::string& identifier, CodeReader read) {
    char buffer[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = read(identifier.c_str(), buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0) return std::nullopt;
    return std::string(buffer, std::size_t(std::min<int32_t>(length, sizeof buffer)));
}

std::string utf8(const UChar* text, int32_t length) {
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, written below as four bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {}

Locale Locale::current() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string name(v);
        if (auto at = name.find('@'); at != std::string::npos) name.resize(at);
        if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
        // "C" or "POSIX" ends the search: LC_ALL set to "C" gives en_US_POSIX even when LANG names
        // a language.
        if (name.empty() || name == "C" || name == "POSIX") break;
        return Locale(name);
    }
    return Locale("en_US_POSIX");
}

std::vector<std::string> Locale::availableIdentifiers() {
    std::vector<std::string> out;
    const int32_t count = uloc_countAvailable();
    out.reserve(std::size_t(count));
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back(uloc_getAvailable(i));
    return out;
}

std::optional<std::string> Locale::languageCode() const {
    return code(identifier_, uloc_getLanguage);
}
std::optional<std::string> Locale::regionCode() const {
    return code(identifier_, uloc_getCountry);
}
std::optional<std::string> Locale::scriptCode() const {
    return code(identifier_, uloc_getScript);
}
std::optional<std::string> Locale::variantCode() const {
    return code(identifier_, uloc_getVariant);
}

std::string Locale::decimalSeparator() const {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, identifier_.c_str(), nullptr, &status);
    if (U_FAILURE(status) || !format) return ".";
    UChar symbol[8];
    const int32_t length = unum_getSymbol(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, symbol, 8, &status);
    // Closed before the status is checked, so the formatter is released when reading the symbol
    // fails too.
    unum_close(format);
    if (U_FAILURE(status) || length <= 0) return ".";
    // Eight UTF-16 units take at most 24 bytes in UTF-8, so the text fits.
    char text[32];
    int32_t written = 0;
    u_strToUTF8(text, sizeof text, &written, symbol, length, &status);
    if (U_FAILURE(status) || written <= 0) return ".";
    return std::string(text, static_cast<std::size_t>(written));
}

std::optional<std::string> Locale::localizedString(std::string_view forIdentifier) const {
    const std::string id(forIdentifier);
    if (!code(id, uloc_getLanguage)) return std::nullopt;
    UChar buffer[512];
    UErrorCode status = U_ZERO_ERROR;
    // ICU hands back the code itself for a language it has no name for; that is no name.
    uloc_getDisplayLanguage(id.c_str(), identifier_.c_str(), buffer, 512, &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) return std::nullopt;
    // Cleared so that the check below judges the second call alone.
    status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(id.c_str(), identifier_.c_str(), buffer, 512, &status);
    if (U_FAILURE(status) || length <= 0) return std::nullopt;
    return utf8(buffer, std::min<int32_t>(length, 512));
}
