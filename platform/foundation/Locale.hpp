#pragma once
// The user's language and text rules: the ordered list of preferred languages, read from the
// host's locale settings, and the comparisons the interface makes under the user's locale.
// A Locale value is one locale identifier ("fr_CA", "zh_Hans_CN", "en_US_POSIX") with its parts
// and the names it gives to other identifiers, as ICU knows them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Locale {
public:
    // The identifier is kept as given; its parts are read as ICU parses it.
    explicit Locale(std::string identifier);

    // The host's locale (LC_ALL, LC_MESSAGES, then LANG, encoding and modifier dropped), read on
    // every call; "en_US_POSIX" for C, POSIX or nothing set.
    static Locale current();
    // Every locale identifier ICU has data for ("fr", "fr_CA", "zh_Hans_CN" …).
    static std::vector<std::string> availableIdentifiers();

    const std::string& identifier() const { return identifier_; }
    // Each part, or nothing when the identifier has none.
    std::optional<std::string> languageCode() const;
    std::optional<std::string> regionCode() const;
    std::optional<std::string> scriptCode() const;
    std::optional<std::string> variantCode() const;
    // The name this locale gives the identifier ("French (Canada)" in English for "fr_CA");
    // nothing when its language is unknown. Anything after a "." ("fr.lproj") is not read.
    std::optional<std::string> localizedString(std::string_view forIdentifier) const;
    // What the locale writes between the whole and the fraction of a number ("," for "de");
    // "." when ICU has no data for it.
    std::string decimalSeparator() const;

    // Language tags, most preferred first ("fr-CA", "zh-Hant-TW", "en"): from LANGUAGE, then
    // LC_ALL, LC_MESSAGES and LANG, read on every call. Never empty: "en" when nothing is set.
    static std::vector<std::string> preferredLanguages();
    // A host locale name ("fr_CA.UTF-8", "zh_TW", "C") as a language tag; "" for C and POSIX.
    static std::string languageTag(std::string_view localeName);

    // Whether text contains other, letters compared without regard to case (Unicode's simple
    // case mapping). An empty other is not contained, as on the Mac.
    static bool localizedCaseInsensitiveContains(std::string_view text, std::string_view other);

private:
    std::string identifier_;
};
