// The string tables "English" of the six localisation folders: the same keys in each, every key
// the code looks up among them, and real translations rather than English copies.
#include "platform/foundation/PropertyList.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

const char* const codes[] = {"en", "ja", "es", "fr", "de", "zh-Hant"};

std::filesystem::path resources() {
    return std::filesystem::path(TIDVEL_SOURCE_DIR) / "resources";
}

std::map<std::string, std::string> table(const std::string& code) {
    std::map<std::string, std::string> out;
    auto plist = PropertyList::read((resources() / (code + ".lproj") / "English.strings").string());
    if (!plist || !plist->dictionaryValue()) return out;
    for (const auto& [key, value] : *plist->dictionaryValue())
        out[key] = value.stringValue().value_or("<not a text>");
    return out;
}

// The keys the code looks up: the alerts' own texts, the popover graphs' labels, and the module
// table's titles and descriptions, which the module list, the top screens and the category tables
// show.
std::set<std::string> keysLookedUp() {
    std::set<std::string> keys = {"Confirm", "Cancel", "ERROR", "This category is empty!", "OK"};
    // The Junk File screens' buttons, sort items, search field and clean messages.
    for (const char* key :
         {"Scan", "Scanning", "Review", "Re-Scan", "Clean", "Back", "Search", "Name", "Size", "Date",
          "Ascending", "Descending", "Items that could not be removed: ", "Some items could not be removed."})
        keys.insert(key);
    for (const char* label : {"System", "User", "Idle", "Nice", "Wired", "Active", "Inactive", "Compressed",
                              "Free", "Available", "Charged Completed", "Charging", "Not Charging",
                              "Charge Cycles:", "Current Capacity:", "Max Capacity:"})
        keys.insert(label);
    // The frame's bars, the clean-done screen and the first-start window.
    for (const char* label :
         {" in Total", " Item Selected", "Confirmation", "Are you sure to delete selected files?", "Clean",
          "Clean Done", "Cleanning", "Re-View", "Review", "Back", "Select All", "Deselect All",
          "Launch Tidvel", "Visit our Website", "Subscribe", "Error", "Email cannot be empty", "Success",
          "Thanks for Subscribing!"})
        keys.insert(label);
    // The duplicate screens and the settings sheet of the two finders.
    for (const char* label :
         {"All",
          "Videos",
          "Music",
          "Images",
          "Documents",
          "Other",
          "video",
          "music",
          "image",
          "documents",
          "other",
          "There are no files available for duplication",
          "Empty category can't be choose",
          "Every copy of %@ groups is ticked: those files will be gone",
          "Every copy of 1 group is ticked: that file will be gone",
          "Keep One Copy of Each",
          "Remove All",
          "Click to change the scan path",
          "Analyzing Data",
          "Collating data",
          "Duplicate Configure",
          "Similar Configure",
          "File in kb smaller than the below value will be automatically skipped.",
          "The default value is 3,the large the value,the more similar images will be found.",
          "Threshold",
          "Save",
          "The number entered can only be an integer"})
        keys.insert(label);
    // The popover's cores caption, the words of byte counts, the menus and the failure alerts.
    for (const char* label : {"Cores",
                              "Zero KB",
                              "byte",
                              "bytes",
                              "KB",
                              "MB",
                              "GB",
                              "TB",
                              "%@ Home Page",
                              "Products",
                              "Check for Updates...",
                              "Configure",
                              "Language",
                              "Settings...",
                              "Help",
                              "Support",
                              "Send Feedback",
                              "Quit %@",
                              "Open %@",
                              "Items removed: %@",
                              "The link could not be opened."})
        keys.insert(label);
    // The Extensions switches' failure alert.
    for (const char* label : {"%@ could not be switched off.", "%@ could not be switched on."})
        keys.insert(label);
    // The Privacy outline's kinds and the running-browser alert.
    for (const char* label :
         {"Warnning", "Visit History", "Downloads History", "Downloaded Files", "Search History", "Cookies",
          "Login History", "Auto Fill History", "HTML5 Local Storage"})
        keys.insert(label);
    // Texts of the setting table that are looked up in turn.
    auto settings = PropertyList::read((resources() / "TidvelSetting.plist").string());
    for (const char* key : {"product_name", "category_select_text", "category_unselect_text",
                            "first-launch-title-text", "first-launch-description-text",
                            "firstLogin_top_title", "firstLogin_emailText_placeholderString_title",
                            "close_chrome_browser", "close_firefox_browser", "Please close safari browser"})
        if (settings) keys.insert(settings->string(key));
    auto modules = PropertyList::read((resources() / "TidvelModules.plist").string());
    if (!modules || !modules->arrayValue()) return keys;
    for (const PropertyList& module : *modules->arrayValue()) {
        for (const char* field : {"title", "description"}) {
            if (auto text = module.string(field); !text.empty()) keys.insert(text);
        }
        if (const auto* categories = module.array("categories")) {
            for (const PropertyList& category : *categories) {
                for (const char* field : {"title", "description"}) {
                    if (auto text = category.string(field); !text.empty()) keys.insert(text);
                }
            }
        }
    }
    return keys;
}

} // namespace

TEST(EnglishStrings, SixTablesWithTheSameKeys) {
    const auto english = table("en");
    ASSERT_FALSE(english.empty());
    for (const char* code : codes) {
        const auto other = table(code);
        std::set<std::string> a, b;
        for (const auto& [k, v] : english)
            a.insert(k);
        for (const auto& [k, v] : other) {
            b.insert(k);
            EXPECT_NE(v, "<not a text>") << code << ": " << k;
            EXPECT_FALSE(v.empty()) << code << ": " << k;
        }
        EXPECT_EQ(a, b) << code;
    }
}

TEST(EnglishStrings, EveryKeyTheCodeLooksUpIsThere) {
    const std::set<std::string> keys = keysLookedUp();
    EXPECT_GT(keys.size(), 20u) << "the module table's texts are counted";
    for (const char* code : codes) {
        const auto t = table(code);
        for (const auto& key : keys)
            EXPECT_TRUE(t.contains(key)) << code << " lacks \"" << key << "\"";
    }
}

TEST(EnglishStrings, TheOtherTablesAreTranslated) {
    const auto english = table("en");
    for (const char* code : codes) {
        if (std::string(code) == "en") continue;
        const auto t = table(code);
        int same = 0;
        for (const auto& [key, value] : t) {
            auto it = english.find(key);
            if (it != english.end() && it->second == value) ++same;
        }
        // Names such as "Safari" and "OK" read the same in every language; little else does.
        EXPECT_LT(same * 10, int(t.size()))
            << code << ": " << same << " of " << t.size() << " texts are English";
    }
}

// Keys keep the system's spelling; what the English table shows reads as English.
TEST(EnglishStrings, EnglishTextsOfMisspelledKeys) {
    const auto english = table("en");
    const std::pair<const char*, const char*> cases[] = {
        {"Cleanning", "Cleaning…"}, {"Re-View", "Review"}, {"Warnning", "Warning"}};
    for (const auto& [key, text] : cases) {
        ASSERT_TRUE(english.contains(key)) << key;
        EXPECT_EQ(english.at(key), text) << key;
    }
}
