/*
 * Checks that a menu title selects a language, that the choice is stored and its bundle loaded,
 * and that the screens are told by a notification. An observer added in SetUp records the object
 * of each post, so tests can count the posts and see who sent them. The stored language and the
 * loaded bundle are shared by the whole process, so both are cleared before and after each test.
 */
#include "app/Controller/LanguageController.hpp"
#include "app/AppModuleService.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/MenuItem.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

namespace {

class LanguageControllerTest : public screens::ScreenTest {
protected:
    TempRoot root;
    LanguageController controller;
    // Kept only to count and compare; the pointers are never dereferenced.
    std::vector<const void*> posts;
    NotificationCenter::Token token = 0;

    void SetUp() override {
        ScreenTest::SetUp();
        UserDefaults::resetStandardUserDefaults();
        SwitchLanguageService::bundle.reset();
        // The null object accepts posts from any sender, so a post with the wrong object is
        // recorded too and fails the comparison.
        token = NotificationCenter::defaultCenter().addObserver(
            AppModuleService::fileName() + "changeLanguage", nullptr,
            [this](const Notification& n) { posts.push_back(n.object); });
    }
    void TearDown() override {
        // The handler captures this, so it has to go before the fixture does.
        NotificationCenter::defaultCenter().removeObserver(token);
        UserDefaults::resetStandardUserDefaults();
        SwitchLanguageService::bundle.reset();
        ScreenTest::TearDown();
    }
    std::string folder() const {
        auto b = SwitchLanguageService::getBundle();
        return b ? std::filesystem::path(b->bundlePath()).filename().string() : "<none>";
    }
};

} // namespace

TEST_F(LanguageControllerTest, EachTitlePicksItsLanguageAndTheScreensAreTold) {
    struct Case {
        const char* title;
        const char* code;
    };
    const Case cases[] = {{"Japanese", "ja"}, {"French", "fr"},  {"Spanish", "es"},
                          {"German", "de"},   {"English", "en"}, {"Chinese(Traditional)", "zh-Hant"}};
    for (const auto& c : cases) {
        MenuItem item(c.title);
        // Emptied for each title, so the comparison below demands exactly one post per call.
        posts.clear();
        controller.changeLanguageAction(&item);
        EXPECT_EQ(SwitchLanguageService::userLanguage(), c.code) << c.title;
        EXPECT_EQ(folder(), std::string(c.code) + ".lproj") << c.title;
        EXPECT_EQ(posts, (std::vector<const void*>{&controller})) << "posted with the controller as object";
    }
}

TEST_F(LanguageControllerTest, TheStoredLanguageAgainStillTellsTheScreens) {
    // Stored Japanese and loaded German disagree here, so a reload would show up as "ja.lproj".
    UserDefaults::standard().set(PropertyList("ja"), SwitchLanguageService::LocalLanguageKey);
    SwitchLanguageService::bundle = screens::languageFolder("de");
    MenuItem item("Japanese");
    controller.changeLanguageAction(&item);
    EXPECT_EQ(folder(), "de.lproj") << "not reloaded";
    EXPECT_EQ(posts.size(), 1u);
}

TEST_F(LanguageControllerTest, UnknownTitlesSwitchNothingButPost) {
    // Titles match by exact spelling: lower case, the language's own name and an empty title find
    // nothing, yet each still posts once.
    for (const char* title : {"english", "日本語", ""}) {
        MenuItem item(title);
        controller.changeLanguageAction(&item);
    }
    EXPECT_FALSE(SwitchLanguageService::userLanguage());
    EXPECT_FALSE(SwitchLanguageService::getBundle());
    EXPECT_EQ(posts.size(), 3u);
}

TEST_F(LanguageControllerTest, ASenderThatIsNoMenuItemDoesNothing) {
    Button button;
    // The title would match, so it is the sender's type that stops the action.
    button.setTitle("Japanese");
    controller.changeLanguageAction(&button);
    controller.changeLanguageAction(nullptr);
    EXPECT_FALSE(SwitchLanguageService::userLanguage());
    EXPECT_TRUE(posts.empty());
}

TEST_F(LanguageControllerTest, ChoosingAnItemRunsTheAction) {
    MenuItem item("German");
    // The item passes itself as the sender, and the language is chosen by its title.
    item.setAction([this](MenuItem& sender) { controller.changeLanguageAction(&sender); });
    item.trigger();
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "de");
    EXPECT_EQ(posts.size(), 1u);
}
