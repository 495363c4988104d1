/*
 * Checks language and locale choice from the host's environment, the parsing and naming of
 * identifiers, case-blind search and decimal separators. Tests that depend on the environment
 * build a LocaleEnv for each case before they ask Locale, and it has to live until the answer is
 * in. The other tests name their locale or texts outright, so they do not need it.
 */
#include "platform/foundation/Locale.hpp"

#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {
// Sets the locale variables for one case and puts back what was there.
struct LocaleEnv : ScopedEnvironment {
    // All four names are handed over even when a case sets only one, so that the machine's own
    // settings cannot reach the expected results.
    explicit LocaleEnv(const std::map<std::string, std::string>& values)
        : ScopedEnvironment({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}, values) {}
};
} // namespace

TEST(Locale, PreferredLanguagesFromTheHostsLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> expected;
    };
    // LANGUAGE is a colon-separated list that goes before the locale variable: "pt_BR:ja_JP" with
    // LANG "de_DE.UTF-8" gives pt-BR, ja-JP, de-DE. LC_ALL hides LANG, and a codeset or "@euro" is
    // dropped. Chinese gains the script of its region, while C or no setting gives en.
    const Case cases[] = {
        {{{"LANG", "fr_CA.UTF-8"}}, {"fr-CA"}},
        {{{"LANGUAGE", "pt_BR:ja_JP"}, {"LANG", "de_DE.UTF-8"}}, {"pt-BR", "ja-JP", "de-DE"}},
        {{{"LC_ALL", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {"zh-Hant-TW"}},
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh-Hans-CN"}},
        {{{"LANG", "C.UTF-8"}}, {"en"}},
        {{}, {"en"}},
        {{{"LANGUAGE", "de"}, {"LANG", "de_DE@euro"}}, {"de", "de-DE"}},
    };
    for (const auto& c : cases) {
        LocaleEnv env(c.env);
        // The label uses front(), so a case must expect at least one language.
        EXPECT_EQ(Locale::preferredLanguages(), c.expected) << c.expected.front();
    }
}

TEST(Locale, CaseInsensitiveContains) {
    struct Case {
        const char* text;
        const char* other;
        bool contains;
    };
    // Case is folded outside ASCII too. An empty search text is not found, and bytes that are not
    // valid UTF-8 can still match themselves.
    const Case cases[] = {
        {"report.pdf", "PDF", true}, {"Report.PDF", "port.p", true},
        {"Ärger", "äR", true},       {"ΣΟΦΙΑ", "σοφ", true},
        {"abc", "", false},          {"", "a", false},
        {"my file", " ", true},      {"myfile", " ", false},
        {"caches", "Cache", true},   {"\xff\xfe", "\xff", true},
        {"abc", "abcd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Locale::localizedCaseInsensitiveContains(c.text, c.other), c.contains)
            << c.text << " / " << c.other;
}

TEST(Locale, PartsOfAnIdentifier) {
    struct Case {
        const char* id;
        std::optional<std::string> language, region, script, variant;
    };
    // A part the identifier lacks is nullopt, not an empty string. "Hans" is told from a region,
    // and the digits 419 count as one.
    const Case cases[] = {
        {"fr", "fr", {}, {}, {}},
        {"fr_CA", "fr", "CA", {}, {}},
        {"zh_Hans_CN", "zh", "CN", "Hans", {}},
        {"tk_Cyrl", "tk", {}, "Cyrl", {}},
        {"en_US_POSIX", "en", "US", {}, "POSIX"},
        {"es_419", "es", "419", {}, {}},
    };
    for (const auto& c : cases) {
        const Locale locale(c.id);
        EXPECT_EQ(locale.identifier(), c.id);
        EXPECT_EQ(locale.languageCode(), c.language) << c.id;
        EXPECT_EQ(locale.regionCode(), c.region) << c.id;
        EXPECT_EQ(locale.scriptCode(), c.script) << c.id;
        EXPECT_EQ(locale.variantCode(), c.variant) << c.id;
    }
}

TEST(Locale, NamesItGivesOtherIdentifiers) {
    const Locale english("en_US");
    EXPECT_EQ(english.localizedString("fr"), "French");
    EXPECT_EQ(english.localizedString("fr.lproj"), "French");
    // The folder suffix is dropped and a hyphen is read like an underscore.
    EXPECT_EQ(english.localizedString("pt-BR.lproj"), "Portuguese (Brazil)");
    EXPECT_EQ(Locale("fr_FR").localizedString("de"), "allemand");
    // A code with no language behind it has no name, not its own spelling back.
    for (const char* unknown : {"Base.lproj", "French.lproj", "xx", ""})
        EXPECT_EQ(english.localizedString(unknown), std::nullopt) << unknown;
}

TEST(Locale, CurrentIsTheHostsLocale) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* identifier;
    };
    // C or no setting gives en_US_POSIX here, where preferredLanguages gives plain en.
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {{{"LC_ALL", "fr_CA.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "fr_CA"},
        {{{"LANG", "C.UTF-8"}}, "en_US_POSIX"},
        {{}, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        LocaleEnv env(c.env);
        EXPECT_EQ(Locale::current().identifier(), c.identifier);
    }
}

TEST(Locale, AvailableIdentifiersComeFromTheLocaleData) {
    const auto ids = Locale::availableIdentifiers();
    for (const char* id : {"fr", "fr_CA", "de", "zh_Hans_CN"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST(Locale, DecimalSeparatorOfEachInterfaceLanguage) {
    // An identifier without locale data falls back to the point.
    const std::pair<const char*, const char*> cases[] = {
        {"en", "."}, {"ja", "."}, {"zh_Hant", "."},    {"de", ","},
        {"fr", ","}, {"es", ","}, {"xx_nothing", "."},
    };
    for (const auto& [identifier, separator] : cases)
        EXPECT_EQ(Locale(identifier).decimalSeparator(), separator) << identifier;
}
