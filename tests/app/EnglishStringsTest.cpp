// The string tables "English" of the six localisation folders: the same keys in each, every key
// the code looks up among them, and real translations rather than English copies.
#include "app/Duplicate/DuplicateService.hpp"
#include "app/Similar/SimilarService.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
          "Ascending", "Descending", "Items that could not be removed: ", "Some items could not be removed.",
          "Items left because they changed since the scan: "})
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

// What the sources pass to the localiser. The localiser is UIUtil::localizedString and the functions
// built on it: a function of one text whose body looks the text up (`localized`, a screen's own
// `text`), which applies in its own file or, as a class member, wherever its class is named.
// Calls on an object (`bundle->localizedString(key, ...)`, a locale's names) are not the interface
// language. Of the text a call passes:
// - every literal is a key, both branches of a choice included, neighbouring literals joined; a
//   literal joined to something computed at run time is no key of its own;
// - the literal inside SettingInfo::valueOf(...) is a key of the setting table, whose text is the key;
// - a name is resolved through the sources' named texts (`constexpr const char* name = "..."`),
//   and a table indexed in place (`items[i].title`) through the first literal of each of its rows
//   in its file;
// - a function that looks up the setting table's text of its argument takes setting keys;
// - links are looked up too, so that a language may give a page of its own; they are no texts.
// - addLocalizedItem's key is its second argument.
struct SourceFile {
    std::string path;
    std::string code; // comments blanked, literals kept
};

std::string withoutComments(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i];
            for (++i; i < out.size() && out[i] != quote; ++i)
                if (out[i] == '\\') ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}

std::vector<SourceFile> appSources() {
    std::vector<SourceFile> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(TIDVEL_SOURCE_DIR) / "app")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        files.push_back({entry.path().string(), withoutComments(text.str())});
    }
    return files;
}

// The literals of a piece of code, unescaped as far as the keys need.
std::vector<std::string> literals(const std::string& code) {
    std::vector<std::string> out;
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator();
         ++it) {
        std::string text;
        const std::string raw = (*it)[1];
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                ++i;
                text += raw[i] == 'n' ? '\n' : raw[i] == 't' ? '\t' : raw[i];
            } else {
                text += raw[i];
            }
        }
        out.push_back(text);
    }
    return out;
}

// The text between the parenthesis at `open` and its partner, split at its top-level commas.
std::vector<std::string> arguments(const std::string& code, std::size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            const std::size_t start = i;
            for (++i; i < code.size() && code[i] != c; ++i)
                if (code[i] == '\\') ++i;
            args.back() += code.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ == 0) continue;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return args;
        } else if (c == ',' && depth == 1) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return args;
}

std::set<std::string> keysInSources() {
    const std::vector<SourceFile> files = appSources();
    auto settingsTable = PropertyList::read((resources() / "TidvelSetting.plist").string());

    // Named texts of the whole source, and the functions built on the localiser.
    std::map<std::string, std::set<std::string>> named;
    static const std::regex constant(
        R"re(constexpr\s+(?:const\s+)?char\s*(?:const\s*)?\*\s*(?:const\s+)?(\w+)\s*=\s*("(?:[^"\\]|\\.)*"))re");
    static const std::regex wrapper(
        R"re(std::string\s+((?:\w+::)?)(\w+)\s*\(\s*const\s+std::string\s*&\s*\w+\s*\)\s*(?:const\s*)?\{([^}]*)\})re");
    std::set<std::string> shared = {"localizedString", "showError"};
    std::map<std::string, std::set<std::string>> ownWrappers;
    std::set<std::string> takesSettingKeys;
    for (const SourceFile& f : files) {
        for (auto it = std::sregex_iterator(f.code.begin(), f.code.end(), constant);
             it != std::sregex_iterator(); ++it)
            named[(*it)[1]].insert(literals((*it)[2]).front());
        for (auto it = std::sregex_iterator(f.code.begin(), f.code.end(), wrapper);
             it != std::sregex_iterator(); ++it) {
            const std::string body = (*it)[3];
            if (body.find("localizedString(") == std::string::npos) continue;
            if (body.find("valueOf(") != std::string::npos) takesSettingKeys.insert((*it)[2]);
            if ((*it)[1].length() != 0)
                shared.insert((*it)[2]);
            else
                ownWrappers[f.path].insert((*it)[2]);
        }
    }

    std::set<std::string> keys;
    auto addArgument = [&](const SourceFile& f, std::string arg, bool settingKeys) {
        if (settingKeys) arg = "valueOf(" + arg + ")";
        // Neighbouring literals are one.
        static const std::regex neighbours(R"re("\s+")re");
        arg = std::regex_replace(arg, neighbours, "");
        // A literal joined to a computed text makes no key of its own.
        static const std::regex joined(R"re("(?:[^"\\]|\\.)*"\s*\+|\+\s*"(?:[^"\\]|\\.)*")re");
        arg = std::regex_replace(arg, joined, "");
        // Setting keys first: their literal is no key of the string tables.
        static const std::regex setting(R"re(valueOf\s*\(\s*("(?:[^"\\]|\\.)*")\s*\))re");
        std::string rest = arg;
        for (std::smatch m; std::regex_search(rest, m, setting); rest = m.prefix().str() + m.suffix().str())
            if (settingsTable) keys.insert(settingsTable->string(literals(m[1]).front()));
        for (const std::string& l : literals(rest))
            keys.insert(l);
        // A table indexed in place: the literals of its initialiser in this file.
        static const std::regex indexed(R"re((\w+)\s*\[[^\]]*\]\s*\.\s*\w+)re");
        for (std::smatch m; std::regex_search(rest, m, indexed); rest = m.suffix().str()) {
            const std::regex table(m[1].str() + R"re(\s*\[\s*\]\s*=\s*\{)re");
            std::smatch t;
            if (!std::regex_search(f.code, t, table)) continue;
            const std::size_t open = static_cast<std::size_t>(t.position(0) + t.length(0)) - 1;
            for (const std::string& row : arguments(f.code, open))
                if (const auto found = literals(row); !found.empty()) keys.insert(found.front());
        }
        static const std::regex name(R"re(^\s*\*?\s*(?:\w+::)*(\w+)\s*$)re");
        std::smatch m;
        if (std::regex_match(arg, m, name))
            if (auto it = named.find(m[1]); it != named.end())
                keys.insert(it->second.begin(), it->second.end());
    };
    for (const SourceFile& f : files) {
        std::set<std::string> localisers = shared;
        if (auto it = ownWrappers.find(f.path); it != ownWrappers.end())
            localisers.insert(it->second.begin(), it->second.end());
        localisers.insert("addLocalizedItem");
        static const std::regex call(R"re(([.>]?)\b(\w+)\s*\()re");
        for (auto it = std::sregex_iterator(f.code.begin(), f.code.end(), call); it != std::sregex_iterator();
             ++it) {
            const std::string fn = (*it)[2];
            if ((*it)[1].length() != 0 || !localisers.contains(fn)) continue;
            const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0)) - 1;
            // A definition or a declaration passes a parameter, not a key.
            const std::vector<std::string> args = arguments(f.code, open);
            if (args.front().find("const std::string") != std::string::npos) continue;
            const std::size_t at = fn == "addLocalizedItem" ? 1 : 0;
            if (at < args.size()) addArgument(f, args[at], takesSettingKeys.contains(fn));
        }
    }
    keys.erase("");
    std::erase_if(keys,
                  [](const std::string& k) { return k.starts_with("http://") || k.starts_with("https://"); });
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

// The keys are read from the code itself, so a text added to a screen without its six translations
// is found here.
TEST(EnglishStrings, EveryKeyTheSourcesPassToTheLocaliserIsThere) {
    const std::set<std::string> keys = keysInSources();
    for (const char* key : {"Organize Data", "There are no files available for deduplication", "Deselect",
                            "Re-Scan", "Launch ", "Review"})
        EXPECT_EQ(keys.contains(key), std::string(key) != "Launch ") << "the sources pass \"" << key << "\"";
    for (const char* code : codes) {
        const auto t = table(code);
        for (const auto& key : keys)
            EXPECT_TRUE(t.contains(key)) << code << " lacks \"" << key << "\"";
    }
}

// What the finders put into the module table as the group and row of an empty result is shown
// through the lists' titles.
TEST(EnglishStrings, ThePlaceholdersOfEmptyResultsAreThere) {
    const std::string keys[] = {SimilarService::emptyCateName,   SimilarService::emptyFileName,
                                SimilarService::emptyCateDesc,   DuplicateService::emptyCateName,
                                DuplicateService::emptyFileName, DuplicateService::emptyCateDesc};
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
