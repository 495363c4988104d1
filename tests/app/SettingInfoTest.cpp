/*
 * Checks the settings read from a property list in the main bundle: first the shipped one, then a
 * small bundle made in the temporary folder. The main bundle is shared by the whole process, so
 * the second test keeps the shipped one and puts it back when done. The list is read anew on a
 * later call, so removing its file empties the settings.
 */
#include "app/SettingInfo.hpp"

#include "tests/app/ModuleTableSupport.hpp"

#include <gtest/gtest.h>

using namespace moduletable;

TEST(SettingInfoTest, ShippedTableHoldsEveryKeyAsText) {
    ShippedBundle::path();
    const char* texts[] = {"product_name",
                           "category_select_text",
                           "category_unselect_text",
                           "close_chrome_browser",
                           "close_firefox_browser",
                           "Please close safari browser",
                           "close_safari_browser",
                           "shred_sameFile_text",
                           "delete_shred_title",
                           "delete_fail_shred_title",
                           "first-launch-title-text",
                           "first-launch-description-text",
                           "firstLogin_top_title",
                           "firstLogin_emailText_placeholderString_title"};
    const char* links[] = {"home_link",     "support_link",  "product_link",
                           "help_link",     "feedback_link", "checkForUpdate_link",
                           "facebook_link", "install_link",  "sendEmail_link"};
    const auto all = SettingInfo::AllSettings();
    for (const char* key : texts) {
        ASSERT_TRUE(all.count(key)) << key;
        EXPECT_FALSE(all.at(key).empty()) << key;
    }
    for (const char* key : links) {
        ASSERT_TRUE(all.count(key)) << key;
        // Searching backwards from position 0 can only match at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(all.at(key).rfind("https://", 0), 0u) << key;
    }
    EXPECT_EQ(SettingInfo::valueOf("product_name"), "Tidvel");
    EXPECT_EQ(SettingInfo::valueOf("install_link"), SettingInfo::valueOf("install_link"));
    // This key is itself a sentence; the value must be the text stored under it, not the key
    // handed back.
    EXPECT_NE(SettingInfo::valueOf("Please close safari browser"), "Please close safari browser");
}

TEST(SettingInfoTest, OnlyTextValuesAreSettings) {
    namespace fs = std::filesystem;
    ShippedBundle::path();
    const Bundle shipped = Bundle::main();
    AppModuleService::fileName();
    // The process id keeps test programs running side by side out of each other's folder.
    fs::path top = fs::temp_directory_path() / ("tidvel-setting-" + std::to_string(::getpid()));
    fs::path resources = top / "Tidvel.app" / "Contents" / "Resources";
    fs::create_directories(resources);
    PropertyList(PropertyList::Dictionary{{"File Name", PropertyList("Tidvel")}})
        .write((top / "Tidvel.app" / "Contents" / "Info.plist").string());
    PropertyList(PropertyList::Dictionary{{"text", PropertyList("yes")},
                                          {"number", PropertyList(std::int64_t{3})},
                                          {"dict", PropertyList(PropertyList::Dictionary{})}})
        .write((resources / "TidvelSetting.plist").string());
    Bundle::setMain(*Bundle::atPath((top / "Tidvel.app").string()));

    const auto all = SettingInfo::AllSettings();
    // Of the three entries only the string counts; the number and the dictionary are dropped, so
    // asking for the number gives the same empty text as a missing key.
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(all.at("text"), "yes");
    EXPECT_EQ(SettingInfo::valueOf("number"), "");
    EXPECT_EQ(SettingInfo::valueOf("missing"), "");

    fs::remove(resources / "TidvelSetting.plist");
    EXPECT_TRUE(SettingInfo::AllSettings().empty());

    // Without this, later tests in the process would look in a bundle whose folder is removed
    // next.
    Bundle::setMain(shipped);
    fs::remove_all(top);
}
