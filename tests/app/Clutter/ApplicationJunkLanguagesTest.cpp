/*
 * Checks which localisation folders of an application are offered for removal, from the user's
 * languages down to the rows of a scan. The first tests cover language packs alone: folder names,
 * identifiers in use, order and icon codes. The others build application trees in a temporary root
 * and either scan the whole applications folder with such packs or match one entry against a
 * hand-made set of unused folder names. A scan reports through callbacks, so the main queue is
 * drained before its reports are read. Where byte totals are compared as well, they catch
 * duplicates that a set of names hides.
 */
#include "app/Clutter/ApplicationJunkFolderInfo.hpp"
#include "app/Clutter/ApplicationJunkService.hpp"

#include "platform/dispatch/MainQueue.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>

namespace {

// A fixed list, so that what is offered does not change with the locale data's version.
const std::vector<std::string> available{"de",    "en",      "en_US",      "es",      "fr",
                                         "fr_CA", "ja",      "pt",         "pt_BR",   "pt_PT",
                                         "zh",    "zh_Hans", "zh_Hans_CN", "zh_Hant", "zh_Hant_TW"};

// The current locale and the preferred list both decide which languages count as in use, so a case
// can vary either one while the candidates stay fixed.
std::vector<Language> packsFor(const char* current, std::vector<std::string> preferred) {
    return ApplicationJunkFolderInfo::getLanguagePacks(Locale(current), preferred, available);
}

const Language& packNamed(const std::vector<Language>& packs, const std::string& firstFolder) {
    // A pack is found by its first folder name, so each pack searched must have at least one
    // folder: front() on an empty vector is undefined.
    auto it = std::find_if(packs.begin(), packs.end(),
                           [&](const Language& p) { return p.folders.front() == firstFolder; });
    // Throwing fails the one test that asked, where dereferencing the end iterator would be
    // undefined. The reference returned below points into the caller's vector and lasts no longer
    // than that does.
    if (it == packs.end()) throw std::runtime_error("no pack " + firstFolder);
    return *it;
}

// Filled by the callbacks of one scan, in the order they arrive. The percent values are increments
// that add up to the whole scan, not running totals.
struct Reports {
    std::vector<std::string> progress;
    std::vector<float> percents;
};

// The path scanned is the service's fixed one, so the caller must have a TempRoot alive, with its
// files already written, before calling this.
ApplicationJunkFolderInfo::Rows scanApplications(const std::vector<Language>& packs, Reports& reports) {
    auto rows = ApplicationJunkFolderInfo::getLanguagesInfoList(
        ApplicationJunkService::APPLICATIONS_PATH,
        [&](const std::string& text, std::int64_t) { reports.progress.push_back(text); },
        [&](float step) { reports.percents.push_back(step); }, packs);
    // Lets callbacks posted to the main queue run now. Without this the reports could be
    // incomplete when the test reads them, and a late callback would write through a reference to
    // a local that no longer exists.
    MainQueue::drain();
    return rows;
}

// Folders of the same name in different bundles collapse into one entry here, so a test that must
// notice a repeat has to check the number of children or the bytes too.
std::set<std::string> childFolderNames(const FolderInfo& app) {
    std::set<std::string> names;
    for (const auto& child : app.children)
        names.insert(child->url.lastPathComponent());
    return names;
}

// An Info.plist naming the development region of its bundle.
std::string regionPlist(const std::string& region) {
    // The region is pasted in unescaped, so it must be plain text without characters that XML
    // reserves.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleDevelopmentRegion</key><string>" +
           region + "</string></dict></plist>\n";
}

} // namespace

TEST(LanguagePacks, FolderNamesOfACandidate) {
    struct Case {
        const char* id;
        std::vector<std::string> folders;
    };
    // Order and repeats count, since whole vectors are compared: an identifier with an underscore
    // is expected as written, then with hyphens, then as written again. How far the hyphens reach
    // differs, as en_US_POSIX becomes en-US_POSIX but zh_Hans_CN becomes zh-Hans-CN. A plain code
    // may add the English name of its language, as de does with German, or stand alone, as md
    // does.
    const Case cases[] = {
        {"fr_CA", {"fr_CA.lproj", "fr-CA.lproj", "fr_CA.lproj"}},
        {"tk_Cyrl", {"tk_Cyrl.lproj", "tk-Cyrl.lproj", "tk_Cyrl.lproj"}},
        {"en_US_POSIX", {"en_US_POSIX.lproj", "en-US_POSIX.lproj", "en_US_POSIX.lproj"}},
        {"zh_Hans_CN", {"zh_Hans_CN.lproj", "zh-Hans-CN.lproj", "zh_Hans_CN.lproj"}},
        {"de", {"de.lproj", "German.lproj"}},
        {"md", {"md.lproj"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationJunkFolderInfo::languageFolders(c.id), c.folders) << c.id;
}

TEST(LanguagePacks, OnePackPerCandidateOrderedByName) {
    const auto packs = packsFor("en_US", {"en-US"});
    // The injected identifiers and the extra codes, "zh_CN" and "zh_TW" among both, "en" once.
    std::set<std::string> firsts;
    for (const auto& p : packs)
        firsts.insert(p.folders.front());
    // Equal sizes mean that no two packs begin with the same folder, which is also what makes a
    // lookup through packNamed unambiguous.
    EXPECT_EQ(firsts.size(), packs.size());
    // 15 is the length of the fixed list above and 31 is what the extra codes add after duplicates
    // are dropped. An identifier added to the list changes the first number, and the second as
    // well if it was already among the extra codes.
    EXPECT_EQ(packs.size(), 15u + 31u);
    EXPECT_FALSE(firsts.contains("Base.lproj"));
    EXPECT_TRUE(std::is_sorted(packs.begin(), packs.end(), [](const Language& a, const Language& b) {
        return a.displayName < b.displayName;
    }));
    EXPECT_EQ(packNamed(packs, "fr.lproj").displayName, "French");
    // A language in use still gets a pack, but a disabled one. Both en and en_US are in use here,
    // through the current locale and the preferred tag en-US, while fr is not.
    EXPECT_FALSE(packNamed(packs, "en.lproj").enabled);
    EXPECT_FALSE(packNamed(packs, "en_US.lproj").enabled);
    EXPECT_TRUE(packNamed(packs, "fr.lproj").enabled);
}

TEST(LanguagePacks, InUseIdentifiersKeepTheScriptOfATag) {
    const auto inUse = ApplicationJunkFolderInfo::inUseIdentifiers(Locale("en_US"), {"en-US", "zh-Hans-CN"});
    // The tag zh-Hans-CN is expected to bring in its language, its language with script, its
    // language with region and its full form, so that folders named in either the script or the
    // region style are recognised.
    for (const char* id : {"en", "en_US", "zh", "zh_Hans_CN", "zh_Hans", "zh_CN"})
        EXPECT_TRUE(inUse.contains(id)) << id;
    // The other script and its region must stay out. If the bare zh were taken to cover all
    // Chinese folders, the Traditional ones would never be offered to a user of Simplified
    // Chinese.
    for (const char* id : {"zh_Hant", "zh_TW", "fr"})
        EXPECT_FALSE(inUse.contains(id)) << id;
    // Nothing preferred still leaves English and the current locale in use.
    const auto bare = ApplicationJunkFolderInfo::inUseIdentifiers(Locale("de_DE"), {});
    EXPECT_EQ(bare, (std::unordered_set<std::string>{"en", "de_DE", "de"}));
}

TEST(LanguagePacks, ShortCodesForIcons) {
    // Regional forms do not all reduce to their language: pt_BR gives pt, while zh_HK and zh_TW
    // give hk and tw. English and Spanish are expected back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"fr", "fr"},           {"French", "fr"},   {"zh_HK", "hk"},    {"zh_TW", "tw"},
        {"zh-Hant", "cn"},      {"zh_CN", "cn"},    {"pt_BR", "pt"},    {"uk", "en"},
        {"ko", "ko"},           {"ko_KR", "ko_KR"}, {"Japanese", "es"}, {"English", "English"},
        {"Spanish", "Spanish"}, {"ar_SA", "ar"},    {"de", "de"},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(ApplicationJunkService::changeLanguageBriefly(name), code) << name;
}

// Which of one bundle's localisation folders are offered, for users of several languages.
TEST(UnusedLocalisations, OfferedFoldersByTheUsersLanguages) {
    // Twelve folders that mix the naming styles a bundle may use: codes, English names, and
    // Chinese by region as well as by script. Each gets one 40-byte file, so the bytes of a row
    // tell how many folders were taken.
    const std::vector<std::string> bundle{"Base",  "en",      "English", "fr",    "French", "de",
                                          "zh_CN", "zh-Hans", "zh-Hant", "zh_TW", "pt-BR",  "ja"};
    struct Case {
        const char* current;
        std::vector<std::string> preferred;
        std::set<std::string> offered;
    };
    // Base, en and English are missing from each offered set, even where the user's languages are
    // Chinese, French or Portuguese, because English always counts as in use. The first case
    // offers the nine others, 360 bytes. Adding zh-Hans-CN in the second also holds back zh_CN and
    // zh-Hans, which leaves seven folders and 280 bytes. For fr_CA the folder French is kept along
    // with fr.
    const Case cases[] = {
        {"en_US", {"en-US"}, {"fr", "French", "de", "zh_CN", "zh-Hans", "zh-Hant", "zh_TW", "pt-BR", "ja"}},
        {"en_US", {"en-US", "zh-Hans-CN"}, {"fr", "French", "de", "zh-Hant", "zh_TW", "pt-BR", "ja"}},
        {"en_US", {"zh-Hant-TW"}, {"fr", "French", "de", "zh_CN", "zh-Hans", "pt-BR", "ja"}},
        {"zh_CN", {"zh-Hans"}, {"fr", "French", "de", "zh-Hant", "zh_TW", "pt-BR", "ja"}},
        {"fr_CA", {"fr-CA"}, {"de", "zh_CN", "zh-Hans", "zh-Hant", "zh_TW", "pt-BR", "ja"}},
        {"pt_BR", {"pt-BR", "de"}, {"fr", "French", "zh_CN", "zh-Hans", "zh-Hant", "zh_TW", "ja"}},
    };
    for (const auto& c : cases) {
        // A new root for each case keeps folders written for one case out of the totals of the
        // next.
        TempRoot root;
        for (const auto& folder : bundle)
            root.writeFile(
                "/Applications/Editor.app/Contents/Resources/" + folder + ".lproj/Localizable.strings", 40);
        Reports reports;
        const auto [rows, total] = scanApplications(packsFor(c.current, c.preferred), reports);
        std::set<std::string> offered;
        for (const auto& row : rows)
            for (const auto& name : childFolderNames(*row))
                offered.insert(name.substr(0, name.size() - 6));
        // The loop above cuts six characters, the length of ".lproj", from each name: zh_CN.lproj
        // has 11 and leaves the five of zh_CN.
        EXPECT_EQ(offered, c.offered) << c.preferred.front();
        // The set would hide a folder that was offered twice; the total would not, as each extra
        // sighting adds 40 bytes.
        EXPECT_EQ(total, std::int64_t(40 * c.offered.size())) << c.preferred.front();
    }
}

TEST(UnusedLocalisations, WalkOfTheApplicationsFolder) {
    TempRoot root;
    // Safari.app is passed over while safari.app gives a row, so the skip list is matched with
    // regard to case. The two are separate folders only on a case-sensitive file system; elsewhere
    // these writes land in the same one.
    root.writeFile("/Applications/Safari.app/Contents/Resources/fr.lproj/a.strings", 10);
    root.writeFile("/Applications/safari.app/Contents/Resources/fr.lproj/a.strings", 10);
    root.writeFile("/Applications/safari.app/Contents/Resources/en.lproj/a.strings", 10);
    // Nested bundles count for the outer application; a matched folder is taken whole.
    root.writeFile("/Applications/Editor.app/Contents/Resources/de.lproj/a.strings", 10);
    root.writeFile("/Applications/Editor.app/Contents/Resources/de.lproj/fr.lproj/b.strings", 5);
    root.writeFile("/Applications/Editor.app/Contents/Frameworks/Kit.framework/Resources/ja.lproj/.hidden",
                   7);
    root.writeFile("/Applications/Editor.app/Contents/Frameworks/Kit.framework/Resources/en.lproj/a.strings",
                   2);
    // Base.lproj is not itself taken, so the walk goes on inside it and finds this fr.lproj, which
    // becomes a child of its own.
    root.writeFile("/Applications/Editor.app/Contents/Resources/Base.lproj/fr.lproj/c.strings", 3);
    root.writeFile("/Applications/Editor.app/Contents/Resources/fr.lproj", 100); // a file, not a folder
    root.makeFolder("/Applications/Empty.app/Contents/Resources/fr.lproj/nothing");
    root.writeFile("/Applications/notes.txt", 9);

    Reports reports;
    const auto [rows, total] = scanApplications(packsFor("en_US", {"en-US"}), reports);

    // Empty.app and notes.txt leave no row: an entry with nothing to offer is dropped from the
    // list, although it still counts as a step of the scan.
    ASSERT_EQ(rows.size(), 2u);
    const FolderInfo& editor = *rows[0];
    EXPECT_EQ(editor.findex, 0);
    EXPECT_EQ(editor.url.lastPathComponent(), "Editor.app");
    EXPECT_EQ(childFolderNames(editor), (std::set<std::string>{"de.lproj", "ja.lproj", "fr.lproj"}));
    // The size is checked beside the names because the fr.lproj nested in de.lproj must not appear
    // as a fourth child; the set of names would look the same with it.
    ASSERT_EQ(editor.children.size(), 3u);
    std::int64_t childSum = 0;
    for (std::size_t i = 0; i < editor.children.size(); ++i) {
        EXPECT_EQ(editor.children[i]->findex, std::int64_t(i));
        EXPECT_TRUE(editor.children[i]->children.empty());
        EXPECT_EQ(editor.children[i]->checked, 0);
        childSum += editor.children[i]->size;
    }
    // de.lproj brings 10 bytes and the 5 of the folder nested in it, ja.lproj its hidden file of
    // 7, and the fr.lproj inside Base.lproj 3, together 25. The 100-byte file named fr.lproj and
    // the 2 bytes of en.lproj stay out.
    EXPECT_EQ(editor.size, 15 + 7 + 3);
    EXPECT_EQ(childSum, editor.size);
    EXPECT_EQ(rows[1]->url.lastPathComponent(), "safari.app");
    EXPECT_EQ(rows[1]->findex, 1);
    // 25 bytes for Editor.app and 10 for the fr.lproj of safari.app make 35.
    EXPECT_EQ(total, editor.size + rows[1]->size);

    // Localisation rows carry the language's name in the host's locale.
    const auto de = std::find_if(editor.children.begin(), editor.children.end(),
                                 [](const auto& c) { return c->url.lastPathComponent() == "de.lproj"; });
    EXPECT_EQ((*de)->name,
              ApplicationJunkService::currentLocale().localizedString("de.lproj").value_or("de"));

    // Five entries: five equal steps; the skip-listed one posts no progress line.
    ASSERT_EQ(reports.percents.size(), 5u);
    for (float step : reports.percents)
        EXPECT_FLOAT_EQ(step, 0.2f);
    // The four lines belong to Editor.app, safari.app, Empty.app and notes.txt: an entry is
    // announced before it is known whether it holds anything to offer, even a plain file.
    EXPECT_EQ(reports.progress.size(), 4u);
    for (const auto& line : reports.progress)
        EXPECT_TRUE(line.starts_with("/Applications/")) << line;
}

// An application must keep an interface: its base localisation, the one of the language it was
// made in (every text another language lacks falls back on it), and the last one it has.
TEST(UnusedLocalisations, NeverTheBaseTheDevelopmentLanguageOrTheLastOne) {
    // Base.lproj is listed as unused on purpose. The scan's packs never name it, so only a set
    // made by hand can show that matchLanguage itself refuses to offer it. English is left out of
    // the set and therefore counts as used.
    const ApplicationJunkFolderInfo::FolderNames unused{"Base.lproj", "de.lproj", "fr.lproj", "ja.lproj",
                                                        "German.lproj"};
    struct Case {
        const char* app;
        const char* region; // CFBundleDevelopmentRegion; "" for none
        std::vector<std::string> folders;
        std::set<std::string> offered;
    };
    // Solo.app keeps de as its only localisation, while Based.app can lose it because Base
    // remains. In Pair.app both folders are unused and no region is given, so one must survive,
    // and that is de, the first by name, although ja is written first. Spread.app can lose both of
    // its unused folders because en stays.
    const Case cases[] = {
        {"Solo.app", "", {"de"}, {}},
        {"Based.app", "", {"Base", "de"}, {"de.lproj"}},
        {"Made In French.app", "fr", {"fr", "de", "en"}, {"de.lproj"}},
        {"German Made.app", "German", {"German", "ja", "en"}, {"ja.lproj"}},
        {"Pair.app", "", {"ja", "de"}, {"ja.lproj"}},
        {"Spread.app", "", {"de", "fr", "en"}, {"de.lproj", "fr.lproj"}},
    };
    for (const Case& c : cases) {
        TempRoot root;
        const std::string contents = std::string("/Applications/") + c.app + "/Contents";
        // An empty region writes no Info.plist at all, so these cases cover a bundle without the
        // file rather than one with an empty value.
        if (*c.region) root.writeFile(contents + "/Info.plist", regionPlist(c.region));
        for (const std::string& folder : c.folders)
            root.writeFile(contents + "/Resources/" + folder + ".lproj/Localizable.strings", 40);
        const auto row = ApplicationJunkFolderInfo::matchLanguage(
            URL::fileURLWithPath((root / ("/Applications/" + std::string(c.app))).string(), true), unused);
        // The row is dereferenced even where nothing is offered: for Solo.app matchLanguage still
        // returns one, with no children and a size of 0.
        EXPECT_EQ(childFolderNames(*row), c.offered) << c.app;
        EXPECT_EQ(row->size, std::int64_t(40 * c.offered.size())) << c.app;
    }
}

// The keep rule holds for each bundle on its own, with its own development region: an
// application whose frameworks or plug-ins keep a localisation still keeps one of its own, and
// each application of a suite folder keeps the language it was made in.
TEST(UnusedLocalisations, EachBundleKeepsItsOwnInterface) {
    const ApplicationJunkFolderInfo::FolderNames unused{"Base.lproj", "de.lproj", "fr.lproj", "ja.lproj"};
    struct Case {
        const char* entry;
        std::vector<std::pair<std::string, std::string>> regions; // Info.plist, region
        std::vector<std::string> folders;                         // localisations, without ".lproj"
        std::set<std::string> offered;
    };
    // In the first case the en of Kit.framework does not count for Tool.app, which must keep de
    // for itself and offers fr. Suite is a plain folder, so its two applications share one row,
    // yet each is judged by its own region: A.app gives up de and B.app gives up ja. In the last
    // case Helper.bundle is a bundle inside another one's Resources and again keeps de, the first
    // by name.
    const Case cases[] = {
        {"Tool.app",
         {},
         {"Tool.app/Contents/Resources/de", "Tool.app/Contents/Resources/fr",
          "Tool.app/Contents/Frameworks/Kit.framework/Resources/en"},
         {"Tool.app/Contents/Resources/fr"}},
        {"Suite",
         {{"Suite/A.app/Contents/Info.plist", "fr"}, {"Suite/B.app/Contents/Info.plist", "fr"}},
         {"Suite/A.app/Contents/Resources/fr", "Suite/A.app/Contents/Resources/de",
          "Suite/A.app/Contents/Resources/en", "Suite/B.app/Contents/Resources/fr",
          "Suite/B.app/Contents/Resources/ja"},
         {"Suite/A.app/Contents/Resources/de", "Suite/B.app/Contents/Resources/ja"}},
        // A framework reads its region from its own Resources/Info.plist.
        {"Tool.app",
         {{"Tool.app/Contents/Info.plist", "en"},
          {"Tool.app/Contents/Frameworks/Kit.framework/Resources/Info.plist", "de"}},
         {"Tool.app/Contents/Resources/en", "Tool.app/Contents/Resources/de",
          "Tool.app/Contents/Frameworks/Kit.framework/Resources/de",
          "Tool.app/Contents/Frameworks/Kit.framework/Resources/fr"},
         {"Tool.app/Contents/Resources/de", "Tool.app/Contents/Frameworks/Kit.framework/Resources/fr"}},
        // A plug-in's only localisation is its last one, whatever the application has.
        {"Tool.app",
         {},
         {"Tool.app/Contents/Resources/en", "Tool.app/Contents/Resources/fr",
          "Tool.app/Contents/PlugIns/Filter.bundle/Contents/Resources/ja",
          "Tool.app/Contents/PlugIns/Filter.bundle/Contents/Resources/Helper.bundle/Contents/Resources/de",
          "Tool.app/Contents/PlugIns/Filter.bundle/Contents/Resources/Helper.bundle/Contents/Resources/fr"},
         {"Tool.app/Contents/Resources/fr",
          "Tool.app/Contents/PlugIns/Filter.bundle/Contents/Resources/Helper.bundle/Contents/Resources/fr"}},
    };
    for (const Case& c : cases) {
        TempRoot root;
        for (const auto& [plist, region] : c.regions)
            root.writeFile("/Applications/" + plist, regionPlist(region));
        for (const std::string& folder : c.folders)
            root.writeFile("/Applications/" + folder + ".lproj/Localizable.strings", 40);
        const auto row = ApplicationJunkFolderInfo::matchLanguage(
            URL::fileURLWithPath((root / ("/Applications/" + std::string(c.entry))).string(), true), unused);
        // Built through URL like the paths of the children, so that both have the same form and
        // the prefix cut off below has the right length.
        const std::string applications = URL::fileURLWithPath((root / "/Applications").string(), true).path();
        std::set<std::string> offered;
        for (const auto& child : row->children) {
            const std::string path = child->url.path();
            // Whole paths are compared because the same folder name occurs in several bundles. The
            // start skips the prefix and its slash; the length drops that slash and the six
            // characters of ".lproj", hence 7. A remainder of
            // /Tool.app/Contents/Resources/fr.lproj has 37 characters and leaves 30.
            offered.insert(path.substr(applications.size() + 1, path.size() - applications.size() - 7));
        }
        EXPECT_EQ(offered, c.offered) << c.folders.front();
        EXPECT_EQ(row->size, std::int64_t(40 * c.offered.size())) << c.folders.front();
    }
}

// A versioned framework holds its Info.plist and localisations under Versions/, reached through
// the Resources link that the walk does not follow.
TEST(UnusedLocalisations, VersionedFrameworkReadsItsRegionThroughItsLink) {
    TempRoot root;
    const std::string kit = "/Applications/Tool.app/Contents/Frameworks/Kit.framework";
    root.writeFile("/Applications/Tool.app/Contents/Resources/en.lproj/Localizable.strings", 40);
    root.writeFile(kit + "/Versions/A/Resources/Info.plist", regionPlist("fr"));
    for (const char* folder : {"de", "fr"})
        root.writeFile(kit + "/Versions/A/Resources/" + folder + ".lproj/Kit.strings", 40);
    // Both links have relative targets, so they resolve inside the temporary root wherever that
    // lies.
    std::filesystem::create_directory_symlink("A", root / (kit + "/Versions/Current"));
    std::filesystem::create_directory_symlink("Versions/Current/Resources", root / (kit + "/Resources"));
    const auto row = ApplicationJunkFolderInfo::matchLanguage(
        URL::fileURLWithPath((root / "/Applications/Tool.app").string(), true), {"de.lproj", "fr.lproj"});
    // One child means that the framework was not walked a second time through its links. That it
    // is de shows that the region fr was read: without a region the first by name, de, would be
    // kept and fr offered instead.
    ASSERT_EQ(row->children.size(), 1u);
    EXPECT_EQ(row->children[0]->url.path(), (root / (kit + "/Versions/A/Resources/de.lproj")).string());
}

// A missing or empty folder is still its whole share of the scan's percent.
TEST(UnusedLocalisations, EmptyOrMissingFolderIsOneWholeStep) {
    TempRoot root;
    // The first pass runs without the folder, the second with it made but empty, and both must
    // report the same.
    for (bool made : {false, true}) {
        if (made) root.makeFolder("/Applications");
        Reports reports;
        const auto [rows, total] = scanApplications(packsFor("en_US", {"en-US"}), reports);
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(total, 0);
        EXPECT_EQ(reports.percents, std::vector<float>{1.0f});
        EXPECT_TRUE(reports.progress.empty());
    }
}

// The development region is read as the bundle loader reads it: its language code whatever the
// region or the separator, the English name of the language, a Chinese region by its script and a
// script by its regions; a region that names its own folder keeps that folder too. Each bundle's other
// localisation sorts first, so the keep-the-last rule cannot hide a region read wrong.
TEST(UnusedLocalisations, TheDevelopmentRegionKeepsTheFoldersTheBundleLoaderReadsForIt) {
    const ApplicationJunkFolderInfo::FolderNames unused{
        "ar.lproj",    "Arabic.lproj", "de.lproj",       "German.lproj",  "de_DE.lproj",
        "de-DE.lproj", "ja.lproj",     "Japanese.lproj", "pt.lproj",      "pt-BR.lproj",
        "pt_BR.lproj", "pt_PT.lproj",  "zh-Hans.lproj",  "zh-Hant.lproj", "zh_CN.lproj",
        "zh_TW.lproj", "fr.lproj",     "French.lproj",   "zh_SG.lproj",   "zh_HK.lproj"};
    struct Case {
        const char* region;
        std::vector<std::string> folders; // without ".lproj"
        std::set<std::string> offered;
    };
    // Take zh_HK: its script is Traditional, so zh-Hant stays while ar and zh-Hans go. For pt_BR
    // the general pt is kept but pt_PT, another region, is offered. Had a region not been
    // understood, ar would survive as the first by name and the folder meant to be kept would show
    // up as offered.
    const Case cases[] = {
        {"de_DE", {"ar", "de"}, {"ar.lproj"}},
        {"de-DE", {"ar", "de"}, {"ar.lproj"}},
        {"German", {"ar", "de"}, {"ar.lproj"}},
        {"de_DE", {"Arabic", "German"}, {"Arabic.lproj"}},
        {"de", {"Arabic", "German"}, {"Arabic.lproj"}},
        {"de_DE", {"ar", "de-DE"}, {"ar.lproj"}},
        {"Japanese", {"ar", "ja"}, {"ar.lproj"}},
        {"ja_JP", {"ar", "ja"}, {"ar.lproj"}},
        {"pt_BR", {"ar", "pt"}, {"ar.lproj"}},
        {"pt_BR", {"ar", "pt", "pt_PT"}, {"ar.lproj", "pt_PT.lproj"}},
        {"pt-BR", {"ar", "pt-BR"}, {"ar.lproj"}},
        {"zh_CN", {"ar", "zh-Hans", "zh-Hant"}, {"ar.lproj", "zh-Hant.lproj"}},
        {"zh-CN", {"ar", "zh-Hans", "zh_TW"}, {"ar.lproj", "zh_TW.lproj"}},
        {"zh_TW", {"ar", "zh-Hans", "zh-Hant"}, {"ar.lproj", "zh-Hans.lproj"}},
        {"zh_HK", {"ar", "zh-Hans", "zh-Hant"}, {"ar.lproj", "zh-Hans.lproj"}},
        {"zh-Hans", {"ar", "zh_CN", "zh_TW"}, {"ar.lproj", "zh_TW.lproj"}},
        {"zh-Hans", {"ar", "zh_SG", "zh_TW"}, {"ar.lproj", "zh_TW.lproj"}},
        {"zh-Hant", {"ar", "zh_TW", "zh_CN"}, {"ar.lproj", "zh_CN.lproj"}},
        {"zh-Hant", {"ar", "zh_HK", "zh_CN"}, {"ar.lproj", "zh_CN.lproj"}},
        {"fr", {"ar", "French"}, {"ar.lproj"}},
        {"French", {"ar", "fr"}, {"ar.lproj"}},
    };
    for (const Case& c : cases) {
        TempRoot root;
        const std::string contents = "/Applications/Made.app/Contents";
        root.writeFile(contents + "/Info.plist", regionPlist(c.region));
        for (const std::string& folder : c.folders) {
            // A folder missing from the unused set would be kept for that reason alone, and its
            // case would pass without the region being read at all.
            ASSERT_TRUE(unused.contains(folder + ".lproj")) << folder;
            root.writeFile(contents + "/Resources/" + folder + ".lproj/Localizable.strings", 40);
        }
        const auto row = ApplicationJunkFolderInfo::matchLanguage(
            URL::fileURLWithPath((root / "/Applications/Made.app").string(), true), unused);
        EXPECT_EQ(childFolderNames(*row), c.offered) << c.region << " " << c.folders.back();
    }
}
