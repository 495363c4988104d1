#include "platform/foundation/Locale.hpp"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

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
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + std::size_t(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cc >> 6) != 2)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0x10FF00 + c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(len);
    }
    return out;
}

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

std::string Locale::languageTag(std::string_view name) {
    std::string s(name);
    if (auto at = s.find('@'); at != std::string::npos) s.resize(at);
    if (auto dot = s.find('.'); dot != std::string::npos) s.resize(dot);
    if (s.empty() || s == "C" || s == "POSIX") return "";
    std::replace(s.begin(), s.end(), '_', '-');
    const auto dash = s.find('-');
    const std::string language = s.substr(0, dash);
    const std::string region = dash == std::string::npos ? "" : s.substr(dash + 1);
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
    if (other.empty()) return false;
    std::u32string hay = decode(text);
    std::u32string needle = decode(other);
    for (auto& c : hay)
        c = fold(c);
    for (auto& c : needle)
        c = fold(c);
    return hay.find(needle) != std::u32string::npos;
}
