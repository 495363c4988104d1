#pragma once
// The user's language and text rules: the ordered list of preferred languages, read from the
// host's locale settings, and the comparisons the interface makes under the user's locale.

#include <string>
#include <string_view>
#include <vector>

class Locale {
public:
    // Language tags, most preferred first ("fr-CA", "zh-Hant-TW", "en"): from LANGUAGE, then
    // LC_ALL, LC_MESSAGES and LANG, read on every call. Never empty: "en" when nothing is set.
    static std::vector<std::string> preferredLanguages();
    // A host locale name ("fr_CA.UTF-8", "zh_TW", "C") as a language tag; "" for C and POSIX.
    static std::string languageTag(std::string_view localeName);

    // Whether text contains other, letters compared without regard to case (Unicode's simple
    // case mapping). An empty other is not contained, as on the Mac.
    static bool localizedCaseInsensitiveContains(std::string_view text, std::string_view other);
};
