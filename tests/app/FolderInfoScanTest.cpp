// The filtered tree scan and the filter-steered file collection of FolderInfo.
#include "app/FolderInfo.hpp"

#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// t/a (10)  t/s/b (5)
struct SmallTree {
    // Must stay above t, whose initializer calls it: members are initialized in the order of
    // declaration.
    TempRoot root;
    fs::path t = root.makeFolder("/t");
    SmallTree() {
        root.writeFile("/t/a", 10);
        root.writeFile("/t/s/b", 5);
    }
    // An empty rel means /t itself. The dir flag only says what the URL claims to be and is not
    // checked against the disk here, so a missing entry can be named as a folder too.
    FolderUrl target(const std::string& rel = "", bool dir = true, std::int64_t checked = -1) const {
        return FolderUrl(fileURL(rel.empty() ? t : t / rel, dir), "Folder", checked);
    }
};

// Cuts the base and the slash after it: base "/r/t" and path "/r/t/s/b" give "s/b". The URL must
// lie below the base, since substr throws for a start beyond the end, as it would for the base
// itself.
std::string relative(const fs::path& base, const URL& url) {
    std::string p = url.path();
    return p.substr(base.string().size() + 1);
}

} // namespace

// ---- Filtered tree scan

TEST(FolderInfoScanTest, TakingAFolderTakesItWhole) {
    SmallTree tree;
    std::vector<std::string> asked;
    ScanRecorder rec;
    auto node =
        FolderInfo::filterFolderInfo(tree.target(), rec.progress(), [&](const URL& u, DirectoryEnumerator&) {
            asked.push_back(relative(tree.t, u));
            return true;
        });
    ASSERT_TRUE(node);
    // Saying true to s ends the walk there, so s/b is never offered, yet its 5 bytes still count
    // as the size of s.
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "s"}));
    EXPECT_EQ(names(node->children), (std::vector<std::string>{"a", "s"}));
    EXPECT_EQ(sizes(node->children), (std::vector<std::int64_t>{10, 5}));
    EXPECT_TRUE(node->children[1]->isFolder);
    EXPECT_TRUE(node->children[1]->children.empty());
    EXPECT_EQ(node->size, 15);
    // The report waits on the main queue, so the recorder holds nothing until drained() lets it
    // run.
    EXPECT_TRUE(rec.events->empty());
    const auto& events = rec.drained();
    // The scan of a whole target makes a single report, under the target's own path and with the
    // sum 10 + 5, not one for each entry.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].path, tree.t.string());
    EXPECT_EQ(events[0].size, 15);
}

// A refused folder is left out of the result but still walked. What is taken below it becomes a
// direct child of the target's node, so the result is flat: b from /t/s stands next to a, and
// positions run on across the levels as 0 and 1.
TEST(FolderInfoScanTest, PassingOverAFolderWalksIntoIt) {
    SmallTree tree;
    auto filesOnly = [](const URL& u, DirectoryEnumerator&) { return !u.hasDirectoryPath(); };
    auto node = FolderInfo::filterFolderInfo(tree.target(), {}, filesOnly);
    ASSERT_TRUE(node);
    EXPECT_EQ(names(node->children), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(positions(node->children), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(node->size, 15);
    for (const auto& c : node->children)
        EXPECT_EQ(c->checked, -1);
    EXPECT_EQ(node->checked, -1);
}

// Called directly, the walk reports each taken entry with its own size and adds no report for the
// target. The three sizes 10 + 5 + 7 must give the same 22 that it returns as the total.
TEST(FolderInfoScanTest, DirectWalkReportsEveryTakenEntry) {
    SmallTree tree;
    tree.root.writeFile("/t/s/c", 7);
    ScanRecorder rec;
    ChildrenInfo taken = FolderInfo::filterChildrenOfDirectory(
        tree.target(), rec.progress(),
        [](const URL& u, DirectoryEnumerator&) { return !u.hasDirectoryPath(); });
    EXPECT_TRUE(rec.events->empty());
    EXPECT_EQ(taken.totalSize, 22);
    std::int64_t sum = 0;
    std::vector<std::string> paths;
    for (const auto& e : rec.drained()) {
        sum += e.size;
        paths.push_back(e.path);
    }
    EXPECT_EQ(sum, taken.totalSize);
    EXPECT_EQ(paths, (std::vector<std::string>{(tree.t / "a").string(), (tree.t / "s/b").string(),
                                               (tree.t / "s/c").string()}));
}

TEST(FolderInfoScanTest, TargetsThatAreNotWalked) {
    SmallTree tree;
    int calls = 0;
    // The comma operator counts the call and then returns true, so a walk that did take place
    // would show both in calls and in the children.
    auto counting = [&](const URL&, DirectoryEnumerator&) { return ++calls, true; };
    struct Case {
        std::string rel;
        bool dir;
        bool includeChildren;
        bool exists;
        std::int64_t size;
    };
    // A file as target keeps its own size of 10. The folder s with includeChildren false gives a
    // node of size 0, although 5 bytes lie in it. A missing target gives no node at all.
    const Case cases[] = {
        {"a", false, true, true, 10}, {"s", true, false, true, 0}, {"missing", true, true, false, 0}};
    for (const auto& c : cases) {
        ScanRecorder rec;
        auto node = FolderInfo::filterFolderInfo(tree.target(c.rel, c.dir), c.includeChildren, rec.progress(),
                                                 FolderInfo::EnumeratorFilter(counting));
        EXPECT_EQ(static_cast<bool>(node), c.exists) << c.rel;
        // A target that exists is reported once even when it is not walked; a missing one is not
        // reported.
        EXPECT_EQ(rec.drained().size(), c.exists ? 1u : 0u) << c.rel;
        if (node) {
            EXPECT_EQ(node->size, c.size);
            EXPECT_TRUE(node->children.empty());
        }
    }
    EXPECT_EQ(calls, 0);

    ScanRecorder rec;
    // Unlike the cases above this target is walked, but the filter refuses everything. That still
    // gives a node and one report, both with size 0, so an empty result differs from a missing
    // target.
    auto nothing = FolderInfo::filterFolderInfo(tree.target(), rec.progress(),
                                                [](const URL&, DirectoryEnumerator&) { return false; });
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->children.empty());
    EXPECT_EQ(nothing->size, 0);
    ASSERT_EQ(rec.drained().size(), 1u);
    EXPECT_EQ(rec.events->front().size, 0);
}

TEST(FolderInfoScanTest, HiddenEntriesAreOfferedPackagesOnlyAsOneEntry) {
    SmallTree tree;
    tree.root.writeFile("/t/.h/x", 2);
    tree.root.writeFile("/t/My.app/Contents/bin", 8);
    std::vector<std::string> asked;
    std::vector<int> levels;
    auto node = FolderInfo::filterFolderInfo(tree.target(), {}, [&](const URL& u, DirectoryEnumerator& e) {
        asked.push_back(relative(tree.t, u));
        levels.push_back(e.level());
        return u.lastPathComponent() == "My.app";
    });
    ASSERT_TRUE(node);
    // Names come in byte order, "." before capitals before small letters. The refused folders .h
    // and s are walked into, while nothing inside My.app is offered.
    EXPECT_EQ(asked, (std::vector<std::string>{".h", ".h/x", "My.app", "a", "s", "s/b"}));
    // Levels count from 1 for the target's direct entries, so .h/x and s/b are at 2.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 1, 1, 1, 2}));
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_TRUE(node->children[0]->isPackage);
    // The package is one entry here, but its size is that of the file inside it.
    EXPECT_EQ(node->children[0]->size, 8);
}

TEST(FolderInfoScanTest, AFilterMaySkipDescendantsItself) {
    SmallTree tree;
    std::vector<std::string> asked;
    auto node = FolderInfo::filterFolderInfo(tree.target(), {}, [&](const URL& u, DirectoryEnumerator& e) {
        asked.push_back(relative(tree.t, u));
        // Refusing s alone would lead the walk on to s/b; the filter prevents that through the
        // enumerator it is given, and the walk must honour it.
        if (u.hasDirectoryPath()) e.skipDescendants();
        return false;
    });
    ASSERT_TRUE(node);
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "s"}));
    EXPECT_TRUE(node->children.empty());
}

// An entry the filter changes under the walk: when a is taken, b vanishes; b cannot be looked at,
// is not offered, and c takes its position.
TEST(FolderInfoScanTest, UnreadableEntriesAreNotOfferedAndLeaveNoGap) {
    TempRoot root;
    root.writeFile("/v/a", 1);
    root.writeFile("/v/b", 2);
    root.writeFile("/v/c", 3);
    std::vector<std::string> asked;
    testing::internal::CaptureStdout();
    auto node = FolderInfo::filterFolderInfo(FolderUrl(fileURL(root / "v", true)), {},
                                             [&](const URL& u, DirectoryEnumerator&) {
                                                 asked.push_back(u.lastPathComponent());
                                                 // Removes b while the filter is still being asked
                                                 // about a, so the walk comes to b only after it is
                                                 // gone.
                                                 if (u.lastPathComponent() == "a") fs::remove(root / "v/b");
                                                 return true;
                                             });
    // Fetched before the first ASSERT, which could otherwise leave the test with stdout still
    // captured.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(node);
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(names(node->children), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(positions(node->children), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(out, "Error reading file attributes\n");
}

namespace {

// A tree reaching four levels below a "/var/folders" target and one below an ordinary one.
//   private/var/folders/xy/hash/T/deep/f (1)   private/var/folders/top (2)
//   other/d1/f2 (3)
struct VarFoldersTree {
    TempRoot root;
    VarFoldersTree() {
        root.writeFile("/private/var/folders/xy/hash/T/deep/f", 1);
        root.writeFile("/private/var/folders/xy/hash/T/g", 4);
        root.writeFile("/private/var/folders/top", 2);
        root.writeFile("/other/d1/f2", 3);
    }
};

} // namespace

// Here the filter's verdict is not the last word: takeAll says true to everything, yet above depth
// 4 of such a target the entries are only asked about and passed over. Were the verdict followed,
// xy would be taken whole at depth 1 and nothing below it would be offered.
TEST(FolderInfoScanTest, UrlOnlyFormPassesOverVarFoldersAboveDepthFour) {
    VarFoldersTree tree;
    std::vector<std::string> asked;
    auto takeAll = [&](const URL& u) {
        asked.push_back(u.lastPathComponent());
        return true;
    };
    auto node = FolderInfo::filterFolderInfo(FolderUrl(fileURL(tree.root / "private/var/folders", true)), {},
                                             FolderInfo::URLFilter(takeAll));
    ASSERT_TRUE(node);
    // Depths 1 to 3 (top, xy, hash, T) are walked through; deep and g at depth 4 are taken whole.
    EXPECT_EQ(asked, (std::vector<std::string>{"top", "xy", "hash", "T", "deep", "g"}));
    EXPECT_EQ(names(node->children), (std::vector<std::string>{"deep", "g"}));
    EXPECT_EQ(sizes(node->children), (std::vector<std::int64_t>{1, 4}));
    // Only f (1) and g (4) count. The file top, at depth 1, was passed over and its 2 bytes are
    // missing from the sum.
    EXPECT_EQ(node->size, 5);

    // An ordinary target has no such depth rule, so d1 is taken whole at depth 1 with the 3 bytes
    // of f2.
    auto other = FolderInfo::filterFolderInfo(FolderUrl(fileURL(tree.root / "other", true)), {},
                                              FolderInfo::URLFilter([](const URL&) { return true; }));
    ASSERT_TRUE(other);
    EXPECT_EQ(names(other->children), (std::vector<std::string>{"d1"}));
    EXPECT_EQ(other->size, 3);
}

// ---- Filter-steered file collection

namespace {

// Builds a filter with one fixed verdict that can also log the names it is shown. The log is held
// by plain pointer and must outlive the filter, and each entry must have a localizedName, as it is
// read without a check.
FolderInfo::ValuesFilter always(FilterType verdict, std::vector<std::string>* seen = nullptr) {
    return [verdict, seen](const URLResourceValues& v) {
        if (seen) seen->push_back(*v.localizedName);
        return verdict;
    };
}

} // namespace

TEST(FolderInfoScanTest, CollectionOfAnEmptyOrMissingFolder) {
    TempRoot root;
    root.makeFolder("/empty");
    struct Case {
        const char* folder;
        float step;
    };
    // Both folders give an empty result and a single percent step, which the recorder keeps under
    // the path "%". Only the step tells them apart: a full 1 for the empty folder and 0.5 for the
    // missing one.
    for (const Case& c : {Case{"empty", 1.0f}, Case{"missing", 0.5f}}) {
        ScanRecorder rec;
        ChildrenInfo got =
            FolderInfo::filesFromDirWithFilter(FolderUrl(fileURL(root / c.folder, true)), rec.progress(),
                                               rec.percent(), always(FilterType::NoSkip));
        EXPECT_TRUE(got.children.empty());
        EXPECT_EQ(got.totalSize, 0);
        const auto& events = rec.drained();
        ASSERT_EQ(events.size(), 1u) << c.folder;
        EXPECT_EQ(events[0].path, "%");
        EXPECT_FLOAT_EQ(events[0].step, c.step);
    }
}

TEST(FolderInfoScanTest, SkipSelfEverywhereStillShowsEverythingToTheFilter) {
    TempRoot root;
    root.writeFile("/c/a", 1);
    root.writeFile("/c/b/x", 1);
    root.writeFile("/c/d/y/z", 1);
    root.writeFile("/c/.hidden/w", 1);
    root.writeFile("/c/P.app/Contents/q", 1);
    std::vector<std::string> seen;
    ScanRecorder rec;
    ChildrenInfo got =
        FolderInfo::filesFromDirWithFilter(FolderUrl(fileURL(root / "c", true)), rec.progress(),
                                           rec.percent(), always(FilterType::SkipSelf, &seen));
    EXPECT_TRUE(got.children.empty());
    // SkipSelf drops an entry but not what lies below it, so x, y and z are still shown. Hidden
    // entries are not offered in this collection, unlike in the filtered tree scan, and a package
    // is shown without its contents.
    EXPECT_EQ(seen, (std::vector<std::string>{"P.app", "a", "b", "x", "d", "y", "z"}));
    std::vector<float> steps;
    for (const auto& e : rec.drained()) {
        EXPECT_EQ(e.path, "%");
        steps.push_back(e.step);
    }
    // A step is worth 1 / (n + 1) for n visible entries directly in the folder. Here these are
    // P.app, a, b and d, so four steps and a closing one of 0.2 each; x, y and z, being deeper,
    // have none of their own.
    EXPECT_EQ(steps, std::vector<float>(5, 0.2f));
}

TEST(FolderInfoScanTest, VerdictsOnFolders) {
    TempRoot root;
    root.writeFile("/c/f/x", 4);
    root.writeFile("/c/g", 3);
    // Gives the verdict to the one entry of that name and NoSkip to the others, so each case
    // changes a single decision.
    auto on = [](const char* name, FilterType verdict) {
        return [name, verdict](const URLResourceValues& v) {
            return *v.localizedName == name ? verdict : FilterType::NoSkip;
        };
    };
    struct Case {
        FilterType verdict;
        std::vector<std::string> names;
        std::vector<std::int64_t> sizes;
    };
    // The result is a flat list in walk order, in which a folder counts 0 because its files stand
    // for themselves. SkipChildren therefore loses the 4 bytes of x altogether, while SkipSelf
    // loses only the entry f.
    const Case cases[] = {
        {FilterType::NoSkip, {"f", "x", "g"}, {0, 4, 3}},
        {FilterType::SkipChildren, {"f", "g"}, {0, 3}},
        {FilterType::SkipSelf, {"x", "g"}, {4, 3}},
        {FilterType::SkipSelfAndChildren, {"g"}, {3}},
    };
    for (const auto& c : cases) {
        ChildrenInfo got = FolderInfo::filesFromDirWithFilter(
            FolderUrl(fileURL(root / "c", true), "Folder", 1), {}, {}, on("f", c.verdict));
        EXPECT_EQ(names(got.children), c.names) << static_cast<int>(c.verdict);
        EXPECT_EQ(sizes(got.children), c.sizes);
        EXPECT_EQ(positions(got.children).size(), c.names.size());
        for (std::size_t i = 0; i < got.children.size(); ++i) {
            // Indexes run from 0 without gaps, whatever was skipped: with SkipSelf on f, x gets 0
            // and g gets 1.
            EXPECT_EQ(got.children[i]->findex, static_cast<std::int64_t>(i));
            // The 1 comes from the target's FolderUrl and is passed on to each collected entry.
            EXPECT_EQ(got.children[i]->checked, 1);
            EXPECT_EQ(got.children[i]->color, ColorState::black());
        }
        // On a file the skipping verdicts act as their plain twins.
        ChildrenInfo file = FolderInfo::filesFromDirWithFilter(FolderUrl(fileURL(root / "c", true)), {}, {},
                                                               on("g", c.verdict));
        // A file has no children to skip, so SkipChildren keeps g and SkipSelf drops it, just as
        // SkipSelfAndChildren does.
        bool takesG = c.verdict == FilterType::NoSkip || c.verdict == FilterType::SkipChildren;
        // Without g the list ends in x, since f and x are taken in each case; it is never empty,
        // so back() is valid.
        EXPECT_EQ(names(file.children).back() == "g", takesG);
        EXPECT_EQ(file.children.size(), takesG ? 3u : 2u);
    }
    // Runs whatever the walks may have queued, so that nothing is left over for a later test.
    MainQueue::drain();
}

// Deep entries post nothing; their bytes ride with the next shallow report, or a last one with "".
TEST(FolderInfoScanTest, DeepBytesRideWithTheNextReport) {
    // deep6 lies six levels below the target and two lies at the second, so the first is walked
    // without a report of its own and the other with one.
    TempRoot root;
    root.writeFile("/c/1/2/3/4/5/deep6", 6);
    root.writeFile("/c/z/two", 2);
    ScanRecorder rec;
    // Folders are left out but walked into, so only the files appear in the result.
    auto filesOnly = [](const URLResourceValues& v) {
        return *v.isDirectory ? FilterType::SkipSelf : FilterType::NoSkip;
    };
    ChildrenInfo got = FolderInfo::filesFromDirWithFilter(FolderUrl(fileURL(root / "c", true)),
                                                          rec.progress(), rec.percent(), filesOnly);
    EXPECT_EQ(names(got.children), (std::vector<std::string>{"deep6", "two"}));
    EXPECT_EQ(got.totalSize, 8);
    std::vector<std::pair<std::string, std::int64_t>> reports;
    for (const auto& e : rec.drained())
        if (e.path != "%") reports.emplace_back(e.path, e.size);
    // The one report names z/two but carries 8 bytes: its own 2 and the 6 held back from deep6.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, std::int64_t>>{{(root / "c/z/two").string(), 8}}));

    ScanRecorder last;
    // With z gone no shallow entry follows deep6, so nothing is left to carry its bytes.
    fs::remove_all(root / "c/z");
    got = FolderInfo::filesFromDirWithFilter(FolderUrl(fileURL(root / "c", true)), last.progress(),
                                             last.percent(), filesOnly);
    const auto& events = last.drained();
    // One step for the folder 1, then the held-back 6 bytes under an empty path, then the closing
    // step. The bytes come before that last step, so they are in by the time the steps are
    // complete.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].path, "%");
    EXPECT_EQ(events[1].path, "");
    EXPECT_EQ(events[1].size, 6);
    EXPECT_EQ(events[2].path, "%");
}

// Reports of one walk arrive in walk order, percent steps before the filter's entries they count;
// the sizes add up to the total and the steps to 1; no zero-byte report comes last.
TEST(FolderInfoScanTest, ReportOrderOnTheMainQueue) {
    TempRoot root;
    root.writeFile("/c/a", 1);
    root.writeFile("/c/b/x", 2);
    root.writeFile("/c/c", 3);
    ScanRecorder rec;
    ChildrenInfo got = FolderInfo::filesFromDirWithFilter(
        FolderUrl(fileURL(root / "c", true)), rec.progress(), rec.percent(), always(FilterType::NoSkip));
    // The walk has ended by now, but its reports are only queued; they are delivered in order by
    // drained() below.
    EXPECT_TRUE(rec.events->empty());
    EXPECT_EQ(names(got.children), (std::vector<std::string>{"a", "b", "x", "c"}));
    std::vector<std::string> order;
    std::int64_t bytes = 0;
    float steps = 0;
    for (const auto& e : rec.drained()) {
        order.push_back(e.path == "%" ? "%" : fs::path(e.path).filename().string());
        bytes += e.size;
        steps += e.step;
    }
    // A step stands before each of a, b and c and one more closes the walk, four of 0.25 in all. x
    // lies inside b and is reported without a step.
    EXPECT_EQ(order, (std::vector<std::string>{"%", "a", "%", "b", "x", "%", "c", "%"}));
    EXPECT_EQ(bytes, got.totalSize);
    EXPECT_FLOAT_EQ(steps, 1.0f);
}

TEST(FolderInfoScanTest, CollectedNodes) {
    TempRoot root;
    root.writeFile("/c/doc.pdf", 5);
    root.writeFile("/c/Pkg.bundle/x", 5);
    ChildrenInfo got = FolderInfo::filesFromDirWithFilter(FolderUrl(fileURL(root / "c", true)), {}, {},
                                                          always(FilterType::NoSkip));
    ASSERT_EQ(got.children.size(), 2u);
    // The capital P sorts before the small d, so the package comes first.
    const auto& pkg = *got.children[0];
    EXPECT_EQ(pkg.name, "Pkg.bundle");
    EXPECT_TRUE(pkg.isPackage);
    // In this collection a package counts 0 and its contents are not collected, whereas the
    // filtered tree scan gives a package the size of what it holds. The total below is therefore
    // the 5 bytes of doc.pdf alone.
    EXPECT_EQ(pkg.size, 0);
    EXPECT_EQ(pkg.icon, ImageHandle::iconForFile((root / "c/Pkg.bundle").string()));
    const auto& doc = *got.children[1];
    EXPECT_EQ(doc.size, 5);
    EXPECT_EQ(doc.url.absoluteString(), fileURL(root / "c/doc.pdf", false));
    EXPECT_EQ(got.totalSize, 5);
    MainQueue::drain();
}

// Closed places, walked by an account they are closed to: a folder that can be entered but not
// listed (0311) or not at all (000) is an entry without contents; the entries of one that can be
// listed but not entered (0444) cannot be looked at and are left out; a file of mode 000 is listed
// like any other. The walk says nothing of what it passes by.
TEST(FolderInfoScanTest, ClosedPlacesAreListedAsFarAsTheyOpenWithoutAWord) {
    TempRoot root;
    root.writeFile("/c/a", 1);
    root.writeFile("/c/open/b", 2);
    root.writeFile("/c/k", 3);
    for (const char* folder : {"sealed", "listed", "closed"}) {
        root.writeFile(std::string("/c/") + folder + "/x", 4);
        root.writeFile(std::string("/c/") + folder + "/y", 5);
    }
    ::chmod((root / "c/k").c_str(), 0);
    ::chmod((root / "c/sealed").c_str(), 0311);
    ::chmod((root / "c/listed").c_str(), 0444);
    ::chmod((root / "c/closed").c_str(), 0);
    unprivileged::share(root.path(), root.path(), false);
    ChildrenInfo got;
    std::string out;
    {
        // Permission bits do not hold back root, so the walk has to run under another account for
        // the modes to count. The block ends that as soon as the output is fetched, and the checks
        // run under the test's own account again.
        unprivileged::Scope user;
        testing::internal::CaptureStdout();
        got = FolderInfo::filesFromDirWithFilter(FolderUrl(fileURL(root / "c", true)), {}, {},
                                                 always(FilterType::NoSkip));
        out = testing::internal::GetCapturedStdout();
    }
    MainQueue::drain();
    // closed, listed and sealed each appear as a bare entry. In listed the names x and y can be
    // read but not looked at, so they are left out.
    EXPECT_EQ(names(got.children),
              (std::vector<std::string>{"a", "closed", "k", "listed", "open", "b", "sealed"}));
    // a, k and b. The size of k counts despite its mode 000, because looking at a file's
    // attributes needs rights on its folder, not on the file.
    EXPECT_EQ(got.totalSize, 1 + 3 + 2);
    // The entries left out take no position, so the numbers run on without gaps.
    EXPECT_EQ(positions(got.children), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
    // The filtered tree scan prints a line for an entry it cannot look at; this collection must
    // stay silent.
    EXPECT_EQ(out, "");
}
