#include "platform/foundation/Locale.hpp"

#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {
// Sets the locale variables for one case and puts back what was there.
struct LocaleEnv : ScopedEnvironment {
    explicit LocaleEnv(const std::map<std::string, std::string>& values)
        : ScopedEnvironment({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}, values) {}
};
} // namespace

TEST(Locale, PreferredLanguagesFromTheHostsLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> expected;
    };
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
        EXPECT_EQ(Locale::preferredLanguages(), c.expected) << c.expected.front();
    }
}

TEST(Locale, CaseInsensitiveContains) {
    struct Case {
        const char* text;
        const char* other;
        bool contains;
    };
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
