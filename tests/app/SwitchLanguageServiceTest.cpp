/*
 * Checks how the interface language is detected from the locale, stored in the user defaults and
 * turned into a loaded .lproj bundle. A stored code takes precedence over detection, and
 * initUserLanguage writes a code only when no usable one is stored. The defaults and the loaded
 * bundle are state shared by the whole process, so the fixture resets both around each test. The
 * two edition tests run in child processes and report through their exit code.
 */
#include "app/SwitchLanguageService.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "tests/app/InterfaceBundle.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The preferred languages of one case, through the host's locale variables.
struct Languages : ScopedEnvironment {
    // LANGUAGE takes a colon-separated list in order of preference, as GNU gettext reads it, so a
    // case such as "ja_JP:fr" can name several languages at once.
    explicit Languages(const std::string& language)
        : ScopedEnvironment({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"},
                            {{"LANGUAGE", language}, {"LANG", "C.UTF-8"}}) {}
};

std::string folderOf(const std::optional<Bundle>& bundle) {
    return bundle ? std::filesystem::path(bundle->bundlePath()).filename().string() : "<none>";
}

// Reads the raw value under the key, whatever its type, so a test can tell "nothing stored" from
// "stored but not usable", which userLanguage() reports alike.
std::optional<PropertyList> stored() {
    return UserDefaults::standard().object(SwitchLanguageService::LocalLanguageKey);
}

class SwitchLanguageServiceTest : public testing::Test {
protected:
    TempRoot root;
    void SetUp() override {
        // Resetting drops the shared defaults object but not what was stored: the first-start test
        // reads its code back after such a reset.
        UserDefaults::resetStandardUserDefaults();
        SwitchLanguageService::bundle.reset();
    }
    void TearDown() override {
        UserDefaults::resetStandardUserDefaults();
        SwitchLanguageService::bundle.reset();
    }
};

} // namespace

TEST_F(SwitchLanguageServiceTest, DetectionTakesTheFirstPreferredLanguageOnly) {
    struct Case {
        const char* preferred;
        const char* code;
    };
    // Only the first entry of the list counts: "pt_BR:ja_JP" gives English because Portuguese is
    // not offered, even though Japanese comes next. Both Chinese regions lead to zh-Hant, and the
    // region is otherwise ignored, also when it is a number as in es_419.
    const Case cases[] = {
        {"fr_CA", "fr"},       {"zh_CN", "zh-Hant"}, {"zh_TW", "zh-Hant"},
        {"pt_BR:ja_JP", "en"}, {"ja_JP:fr", "ja"},   {"es_419", "es"},
        {"de_AT", "de"},       {"en_GB", "en"},      {"nl_NL:de_DE", "en"},
    };
    for (const auto& c : cases) {
        // Built inside the loop, so each case's environment object is destroyed before the next
        // one sets its own.
        Languages languages(c.preferred);
        EXPECT_EQ(SwitchLanguageService::detectLanguage(), c.code) << c.preferred;
    }
}

TEST_F(SwitchLanguageServiceTest, FirstStartStoresTheDetectedCodeAndLoadsItsFolder) {
    InterfaceBundle bundle(root);
    Languages languages("fr_CA");
    // Nothing is loaded until initUserLanguage runs; until then getCurrentLanguage answers by
    // detection alone.
    EXPECT_FALSE(SwitchLanguageService::getBundle());
    EXPECT_EQ(SwitchLanguageService::getCurrentLanguage(), "fr");
    EXPECT_FALSE(stored()) << "asking stores nothing";
    EXPECT_FALSE(SwitchLanguageService::userLanguage());

    SwitchLanguageService::initUserLanguage();
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "fr");
    EXPECT_EQ(folderOf(SwitchLanguageService::getBundle()), "fr.lproj");
    // Looking up a text shows that the French strings can be reached, which the folder name alone
    // would not prove.
    EXPECT_EQ(SwitchLanguageService::getBundle()->localizedString("Cancel", "", "English"), "Annuler");
    // Stored, so it lasts across runs.
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "fr");
}

TEST_F(SwitchLanguageServiceTest, AStoredCodeWinsOverTheSystemAndIsNotWrittenAgain) {
    InterfaceBundle bundle(root);
    Languages languages("de_DE");
    UserDefaults::standard().set(PropertyList("ja"), SwitchLanguageService::LocalLanguageKey);
    const auto path = UserDefaults::standardPath();
    // Taken after the test's own write, so the later comparison covers only what initUserLanguage
    // does.
    const auto writtenAt = std::filesystem::last_write_time(path);
    SwitchLanguageService::initUserLanguage();
    EXPECT_EQ(folderOf(SwitchLanguageService::getBundle()), "ja.lproj");
    EXPECT_EQ(std::filesystem::last_write_time(path), writtenAt);
    EXPECT_EQ(SwitchLanguageService::getCurrentLanguage(), "ja");
}

TEST_F(SwitchLanguageServiceTest, AValueThatIsNoTextCountsAsUnset) {
    InterfaceBundle bundle(root);
    Languages languages("es_ES");
    // An integer under the key must not block the first-start path: userLanguage() is empty,
    // detection gives "es", and initUserLanguage replaces the number with that code.
    UserDefaults::standard().set(PropertyList(std::int64_t{3}), SwitchLanguageService::LocalLanguageKey);
    EXPECT_FALSE(SwitchLanguageService::userLanguage());
    EXPECT_EQ(SwitchLanguageService::getCurrentLanguage(), "es");
    SwitchLanguageService::initUserLanguage();
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "es");
    EXPECT_EQ(folderOf(SwitchLanguageService::getBundle()), "es.lproj");
}

TEST_F(SwitchLanguageServiceTest, SwitchingStoresAndLoadsUnlessTheCodeIsAlreadyStored) {
    InterfaceBundle bundle(root);
    Languages languages("en_US");
    SwitchLanguageService::initUserLanguage();
    EXPECT_EQ(folderOf(SwitchLanguageService::getBundle()), "en.lproj");

    SwitchLanguageService::setUserLanguage("zh-Hant");
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "zh-Hant");
    EXPECT_EQ(folderOf(SwitchLanguageService::getBundle()), "zh-Hant.lproj");

    // The stored code again: nothing is written and the bundle is not loaded again.
    SwitchLanguageService::bundle = Bundle::atPath((bundle.resources() / "de.lproj").string());
    const auto writtenAt = std::filesystem::last_write_time(UserDefaults::standardPath());
    SwitchLanguageService::setUserLanguage("zh-Hant");
    // The German bundle planted above works as a marker: a reload would have replaced it with
    // zh-Hant.lproj.
    EXPECT_EQ(folderOf(SwitchLanguageService::getBundle()), "de.lproj");
    EXPECT_EQ(std::filesystem::last_write_time(UserDefaults::standardPath()), writtenAt);
}

// The code and the bundle are independent: "pt" stays the current language although no folder
// could be loaded for it, so callers must be ready for an empty bundle.
TEST_F(SwitchLanguageServiceTest, AStoredCodeWithoutAFolderLeavesNoBundle) {
    InterfaceBundle bundle(root);
    UserDefaults::standard().set(PropertyList("pt"), SwitchLanguageService::LocalLanguageKey);
    SwitchLanguageService::initUserLanguage();
    EXPECT_FALSE(SwitchLanguageService::getBundle());
    EXPECT_EQ(SwitchLanguageService::getCurrentLanguage(), "pt");
}

// The edition name is read once per process, so the editions that start in English run in a
// process of their own.
TEST_F(SwitchLanguageServiceTest, OstravelStartsInEnglishOnAJapaneseSystem) {
    // The threadsafe style starts the test binary anew for the child instead of only forking, so
    // an edition name already read by this process is not carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed EXPECT inside the child would not reach the parent's report, so the checks are
    // folded into one flag and returned as the exit code.
    EXPECT_EXIT(
        {
            InterfaceBundle bundle(root, "Ostravel");
            Languages languages("ja_JP");
            SwitchLanguageService::initUserLanguage();
            const bool ok = SwitchLanguageService::userLanguage() == "en" &&
                            folderOf(SwitchLanguageService::getBundle()) == "en.lproj";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SwitchLanguageServiceTest, PelgrimondStartsInEnglishWhateverIsStored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the stored code and the loaded texts differ on purpose: init loads en.lproj but leaves
    // "fr" stored. Setting "fr" matches the stored code, so nothing is loaded; "de" differs from
    // it, so it is stored and its folder replaces the English one.
    EXPECT_EXIT(
        {
            InterfaceBundle bundle(root, "Pelgrimond");
            Languages languages("de_DE");
            UserDefaults::standard().set(PropertyList("fr"), SwitchLanguageService::LocalLanguageKey);
            SwitchLanguageService::initUserLanguage();
            bool ok = folderOf(SwitchLanguageService::getBundle()) == "en.lproj" &&
                      SwitchLanguageService::userLanguage() == "fr" &&
                      SwitchLanguageService::getCurrentLanguage() == "fr";
            // Picking French again changes nothing: the texts stay English.
            SwitchLanguageService::setUserLanguage("fr");
            ok = ok && folderOf(SwitchLanguageService::getBundle()) == "en.lproj";
            // Another language holds for the rest of the run.
            SwitchLanguageService::setUserLanguage("de");
            ok = ok && folderOf(SwitchLanguageService::getBundle()) == "de.lproj";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
