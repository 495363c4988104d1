/*
 * Checks which .lproj folder names are tried for one localization name, and the two-way lookup
 * between language codes and English names. The folder list starts with the name as it was given
 * and then adds other spellings and broader names, without repeats. The lookups are strict about
 * direction: a code is not accepted as a name, nor a name as a code.
 */
#include "platform/foundation/LocalizationName.hpp"

#include <gtest/gtest.h>

#include <set>

TEST(LocalizationName, ARegionIsFoundUnderEveryNameTheBundleLoaderReadsItBy) {
    struct Case {
        const char* name;
        std::set<std::string> folders; // without ".lproj"
    };
    // "zh_CN" leads to its hyphen form, the forms with script Hans, the script alone, then "zh"
    // and "Chinese". A bare script goes the other way, to its regions: Hans to CN and SG, Hant to
    // TW, HK and MO. An unknown name yields only itself.
    const Case cases[] = {
        {"de", {"de", "German"}},
        {"de_DE", {"de_DE", "de-DE", "de", "German"}},
        {"de-DE", {"de-DE", "de_DE", "de", "German"}},
        {"German", {"German", "de"}},
        {"german", {"german", "de", "German"}},
        {"Japanese", {"Japanese", "ja"}},
        {"ja_JP", {"ja_JP", "ja-JP", "ja", "Japanese"}},
        {"pt_BR", {"pt_BR", "pt-BR", "pt", "Portuguese"}},
        {"pt-BR", {"pt-BR", "pt_BR", "pt", "Portuguese"}},
        {"zh_CN", {"zh_CN", "zh-CN", "zh-Hans-CN", "zh_Hans_CN", "zh-Hans", "zh_Hans", "zh", "Chinese"}},
        {"zh_TW", {"zh_TW", "zh-TW", "zh-Hant-TW", "zh_Hant_TW", "zh-Hant", "zh_Hant", "zh", "Chinese"}},
        {"zh_HK", {"zh_HK", "zh-HK", "zh-Hant-HK", "zh_Hant_HK", "zh-Hant", "zh_Hant", "zh", "Chinese"}},
        {"zh-Hans", {"zh-Hans", "zh_Hans", "zh-CN", "zh_CN", "zh-SG", "zh_SG", "zh", "Chinese"}},
        {"zh_Hant",
         {"zh_Hant", "zh-Hant", "zh-TW", "zh_TW", "zh-HK", "zh_HK", "zh-MO", "zh_MO", "zh", "Chinese"}},
        {"es-419", {"es-419", "es_419", "es", "Spanish"}},
        {"en", {"en", "English"}},
        {"Base", {"Base"}},
        {"x", {"x"}},
        {"Klingon", {"Klingon"}},
    };
    for (const Case& c : cases) {
        const auto folders = LocalizationName::folders(c.name);
        ASSERT_FALSE(folders.empty()) << c.name;
        EXPECT_EQ(folders.front(), std::string(c.name) + ".lproj") << c.name;
        std::set<std::string> expected;
        for (const std::string& f : c.folders)
            expected.insert(f + ".lproj");
        // Sets are compared, so only the first folder's position is fixed; the size check below
        // catches repeats that a set would hide.
        EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()), expected) << c.name;
        EXPECT_EQ(folders.size(), expected.size()) << c.name << ": each name once";
    }
    EXPECT_TRUE(LocalizationName::folders("").empty());
}

TEST(LocalizationName, EnglishNamesAndCodesReadBothWays) {
    EXPECT_EQ(LocalizationName::codeOfEnglishName("French"), "fr");
    EXPECT_EQ(LocalizationName::codeOfEnglishName("FRENCH"), "fr");
    EXPECT_EQ(LocalizationName::codeOfEnglishName("fr"), std::nullopt);
    EXPECT_EQ(LocalizationName::englishNameOf("fr"), "French");
    EXPECT_EQ(LocalizationName::englishNameOf("French"), std::nullopt);
    // Two English names lead to "be", but only Belarusian is given back.
    EXPECT_EQ(LocalizationName::englishNameOf("be"), "Belarusian");
    EXPECT_EQ(LocalizationName::codeOfEnglishName("Byelorussian"), "be");
}
