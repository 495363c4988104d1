/*
 * Builds folder trees in temporary roots, walks them with DirectoryEnumerator and compares the
 * order, depth and values of what it yields. The loops share one pattern: nextObject moves to the
 * next entry, and level, resourceValues and skipDescendants then refer to that entry until the
 * next call. The same tree is often walked both with prefetched keys and without, because the
 * first may read folders ahead on worker threads and must not give different results. Cases that
 * depend on permissions or mounts run through helpers for an unprivileged child or a mount
 * namespace.
 */
#include "platform/foundation/DirectoryEnumerator.hpp"
#include "platform/foundation/FileManager.hpp"

#include "tests/support/BindMount.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A small tree: visible and hidden entries, a package, a link to a folder, names needing escapes.
//   top/a.txt (3)  top/b dir/ (c.txt 5, .h 2, deep/ (d 1))  top/.hid/ (x 4)
//   top/App.app/Contents/ (bin 6)  top/link -> b dir
struct Tree {
    TempRoot root;
    fs::path top;
    Tree() {
        top = root.makeFolder("/top");
        root.writeFile("/top/a.txt", 3);
        root.writeFile("/top/b dir/c.txt", 5);
        root.writeFile("/top/b dir/.h", 2);
        root.writeFile("/top/b dir/deep/d", 1);
        root.writeFile("/top/.hid/x", 4);
        root.writeFile("/top/App.app/Contents/bin", 6);
        // The target is an absolute path, and its length is what the link's file size is compared
        // with later.
        fs::create_directory_symlink(top / "b dir", top / "link");
    }
    URL url() const { return URL::fileURLWithPath(top.string(), true); }
    // Cuts the top folder's URL off the front, so the entry must lie below it. The top URL is made
    // as a folder and ends in a slash, hence no leading slash in the result. Escapes stay and
    // folders keep their final slash: b dir comes out as b%20dir/.
    std::string rel(const URL& u) const {
        std::string prefix = url().absoluteString();
        return u.absoluteString().substr(prefix.size());
    }
};

// Walks the whole tree and collects relative names. When levels is given, it gets one depth per
// name, at the same index.
std::vector<std::string> walk(const Tree& t, DirectoryEnumerationOptions options,
                              std::vector<int>* levels = nullptr) {
    DirectoryEnumerator e(t.url(), std::nullopt, options);
    std::vector<std::string> out;
    while (auto u = e.nextObject()) {
        out.push_back(t.rel(*u));
        if (levels) levels->push_back(e.level());
    }
    return out;
}

} // namespace

TEST(DirectoryEnumeratorTest, FoldersComeBeforeTheirContentsSortedByName) {
    Tree t;
    std::vector<int> levels;
    auto all = walk(t, DirectoryEnumerationOptions::none, &levels);
    // Names sort by character code, so the dot comes before capitals and capitals before small
    // letters. The link has no final slash and nothing after it, as it is listed but not followed.
    const std::vector<std::string> expected = {
        ".hid/",    ".hid/x",     "App.app/",      "App.app/Contents/", "App.app/Contents/bin", "a.txt",
        "b%20dir/", "b%20dir/.h", "b%20dir/c.txt", "b%20dir/deep/",     "b%20dir/deep/d",       "link"};
    EXPECT_EQ(all, expected);
    // Depth counts from 1 for direct children of the top: App.app is 1, its Contents 2 and bin 3.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 1, 2, 3, 1, 1, 2, 2, 2, 3, 1}));
}

TEST(DirectoryEnumeratorTest, SkipOptions) {
    Tree t;
    using O = DirectoryEnumerationOptions;
    EXPECT_EQ(
        walk(t, O::skipsHiddenFiles),
        (std::vector<std::string>{"App.app/", "App.app/Contents/", "App.app/Contents/bin", "a.txt",
                                  "b%20dir/", "b%20dir/c.txt", "b%20dir/deep/", "b%20dir/deep/d", "link"}));
    // The package itself stays in the list; what goes is Contents and bin below it.
    EXPECT_EQ(walk(t, O::skipsPackageDescendants | O::skipsHiddenFiles),
              (std::vector<std::string>{"App.app/", "a.txt", "b%20dir/", "b%20dir/c.txt", "b%20dir/deep/",
                                        "b%20dir/deep/d", "link"}));
    // Hidden entries remain here, since this option limits depth and nothing else.
    EXPECT_EQ(walk(t, O::skipsSubdirectoryDescendants),
              (std::vector<std::string>{".hid/", "App.app/", "a.txt", "b%20dir/", "link"}));
}

TEST(DirectoryEnumeratorTest, SkipDescendantsKeepsTheWalkOutOfTheLastFolder) {
    Tree t;
    DirectoryEnumerator e(t.url(), std::nullopt, DirectoryEnumerationOptions::skipsHiddenFiles);
    std::vector<std::string> seen;
    while (auto u = e.nextObject()) {
        seen.push_back(t.rel(*u));
        // The call after a.txt must change nothing, because a file has no descendants: the next
        // entry, b dir, still appears. After b dir it drops c.txt and deep, and the walk goes on
        // with link.
        if (t.rel(*u) == "b%20dir/" || t.rel(*u) == "a.txt") e.skipDescendants();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"App.app/", "App.app/Contents/", "App.app/Contents/bin",
                                              "a.txt", "b%20dir/", "link"}));
}

TEST(DirectoryEnumeratorTest, PrefetchedValuesDescribeTheEntryItself) {
    Tree t;
    // Just two keys are prefetched, while the loop asks for eight. The other six must be answered
    // as well.
    DirectoryEnumerator e(
        t.url(), std::vector<URLResourceKey>{URLResourceKey::fileSizeKey, URLResourceKey::isDirectoryKey},
        DirectoryEnumerationOptions::skipsSubdirectoryDescendants);
    std::map<std::string, URLResourceValues> values;
    while (auto u = e.nextObject()) {
        auto v = e.resourceValues(
            {URLResourceKey::fileSizeKey, URLResourceKey::isDirectoryKey, URLResourceKey::isPackageKey,
             URLResourceKey::isHiddenKey, URLResourceKey::pathKey, URLResourceKey::typeIdentifierKey,
             URLResourceKey::contentModificationDateKey, URLResourceKey::isRegularFileKey});
        ASSERT_TRUE(v) << u->absoluteString();
        // Copied out by name, as the enumerator's values belong to the entry it stands on.
        values[t.rel(*u)] = *v;
    }
    EXPECT_EQ(values["a.txt"].fileSize, 3);
    EXPECT_EQ(values["a.txt"].isRegularFile, true);
    EXPECT_EQ(values["a.txt"].typeIdentifier, "public.plain-text");
    EXPECT_EQ(values["a.txt"].path, (t.top / "a.txt").string());
    // A folder has no file size at all, which is different from a size of 0.
    EXPECT_FALSE(values["b%20dir/"].fileSize);
    EXPECT_EQ(values["b%20dir/"].isDirectory, true);
    EXPECT_EQ(values["b%20dir/"].isPackage, false);
    EXPECT_EQ(values["b%20dir/"].typeIdentifier, "public.folder");
    EXPECT_EQ(values["App.app/"].isPackage, true);
    EXPECT_EQ(values["App.app/"].typeIdentifier, "com.apple.application-bundle");
    EXPECT_EQ(values[".hid/"].isHidden, true);
    EXPECT_EQ(values["a.txt"].isHidden, false);
    // The link is itself: not a folder, its size the length of what it points to.
    EXPECT_EQ(values["link"].isDirectory, false);
    EXPECT_EQ(values["link"].isRegularFile, false);
    EXPECT_EQ(values["link"].fileSize, static_cast<std::int64_t>((t.top / "b dir").string().size()));
    EXPECT_EQ(values["link"].typeIdentifier, "public.symlink");
    struct stat st {};
    // Uses lstat so that the comparison is with the entry itself, in line with how the walk treats
    // links.
    ASSERT_EQ(::lstat((t.top / "a.txt").c_str(), &st), 0);
    // The date is a double in seconds. Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so
    // full nanoseconds cannot survive and the tolerance is a microsecond.
    EXPECT_NEAR(values["a.txt"].contentModificationDate->timeIntervalSince1970,
                st.st_mtim.tv_sec + st.st_mtim.tv_nsec / 1e9, 1e-6);
}

TEST(DirectoryEnumeratorTest, AStartingFolderReachedThroughALinkIsWalked) {
    Tree t;
    DirectoryEnumerator e(URL::fileURLWithPath((t.top / "link").string(), true), std::nullopt,
                          DirectoryEnumerationOptions::none);
    std::vector<std::string> seen;
    // Compares last components, which do not depend on whether the URLs go through the link or its
    // target.
    while (auto u = e.nextObject())
        seen.push_back(u->lastPathComponent());
    EXPECT_EQ(seen, (std::vector<std::string>{".h", "c.txt", "deep", "d"}));
}

TEST(DirectoryEnumeratorTest, MissingFolderYieldsNothingAndReportsToTheHandler) {
    TempRoot root;
    URL missing = URL::fileURLWithPath((root.path() / "nope").string(), true);
    DirectoryEnumerator quiet(missing, std::nullopt, DirectoryEnumerationOptions::none);
    EXPECT_FALSE(quiet.nextObject());
    std::vector<std::string> reported;
    // The handler is told about the starting folder itself. Returning true asks to go on, but
    // nothing is left to walk, so the first nextObject is already empty.
    DirectoryEnumerator loud(missing, std::nullopt, DirectoryEnumerationOptions::none,
                             [&](const URL& u, const std::error_code& ec) {
                                 reported.push_back(u.path());
                                 EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
                                 return true;
                             });
    EXPECT_FALSE(loud.nextObject());
    EXPECT_EQ(reported, std::vector<std::string>{(root.path() / "nope").string()});
}

// Unreadable folders are passed over silently, or reported; a handler that says false ends the walk.
TEST(DirectoryEnumeratorTest, UnreadableFolders) {
    TempRoot root;
    root.writeFile("/t/a/locked/secret", 1);
    root.writeFile("/t/b/file", 1);
    ::chmod((root.path() / "t/a/locked").c_str(), 0);
    // File modes do not hold back a privileged user, so the locked folder is unreadable just to
    // the unprivileged child below. The tree has to be shared with it first.
    unprivileged::share(root.path(), root.path(), false);
    // The checks run in a child process, where a failed expectation would not reach this test. The
    // closure therefore returns a description of the first mismatch, or an empty string when all
    // is well.
    std::string failure = unprivileged::run([&]() -> std::string {
        URL top = URL::fileURLWithPath((root.path() / "t").string(), true);
        // Joins the yielded names with a space after each, so one string shows both the entries
        // and where the walk ended.
        auto names = [&](DirectoryEnumerator::ErrorHandler handler) {
            DirectoryEnumerator e(top, std::nullopt, DirectoryEnumerationOptions::none, handler);
            std::string out;
            while (auto u = e.nextObject())
                out += u->lastPathComponent() + " ";
            return out;
        };
        std::string errors;
        // The locked folder is itself yielded, since its parent can be read; secret inside it is
        // missing.
        if (auto got = names({}); got != "a locked b file ") return "silent walk: " + got;
        // Going on gives the same names as the silent walk, and the handler hears of locked
        // exactly once, or errors would hold the name twice.
        if (auto got = names([&](const URL& u, const std::error_code&) {
                errors += u.lastPathComponent();
                return true;
            });
            got != "a locked b file " || errors != "locked")
            return "handler going on: " + got + "/" + errors;
        // The failure comes up after locked was yielded, when the walk tries to enter it. Stopping
        // there means b and file are not reached.
        if (auto got = names([](const URL&, const std::error_code&) { return false; }); got != "a locked ")
            return "handler stopping: " + got;
        return "";
    });
    EXPECT_EQ(failure, "");
}

// Folders are read ahead on worker threads in a walk that needs the kernel for its keys; a forked
// child has no workers and walks alone. Both must see the same entries, depths and values,
// whatever the walk skips.
TEST(DirectoryEnumeratorTest, ReadingAheadChangesNothing) {
    TempRoot root;
    // Makes 30 x 6 x 3 = 540 files whose sizes vary with a, b and c, so values attached to the
    // wrong entry are likely to show.
    for (int a = 0; a < 30; ++a)
        for (int b = 0; b < 6; ++b)
            for (int c = 0; c < 3; ++c)
                root.writeFile("/t/d" + std::to_string(a) + "/e" + std::to_string(b) + "/f" +
                                   std::to_string(c),
                               static_cast<std::size_t>(a + b + c));
    root.writeFile("/t/.hidden/e/f", 1);
    // Deep chains of small folders, which helpers read ahead of the walk level after level, with
    // hidden folders deep inside them.
    for (int a = 0; a < 8; ++a) {
        std::string chain = "/t/z" + std::to_string(a);
        for (int depth = 0; depth < 9; ++depth) {
            chain += "/l" + std::to_string(depth);
            root.writeFile(chain + "/f", static_cast<std::size_t>(depth));
            // Puts a hidden folder on every third level, shifted from chain to chain: z0 has them
            // at depths 0, 3 and 6, z1 at 1, 4 and 7, z2 at 2, 5 and 8.
            if (depth % 3 == a % 3) root.writeFile(chain + "/.h/g/f", 1);
        }
    }
    unprivileged::share(root.path(), root.path(), false);
    URL top = URL::fileURLWithPath((root / "t").string(), true);
    // Writes the walk as text, one line per entry with URL, depth and size, where -1 means no size
    // and ? no values. Zero helpers leaves the enumerator's own limit in place.
    auto trace = [&](std::size_t helpers = 0) {
        DirectoryEnumerator e(top,
                              std::vector<URLResourceKey>{URLResourceKey::fileSizeKey,
                                                          URLResourceKey::contentModificationDateKey},
                              DirectoryEnumerationOptions::skipsHiddenFiles);
        // Set before the first nextObject, so the limit holds for the whole walk.
        if (helpers) e.limitReadAheadHelpers(helpers);
        std::string out;
        int n = 0;
        while (auto u = e.nextObject()) {
            auto v = e.resourceValues({URLResourceKey::fileSizeKey, URLResourceKey::isDirectoryKey});
            out += u->absoluteString() + " " + std::to_string(e.level()) + " " +
                   (v ? std::to_string(v->fileSize.value_or(-1)) : "?") + "\n";
            // Leaves every fourth folder unentered, counted in walk order. Folders may have been
            // read ahead by then, and their contents must not turn up. A change in order would
            // also move the count and so alter the rest of the text.
            if (u->hasDirectoryPath() && ++n % 4 == 0) e.skipDescendants();
        }
        return out;
    };
    std::string ahead = trace();
    // The child walks the same tree again and compares its text with the parent's, which it has as
    // a captured variable.
    std::string alone = unprivileged::run([&] {
        std::string t = trace();
        return t == ahead ? std::string() : "differs:\n" + t;
    });
    EXPECT_EQ(alone, "");
    // Nor does reading ahead on one helper only.
    EXPECT_EQ(trace(1), ahead);
    // Guards against an empty match: identical texts prove little if the walks yielded hardly
    // anything.
    EXPECT_GT(std::count(ahead.begin(), ahead.end(), '\n'), 300);
}

// A folder mounted a second time below the walk's folder is yielded once, as a folder, and the
// walk stays out of it with the option, telling the handler; a walk that reads ahead and one that
// reads nothing beyond the listing alike. The starting folder is walked whatever it is.
TEST(DirectoryEnumeratorTest, MountRootsBelowTheStartAreLeftOutWithTheOption) {
    // What follows mounts a folder, so it runs only when enter reports true.
    if (!mountnamespace::enter()) return;
    TempRoot root;
    root.writeFile("/Documents/Photos/holiday.raw", 7);
    // This file exists to create the folder that serves as mount point. Once the mount covers it,
    // .keep is out of sight, so no case expects it.
    root.writeFile("/Documents/Backup/Photos/.keep", 0);
    root.writeFile("/Documents/Backup/notes.txt", 2);
    // The leading slash relies on TempRoot's own operator. With a plain std::filesystem path on
    // the left, an absolute right side would replace it.
    const fs::path mounted = root / "/Documents/Backup/Photos";
    // Must stay alive through all the cases. Being declared after root, it is destroyed before it.
    BindMount mount(root / "/Documents/Photos", mounted);
    if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();

    struct Case {
        const char* what;
        std::optional<std::vector<URLResourceKey>> keys;
        const char* start;
        DirectoryEnumerationOptions options;
        const char* expected;
        const char* reported;
    };
    const auto skip = DirectoryEnumerationOptions::skipsMountRootDescendants;
    // In the third case the start is Documents, so both views of the folder lie below it.
    // Backup/Photos is the mount and is listed without its content, while the original Photos is
    // an ordinary folder and shows holiday.raw. In the last case the mount is the start and is
    // walked in spite of the option, with no report.
    const Case cases[] = {
        {"listing only", std::nullopt, "/Documents/Backup", skip, "Photos/ notes.txt ", "Photos"},
        {"read ahead", std::vector<URLResourceKey>{URLResourceKey::fileSizeKey}, "/Documents/Backup", skip,
         "Photos/ notes.txt ", "Photos"},
        {"deeper, hidden skipped", std::vector<URLResourceKey>{URLResourceKey::fileSizeKey}, "/Documents",
         skip | DirectoryEnumerationOptions::skipsHiddenFiles,
         "Backup/ Backup/Photos/ Backup/notes.txt Photos/ Photos/holiday.raw ", "Photos"},
        {"without the option", std::nullopt, "/Documents/Backup", DirectoryEnumerationOptions::none,
         "Photos/ Photos/holiday.raw notes.txt ", ""},
        {"the mount as the start", std::nullopt, "/Documents/Backup/Photos", skip, "holiday.raw ", ""},
    };
    for (const Case& c : cases) {
        const URL top = URL::fileURLWithPath((root / c.start).string(), true);
        std::string reported;
        DirectoryEnumerator e(top, c.keys, c.options, [&](const URL& u, const std::error_code& ec) {
            // A folder left out for being a mount is reported with the cross-device error, which
            // tells it apart from one that cannot be read.
            EXPECT_EQ(ec, std::errc::cross_device_link) << c.what;
            // Appending instead of assigning makes a second report visible, as PhotosPhotos.
            reported += u.lastPathComponent();
            return true;
        });
        std::string names;
        while (auto u = e.nextObject())
            names += u->absoluteString().substr(top.absoluteString().size()) + " ";
        EXPECT_EQ(names, c.expected) << c.what;
        EXPECT_EQ(reported, c.reported) << c.what;
    }
}

// A hard link gives one file two names, so both must carry the same identifier, made up of device,
// inode and birth time. The separate file b has the same size and must still differ.
TEST(DirectoryEnumeratorTest, TheFileIdentifierNamesTheFileNotTheName) {
    TempRoot root;
    const fs::path top = root.makeFolder("/ids");
    const fs::path a = root.writeFile("/ids/a", 3);
    root.writeFile("/ids/b", 3);
    fs::create_hard_link(a, top / "a link");
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    std::map<std::string, FileResourceIdentifier> seen;
    DirectoryEnumerator walk(URL::fileURLWithPath(top.string(), true),
                             std::vector<URLResourceKey>{URLResourceKey::fileResourceIdentifierKey},
                             DirectoryEnumerationOptions::none);
    while (std::optional<URL> item = walk.nextObject()) {
        const auto values = walk.resourceValues({URLResourceKey::fileResourceIdentifierKey});
        // Asserted before the dereference below, as an absent identifier would make it undefined.
        ASSERT_TRUE(values && values->fileResourceIdentifier) << item->path();
        seen[item->lastPathComponent()] = *values->fileResourceIdentifier;
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen["a"].device, static_cast<std::uint64_t>(st.st_dev));
    EXPECT_EQ(seen["a"].inode, static_cast<std::uint64_t>(st.st_ino));
    // Its birth is its creation time, to the nanosecond, where the file system keeps one.
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, a.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx), 0);
    // The call can succeed without a birth time; the mask says whether the file system supplied
    // one, and without it the field means nothing.
    if (sx.stx_mask & STATX_BTIME) {
        // Seconds and nanoseconds are joined into one 64-bit count: 2 s and 5 ns give 2000000005.
        EXPECT_EQ(seen["a"].birth,
                  static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1'000'000'000u + sx.stx_btime.tv_nsec);
    }
    EXPECT_EQ(seen["a"], seen["a link"]);
    EXPECT_NE(seen["a"], seen["b"]);
    // A lone item's values say the same, and a key not asked for stays absent.
    const auto lone = URL::fileURLWithPath((top / "a link").string(), false)
                          .resourceValues({URLResourceKey::fileResourceIdentifierKey});
    ASSERT_TRUE(lone && lone->fileResourceIdentifier);
    EXPECT_EQ(*lone->fileResourceIdentifier, seen["a"]);
    const auto without =
        URL::fileURLWithPath(a.string(), false).resourceValues({URLResourceKey::fileSizeKey});
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->fileResourceIdentifier);
}

// The document packages of the common applications, and folders that are bundles by what they
// hold (Contents/Info.plist or Contents/PkgInfo) whatever their names: a walk that skips package
// contents yields each as one entry and nothing inside, at the top or deeper, reading ahead or
// not. A folder with a "Contents" that holds neither mark is an ordinary folder; the starting
// folder is walked whatever it is.
TEST(DirectoryEnumeratorTest, DocumentPackagesAndMarkedBundlesAreOneEntry) {
    TempRoot root;
    // Known by their extension alone, as the files put inside carry no bundle mark.
    // Loud.SparseBundle repeats an extension in other letter case, which must not matter.
    const std::vector<std::string> packages = {
        "iPhoto Library.photolibrary",
        "iMovie Library.imovielibrary",
        "Edit.fcpbundle",
        "Song.band",
        "Album.logicx",
        "Vault.sparsebundle",
        "Aperture Library.aplibrary",
        "Report.pages",
        "Budget.numbers",
        "Talk.key",
        "App.xcarchive",
        "Loud.SparseBundle",
    };
    // The same set goes directly below the top and two folders down, since deeper folders may be
    // reached by reading ahead.
    for (const std::string& where : {std::string("/t/"), std::string("/t/deep/er/")}) {
        for (const std::string& p : packages)
            root.writeFile(where + p + "/Inside/x.bin", 3);
        root.writeFile(where + "Tool.vst/Contents/Info.plist", 10);
        root.writeFile(where + "Tool.vst/Contents/MacOS/tool", 10);
        // Legacy has no extension, so PkgInfo is its one sign of being a bundle. Docs below has a
        // Contents folder with neither mark and has to stay open.
        root.writeFile(where + "Legacy/Contents/PkgInfo", 8);
        root.writeFile(where + "Legacy/Contents/Resources/r", 8);
        root.writeFile(where + "Docs/Contents/readme.txt", 5);
        root.writeFile(where + "Plain/x.bin", 3);
    }
    const URL top = URL::fileURLWithPath((root / "t").string(), true);
    // Returns paths relative to t; the extra 1 skips the slash after it. Unlike absoluteString,
    // path gives folders no final slash, which the searches below rely on.
    const auto walk = [&](std::optional<std::vector<URLResourceKey>> keys) {
        DirectoryEnumerator e(top, std::move(keys), DirectoryEnumerationOptions::skipsPackageDescendants);
        std::vector<std::string> out;
        while (auto u = e.nextObject())
            out.push_back(u->path().substr((root / "t").string().size() + 1));
        return out;
    };
    // The first walk has no keys and the second prefetches a size, which covers both ways of
    // reading.
    for (const auto& keys : {std::optional<std::vector<URLResourceKey>>{},
                             std::optional<std::vector<URLResourceKey>>{{URLResourceKey::fileSizeKey}}}) {
        SCOPED_TRACE(keys ? "reading ahead" : "alone");
        const std::vector<std::string> seen = walk(keys);
        std::vector<std::string> inside;
        // A package's name followed by a slash can occur only in the path of something below it,
        // so a hit means that the walk went in.
        for (const std::string& s : seen)
            for (const std::string& p : packages)
                if (s.find(p + "/") != std::string::npos) inside.push_back(s);
        for (const std::string& s : seen)
            if (s.find("Tool.vst/") != std::string::npos || s.find("Legacy/") != std::string::npos)
                inside.push_back(s);
        // Compared with an empty list rather than counted, so that a failure prints the entries
        // that slipped through.
        EXPECT_EQ(inside, std::vector<std::string>{});
        for (const std::string& where : {std::string(""), std::string("deep/er/")}) {
            for (const std::string& p : packages)
                EXPECT_EQ(std::count(seen.begin(), seen.end(), where + p), 1) << where + p;
            // The two bundles appear as single entries, while the files in Docs and Plain show
            // that ordinary folders beside them were still entered.
            for (const char* entry : {"Tool.vst", "Legacy", "Docs/Contents/readme.txt", "Plain/x.bin"})
                EXPECT_EQ(std::count(seen.begin(), seen.end(), where + entry), 1) << where + entry;
        }
    }

    // Picked itself, a package is walked.
    DirectoryEnumerator picked(URL::fileURLWithPath((root / "t/Tool.vst").string(), true), std::nullopt,
                               DirectoryEnumerationOptions::skipsPackageDescendants);
    std::vector<std::string> own;
    while (auto u = picked.nextObject())
        own.push_back(u->lastPathComponent());
    // The option applies to packages met below the start. Contents is no package of its own, so
    // everything in Tool.vst is listed.
    EXPECT_EQ(own, (std::vector<std::string>{"Contents", "Info.plist", "MacOS", "tool"}));

    // A lone folder's values look for the marks; its type comes from its name.
    const auto lone = [&](const std::string& rel) {
        return URL::fileURLWithPath((root / "t" / rel).string(), true)
            .resourceValues({URLResourceKey::isPackageKey, URLResourceKey::typeIdentifierKey});
    };
    for (const char* package : {"Tool.vst", "Legacy", "Song.band", "Report.pages", "Loud.SparseBundle"}) {
        const auto v = lone(package);
        ASSERT_TRUE(v) << package;
        EXPECT_EQ(v->isPackage, true) << package;
    }
    // Tool.vst/Contents holds Info.plist directly. The mark is Contents/Info.plist seen from the
    // folder itself, so this inner folder does not count as a package.
    for (const char* folder : {"Docs", "Plain", "Tool.vst/Contents"}) {
        const auto v = lone(folder);
        ASSERT_TRUE(v) << folder;
        EXPECT_EQ(v->isPackage, false) << folder;
    }
    EXPECT_EQ(lone("Report.pages")->typeIdentifier, "com.apple.iwork.pages.pages");
    EXPECT_EQ(lone("Vault.sparsebundle")->typeIdentifier, "com.apple.disk-image-sparsebundle");
    // Package and type are answered separately: Tool.vst is a package by its mark, yet its type
    // stays that of a plain folder.
    EXPECT_EQ(lone("Tool.vst")->typeIdentifier, "public.folder");
    // Lying inside a package does not make a file one.
    const auto file = URL::fileURLWithPath((root / "t/Report.pages/Inside/x.bin").string(), false)
                          .resourceValues({URLResourceKey::isPackageKey});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->isPackage, false);
}
