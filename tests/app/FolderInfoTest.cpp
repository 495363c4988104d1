/*
 * Checks the FolderInfo node and the static functions that size, list and filter folders, mostly
 * against real files built under a TempRoot. SizedTree and ListedTree write small trees with known
 * byte counts, so an expected total can be added up by hand from the files. Scans post their
 * reports to the main queue instead of calling back in place; a test therefore looks at the
 * returned value first and lets ScanRecorder or MainQueue deliver the reports afterwards.
 * Permission cases set the modes, share the root and run the check through unprivileged::run,
 * which hands back a text that is empty on success.
 */
#include "app/FolderInfo.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unordered_set>

namespace fs = std::filesystem;
using K = URLResourceKey;

// ---- The node and its value types

TEST(FolderInfoTest, DefaultNode) {
    auto node = std::make_shared<FolderInfo>();
    EXPECT_EQ(node->findex, 0);
    EXPECT_EQ(node->name, "None");
    EXPECT_TRUE(node->icon.isEmpty());
    EXPECT_EQ(node->size, 0);
    EXPECT_EQ(node->color, ColorState::white());
    EXPECT_FALSE(node->isFolder);
    EXPECT_EQ(node->date, Date::distantPast());
    // The placeholder address is no file URL although it looks like a path in the home.
    // FolderInfo::deleteFile returns false for this same string, so an unfilled node names nothing
    // that can be deleted.
    EXPECT_EQ(node->url.absoluteString(), "~/.nonepath");
    EXPECT_FALSE(node->url.isFileURL());
    EXPECT_FALSE(node->isPackage);
    EXPECT_TRUE(node->children.empty());
    EXPECT_FALSE(node->hidden);
    EXPECT_EQ(node->checked, 0);
    EXPECT_EQ(node->dbNumber, "");
}

TEST(FolderInfoTest, ValuesAreStoredAsGivenAndNodesAreDistinctObjects) {
    auto child = std::make_shared<FolderInfo>();
    auto a = std::make_shared<FolderInfo>(4, "n", ImageHandle::named("x"), -5, ColorState::black(), true,
                                          Date(9), URL::fileURLWithPath("/a", true), true,
                                          FolderInfo::NodeList{child}, true, 7, std::nullopt);
    auto b = std::make_shared<FolderInfo>(4, "n", ImageHandle::named("x"), -5, ColorState::black(), true,
                                          Date(9), URL::fileURLWithPath("/a", true), true,
                                          FolderInfo::NodeList{child}, true, 7, std::string());
    // A negative size is kept too: the constructor neither clamps nor checks what it is given.
    EXPECT_EQ(a->size, -5);
    EXPECT_EQ(a->checked, 7);
    // One node was given std::nullopt and the other an empty string, and both read back as "". A
    // caller cannot tell the two apart afterwards.
    EXPECT_EQ(a->dbNumber, "");
    EXPECT_EQ(a->dbNumber, b->dbNumber);
    EXPECT_EQ(a->children.front(), child);
    // These compare the shared pointers, not the fields: two nodes built from equal arguments
    // still differ, and a node equals only itself.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a);
    // Default icons are separate values: changing one leaves the other as it was.
    auto c = std::make_shared<FolderInfo>();
    auto d = std::make_shared<FolderInfo>();
    c->icon = ImageHandle::named("NSFolder");
    EXPECT_TRUE(d->icon.isEmpty());
}

// The tick is a 64-bit field: whatever is given reads back, and it shares its bytes with none of
// the small fields packed beside it.
TEST(FolderInfoTest, TheTickKeepsEveryValueAsGiven) {
    // The values are picked to show a narrower field: in one byte 300 would read back as 44 and
    // 128, if signed, as -128, while the two limits need all 64 bits.
    const std::int64_t values[] = {300,
                                   128,
                                   -1,
                                   1,
                                   0,
                                   std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t value : values) {
        SCOPED_TRACE(value);
        // The tick has two ways in, the constructor argument here and plain assignment below, and
        // both must keep the value.
        FolderInfo given(0, "n", ImageHandle(), 0, ColorState::black(), true, Date(), FolderInfo::noneURL(),
                         false, {}, true, value);
        EXPECT_EQ(given.checked, value);
        FolderInfo set;
        // The neighbours are filled before the tick is written, so a write that spilled over would
        // show in the checks that follow. 65535 sets all bits of a 16-bit field, and 4000000000
        // lies above 2147483647, so a signed 32-bit field would give it back as negative.
        set.color = ColorState::black();
        set.isFolder = true;
        set.isPackage = true;
        set.hidden = true;
        set.listedType = ItemStamp::Type::other;
        set.listedLinks = 65535;
        set.entries = 4000000000u;
        set.checked = value;
        EXPECT_EQ(set.checked, value);
        EXPECT_EQ(set.color, ColorState::black());
        EXPECT_TRUE(set.isFolder);
        EXPECT_TRUE(set.isPackage);
        EXPECT_TRUE(set.hidden);
        EXPECT_EQ(set.listedType, ItemStamp::Type::other);
        EXPECT_EQ(set.listedLinks, 65535);
        EXPECT_EQ(set.entries, 4000000000u);
        // Now the other way round: changing small fields after the tick must leave the tick alone,
        // and clearing one flag must not clear the flags next to it.
        set.isPackage = false;
        set.listedType = ItemStamp::Type::folder;
        EXPECT_EQ(set.checked, value);
        EXPECT_TRUE(set.isFolder);
        EXPECT_FALSE(set.isPackage);
        EXPECT_TRUE(set.hidden);
        EXPECT_EQ(set.listedType, ItemStamp::Type::folder);
    }
}
// Fields left unset in the resource values fall back to plain defaults: an empty name, false for
// the flags and distantPast for the date. Position, icon, size, colour, address and tick come from
// the arguments instead.
TEST(FolderInfoTest, ANodeFromResourceValuesTakesTheEntrysFlagsAndTheListingsChoices) {
    struct Case {
        const char* what;
        URLResourceValues values;
        const char* name;
        bool folder, package, hidden;
        Date date;
    };
    URLResourceValues bundle;
    bundle.localizedName = "Tool.app";
    bundle.isDirectory = true;
    bundle.isPackage = true;
    bundle.contentModificationDate = Date(1700000000);
    URLResourceValues dotFile;
    dotFile.localizedName = ".cache";
    dotFile.isHidden = true;
    Case cases[] = {
        {"a package", bundle, "Tool.app", true, true, false, Date(1700000000)},
        {"a hidden file without a date", dotFile, ".cache", false, false, true, Date::distantPast()},
        {"values that say nothing", URLResourceValues{}, "", false, false, false, Date::distantPast()},
    };
    for (Case& c : cases) {
        // The address disagrees with the rows on purpose. It ends in "x" and is marked as no
        // directory, yet the package row expects the name "Tool.app" and isFolder true, so both
        // must come from the resource values and not from the URL.
        const URL url = URL::fileURLWithPath("/Users/mira/x", false);
        auto node = FolderInfo::fromResourceValues(3, c.values, ImageHandle::named("Icon"), 42,
                                                   ColorState::black(), url, -1);
        EXPECT_EQ(node->findex, 3) << c.what;
        EXPECT_EQ(node->name, c.name) << c.what;
        EXPECT_EQ(node->isFolder, c.folder) << c.what;
        EXPECT_EQ(node->isPackage, c.package) << c.what;
        EXPECT_EQ(node->hidden, c.hidden) << c.what;
        EXPECT_EQ(node->date, c.date) << c.what;
        EXPECT_EQ(node->icon.source(), "Icon") << c.what;
        EXPECT_EQ(node->size, 42) << c.what;
        EXPECT_EQ(node->color, ColorState::black()) << c.what;
        EXPECT_EQ(node->url, url) << c.what;
        EXPECT_EQ(node->checked, -1) << c.what;
        EXPECT_TRUE(node->children.empty()) << c.what;
    }

    // A target's icon: its own custom one first, then its icon, then the folder's.
    URLResourceValues both;
    both.customIcon = ImageHandle::named("Custom");
    both.effectiveIcon = ImageHandle::named("Effective");
    // With both icons set the custom one wins; the two cases after it take one source away at a
    // time, down to the named folder icon.
    EXPECT_EQ(FolderInfo::targetIcon(both).source(), "Custom");
    URLResourceValues own;
    own.effectiveIcon = ImageHandle::named("Effective");
    EXPECT_EQ(FolderInfo::targetIcon(own).source(), "Effective");
    URLResourceValues none;
    EXPECT_EQ(FolderInfo::targetIcon(none).source(), "NSFolder");
}

// The order is compared as well as the content, so adding or moving a key in keysToRead means
// changing this list too.
TEST(FolderInfoTest, KeysToReadAreTheElevenInTheirOrder) {
    const std::vector<URLResourceKey> expected = {
        K::localizedNameKey, K::pathKey,          K::fileSizeKey,       K::customIconKey,
        K::effectiveIconKey, K::isRegularFileKey, K::typeIdentifierKey, K::contentModificationDateKey,
        K::isDirectoryKey,   K::isPackageKey,     K::isHiddenKey};
    EXPECT_EQ(FolderInfo::keysToRead(), expected);
    // Equal addresses show that both calls return a reference to one shared list, not a fresh
    // copy.
    EXPECT_EQ(&FolderInfo::keysToRead(), &FolderInfo::keysToRead());
}

TEST(FolderInfoTest, FolderUrlAndFilterType) {
    FolderUrl plain("file:///a/");
    EXPECT_EQ(plain.type, "Folder");
    EXPECT_EQ(plain.checked, 0);
    FolderUrl full("file:///a/", "Children", -1);
    EXPECT_EQ(full.type, "Children");
    EXPECT_EQ(full.checked, -1);

    // Pins the numbers 0 to 3 to this order; a new value put in the middle would shift the ones
    // after it and fail here.
    const FilterType all[] = {FilterType::SkipSelf, FilterType::SkipChildren, FilterType::SkipSelfAndChildren,
                              FilterType::NoSkip};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(all[i]), i);
        EXPECT_EQ(std::hash<FilterType>{}(all[i]), std::hash<FilterType>{}(all[i]));
        EXPECT_EQ(all[i] == FilterType::SkipSelf, i == 0);
    }
    // Four elements survive only if hash and equality together keep the four values apart.
    std::unordered_set<FilterType> set(std::begin(all), std::end(all));
    EXPECT_EQ(set.size(), 4u);
}

// ---- Folder sizes

namespace {

// top/a (10)  top/.h (3)  top/s/b (5)  top/s/.hs/c (2)  top/X.app/Contents/bin (7)  top/link -> s
struct SizedTree {
    // Has to stay above top: members are initialised in the order they are declared, and top is
    // made through root.
    TempRoot root;
    fs::path top = root.makeFolder("/top");
    SizedTree() {
        root.writeFile("/top/a", 10);
        root.writeFile("/top/.h", 3);
        root.writeFile("/top/s/b", 5);
        root.writeFile("/top/s/.hs/c", 2);
        root.writeFile("/top/X.app/Contents/bin", 7);
        // The target is written as the relative text "s", so the link itself is one byte long
        // wherever the temporary root lies. An absolute target would make the expected totals
        // depend on the length of that path.
        fs::create_directory_symlink("s", top / "link");
    }
    // An empty rel is handled apart because top / "" would add a trailing slash to the path.
    URL url(const std::string& rel = "", bool dir = true) const {
        return URL::fileURLWithPath((rel.empty() ? top : top / rel).string(), dir);
    }
};

} // namespace

TEST(FolderInfoTest, FolderSizeCountsHiddenFilesPackagesAndLinksAsThemselves) {
    SizedTree t;
    // The last 1 is the link, counted by the length of its target text. Following it would add the
    // 7 bytes of s a second time and give 34 instead of 28.
    EXPECT_EQ(FolderInfo::getFolderSize(t.url()), 10 + 3 + 5 + 2 + 7 + 1);
    // b gives 5 and the file in the hidden folder .hs gives 2.
    EXPECT_EQ(FolderInfo::getFolderSize(t.url("s")), 7);
    EXPECT_EQ(FolderInfo::getFolderSize(t.url("X.app")), 7);
    // A plain file, a missing path and an empty folder all give 0, so a caller cannot read 0 as
    // proof that an empty folder is there.
    EXPECT_EQ(FolderInfo::getFolderSize(t.url("a", false)), 0);
    EXPECT_EQ(FolderInfo::getFolderSize(t.url("missing")), 0);
    t.root.makeFolder("/top/empty");
    EXPECT_EQ(FolderInfo::getFolderSize(t.url("empty")), 0);
    // A link to a folder, given as the folder itself, is sized as that folder.
    EXPECT_EQ(FolderInfo::getFolderSize(t.url("link")), 7);
}

// With mode 0 on s its 5 + 2 bytes drop out and the walk goes on with the rest, giving 21 instead
// of stopping or returning 0.
TEST(FolderInfoTest, UnreadableSubfoldersArePassedOver) {
    SizedTree t;
    ::chmod((t.top / "s").c_str(), 0);
    unprivileged::share(t.root.path(), t.root.path(), false);
    // Root ignores mode bits and would read s anyway, so the sizing must run without privileges.
    // The lambda reports by text, which is asserted outside; a wrong size is named in it.
    std::string failure = unprivileged::run([&]() -> std::string {
        std::int64_t got = FolderInfo::getFolderSize(t.url());
        return got == 10 + 3 + 7 + 1 ? "" : "size " + std::to_string(got);
    });
    EXPECT_EQ(failure, "");
}

TEST(FolderInfoTest, AsyncFolderSizeArrivesOnceOnTheMainQueue) {
    SizedTree t;
    std::vector<std::int64_t> got;
    // The callback adds to a local vector without a lock, which holds because results are handed
    // over on the main queue, the one this test drains itself.
    FolderInfo::asyncGetFolderSize(t.url(), [&](std::int64_t s) {
        EXPECT_TRUE(MainQueue::isMainThread());
        got.push_back(s);
    });
    // A missing folder still calls back, with 0, so a waiting caller is not left hanging.
    FolderInfo::asyncGetFolderSize(t.url("missing"), [&](std::int64_t s) { got.push_back(s); });
    ASSERT_TRUE(MainQueue::drainUntil([&] { return got.size() == 2; }));
    // One more drain after both results are in: a callback that fired twice would add a third
    // element and fail the comparison.
    MainQueue::drain();
    // The two requests may finish in either order, so the results are sorted before they are
    // compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::int64_t>{0, 28}));
}

TEST(FolderInfoTest, FolderUsageGivesVisibleSubfoldersByPath) {
    SizedTree t;
    // A hidden folder with a size of its own, 100, that must not appear as a key. The files lying
    // directly in top, a and .h, get no key either.
    t.root.writeFile("/top/.hidden/x", 100);
    auto usage = FolderInfo::getFolderUsageWithFilter(t.url(), {});
    // Keys are plain paths without a trailing slash, and values are full sizes. The package counts
    // as a subfolder here, and the link carries the 7 bytes of s, whereas getFolderSize over top
    // counts that link as 1.
    FolderInfo::FolderUsage expected = {{(t.top / "X.app").string(), 7}, {(t.top / "s").string(), 7}};
    // The link to s is a directory by its target.
    expected[(t.top / "link").string()] = 7;
    EXPECT_EQ(usage, expected);
    // A filter that returns true leaves the folder out: it is true for X.app and link, so only s
    // remains. With a filter that is true throughout, the map comes back empty.
    auto filtered = FolderInfo::getFolderUsageWithFilter(
        t.url(), [](const URL& u) { return u.lastPathComponent() != "s"; });
    EXPECT_EQ(filtered, (FolderInfo::FolderUsage{{(t.top / "s").string(), 7}}));
    EXPECT_TRUE(FolderInfo::getFolderUsageWithFilter(t.url(), [](const URL&) { return true; }).empty());
    // This folder is there but holds only the file c; having no subfolders gives the same empty
    // map as a missing folder.
    EXPECT_TRUE(FolderInfo::getFolderUsageWithFilter(t.url("s/.hs"), {}).empty());
    EXPECT_TRUE(FolderInfo::getFolderUsageWithFilter(t.url("missing"), {}).empty());

    FolderInfo::FolderUsage async;
    // A flag of its own marks the arrival, since an empty map would be a valid result and could
    // not serve as the signal.
    bool done = false;
    FolderInfo::asyncGetFolderUsageWithFilter(t.url(), {}, [&](FolderInfo::FolderUsage u) {
        async = std::move(u);
        done = true;
    });
    ASSERT_TRUE(MainQueue::drainUntil([&] { return done; }));
    EXPECT_EQ(async, expected);
}

// Files whose name contains ".DS_Store" are left out, at the top and in subfolders. The match is
// on part of the name, so a.DS_Store.bak goes too, and it needs the dot and the capitals, so
// ds_store counts. That leaves 4 + 6 + 9 + 1 = 20 of the 320 bytes written.
TEST(FolderInfoTest, WalkOverShallowListings) {
    TempRoot root;
    root.writeFile("/w/.DS_Store", 100);
    root.writeFile("/w/a.DS_Store.bak", 100);
    root.writeFile("/w/ds_store", 4);
    root.writeFile("/w/My File 50%", 6);
    root.writeFile("/w/App.app/Contents/x", 9);
    root.writeFile("/w/sub/.DS_Store", 100);
    root.writeFile("/w/sub/deep/y", 1);
    std::string w = (root.path() / "w").string();
    // The walk prints as it goes, so the output is part of what is checked. Capturing ends when
    // the text is fetched, which is why it is started again for the second call.
    testing::internal::CaptureStdout();
    std::int64_t total = FolderInfo::fastFolderSizeAtFSRef(w);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(total, 4 + 6 + 9 + 1);
    // The extra 6 characters are the line break after the path and "true" with its own line break.
    EXPECT_EQ(out.substr(0, w.size() + 6), w + "\ntrue\n");
    // The entry's line shows the blank and the "%" as they are, not percent-encoded, so it is text
    // to read and not a URL to parse back.
    EXPECT_NE(out.find("file://" + w + "/My File 50%\n"), std::string::npos);
    EXPECT_EQ(out.find(".DS_Store"), std::string::npos);

    testing::internal::CaptureStdout();
    // A missing path prints "false" after the path and returns 0.
    EXPECT_EQ(FolderInfo::fastFolderSizeAtFSRef(w + "/nope"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), w + "/nope\nfalse\n");
}

// The home folder is the account's, wherever it lies, not "/Users/" and the login name.
TEST(FolderInfoTest, HomeIsTheAccountsHomeThroughTheHostPaths) {
    // Made before the home is asked for, because the last check expects the home to lie inside
    // this root.
    TempRoot root;
    std::string home = FolderInfo::getUserHomeDirectory();
    EXPECT_EQ(home, HostPaths::homeDirectory());
    EXPECT_EQ(home.front(), '/');
    // No slash at the end, so callers can append "/" and a name without doubling it.
    EXPECT_NE(home.back(), '/');
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(home.rfind(root.path().string(), 0), 0u);
}

// A scan of one folder offers, before the user picks one, only a folder that is there: the one
// named in the home, else the home, else none.
TEST(FolderInfoTest, TheOfferedScanFolderIsOneThatIsThere) {
    struct Case {
        const char* what;
        bool home, named, namedIsFile;
        const char* offered; // "named", "home" or ""
    };
    const Case cases[] = {
        {"both there", true, true, false, "named"},
        {"no Documents", true, false, false, "home"},
        {"a file named Documents", true, false, true, "home"},
        {"no home", false, false, false, ""},
    };
    for (const Case& c : cases) {
        TempRoot root;
        const fs::path home = FolderInfo::getUserHomeDirectory();
        // Deletes whatever the home path names, so the TempRoot above must be alive at this point:
        // while it stands, the home lies inside it. Starting from nothing also lets the "no home"
        // row leave the folder missing.
        fs::remove_all(home);
        if (c.home) fs::create_directories(home);
        if (c.named) fs::create_directories(home / "Documents");
        // writeFile takes paths as seen from the root, such as "/f/a", so the full host path is
        // turned back with unresolve first.
        if (c.namedIsFile) root.writeFile(HostPaths::unresolve((home / "Documents").string()), 3);
        // The row can only hold a word, because the real path is known once this row's root
        // exists. Comparing with std::string compares the text; two char pointers would be
        // compared by address.
        const std::string offered = c.offered == std::string("named")  ? (home / "Documents").string()
                                    : c.offered == std::string("home") ? home.string()
                                                                       : "";
        EXPECT_EQ(FolderInfo::offeredScanFolder("Documents"), offered) << c.what;
    }
}

// ---- Folder listing

namespace {

// f/a (10)  f/s/b (5)  f/.hid (1)  f/My App.app/Contents/c (4)
struct ListedTree {
    // Declared before f, whose initialiser uses it.
    TempRoot root;
    fs::path f = root.makeFolder("/f");
    ListedTree() {
        root.writeFile("/f/a", 10);
        root.writeFile("/f/s/b", 5);
        root.writeFile("/f/.hid", 1);
        root.writeFile("/f/My App.app/Contents/c", 4);
    }
    // The tick defaults to 1, the value that the tests below expect to find on the target and on
    // its listed entries.
    FolderUrl target(const std::string& rel = "", bool dir = true, std::int64_t checked = 1) const {
        return FolderUrl(fileURL(rel.empty() ? f : f / rel, dir), "Folder", checked);
    }
};

} // namespace

TEST(FolderInfoTest, ListingGivesImmediateEntriesSizedInFull) {
    ListedTree t;
    ScanRecorder rec;
    ChildrenInfo listed = FolderInfo::childrenOfDirectory(t.target(), rec.progress());
    EXPECT_TRUE(rec.events->empty()) << "reports are posted, not called in place";
    // The order follows the bytes of the names, so "." comes before capitals and capitals before
    // small letters. The positions count up from 0 in that same order.
    EXPECT_EQ(names(listed.children), (std::vector<std::string>{".hid", "My App.app", "a", "s"}));
    // My App.app gets 4 from Contents/c and s gets 5 from b: folders are sized right down although
    // only the top level is listed.
    EXPECT_EQ(sizes(listed.children), (std::vector<std::int64_t>{1, 4, 10, 5}));
    EXPECT_EQ(positions(listed.children), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(listed.totalSize, 20);
    EXPECT_EQ(rec.paths(), (std::vector<std::string>{(t.f / ".hid").string(), (t.f / "My App.app").string(),
                                                     (t.f / "a").string(), (t.f / "s").string()}));
    const auto& hid = *listed.children[0];
    EXPECT_TRUE(hid.hidden);
    const auto& app = *listed.children[1];
    EXPECT_TRUE(app.isFolder);
    EXPECT_TRUE(app.isPackage);
    // Sized but not opened: an entry that is a folder keeps an empty child list, and its contents
    // need a listing of their own.
    EXPECT_TRUE(app.children.empty());
    EXPECT_EQ(app.url.absoluteString(), fileURL(t.f / "My App.app", true));
    EXPECT_EQ(app.icon, ImageHandle::iconForFile((t.f / "My App.app").string()));
    const auto& a = *listed.children[2];
    EXPECT_EQ(a.color, ColorState{});
    EXPECT_EQ(a.checked, 1);
    EXPECT_EQ(a.dbNumber, "");
    EXPECT_FALSE(a.isFolder);
    struct stat st {};
    ::stat((t.f / "a").c_str(), &st);
    // st_mtime holds whole seconds while the node's date may carry a fraction, hence the tolerance
    // of one second.
    EXPECT_NEAR(a.date.timeIntervalSince1970, static_cast<double>(st.st_mtime), 1.0);
}

TEST(FolderInfoTest, FolderTargetWithItsEntries) {
    ListedTree t;
    ScanRecorder rec;
    auto node = FolderInfo::folderInfo(t.target(), rec.progress());
    ASSERT_TRUE(node);
    EXPECT_TRUE(rec.events->empty());
    EXPECT_EQ(node->findex, 0);
    EXPECT_EQ(node->size, 20);
    EXPECT_EQ(node->children.size(), 4u);
    EXPECT_EQ(node->name, "f");
    EXPECT_TRUE(node->isFolder);
    EXPECT_EQ(node->checked, 1);
    EXPECT_EQ(node->url.absoluteString(), t.target().url);
    EXPECT_EQ(node->icon, ImageHandle::iconForFile(t.f.string()));
    for (const auto& c : node->children) {
        EXPECT_EQ(c->checked, 1);
        EXPECT_TRUE(c->children.empty());
    }
    // One report for the target with the full size, 20, and none for its four entries, whereas
    // childrenOfDirectory reports them one by one.
    const auto& events = rec.drained();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].path, t.f.string());
    EXPECT_EQ(events[0].size, 20);
}

// A listing of every entry counts what lies below each folder, and the target takes the sum; a
// A node keeps a scan's count of entries in four bytes: the largest counts stay counts, a count
// beyond them is kept as the largest, and no count stays none.
TEST(FolderInfoTest, AnEntryCountIsKeptAsCountedUpToItsLargest) {
    // 4294967294, one below the top of 32 bits. The top value itself is not kept as a count:
    // 4294967295 goes in and 4294967294 comes out.
    const std::uint32_t largest = std::numeric_limits<std::uint32_t>::max() - 1;
    struct Case {
        std::optional<std::int64_t> counted;
        std::optional<std::uint32_t> kept;
    };
    // Plain narrowing would get the last rows wrong: 1 << 40 has only zeros in its low 32 bits and
    // would become 0, and -3 would become 4294967293. They have to end as the largest count and as
    // 0.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0, 0},
        {7, 7},
        {largest, largest},
        {std::int64_t{largest} + 1, largest},
        {std::int64_t{1} << 40, largest},
        {-3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counted ? std::to_string(*c.counted) : "none");
        FolderInfo node;
        node.takeEntries(c.counted);
        EXPECT_EQ(node.entries.optional(), c.kept);
        // Zero and none are different answers: an empty folder was counted, an unset count was
        // not.
        EXPECT_EQ(node.entries.has_value(), c.kept.has_value());
    }
}

// filtered listing leaves the target uncounted, its entries being only some of the folder's.
TEST(FolderInfoTest, ListingsCountTheEntriesBelowEachFolder) {
    ListedTree t;
    const ChildrenInfo listed = FolderInfo::childrenOfDirectory(t.target(), {});
    std::vector<std::optional<std::int64_t>> entries;
    for (const auto& c : listed.children)
        entries.push_back(c->entries.optional());
    // .hid, My App.app (Contents, c), a, s (b)
    EXPECT_EQ(entries, (std::vector<std::optional<std::int64_t>>{std::nullopt, 2, std::nullopt, 1}));
    // Four entries directly in the folder, two below My App.app and one below s make 7, the same
    // number folderInfo stores on the target.
    EXPECT_EQ(listed.entries, 4 + 2 + 1);
    auto node = FolderInfo::folderInfo(t.target(), {});
    ASSERT_TRUE(node);
    EXPECT_EQ(node->entries, 7);
    auto filtered =
        FolderInfo::filterFolderInfo(t.target(), {}, FolderInfo::URLFilter([](const URL&) { return true; }));
    ASSERT_TRUE(filtered);
    // The filter returned true and all four entries stayed, so true keeps an entry here, the
    // reverse of getFolderUsageWithFilter. The target has no count even though nothing was
    // dropped, while the kept s still has its own.
    EXPECT_EQ(filtered->entries, std::nullopt);
    ASSERT_EQ(filtered->children.size(), 4u);
    EXPECT_EQ(filtered->children[3]->entries, 1);
}

TEST(FolderInfoTest, TargetCases) {
    ListedTree t;
    t.root.makeFolder("/f/empty");
    struct Case {
        std::string rel;
        bool dir;
        bool includeChildren;
        std::int64_t size;
        std::size_t children;
    };
    // The two rows for s show the difference: listed, it has size 5 and one child; not listed, it
    // has size 0, which then means "not measured" and not "empty".
    const Case cases[] = {
        {"a", false, true, 10, 0},                             // a file, whatever includeChildren says
        {"a", false, false, 10, 0},  {"s", true, false, 0, 0}, // a folder not listed is not sized
        {"empty", true, true, 0, 0}, {"s", true, true, 5, 1},
    };
    for (const auto& c : cases) {
        ScanRecorder rec;
        auto node = FolderInfo::folderInfo(t.target(c.rel, c.dir), c.includeChildren, rec.progress());
        ASSERT_TRUE(node) << c.rel;
        EXPECT_EQ(node->size, c.size) << c.rel;
        EXPECT_EQ(node->children.size(), c.children) << c.rel;
        const auto& events = rec.drained();
        // Each of these targets gives exactly one report, even when its size is 0, and the report
        // repeats the size stored in the node.
        ASSERT_EQ(events.size(), 1u) << c.rel;
        EXPECT_EQ(events[0].path, (t.f / c.rel).string());
        EXPECT_EQ(events[0].size, c.size);
    }
}

TEST(FolderInfoTest, MissingTargetsGiveNothingAndNoReports) {
    ListedTree t;
    ScanRecorder rec;
    EXPECT_FALSE(FolderInfo::folderInfo(t.target("missing"), rec.progress()));
    ChildrenInfo none = FolderInfo::childrenOfDirectory(t.target("missing"), rec.progress());
    EXPECT_TRUE(none.children.empty());
    EXPECT_EQ(none.totalSize, 0);
    EXPECT_FALSE(FolderInfo::folderInfo(FolderUrl("file:///not a url"), rec.progress()));
    // Drained once after the three calls, so a late report from one of them would be caught as
    // well.
    EXPECT_TRUE(rec.drained().empty());
}

TEST(FolderInfoTest, TrailingSlashStaysInTheNodeButNotInTheReportedPath) {
    ListedTree t;
    ScanRecorder rec;
    FolderUrl target(fileURL(t.f / "s", true));
    // Guards the premise: if the address had no slash at the end, the checks below would pass
    // without proving anything.
    ASSERT_EQ(target.url.back(), '/');
    auto node = FolderInfo::folderInfo(target, rec.progress());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->url.absoluteString(), target.url);
    EXPECT_EQ(rec.paths(), std::vector<std::string>{(t.f / "s").string()});
}

// Names with blanks, "%" and bytes that are not UTF-8 are listed, and their targets found.
TEST(FolderInfoTest, OddNamesAreListedAndFound) {
    TempRoot root;
    const std::string odd[] = {"with blank", "50%", "raw\xff\xfe", "caf\xc3\xa9"};
    for (const auto& n : odd)
        root.writeFile("/o/" + n, 3);
    ChildrenInfo listed = FolderInfo::childrenOfDirectory(FolderUrl(fileURL(root / "o", true)), {});
    ASSERT_EQ(listed.children.size(), 4u);
    for (const auto& c : listed.children) {
        // A round trip through the address: the listed entry's URL string has to lead back to the
        // same file. For "50%" that needs the "%" itself encoded, and for the raw bytes it needs
        // decoding that does not insist on UTF-8.
        auto node = FolderInfo::folderInfo(FolderUrl(c->url.absoluteString()), {});
        ASSERT_TRUE(node) << c->url.absoluteString();
        EXPECT_EQ(node->size, 3);
        EXPECT_EQ(node->name, c->name);
        EXPECT_TRUE(fs::exists(root / "o" / c->name));
    }
    // Runs whatever may still be posted, so that it cannot spill over into a later test.
    MainQueue::drain();
}

TEST(FolderInfoTest, LinksAreEntriesLikeAnyOther) {
    ListedTree t;
    fs::create_directory_symlink(t.f / "s", t.f / "zlink");
    ChildrenInfo listed = FolderInfo::childrenOfDirectory(t.target(), {});
    ASSERT_EQ(listed.children.size(), 5u);
    const auto& link = *listed.children.back();
    EXPECT_EQ(link.name, "zlink");
    EXPECT_FALSE(link.isFolder);
    // The size is the length of the path stored in the link, which is absolute here, and not the 5
    // bytes of the folder it points to. For the same reason isFolder is false.
    EXPECT_EQ(link.size, static_cast<std::int64_t>((t.f / "s").string().size()));
    MainQueue::drain();
}

// Entries of a folder that can be read but not searched cannot be looked at: each gives the line
// and no node; a folder that cannot be read at all lists as empty.
TEST(FolderInfoTest, UnreadableEntriesAndFolders) {
    ListedTree t;
    // Mode 0444 lets the names x and y be read but, without the search bit, not the entries behind
    // them. Mode 0 on closed stops even the reading of names.
    t.root.writeFile("/f/noexec/x", 1);
    t.root.writeFile("/f/noexec/y", 1);
    t.root.writeFile("/f/closed/z", 1);
    ::chmod((t.f / "noexec").c_str(), 0444);
    ::chmod((t.f / "closed").c_str(), 0);
    unprivileged::share(t.root.path(), t.root.path(), false);
    std::string failure = unprivileged::run([&]() -> std::string {
        std::string out;
        testing::internal::CaptureStdout();
        ChildrenInfo listed = FolderInfo::childrenOfDirectory(t.target("noexec"), {});
        std::string lines = testing::internal::GetCapturedStdout();
        if (!listed.children.empty()) out += "noexec listed; ";
        // One line for x and one for y. The text carries no name, so the order in which the
        // entries are met does not matter.
        if (lines != "Error reading file attributes\nError reading file attributes\n")
            out += "lines: " + lines;
        // The target can still be looked at through its parent f, which stays searchable, so there
        // is a node, with no children and size 0.
        auto closed = FolderInfo::folderInfo(t.target("closed"), {});
        if (!closed || !closed->children.empty() || closed->size != 0) out += "closed node; ";
        return out;
    });
    EXPECT_EQ(failure, "");
}
