/*
 * Tests the duplicate finder against real files in a temporary folder. Most of the flow starts
 * from a map of digest to file URLs, which duplicateCategories turns into groups with one row per
 * copy. The filter and the freed-size sum then work on such group lists, the first by type text
 * and the second by the ticks on the rows. Publishing is different: organizeData writes to the
 * shared module list through the main queue, so that test has to drain the queue before it looks,
 * and puts the old groups back at the end.
 */
#include "app/Duplicate/DuplicateService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Duplicate/DuplicateFolderInfo.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using S = DuplicateService;
using Kind = S::duplicateKind;

// Builds the same absolute URL text that the service gets as input and that rowURLs reads back, so
// expected and actual values compare as plain strings. The false marks the path as a file, not a
// directory.
std::string urlText(const fs::path& p) {
    return URL::fileURLWithPath(p.string(), false).absoluteString();
}

std::vector<std::string> rowNames(const Category& c) {
    std::vector<std::string> out;
    for (const auto& f : c.files)
        out.push_back(f->name);
    return out;
}

std::vector<std::string> rowURLs(const Category& c) {
    std::vector<std::string> out;
    for (const auto& f : c.files)
        out.push_back(f->url.absoluteString());
    return out;
}

// Sets only the title and type and leaves the group without rows, which is enough for the filter
// because it picks groups by their type text.
Category groupOfType(const std::string& title, const std::string& type) {
    Category c;
    c.title = title;
    c.type = type;
    return c;
}

// The size checks come first so that the short-circuit keeps list[0] and files[0] from being read
// on an empty list.
bool isPlaceholder(const std::vector<Category>& list) {
    return list.size() == 1 && list[0].title == S::emptyCateName && list[0].description == S::emptyCateDesc &&
           list[0].files.size() == 1 && list[0].files[0]->name == S::emptyFileName;
}

} // namespace

TEST(DuplicateServiceTest, EachSharedDigestBecomesOneGroupWithItsCopiesInDescendingOrder) {
    TempRoot root;
    // The three photos share one content, and the length gives a recognisable size of 3000 in the
    // expected group.
    const std::string jpeg(3000, 'j');
    const auto a = root.writeFile("/Users/u/Documents/a/photo.jpg", jpeg);
    const auto b = root.writeFile("/Users/u/Documents/b/photo.jpg", jpeg);
    const auto c = root.writeFile("/Users/u/Documents/c/photo.jpg", jpeg);
    // Names that a decode-and-encode round trip would break.
    const auto pct = root.writeFile("/Users/u/Documents/50%25 off.txt", "same");
    const auto blank = root.writeFile("/Users/u/Documents/50% off.txt", "same");
    const auto lone = root.writeFile("/Users/u/Documents/lone.bin", "x");
    const auto kept = root.writeFile("/Users/u/Documents/kept.mp3", "song");

    // The URLs of d1 are listed as a, c, b, so neither the input order nor its reverse matches the
    // expected c, b, a. With one copy in d2 and none in d4, neither yields a group, which leaves
    // d1, d3 and d5.
    const S::DigestMap map = {
        {"d1", {urlText(a), urlText(c), urlText(b)}},
        {"d2", {urlText(lone)}},
        {"d3", {urlText(pct), urlText(blank)}},
        {"d4", {}},
        // The first copy vanished after it was digested.
        {"d5", {urlText(root / "/Users/u/Documents/zz-gone.mp3"), urlText(kept)}},
    };
    // Rows are sorted by URL text, not by file name. In d3 the percent signs are themselves
    // encoded, so the names begin 50%2525 and 50%25%20; after the common 50%25 the character 2
    // sorts above %, which puts the first name on top in descending order.
    const std::vector<Category> groups = S::duplicateCategories(map);
    // Has to stop the test on a mismatch, because the loop below uses the group index to read the
    // three-element expect array.
    ASSERT_EQ(groups.size(), 3u);

    struct Expect {
        std::vector<std::string> urls;
        std::string title;
        std::int64_t size;
        std::string type;
        std::string description;
    };
    // Title, size and type follow the first row after sorting. The size is that of one copy, 3000
    // and not 9000. In d5 the vanished zz-gone.mp3 sorts first, so the whole group shows the
    // fallbacks "file", 0 and "other" although kept.mp3 is still readable.
    const Expect expect[] = {
        {{urlText(c), urlText(b), urlText(a)}, "photo.jpg", 3000, "public.jpeg", "3 Item Files"},
        {{urlText(pct), urlText(blank)}, "50%25 off.txt", 4, "public.plain-text", "2 Item Files"},
        {{urlText(root / "/Users/u/Documents/zz-gone.mp3"), urlText(kept)},
         "file",
         0,
         "other",
         "2 Item Files"},
    };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Category& g = groups[i];
        SCOPED_TRACE(expect[i].title);
        EXPECT_EQ(rowURLs(g), expect[i].urls);
        EXPECT_EQ(g.title, expect[i].title);
        EXPECT_EQ(g.size, expect[i].size);
        EXPECT_EQ(g.type, expect[i].type);
        EXPECT_EQ(g.description, expect[i].description);
        // The number counts the groups that were kept, not the map entries: d3 is the third entry
        // but gets 1, since d2 was dropped.
        EXPECT_EQ(g.finder, static_cast<std::int64_t>(i));
        EXPECT_EQ(g.state, 0);
        EXPECT_EQ(g.image, "App_Cache");
        EXPECT_TRUE(g.urls.empty());
        for (std::size_t r = 0; r < g.files.size(); ++r) {
            EXPECT_EQ(g.files[r]->findex, static_cast<std::int64_t>(r));
            EXPECT_EQ(g.files[r]->checked, 0);
            EXPECT_FALSE(g.files[r]->isFolder);
        }
    }
    // Each row's URL still names its own file.
    EXPECT_EQ(groups[1].files[0]->url.path(), pct.string());
    EXPECT_EQ(groups[1].files[1]->url.path(), blank.string());
    // The vanished copy keeps its row, with the fallbacks; its twin reads its own values.
    EXPECT_EQ(rowNames(groups[2]), (std::vector<std::string>{"file", "kept.mp3"}));
    EXPECT_EQ(groups[2].files[0]->size, 0);
    EXPECT_EQ(groups[2].files[0]->icon, ImageHandle::named("App_Cache"));
    EXPECT_EQ(groups[2].files[1]->size, 4);
}

TEST(DuplicateServiceTest, PublishingEmptiesThenReplacesTheModuleGroupsAndCallsDoneOnce) {
    // Runs whatever is already queued, so that work left by earlier code can't change the module
    // groups during this test.
    MainQueue::drain();
    // Static, so the bundle object lasts until the program ends and doesn't go away with this
    // test.
    static const auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    ASSERT_TRUE(bundle);
    Bundle::setMain(*bundle);
    // A reference into the shared module list, so each later read sees what organizeData
    // published. The copy taken next is what the last line restores.
    auto& groups = AppModuleService::appModules()[S::moduleIndex].categories;
    const auto saved = groups;

    TempRoot root;
    const auto a = root.writeFile("/Users/u/Documents/a.png", "png");
    const auto b = root.writeFile("/Users/u/Documents/b.png", "png");
    struct Case {
        const char* name;
        S::DigestMap map;
        std::size_t groups;
    };
    const Case cases[] = {
        {"nothing found", {}, 0},
        {"one pair", {{"d", {urlText(a), urlText(b)}}}, 1},
        {"a single copy", {{"d", {urlText(a)}}}, 0},
    };
    for (const Case& c : cases) {
        // Seeds a stale group before each run. Without it, the cases that expect 0 groups would
        // also pass if publishing did nothing.
        groups = std::vector<Category>{groupOfType("left over", "public.png")};
        int done = 0;
        S::organizeData(c.map, nullptr, nullptr, [&] { ++done; });
        // The result arrives through the main queue, so the queue is pumped until the callback has
        // run. The callback holds done by reference, and stopping here on failure also avoids
        // reading groups that aren't published yet.
        ASSERT_TRUE(MainQueue::drainUntil([&] { return done > 0; })) << c.name;
        // Drains once more so that a second call of the callback would be counted before done is
        // compared with 1.
        MainQueue::drain();
        EXPECT_EQ(done, 1) << c.name;
        // Finding no duplicates still publishes a list: the optional must hold an empty vector,
        // not be unset.
        ASSERT_TRUE(groups.has_value()) << c.name;
        EXPECT_EQ(groups->size(), c.groups) << c.name;
        for (const Category& g : *groups)
            EXPECT_NE(g.title, "left over") << c.name;
    }
    groups = saved;
}

TEST(DuplicateServiceTest, AKindIsDecidedByTheTermsInTheTypeText) {
    using K = Kind;
    // Holds a list of kinds because one type text can match several: "movie Document" counts as
    // both video and documents.
    struct Case {
        const char* type;
        std::vector<K> kinds;
    };
    // Matching goes by terms inside the text, so "moviemaker" is enough for video. The kind other
    // is what remains when no term fits, as for the empty text or "com.compuserve.gif", even
    // though the spelled-out "Graphics Interchange Format" counts as an image.
    const Case cases[] = {
        {"public.mpeg-4", {K::video}},
        {"com.apple.quicktime-movie", {K::video}},
        {"com.example.moviemaker-project", {K::video}},
        {"public.mp3", {K::music}},
        {"com.microsoft.waveform-audio", {K::music}},
        {"public.png", {K::image}},
        {"public.jpeg", {K::image}},
        {"JPEG image", {K::image}},
        {"Portable Network Graphics image", {K::image}},
        {"Graphics Interchange Format", {K::image}},
        {"org.openxmlformats.wordprocessingml.document", {K::documents}},
        {"Pages Publication", {K::documents}},
        {"movie Document", {K::video, K::documents}},
        {"other", {K::other}},
        {"", {K::other}},
        {"com.compuserve.gif", {K::other}},
        {"public.plain-text", {K::other}},
    };
    const K all[] = {K::video, K::music, K::image, K::documents, K::other};
    // Tries each type against all five kinds, so a wrong extra match fails just as a missing one
    // does.
    for (const Case& c : cases)
        for (K k : all) {
            const bool want = std::find(c.kinds.begin(), c.kinds.end(), k) != c.kinds.end();
            EXPECT_EQ(S::isKind(c.type, k), want) << c.type << " kind " << static_cast<int>(k);
        }
}

TEST(DuplicateServiceTest, TheFilterKeepsTheGroupsOfAKindInOrderOrGivesThePlaceholder) {
    // "both" matches two kinds and must turn up in the video result and in the documents result.
    // The two images are separated by other groups to show that the filter keeps the input order.
    const std::vector<Category> groups = {
        groupOfType("clip", "public.mpeg-4"),  groupOfType("photo", "public.jpeg"),
        groupOfType("both", "movie Document"), groupOfType("notes", "other"),
        groupOfType("shot", "public.png"),
    };
    struct Case {
        const char* name;
        std::vector<Category> groups;
        Kind kind;
        std::vector<std::string> titles; // empty: the placeholder alone
    };
    const Case cases[] = {
        {"videos", groups, Kind::video, {"clip", "both"}},
        {"images in order", groups, Kind::image, {"photo", "shot"}},
        {"documents", groups, Kind::documents, {"both"}},
        {"other", groups, Kind::other, {"notes"}},
        {"no music", groups, Kind::music, {}},
        {"no groups, video", {}, Kind::video, {}},
        {"no groups, other", {}, Kind::other, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Category> got = S::filterFile(c.groups, c.kind);
        // A filter without matches returns one placeholder group, not an empty list, so this case
        // is checked by its texts and skips the title comparison.
        if (c.titles.empty()) {
            EXPECT_TRUE(isPlaceholder(got)) << c.name;
            continue;
        }
        std::vector<std::string> titles;
        for (const Category& g : got)
            titles.push_back(g.title);
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

TEST(DuplicateServiceTest, AHardLinkedFileIsFreedOnceAndOnlyWhenEveryListedLinkGoes) {
    TempRoot root;
    const auto a = root.writeFile("/Users/u/Documents/a.bin", std::string(1000, 'z'));
    const auto link = root / "/Users/u/Documents/a-link.bin";
    // Gives the same stored data a second name, so deleting only one of the two names releases no
    // space. The file copy.bin has equal bytes but its own storage.
    fs::create_hard_link(a, link);
    const auto copy = root.writeFile("/Users/u/Documents/copy.bin", std::string(1000, 'z'));
    const auto other = root.writeFile("/Users/u/Documents/other.bin", std::string(10, 'q'));
    const auto otherCopy = root.writeFile("/Users/u/Documents/other2.bin", std::string(10, 'q'));

    const S::DigestMap map = {
        {"big", {urlText(a), urlText(link), urlText(copy)}},
        {"small", {urlText(other), urlText(otherCopy)}},
    };
    std::vector<Category> groups = S::duplicateCategories(map);
    ASSERT_EQ(groups.size(), 2u);
    // Rows in descending URL order: copy, a, a-link; other2, other.
    ASSERT_EQ(rowNames(groups[0]), (std::vector<std::string>{"copy.bin", "a.bin", "a-link.bin"}));

    struct Case {
        const char* name;
        std::vector<int> big, small; // the ticks of the rows
        std::int64_t freed;
    };
    // The 2020 for everything is 1000 for copy.bin, 1000 once for a.bin and a-link.bin together,
    // and 10 for each of the two small files. Only a tick of 1 counts; the mixed mark -1 adds
    // nothing.
    const Case cases[] = {
        {"nothing ticked", {0, 0, 0}, {0, 0}, 0},
        {"the copy", {1, 0, 0}, {0, 0}, 1000},
        {"one link of two", {0, 1, 0}, {0, 0}, 0},
        {"both links", {0, 1, 1}, {0, 0}, 1000},
        {"everything", {1, 1, 1}, {1, 1}, 2020},
        {"small only", {0, 0, 0}, {1, 0}, 10},
        {"a mixed mark is not a tick", {-1, 0, 0}, {0, 0}, 0},
    };
    // Overwrites all five ticks in each round, since the rows are shared objects that keep their
    // marks from the case before.
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < 3; ++i)
            groups[0].files[i]->checked = c.big[i];
        for (std::size_t i = 0; i < 2; ++i)
            groups[1].files[i]->checked = c.small[i];
        EXPECT_EQ(S::freedSize(groups), c.freed) << c.name;
    }

    // A ticked row whose file is gone counts by its own size.
    Category gone = groupOfType("gone", "other");
    gone.files.push_back(std::make_shared<FolderInfo>(
        0, "gone", ImageHandle(), 7, ColorState(), false, Date::now(),
        URL::fileURLWithPath((root / "/nothing").string(), false), false, FolderInfo::NodeList{}, false, 1));
    EXPECT_EQ(S::freedSize({gone}), 7);
}

TEST(DuplicateServiceTest, ThePlaceholderGroupCarriesItsTexts) {
    const Category c = DuplicateFolderInfo::emptyCategory();
    EXPECT_EQ(c.title, "No File");
    EXPECT_EQ(c.description, "There are no files available for duplication");
    EXPECT_EQ(c.type, "");
    EXPECT_EQ(c.image, "App_Cache");
    EXPECT_EQ(c.size, 0);
    // Real groups carry their position here; the placeholder has none, which tells it apart from a
    // group at position 0.
    EXPECT_FALSE(c.finder.has_value());
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0]->name, "Not the same file");
    EXPECT_EQ(c.files[0]->icon, ImageHandle::named("App_Cache"));
}

TEST(DuplicateServiceTest, KindsComeFromTheirRawValuesOnly) {
    // The valid raw values are 0 to 4; the neighbours on both sides, -1 and 5, must give an empty
    // optional. The presence check comes before the dereference.
    for (int raw = 0; raw <= 4; ++raw) {
        ASSERT_TRUE(S::kind(raw).has_value()) << raw;
        EXPECT_EQ(static_cast<int>(*S::kind(raw)), raw);
    }
    EXPECT_FALSE(S::kind(-1).has_value());
    EXPECT_FALSE(S::kind(5).has_value());
}

// Despite the method's name the result is SHA-1, 40 hex digits where MD5 would give 32. Empty data
// is valid input and has a digest of its own.
TEST(DuplicateServiceTest, TheDataDigestIsSha1InLowerCaseHex) {
    struct Case {
        std::string data;
        const char* sha1;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::dataConversionToMD5String(c.data), c.sha1) << c.data;
}
