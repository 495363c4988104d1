#include "app/Duplicate/DuplicateService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Duplicate/FileHash.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/app/CleanSupport.hpp"
#include "tests/support/BindMount.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using S = DuplicateService;

std::string urlText(const fs::path& p, bool folder = false) {
    return URL::fileURLWithPath(p.string(), folder).absoluteString();
}

struct ScanRun {
    std::vector<std::string> progress;
    std::vector<float> percents;
    // Both, in the order they came: a text, or "" with a step.
    std::vector<std::pair<std::string, float>> log;
    int done = 0;
    std::vector<std::vector<std::string>> groups; // the URL texts of each published group
};

class DuplicateScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::drain();
        static const auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
        ASSERT_TRUE(bundle);
        Bundle::setMain(*bundle);
        saved_ = AppModuleService::appModules()[S::moduleIndex].categories;
        savedLanguage_ = SwitchLanguageService::bundle;
        SwitchLanguageService::bundle.reset();
        savedSize_ = S::size.load();
    }
    void TearDown() override {
        AppModuleService::appModules()[S::moduleIndex].categories = saved_;
        SwitchLanguageService::bundle = savedLanguage_;
        S::size = savedSize_;
    }

    ScanRun scan(const fs::path& folder) {
        S::setPath(folder.string());
        ScanRun run;
        S::scan(
            [&](const std::string& text, std::int64_t) {
                run.progress.push_back(text);
                run.log.emplace_back(text, 0.0f);
            },
            [&](float f) {
                run.percents.push_back(f);
                run.log.emplace_back("", f);
            },
            [&] { ++run.done; });
        EXPECT_TRUE(MainQueue::drainUntil([&] { return run.done > 0; }, std::chrono::seconds(20)));
        MainQueue::drain();
        const auto& published = AppModuleService::appModules()[S::moduleIndex].categories;
        if (published)
            for (const Category& c : *published) {
                std::vector<std::string> urls;
                for (const auto& f : c.files)
                    urls.push_back(f->url.absoluteString());
                run.groups.push_back(urls);
            }
        return run;
    }

    TempRoot root;

private:
    std::optional<std::vector<Category>> saved_;
    std::optional<Bundle> savedLanguage_;
    std::int64_t savedSize_ = 0;
};

std::vector<std::string> descending(std::vector<std::string> v) {
    std::sort(v.begin(), v.end(), std::greater<>());
    return v;
}

} // namespace

// A package is its application's to keep whole: copies inside the libraries and documents of the
// common applications, or inside a folder that is a bundle by its Contents/Info.plist or
// Contents/PkgInfo, are never offered, whether the package lies directly in the scan folder or
// deeper. Only a package the user picked as the scan folder is opened.
TEST_F(DuplicateScanTest, CopiesInsidePackagesAreNeverOfferedUnlessThePackageIsTheScanFolder) {
    const std::string same(5000, 's');
    const fs::path movies = root.makeFolder("/Users/u/Movies");
    const std::string packages[] = {"Edit.fcpbundle", "Song.band",          "iPhoto Library.photolibrary",
                                    "Report.pages",   "Trip.imovielibrary", "Photos Library.photoslibrary"};
    for (const std::string& where : {std::string("/Users/u/Movies/"), std::string("/Users/u/Movies/Work/")})
        for (const std::string& p : packages) {
            root.writeFile(where + p + "/Media/a.bin", same);
            root.writeFile(where + p + "/Media/b.bin", same);
        }
    root.writeFile("/Users/u/Movies/Vault.sparsebundle/bands/1", std::string(4096, 'v'));
    root.writeFile("/Users/u/Movies/Vault.sparsebundle/bands/2", std::string(4096, 'v'));
    root.writeFile("/Users/u/Movies/Work/Sampler.vst/Contents/Info.plist", "<plist/>");
    root.writeFile("/Users/u/Movies/Work/Sampler.vst/Contents/Resources/a.bin", same);
    root.writeFile("/Users/u/Movies/Old Tool/Contents/PkgInfo", "APPL????");
    root.writeFile("/Users/u/Movies/Old Tool/Contents/Resources/a.bin", same);
    const fs::path one = root.writeFile("/Users/u/Movies/Work/one.bin", std::string(3000, 'w'));
    const fs::path two = root.writeFile("/Users/u/Movies/two.bin", std::string(3000, 'w'));

    S::size = 2;
    const ScanRun run = scan(movies);
    EXPECT_EQ(run.done, 1);
    ASSERT_EQ(run.groups.size(), 1u);
    EXPECT_EQ(run.groups[0], descending({urlText(one), urlText(two)}));

    // Picked itself, the disk image's bundle is opened: its two identical bands are copies.
    const fs::path bundle = movies / "Vault.sparsebundle";
    const ScanRun picked = scan(bundle);
    ASSERT_EQ(picked.groups.size(), 1u);
    EXPECT_EQ(picked.groups[0], descending({urlText(bundle / "bands/1"), urlText(bundle / "bands/2")}));
}

TEST_F(DuplicateScanTest, OnlyVisibleRegularFilesAboveTheMinimumOutsideTheSkipListAreCompared) {
    const std::string x(2049, 'x');
    const auto docs = root.makeFolder("/Users/u/Documents");
    const auto a = root.writeFile("/Users/u/Documents/dir/a.bin", x);
    const auto b = root.writeFile("/Users/u/Documents/dir/sub/b.bin", x);
    const auto upper = root.writeFile("/Users/u/Documents/dir/Backup.APP", x);
    const auto pct = root.writeFile("/Users/u/Documents/50% off.bin", x);
    root.writeFile("/Users/u/Documents/.hidden.bin", x);
    root.writeFile("/Users/u/Documents/dir/.h/inside.bin", x);
    root.writeFile("/Users/u/Documents/Tool.app/inside.bin", x);
    root.writeFile("/Users/u/Documents/Applications/x.bin", x);
    root.writeFile("/Users/u/Documents/dir/Art.xcassets/deep/z.bin", x);
    root.writeFile("/Users/u/Documents/dir/notes.apple.txt", x);
    // At the limit, not above it.
    root.writeFile("/Users/u/Documents/edge1.bin", std::string(2048, 'y'));
    root.writeFile("/Users/u/Documents/dir/edge2.bin", std::string(2048, 'y'));
    // One size, two contents.
    root.writeFile("/Users/u/Documents/trap1.bin", std::string(3000, 'p'));
    root.writeFile("/Users/u/Documents/dir/trap2.bin", std::string(3000, 'q'));
    fs::create_symlink(a, docs / "link.bin");

    S::size = 2;
    const ScanRun run = scan(docs);
    EXPECT_EQ(run.done, 1);
    ASSERT_EQ(run.groups.size(), 1u);
    EXPECT_EQ(run.groups[0], descending({urlText(a), urlText(b), urlText(upper), urlText(pct)}));

    // One progress text per visible top-level entry, in name order, then the two stage texts.
    const std::vector<std::string> top = {
        urlText(docs / "50% off.bin"), urlText(docs / "Applications", true), urlText(docs / "Tool.app", true),
        urlText(docs / "dir", true),   urlText(docs / "edge1.bin"),          urlText(docs / "link.bin"),
        urlText(docs / "trap1.bin"),
    };
    std::vector<std::string> want = top;
    want.push_back("Analyzing Data");
    want.push_back("Collating data");
    EXPECT_EQ(run.progress, want);
    const float step = 1.0f / static_cast<float>(top.size() + 2);
    // The listing's steps, then the hashing's, which add up to as much again.
    ASSERT_GT(run.percents.size(), top.size() + 1);
    EXPECT_EQ(std::vector<float>(run.percents.begin(), run.percents.begin() + top.size() + 1),
              std::vector<float>(top.size() + 1, step));
    float hashing = 0;
    for (std::size_t i = top.size() + 1; i < run.percents.size(); ++i)
        hashing += run.percents[i];
    EXPECT_NEAR(hashing, step * static_cast<float>(top.size() + 1), 1e-5);
}

TEST_F(DuplicateScanTest, AMissingOrEmptyFolderStillEndsWithTheStageTexts) {
    struct Case {
        const char* name;
        fs::path folder;
    };
    const Case cases[] = {
        {"missing", root / "/Users/u/Nothing"},
        {"empty", root.makeFolder("/Users/u/Empty")},
    };
    for (const Case& c : cases) {
        AppModuleService::appModules()[S::moduleIndex].categories = std::vector<Category>(1);
        const ScanRun run = scan(c.folder);
        EXPECT_EQ(run.done, 1) << c.name;
        EXPECT_TRUE(run.groups.empty()) << c.name;
        EXPECT_EQ(run.progress, (std::vector<std::string>{"Analyzing Data", "Collating data"})) << c.name;
        EXPECT_EQ(run.percents, (std::vector<float>{0.5f, 0.5f})) << c.name;
    }
}

TEST_F(DuplicateScanTest, WithNoMinimumEmptyFilesAreNeverCandidates) {
    const auto docs = root.makeFolder("/Users/u/Documents");
    root.writeFile("/Users/u/Documents/e1", "");
    root.writeFile("/Users/u/Documents/e2", "");
    const auto one = root.writeFile("/Users/u/Documents/o1", "z");
    const auto two = root.writeFile("/Users/u/Documents/sub/o2", "z");
    const auto three = root.writeFile("/Users/u/Documents/sub/deeper/o3", "z");
    S::size = 0;
    const ScanRun run = scan(docs);
    ASSERT_EQ(run.groups.size(), 1u);
    EXPECT_EQ(run.groups[0], descending({urlText(one), urlText(two), urlText(three)}));
}

TEST_F(DuplicateScanTest, ManySizesSpreadOverTheHashingQueuesAllGetGrouped) {
    const auto docs = root.makeFolder("/Users/u/Documents");
    std::vector<std::vector<std::string>> want;
    for (int i = 1; i <= 12; ++i) {
        const std::string body(static_cast<std::size_t>(100 * i), static_cast<char>('a' + i));
        const auto p = root.writeFile("/Users/u/Documents/a/" + std::to_string(i), body);
        const auto q = root.writeFile("/Users/u/Documents/b/" + std::to_string(i), body);
        want.push_back(descending({urlText(p), urlText(q)}));
    }
    S::size = 0;
    ScanRun run = scan(docs);
    std::sort(run.groups.begin(), run.groups.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(run.groups, want);
}

TEST_F(DuplicateScanTest, FilesOfOneSizeAreCopiesOnlyWhenTheirWholeContentsAgree) {
    const auto docs = root.makeFolder("/Users/u/Documents");
    std::string body(10000, 'x');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 23);
    std::string tail = body, head = body;
    tail.back() = '!';  // the same first blocks, another end
    head.front() = '!'; // another first block
    const auto a = root.writeFile("/Users/u/Documents/a", body);
    const auto b = root.writeFile("/Users/u/Documents/sub/b", body);
    root.writeFile("/Users/u/Documents/c", tail);
    const auto d = root.writeFile("/Users/u/Documents/d", head);
    const auto e = root.writeFile("/Users/u/Documents/e", head);
    S::size = 0;
    ScanRun run = scan(docs);
    std::sort(run.groups.begin(), run.groups.end());
    std::vector<std::vector<std::string>> want = {descending({urlText(a), urlText(b)}),
                                                  descending({urlText(d), urlText(e)})};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(run.groups, want);
}

TEST_F(DuplicateScanTest, ManyGroupsOfOneSizeDigestedAtOnceEachGetTheirOwnCopies) {
    // One size, one first block, several read blocks: every file is digested in full at the
    // same time as the others, and only the last byte tells the groups apart.
    const auto docs = root.makeFolder("/Users/u/Documents");
    std::string body(300'000, 'x');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 19);
    std::vector<std::vector<std::string>> want;
    for (int g = 0; g < 6; ++g) {
        body.back() = static_cast<char>('A' + g);
        std::vector<std::string> copies;
        for (int c = 0; c < 4; ++c)
            copies.push_back(urlText(
                root.writeFile("/Users/u/Documents/d" + std::to_string(c) + "/g" + std::to_string(g), body)));
        want.push_back(descending(copies));
    }
    S::size = 0;
    ScanRun run = scan(docs);
    std::sort(run.groups.begin(), run.groups.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(run.groups, want);
}

// Files of 16 MB and more are sieved a size to a task and digested as they are compared: their
// groups hold exactly their copies, a set of look-alikes parting at the last byte into two groups,
// and stand among the small ones in the order of the digests FileHash gives them.
TEST_F(DuplicateScanTest, LargeFilesAreGroupedAndOrderedByTheirDigestsAsSmallOnesAre) {
    const auto docs = root.makeFolder("/Users/u/Documents");
    std::string body(16 << 20, 'x');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 2654435761u >> 24);
    std::string other = body, near = body;
    other.back() = static_cast<char>(~other.back());
    near[near.size() / 2] = static_cast<char>(~near[near.size() / 2]);
    std::vector<std::vector<fs::path>> groups = {
        {root.writeFile("/Users/u/Documents/large/a", body), root.writeFile("/Users/u/Documents/b/a", body)},
        {root.writeFile("/Users/u/Documents/large/o", other),
         root.writeFile("/Users/u/Documents/b/o", other)}};
    root.writeFile("/Users/u/Documents/large/near", near);
    for (int g = 0; g < 8; ++g) {
        const std::string small(1000, static_cast<char>('a' + g));
        groups.push_back({root.writeFile("/Users/u/Documents/s" + std::to_string(g), small),
                          root.writeFile("/Users/u/Documents/b/s" + std::to_string(g), small)});
    }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return FileHash::md5HashOfFileAtPath(a.front().string()) <
               FileHash::md5HashOfFileAtPath(b.front().string());
    });
    std::vector<std::vector<std::string>> want;
    for (const std::vector<fs::path>& g : groups)
        want.push_back(descending({urlText(g[0]), urlText(g[1])}));
    S::size = 0;
    EXPECT_EQ(scan(docs).groups, want);
}

TEST(DuplicateFilterTest, TheSkipListIsACaseSensitiveTestOnTheLastComponent) {
    struct Case {
        const char* path;
        bool scanned;
    };
    const Case cases[] = {
        {"/Users/u/Documents/Applications", false},    {"/Users/u/Documents/Tool.app", false},
        {"/Users/u/Documents/notes.apple.txt", false}, {"/Users/u/Documents/Backup.APP", true},
        {"/Users/u/Documents/Art.xcassets", false},    {"/Users/u/Documents/a.dSYM", false},
        {"/Users/u/Documents/a.dsym", true},           {"/Users/u/Applications/inside.txt", true},
        {"/Users/u/Documents/x.framework", false},     {"/Users/u/Documents/t.pptheme", false},
        {"/Users/u/Documents/plain.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::duplicateFilter(URL::fileURLWithPath(c.path, false)), c.scanned) << c.path;
}

TEST(DuplicateFilterTest, TheMinimumSizeInBytesStaysInRange) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / 1024;
    struct Case {
        std::int64_t kilobytes, bytes;
    };
    const Case cases[] = {
        {0, 0},
        {2, 2048},
        {most, most * 1024},
        {most + 1, most * 1024},
        {-1, -1024},
        {std::numeric_limits<std::int64_t>::min(), -most * 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::byteLimit(c.kilobytes), c.bytes) << c.kilobytes;
}

TEST_F(DuplicateScanTest, TopLevelFoldersWalkedAtOnceStillReportAndGroupInListingOrder) {
    // Folders of very different sizes, so helpers finish them out of order; copies across them,
    // a hard link (a copy like any other path) and a file of one size alone.
    const auto docs = root.makeFolder("/Users/u/Documents");
    std::vector<std::string> top;
    std::vector<std::vector<std::string>> want(3);
    for (int f = 0; f < 12; ++f) {
        const std::string name = "/Users/u/Documents/folder" + std::to_string(10 + f);
        top.push_back(urlText(root.makeFolder(name), true));
        for (int i = 0; i < (f % 3 == 0 ? 40 : 1); ++i)
            root.writeFile(name + "/deep/er/unique" + std::to_string(i),
                           std::string(500 + 37 * f + i, static_cast<char>('A' + f)));
        for (int g = 0; g < 3; ++g)
            want[static_cast<std::size_t>(g)].push_back(
                urlText(root.writeFile(name + "/copy" + std::to_string(g), std::string(9000 + g, 'a' + g))));
    }
    const auto linked = docs / "folder10" / "linked";
    fs::create_hard_link(docs / "folder10" / "copy0", linked);
    want[0].push_back(urlText(linked));
    root.writeFile("/Users/u/Documents/zlast.bin", std::string(77777, 'z'));
    top.push_back(urlText(docs / "zlast.bin"));

    S::size = 0;
    ScanRun run = scan(docs);
    std::vector<std::string> progress = top;
    progress.push_back("Analyzing Data");
    progress.push_back("Collating data");
    EXPECT_EQ(run.progress, progress);
    // The listing's steps, one an entry and one at the hand-over, before the hashing's own.
    ASSERT_GE(run.percents.size(), top.size() + 1);
    EXPECT_EQ(
        std::vector<float>(run.percents.begin(), run.percents.begin() + static_cast<long>(top.size()) + 1),
        std::vector<float>(top.size() + 1, 1.0f / static_cast<float>(top.size() + 2)));
    for (auto& w : want)
        w = descending(w);
    std::sort(run.groups.begin(), run.groups.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(run.groups, want);
}

TEST_F(DuplicateScanTest, ThePercentMovesThroughTheHashingAndEndsBeforeCollating) {
    const auto docs = root.makeFolder("/Users/u/Documents");
    // Many copies of a few sizes, so the hashing has files to tell of one by one.
    for (int i = 0; i < 40; ++i)
        root.writeFile("/Users/u/Documents/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".bin",
                       std::string(5000 + 1000 * (i % 5), static_cast<char>('a' + i % 3)));
    const ScanRun run = scan(docs);
    ASSERT_EQ(run.done, 1);
    ASSERT_FALSE(run.groups.empty());
    const float listing = 5.0f / 6.0f; // four folders: (n + 1) / (n + 2)
    float sum = 0;
    float atAnalyzing = -1;
    std::size_t hashingSteps = 0;
    bool collated = false;
    for (std::size_t i = 0; i < run.log.size(); ++i) {
        const auto& [text, step] = run.log[i];
        if (text == "Analyzing Data") {
            // The hand-over's step comes with the text.
            ASSERT_LT(i + 1, run.log.size());
            atAnalyzing = sum + run.log[i + 1].second;
        } else if (text == "Collating data") {
            collated = true;
        } else if (text.empty()) {
            EXPECT_FALSE(collated) << "a step after the hashing ended";
            if (atAnalyzing >= 0 && sum >= atAnalyzing) ++hashingSteps;
            sum += step;
        }
    }
    EXPECT_NEAR(atAnalyzing, listing, 1e-5) << "half of the whole when the hashing starts";
    EXPECT_GT(hashingSteps, 2u) << "the hashing tells of its progress";
    EXPECT_NEAR(sum, 2 * listing, 1e-5);
}

TEST_F(DuplicateScanTest, TheFreedSizeGoesByTheIdentitiesTheScanListed) {
    const auto docs = root.makeFolder("/Users/u/Documents");
    const std::string x(3000, 'x');
    const auto a = root.writeFile("/Users/u/Documents/a.bin", x);
    const auto b = root.writeFile("/Users/u/Documents/b.bin", x);
    const auto linked = root.writeFile("/Users/u/Documents/c.bin", std::string(4000, 'c'));
    fs::create_hard_link(linked, docs / "c link.bin");
    const ScanRun run = scan(docs);
    ASSERT_EQ(run.groups.size(), 2u);
    auto& groups = *AppModuleService::appModules()[S::moduleIndex].categories;
    const auto rowOf = [&](const fs::path& p) {
        for (Category& c : groups)
            for (const auto& f : c.files)
                if (f->url.path() == p.string()) return f;
        ADD_FAILURE() << p;
        return std::shared_ptr<FolderInfo>();
    };
    for (const fs::path& p : {a, b, linked, docs / "c link.bin"})
        ASSERT_TRUE(S::listedIdentity(rowOf(p))) << p;
    EXPECT_EQ(S::listedIdentity(rowOf(linked)), S::listedIdentity(rowOf(docs / "c link.bin")));
    EXPECT_NE(S::listedIdentity(rowOf(a)), S::listedIdentity(rowOf(b)));
    // A row the scan did not make has none, though it names a listed file.
    const auto& listed = rowOf(a);
    EXPECT_FALSE(S::listedIdentity(std::make_shared<FolderInfo>(
        0, listed->name, listed->icon, listed->size, listed->color, false, listed->date, listed->url)));
    EXPECT_FALSE(S::listedIdentity(std::shared_ptr<FolderInfo>()));

    // After the scan b becomes a link to a on the disk; the figure stays with what was listed,
    // and is not read from the disk again.
    fs::remove(b);
    fs::create_hard_link(a, b);
    rowOf(b)->checked = 1;
    EXPECT_EQ(S::freedSize(groups), 3000);
    // The two listed links to one file free it once, when both are ticked.
    rowOf(linked)->checked = 1;
    EXPECT_EQ(S::freedSize(groups), 3000);
    rowOf(docs / "c link.bin")->checked = 1;
    EXPECT_EQ(S::freedSize(groups), 7000);
}

// The rows are made from what the walk read, not from a second look at each file: they must
// show what a lookup of the same files shows, under names the URL text spells with escapes, in
// folders that need them too, and in the top folder itself; and carry the identity, status-change
// date and names a lookup gives, for a file whose date was set after it was written and for one
// with two names.
TEST_F(DuplicateScanTest, TheRowsShowWhatALookupOfTheirFilesShows) {
    const auto docs = root.makeFolder("/Users/u/Documents");
    const std::string photo(5000, 'p'), text(2500, 't');
    std::vector<fs::path> files = {
        root.writeFile("/Users/u/Documents/Photo 1.JPG", photo),
        root.writeFile("/Users/u/Documents/50% off/Photo #1?.jpg", photo),
        root.writeFile("/Users/u/Documents/Grüße/Bild ü.jpg", photo),
        root.writeFile("/Users/u/Documents/a/notes.txt", text),
        root.writeFile("/Users/u/Documents/a/b/%41 notes", text),
    };
    fs::last_write_time(files[0], fs::file_time_type::clock::now() - std::chrono::hours(49));
    fs::create_hard_link(files[3], docs / "a/notes again.txt");
    files.push_back(docs / "a/notes again.txt");
    const ScanRun run = scan(docs);
    const auto& published = AppModuleService::appModules()[S::moduleIndex].categories;
    ASSERT_TRUE(published);
    ASSERT_EQ(published->size(), 2u);

    S::DigestMap looked;
    for (std::size_t g = 0; g < published->size(); ++g)
        looked["d" + std::to_string(g)] = run.groups[g];
    const std::vector<Category> lookup = S::duplicateCategories(looked);
    ASSERT_EQ(lookup.size(), published->size());
    for (std::size_t g = 0; g < lookup.size(); ++g) {
        const Category& scanned = (*published)[g];
        const Category& want = lookup[g];
        SCOPED_TRACE(want.title);
        EXPECT_EQ(scanned.title, want.title);
        EXPECT_EQ(scanned.size, want.size);
        EXPECT_EQ(scanned.type, want.type);
        EXPECT_EQ(scanned.description, want.description);
        EXPECT_EQ(scanned.realImage, want.realImage);
        EXPECT_EQ(scanned.finder, static_cast<std::int64_t>(g));
        ASSERT_EQ(scanned.files.size(), want.files.size());
        for (std::size_t r = 0; r < want.files.size(); ++r) {
            const FolderInfo& a = *scanned.files[r];
            const FolderInfo& b = *want.files[r];
            SCOPED_TRACE(b.url.absoluteString());
            EXPECT_EQ(a.url, b.url);
            EXPECT_EQ(a.findex, b.findex);
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.size, b.size);
            EXPECT_EQ(a.date, b.date);
            EXPECT_EQ(a.icon, b.icon);
            EXPECT_EQ(a.checked, 0);
            // What tells at clean time that the file is still the one listed.
            EXPECT_EQ(a.stamp(), b.stamp());
            EXPECT_NE(a.stamp().type, ItemStamp::Type::none);
        }
    }
    // Each row names its own file.
    std::vector<std::string> paths;
    for (const Category& c : *published)
        for (const auto& f : c.files)
            paths.push_back(f->url.path());
    std::vector<std::string> want;
    for (const fs::path& p : files)
        want.push_back(p.string());
    std::sort(paths.begin(), paths.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(paths, want);
}

// A file with two names and a copy of it: both names ticked, the copy kept. Removing the first
// name changes the file's status, which does not make the second another file: both go, whether
// the names share a folder or lie in two, which the clean empties on threads of their own.
TEST_F(DuplicateScanTest, BothTickedNamesOfOneFileGo) {
    for (const char* second : {"Documents", "Documents/Other"}) {
        const auto docs = root.makeFolder("/Users/u/Documents");
        const std::string same(20000, 's');
        const auto a = root.writeFile("/Users/u/Documents/a.bin", same);
        const auto copy = root.writeFile("/Users/u/Documents/copy.bin", same);
        const fs::path link = root.makeFolder(std::string("/Users/u/") + second) / "a link.bin";
        fs::create_hard_link(a, link);
        scan(docs);
        auto& groups = *AppModuleService::appModules()[S::moduleIndex].categories;
        ASSERT_EQ(groups.size(), 1u) << second;
        for (const auto& row : groups[0].files)
            row->checked = row->url.path() == copy.string() ? 0 : 1;
        groups[0].state = -1;

        auto screen = std::make_shared<cleansupport::RecordingScreen>();
        ASSERT_TRUE(S::cleanDuplicate(screen)) << second;
        ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); })) << second;
        MainQueue::drain();

        EXPECT_FALSE(fs::exists(a)) << second;
        EXPECT_FALSE(fs::exists(link)) << second;
        EXPECT_TRUE(fs::exists(copy)) << second;
        ASSERT_EQ(screen->dones.size(), 1u) << second;
        EXPECT_TRUE(screen->dones[0].result) << second;
        EXPECT_TRUE(screen->dones[0].errorFiles.empty()) << second;
        EXPECT_TRUE(screen->changes.empty()) << second;
        fs::remove_all(docs);
    }
}

// Two identical files of 20,000 bytes, one ticked. After the scan the user edits the first 20
// bytes of the ticked one (same size), with or without putting its date back: its contents are
// found nowhere else, so it stays. So it does when the user also deleted the backup name the
// ticked file had outside the scan folder before editing it: a name this clean did not remove
// excuses no status change. Or the copy left unticked is replaced by a link to the ticked one:
// the link keeps nothing, so the ticked one stays too. Either is said to have changed since the
// scan, and the group is kept.
TEST_F(DuplicateScanTest, ACleanLeavesACopyThatChangedAndOneWhoseKeptCopyIsNoLongerAFile) {
    enum class After {
        editTicked,
        editTickedDatePutBack,
        backupNameGoneThenEditedDatePutBack,
        linkInPlaceOfTheKept
    };
    for (const After after : {After::editTicked, After::editTickedDatePutBack,
                              After::backupNameGoneThenEditedDatePutBack, After::linkInPlaceOfTheKept}) {
        const std::string name = after == After::editTicked                            ? "edited"
                                 : after == After::editTickedDatePutBack               ? "edited-date-back"
                                 : after == After::backupNameGoneThenEditedDatePutBack ? "backup-gone-edited"
                                                                                       : "linked";
        const auto docs = root.makeFolder("/Users/u/Documents/" + name);
        const std::string same(20000, 's');
        const auto ticked = root.writeFile("/Users/u/Documents/" + name + "/a.bin", same);
        const auto kept = root.writeFile("/Users/u/Documents/" + name + "/b.bin", same);
        const fs::path backup = root.makeFolder("/Users/u/Backup") / (name + ".bin");
        if (after == After::backupNameGoneThenEditedDatePutBack) fs::create_hard_link(ticked, backup);
        const ScanRun run = scan(docs);
        ASSERT_EQ(run.groups, (std::vector<std::vector<std::string>>{{urlText(kept), urlText(ticked)}}))
            << name;
        auto& groups = *AppModuleService::appModules()[S::moduleIndex].categories;
        groups[0].files[1]->checked = 1;
        groups[0].state = -1;

        if (after != After::linkInPlaceOfTheKept) {
            struct stat listed {};
            ASSERT_EQ(::stat(ticked.c_str(), &listed), 0);
            if (after == After::backupNameGoneThenEditedDatePutBack) fs::remove(backup);
            std::fstream(ticked, std::ios::in | std::ios::out | std::ios::binary) << std::string(20, 'E');
            const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
            const struct timespec back[2] = {{0, UTIME_OMIT}, listed.st_mtim};
            ::utimensat(AT_FDCWD, ticked.c_str(), after == After::editTicked ? later : back, 0);
        } else {
            fs::create_symlink(ticked, docs / "b.link");
            fs::rename(docs / "b.link", kept);
        }
        auto screen = std::make_shared<cleansupport::RecordingScreen>();
        ASSERT_TRUE(S::cleanDuplicate(screen));
        ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); })) << name;
        MainQueue::drain();

        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ticked))) << name;
        ASSERT_EQ(screen->dones.size(), 1u) << name;
        EXPECT_FALSE(screen->dones[0].result) << name;
        EXPECT_EQ(screen->dones[0].errorFiles, std::vector<std::string>{urlText(ticked)}) << name;
        EXPECT_EQ(screen->dones[0].number, 0) << name;
        EXPECT_EQ(screen->changes, std::vector<std::vector<std::string>>{{urlText(ticked)}}) << name;
        const auto& left = *AppModuleService::appModules()[S::moduleIndex].categories;
        ASSERT_EQ(left.size(), 1u) << name;
        EXPECT_EQ(left[0].files.size(), 2u) << name;
    }
}

// A folder mounted a second time in the scan folder shows its files again under other names: the
// walk leaves it out and the console says so, so a file is never offered as a copy of itself and
// ticking the one row the user takes for the spare cannot remove the only copy. A file mounted
// over another name is one file with one name: it makes no group either. Hard links are copies
// of each other as far as the file has names, and real copies are still found.
TEST_F(DuplicateScanTest, AFileSeenAgainThroughASecondMountIsNoCopyOfItself) {
    if (!mountnamespace::enter()) return;
    struct Case {
        const char* what;
        const char* source; // below the case's Documents
        const char* target;
        bool toldOf; // the console names the target as left out
    };
    const Case cases[] = {
        {"a folder mounted inside another", "Photos", "Backup/Photos", true},
        {"a folder mounted at the top", "Photos", "Mirror", true},
        {"a file mounted over another name", "Photos/holiday.raw", "Backup/holiday copy.raw", false},
    };
    S::size = 0;
    int n = 0;
    for (const Case& c : cases) {
        const std::string docs = "/Users/u/Documents" + std::to_string(++n);
        root.writeFile(docs + "/Photos/holiday.raw", std::string(6000, 'h'));
        const fs::path a = root.writeFile(docs + "/Photos/pair.bin", std::string(3000, 'p'));
        const fs::path b = root.writeFile(docs + "/Backup/pair again.bin", std::string(3000, 'p'));
        const fs::path linked = root.writeFile(docs + "/Photos/linked.raw", std::string(4000, 'l'));
        const fs::path link = root / (docs + "/Backup/linked too.raw");
        fs::create_hard_link(linked, link);
        const fs::path target = root / (docs + "/" + c.target);
        if (std::string(c.source).ends_with(".raw"))
            root.writeFile(docs + "/" + c.target, "");
        else
            fs::create_directories(target);
        BindMount mount(root / (docs + "/" + c.source), target);
        if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();

        testing::internal::CaptureStdout();
        const ScanRun run = scan(root / docs);
        const std::string console = testing::internal::GetCapturedStdout();
        std::vector<std::vector<std::string>> groups = run.groups;
        std::sort(groups.begin(), groups.end());
        std::vector<std::vector<std::string>> want = {descending({urlText(b), urlText(a)}),
                                                      descending({urlText(link), urlText(linked)})};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(groups, want) << c.what;
        // Named as the user knows it, inside the home.
        const std::string told = docs + "/" + c.target + ": it is another mount";
        EXPECT_EQ(console.find(told) != std::string::npos, c.toldOf) << c.what << "\n" << console;
    }
}
