/*
 * Checks how a property list becomes the module table, how home-relative folder addresses are
 * expanded, and how check marks spread between a category, its rows and their children. Small
 * builders make entries that load without error, so a parsing test spells out just the keys it is
 * about. The shipped-table tests look at the real resource, while the mark tests replace the
 * categories of module 2, call updateState and read the marks back from the same table. Two tests
 * touch process-wide state: one sets an environment variable and restores it, the other swaps the
 * main bundle inside a death test's child process.
 */
#include "app/AppModuleService.hpp"

#include "app/Services.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/app/ModuleTableSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace moduletable;
using Dict = PropertyList::Dictionary;
using Array = PropertyList::Array;

namespace {

// Gives a module entry that loads as it stands. "categories" is left out on purpose, since the
// reader accepts its absence and supplies an empty list.
PropertyList moduleDict(Dict extra = {}) {
    Dict d{{"title", PropertyList("T")},
           {"image", PropertyList("I")},
           {"tab", PropertyList("Module")},
           {"description", PropertyList("D")},
           {"features", PropertyList(Array{})}};
    // Assigning through the index replaces a default of the same key, where an insert would keep
    // the old value: an extra "tab" of "Header" wins over "Module".
    for (auto& [k, v] : extra)
        d[k] = v;
    return PropertyList(d);
}

// Holds just the keys a category cannot do without; url, urls, type, state and size are absent, so
// a bare call exercises their fallbacks.
PropertyList categoryDict(Dict extra = {}) {
    Dict d{{"title", PropertyList("C")}, {"image", PropertyList("CI")}, {"description", PropertyList("CD")}};
    for (auto& [k, v] : extra)
        d[k] = v;
    return PropertyList(d);
}

// Wraps the category in a single module, parses that and hands back a copy, because the parsed
// modules die with this function. If parsing fails, the expectation records the error and an empty
// Category comes back, so the caller never dereferences an empty result.
Category loadOne(Dict categoryExtra) {
    std::string error;
    auto modules = AppModuleService::modulesFromPropertyList(
        PropertyList(Array{moduleDict({{"categories", PropertyList(Array{categoryDict(categoryExtra)})}})}),
        error);
    EXPECT_TRUE(modules) << error;
    return modules ? modules->at(0).categories->at(0) : Category{};
}

std::string home() {
    return "file://" + URL::percentEncodePath(FolderInfo::getUserHomeDirectory()) + "/";
}

// A scan target in its dictionary form. The three keys belong together: a dictionary lacking
// "type" or "checked" makes the whole load fail, as the broken-table cases show.
PropertyList target(const char* url, const char* type, std::int64_t checked) {
    return PropertyList(
        Dict{{"url", PropertyList(url)}, {"type", PropertyList(type)}, {"checked", PropertyList(checked)}});
}

} // namespace

// An optional key that is missing or has the wrong kind of value falls back to its default without
// failing the load.
TEST(AppModuleServiceTest, LenientCategoryKeysFallBack) {
    Category plain = loadOne({});
    EXPECT_EQ(plain.url.url, "");
    EXPECT_EQ(plain.url.type, "Folder");
    EXPECT_EQ(plain.url.checked, 0);
    EXPECT_TRUE(plain.urls.empty());
    EXPECT_EQ(plain.type, "Folder");
    EXPECT_EQ(plain.state, 0);
    EXPECT_EQ(plain.size, 0);
    EXPECT_TRUE(plain.files.empty());
    EXPECT_FALSE(plain.realImage);
    EXPECT_FALSE(plain.finder);

    // Every value here is of the wrong kind. Text is not converted to a number either: a size of
    // "12" gives 0, not 12.
    Category odd = loadOne({{"url", PropertyList(std::int64_t{7})},
                            {"urls", PropertyList("not a list")},
                            {"size", PropertyList("12")},
                            {"type", PropertyList(std::int64_t{3})},
                            {"state", PropertyList("1")}});
    EXPECT_EQ(odd.url.url, "");
    EXPECT_EQ(odd.url.type, "Folder");
    EXPECT_TRUE(odd.urls.empty());
    EXPECT_EQ(odd.size, 0);
    EXPECT_EQ(odd.type, "Folder");
    EXPECT_EQ(odd.state, 0);

    // Six thousand million does not fit in 32 bits, so this fails if the size is narrowed on its
    // way. The state of -1, the mixed mark, has to pass through unchanged as well.
    Category big =
        loadOne({{"size", PropertyList(std::int64_t{6'000'000'000})}, {"state", PropertyList(-1)}});
    EXPECT_EQ(big.size, 6'000'000'000);
    EXPECT_EQ(big.state, -1);
}

TEST(AppModuleServiceTest, ScanTargetsInBothForms) {
    // A target given as plain text carries no type or mark of its own, so it gets "Folder" and 0.
    // The tilde is expanded in the single url and in each list element alike.
    Category texts = loadOne({{"url", PropertyList("file://~/Library/Caches/")},
                              {"urls", PropertyList(Array{PropertyList("file:///Library/Logs/"),
                                                          PropertyList("file://~/Library/Logs/")})}});
    EXPECT_EQ(texts.url.url, home() + "Library/Caches/");
    ASSERT_EQ(texts.urls.size(), 2u);
    EXPECT_EQ(texts.urls[0].url, "file:///Library/Logs/");
    EXPECT_EQ(texts.urls[1].url, home() + "Library/Logs/");
    for (const auto& t : texts.urls) {
        EXPECT_EQ(t.type, "Folder");
        EXPECT_EQ(t.checked, 0);
    }

    // In dictionary form the type and the mark are taken from the entry, while the address still
    // goes through the same tilde expansion.
    Category dicts = loadOne({{"url", target("file://~/A/", "Children", 1)},
                              {"urls", PropertyList(Array{target("file:///B/", "File", -1)})}});
    EXPECT_EQ(dicts.url.url, home() + "A/");
    EXPECT_EQ(dicts.url.type, "Children");
    EXPECT_EQ(dicts.url.checked, 1);
    ASSERT_EQ(dicts.urls.size(), 1u);
    EXPECT_EQ(dicts.urls[0].type, "File");
    EXPECT_EQ(dicts.urls[0].checked, -1);

    // A list has to be of one form throughout. Mixing text and dictionaries drops the whole list,
    // not just the odd element, and still counts as a successful load.
    Category mixed = loadOne(
        {{"urls", PropertyList(Array{PropertyList("file:///A/"), target("file:///B/", "Folder", 0)})}});
    EXPECT_TRUE(mixed.urls.empty());
    Category numbers = loadOne({{"urls", PropertyList(Array{PropertyList(std::int64_t{1})})}});
    EXPECT_TRUE(numbers.urls.empty());
}

// One module lacks "categories" and the other has text there. Both must end up with a list that
// exists but is empty, so code that walks the table can dereference it.
TEST(AppModuleServiceTest, ModulesKeepOrderAndGetACategoryListAlways) {
    std::string error;
    auto modules = AppModuleService::modulesFromPropertyList(
        PropertyList(Array{
            moduleDict({{"tab", PropertyList("Header")}}),
            moduleDict(
                {{"features", PropertyList(Array{PropertyList(
                                  Dict{{"image", PropertyList("F")}, {"description", PropertyList("FD")}})})},
                 {"categories", PropertyList("not a list")}}),
        }),
        error);
    ASSERT_TRUE(modules) << error;
    ASSERT_EQ(modules->size(), 2u);
    EXPECT_EQ((*modules)[0].tab, "Header");
    ASSERT_TRUE((*modules)[0].categories);
    EXPECT_TRUE((*modules)[0].categories->empty());
    ASSERT_EQ((*modules)[1].features.size(), 1u);
    EXPECT_EQ((*modules)[1].features[0].image, "F");
    EXPECT_EQ((*modules)[1].features[0].description, "FD");
    ASSERT_TRUE((*modules)[1].categories);
    EXPECT_TRUE((*modules)[1].categories->empty());
}

// Unlike the lenient keys, these faults make the load return nothing, and the error text has to
// lead to the entry, feature, category or target and to the key at fault.
TEST(AppModuleServiceTest, BrokenTablesNameTheEntryAndTheKey) {
    // Written out in full because moduleDict can replace a default but cannot remove one.
    Dict noTitle{{"image", PropertyList("I")},
                 {"tab", PropertyList("Header")},
                 {"description", PropertyList("D")},
                 {"features", PropertyList(Array{})}};
    struct Case {
        PropertyList root;
        const char* mentions;
    };
    // Positions count from zero. Putting a good entry before the broken one moves the expected
    // number to 1, which shows that the message gives the real position.
    const Case cases[] = {
        {PropertyList(Dict{}), "not an array"},
        {PropertyList(Array{moduleDict(), PropertyList("x")}), "entry 1 is not a dictionary"},
        {PropertyList(Array{moduleDict(), PropertyList(noTitle)}), "entry 1: key \"title\""},
        {PropertyList(Array{moduleDict({{"image", PropertyList(std::int64_t{1})}})}),
         "entry 0: key \"image\""},
        {PropertyList(Array{moduleDict({{"features", PropertyList("x")}})}), "key \"features\""},
        {PropertyList(Array{moduleDict(
             {{"features", PropertyList(Array{PropertyList(Dict{{"image", PropertyList("F")}})})}})}),
         "feature 0: key \"description\""},
        {PropertyList(Array{moduleDict({{"categories", PropertyList(Array{PropertyList(Dict{})})}})}),
         "category 0: key \"title\""},
        {PropertyList(Array{moduleDict({{"categories", PropertyList(Array{PropertyList("x")})}})}),
         "category 0 is not a dictionary"},
        {PropertyList(Array{moduleDict(
             {{"categories", PropertyList(Array{categoryDict(
                                 {{"url", PropertyList(Dict{{"url", PropertyList("file:///a/")}})}})})}})}),
         "key \"url\": target key \"type\""},
        {PropertyList(Array{moduleDict(
             {{"categories",
               PropertyList(Array{categoryDict({{"urls", PropertyList(Array{PropertyList(Dict{
                                                             {"url", PropertyList("file:///a/")},
                                                             {"type", PropertyList("Folder")}})})}})})}})}),
         "target 0: key \"checked\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(AppModuleService::modulesFromPropertyList(c.root, error));
        // Only a fragment is looked for, so the wording around it may change as long as the
        // position and the key stay readable.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(AppModuleServiceTest, UpdateModuleURLExpandsTheTildeFormOnly) {
    const std::string h = home();
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"file://~/Library/Caches/", h + "Library/Caches/"},
        {"file:///Library/Caches/", "file:///Library/Caches/"},
        {"file://~/a file://~/b", h + "a " + h + "b"},
        {"file://~", "file://~"},
        {"~/Library/", "~/Library/"},
        {"FILE://~/x", "FILE://~/x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppModuleService::updateModuleURL(c.in), c.out) << c.in;
}

TEST(AppModuleServiceTest, HomeFolderGoesInEncoded) {
    // A root with a blank and a percent sign puts both into the home folder's path.
    const char* old = std::getenv("TIDVEL_ROOT");
    // Copied before setenv runs, because changing the environment can invalidate the pointer from
    // getenv. After that, `old` serves only to tell whether the variable was set at all.
    const std::string previous = old ? old : "";
    ::setenv("TIDVEL_ROOT", "/tmp/tidvel root 100%", 1);
    // Both values must be taken while the changed root is in force; the expectations further down
    // compare them after it has been put back.
    const std::string expanded = AppModuleService::updateModuleURL("file://~/Library/");
    const std::string homePath = FolderInfo::getUserHomeDirectory();
    // The environment is restored before the first check, so a failing ASSERT that leaves the test
    // early cannot hand the changed root to later tests. A variable that was absent is removed
    // again, since an empty value is not the same as none.
    if (old) {
        ::setenv("TIDVEL_ROOT", previous.c_str(), 1);
    } else {
        ::unsetenv("TIDVEL_ROOT");
    }
    EXPECT_EQ(expanded.find(' '), std::string::npos) << expanded;
    std::optional<URL> url = URL::string(expanded);
    ASSERT_TRUE(url) << expanded;
    // The URL's path is expected decoded and without the closing slash, whereas handleString keeps
    // that slash. Encoding the home folder twice, or not at all, would break this round trip.
    EXPECT_EQ(url->path(), homePath + "/Library");
    EXPECT_EQ(Services::handleString(expanded), homePath + "/Library/");
}

TEST(AppModuleServiceTest, ShippedTableHasEveryPositionAndKind) {
    auto& modules = moduletable::shippedTable();
    EXPECT_EQ(AppModuleService::fileName(), "Tidvel");
    ASSERT_EQ(modules.size(), 12u);
    // The order is part of the contract, because updateState addresses a module by its position. A
    // null pointer marks the two section headers, at 1 and 5, whose titles are not checked.
    const char* titles[] = {"System Status",    nullptr,    "Junk File",  "Clutter",
                            "LargeAndOld File", nullptr,    "Duplicate",  "Similar",
                            "Uninstall",        "Shredder", "Extensions", "Privacy"};
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Module& m = modules[i];
        if (!titles[i]) {
            EXPECT_EQ(m.tab, "Header") << i;
            continue;
        }
        EXPECT_NE(m.tab, "Header") << i;
        EXPECT_EQ(m.title, titles[i]);
        EXPECT_FALSE(m.image.empty()) << i;
        EXPECT_FALSE(m.description.empty()) << i;
        EXPECT_FALSE(m.features.empty()) << i;
        ASSERT_TRUE(m.categories) << i;
        for (const Category& c : *m.categories) {
            EXPECT_FALSE(c.title.empty()) << i;
            EXPECT_FALSE(c.image.empty()) << c.title;
            EXPECT_FALSE(c.description.empty()) << c.title;
            EXPECT_TRUE(c.files.empty());
        }
    }

    // The dashboard's rows are keyed by title, one per cleaning module in a fixed order.
    const char* statusRows[] = {"Junk File", "Clutter",     "LargeAndOld File", "Duplicate",
                                "Similar",   "Uninstaller", "Extensions",       "Privacy"};
    // Stops the test on a wrong count, since the loop below indexes eight rows without a bounds
    // check.
    ASSERT_EQ(modules[0].categories->size(), 8u);
    for (std::size_t r = 0; r < 8; ++r)
        EXPECT_EQ((*modules[0].categories)[r].title, statusRows[r]);

    // Junk: the Photos library category, and the system caches walked under their rule with lists.
    const auto& junk = *modules[2].categories;
    int photos = 0;
    bool varFolders = false;
    for (const Category& c : junk) {
        if (c.type == "Photo") {
            ++photos;
            EXPECT_EQ(c.image, "Photo_Junk");
        }
        // This kind carries its folders in the list alone, and its single url stays empty.
        if (c.type == "System_Cache") {
            EXPECT_EQ(c.url.url, "") << c.title;
            EXPECT_FALSE(c.urls.empty()) << c.title;
        }
        // The flag gathers over all junk categories, so it is enough that one of them lists this
        // folder.
        for (const FolderUrl& u : c.urls)
            varFolders = varFolders || u.url == "file:///private/var/folders/";
        // A tilde left in the address would mean that the loader had not expanded it.
        EXPECT_EQ(c.url.url.find("~"), std::string::npos) << c.title;
    }
    EXPECT_EQ(photos, 1);
    EXPECT_TRUE(varFolders);

    const auto& clutter = *modules[3].categories;
    ASSERT_EQ(clutter.size(), 3u);
    // The same word serves as the category's type and as its image name, so one array checks both.
    const char* clutterKinds[] = {"Mail", "iTunes", "Localization"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(clutter[i].type, clutterKinds[i]);
        EXPECT_EQ(clutter[i].image, clutterKinds[i]);
    }
    // Mail's finder appends file names to its folder directly.
    EXPECT_EQ(clutter[0].url.url.back(), '/');
    EXPECT_EQ(clutter[1].url.url.back(), '/');

    const auto& largeAndOld = *modules[4].categories;
    ASSERT_EQ(largeAndOld.size(), 4u);
    const char* buckets[] = {"Over 100 MB", "Over 5 MB", "Older than a year", "Older than a month"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(largeAndOld[i].title, buckets[i]);

    // Duplicate, Similar, Uninstall and Shredder come with an empty category list in the table.
    for (std::size_t i : {6u, 7u, 8u, 9u})
        EXPECT_TRUE(modules[i].categories->empty()) << i;

    // Every extension folder is listed together with its " Display" sibling, so switched-off items
    // are found again.
    const auto& extensions = *modules[10].categories;
    EXPECT_EQ(extensions.size(), 5u);
    for (const Category& c : extensions) {
        ASSERT_FALSE(c.urls.empty()) << c.title;
        for (const FolderUrl& u : c.urls) {
            // The display folders are themselves the siblings; without this skip each would be
            // asked for a "Display Display" folder.
            if (u.url.find("%20Display/") != std::string::npos) continue;
            // The closing slash is cut off before the suffix goes on, so an address ending in "X/"
            // is looked up as "X%20Display/". This relies on each extension address ending in a
            // slash.
            const std::string sibling = u.url.substr(0, u.url.size() - 1) + "%20Display/";
            bool found = false;
            for (const FolderUrl& v : c.urls)
                found = found || v.url == sibling;
            EXPECT_TRUE(found) << u.url;
        }
    }

    const auto& privacy = *modules[11].categories;
    ASSERT_EQ(privacy.size(), 3u);
    const char* browsers[] = {"chrome", "firefox", "safari"};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(privacy[i].image, browsers[i]);
}

TEST(AppModuleServiceTest, ShippedTableKeepsEveryRule) {
    // Reads the table from the source tree and parses it directly, so a broken entry is reported
    // as a failed expectation with its message, where appModules would end the process.
    std::optional<PropertyList> root =
        PropertyList::read(std::string(TIDVEL_SOURCE_DIR) + "/resources/TidvelModules.plist");
    ASSERT_TRUE(root);
    std::string error;
    EXPECT_TRUE(AppModuleService::modulesFromPropertyList(*root, error)) << error;
}

TEST(AppModuleServiceTest, FirstAccessFromTwoThreadsLoadsOnce) {
    // Called before either thread exists, so this call cannot run concurrently with the two loads.
    ShippedBundle::path();
    std::atomic<std::vector<Module>*> seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &AppModuleService::appModules(); });
    std::thread b([&] { seen[1] = &AppModuleService::appModules(); });
    a.join();
    b.join();
    // Equal addresses show that both threads were given the very same table, not two copies with
    // equal contents.
    EXPECT_EQ(seen[0].load(), seen[1].load());
    EXPECT_EQ(seen[0].load()->size(), 12u);
}

TEST(AppModuleServiceDeathTest, BrokenShippedTableStopsStartUp) {
    namespace fs = std::filesystem;
    // The pid in the name keeps test processes that run at the same time out of each other's
    // folders.
    fs::path top = fs::temp_directory_path() / ("tidvel-broken-" + std::to_string(::getpid()));
    fs::path resources = top / "Tidvel.app" / "Contents" / "Resources";
    fs::create_directories(resources);
    PropertyList(Dict{{"File Name", PropertyList("Tidvel")}})
        .write((top / "Tidvel.app" / "Contents" / "Info.plist").string());
    // The table is well formed but for one value: "tab" is a number where text is required, so the
    // message must name entry 0 and that key.
    PropertyList(Array{moduleDict({{"tab", PropertyList(std::int64_t{0})}})})
        .write((resources / "TidvelModules.plist").string());
    // The statement runs in a child process, so neither the swapped main bundle nor the exit
    // reaches the other tests. It has to end with status 1, and its standard error must name the
    // table file before the entry and the key.
    EXPECT_EXIT(
        {
            Bundle::setMain(*Bundle::atPath((top / "Tidvel.app").string()));
            AppModuleService::appModules();
        },
        testing::ExitedWithCode(1), "TidvelModules\\.plist.*entry 0: key \"tab\"");
    fs::remove_all(top);
}

// Marks: each case sets up one category of three rows, applies one call and checks every mark.
namespace {

// A snapshot of the marks, where 1 is on, 0 is off and -1 is mixed. children[r] belongs to
// rows[r], so both vectors need the same length.
struct Marks {
    std::int64_t category;
    std::vector<std::int64_t> rows;
    std::vector<std::vector<std::int64_t>> children;
};

Marks read(const Category& c) {
    Marks m{c.state, {}, {}};
    for (const auto& row : c.files) {
        m.rows.push_back(row->checked);
        std::vector<std::int64_t> kids;
        for (const auto& child : row->children)
            kids.push_back(child->checked);
        // Pushed for childless rows too, as an empty list, which keeps the positions in line with
        // the rows.
        m.children.push_back(kids);
    }
    return m;
}

} // namespace

TEST(AppModuleServiceTest, UpdateStatePushesDownAndRecomputesUp) {
    using Opt = std::optional<std::int64_t>;
    struct Case {
        const char* name;
        Marks before;
        std::int64_t state;
        // An index picks one row and -1 stands for all of them. With no value no row is touched,
        // and the category simply takes the state.
        Opt fileIndex;
        // Works likewise one level down: an index picks one child, -1 means the row's children,
        // and no value leaves the children alone and marks the row itself.
        Opt childrenIndex;
        Marks after;
    };
    // After a change to rows or children, the marks above are worked out again. In "tick one
    // child", child 1 of row 0 becomes 1; its siblings' marks {0, 1} turn the row to -1, and the
    // rows {-1, 0, 0} then turn the category to -1. An index past the end changes no row, yet the
    // category is still derived from the rows, so it stays 1 although 0 was passed.
    const std::vector<Case> cases = {
        {"tick a category of childless rows",
         {0, {0, 0, 0}, {{}, {}, {}}},
         1,
         -1,
         -1,
         {1, {1, 1, 1}, {{}, {}, {}}}},
        {"untick everything",
         {1, {1, 1, 1}, {{1, 1}, {}, {1}}},
         0,
         -1,
         -1,
         {0, {0, 0, 0}, {{0, 0}, {}, {0}}}},
        {"rows only keep children",
         {0, {0, 0, 0}, {{0}, {}, {}}},
         1,
         -1,
         Opt{},
         {1, {1, 1, 1}, {{0}, {}, {}}}},
        {"untick one row", {1, {1, 1, 1}, {{}, {}, {}}}, 0, 1, Opt{}, {-1, {1, 0, 1}, {{}, {}, {}}}},
        {"tick one child", {0, {0, 0, 0}, {{0, 0}, {}, {}}}, 1, 0, 1, {-1, {-1, 0, 0}, {{0, 1}, {}, {}}}},
        {"second child completes the row",
         {-1, {-1, 1, 1}, {{0, 1}, {}, {}}},
         1,
         0,
         0,
         {1, {1, 1, 1}, {{1, 1}, {}, {}}}},
        {"a mixed row mixes the category",
         {1, {1, 1, 1}, {{1, 1}, {}, {}}},
         0,
         0,
         1,
         {-1, {-1, 1, 1}, {{1, 0}, {}, {}}}},
        {"row with children takes the state",
         {0, {0, 0, 0}, {{0, 1, 0}, {}, {}}},
         1,
         0,
         -1,
         {-1, {1, 0, 0}, {{1, 1, 1}, {}, {}}}},
        {"childless row with -1 keeps its mark",
         {0, {0, 0, 0}, {{}, {}, {}}},
         1,
         2,
         -1,
         {0, {0, 0, 0}, {{}, {}, {}}}},
        {"category only", {0, {0, 1, 0}, {{0}, {}, {}}}, 1, Opt{}, Opt{}, {1, {0, 1, 0}, {{0}, {}, {}}}},
        {"category recomputed from untouched rows",
         {1, {-1, 1, 1}, {{0, 1}, {}, {}}},
         1,
         1,
         Opt{},
         {-1, {-1, 1, 1}, {{0, 1}, {}, {}}}},
        {"out of range changes nothing but the category",
         {1, {1, 1, 1}, {{}, {}, {}}},
         0,
         7,
         Opt{},
         {1, {1, 1, 1}, {{}, {}, {}}}},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because updateState changes the nodes in place and marks would
        // otherwise leak into the next case.
        std::vector<std::shared_ptr<FolderInfo>> rows;
        for (std::size_t r = 0; r < c.before.rows.size(); ++r) {
            std::vector<std::shared_ptr<FolderInfo>> kids;
            for (std::size_t k = 0; k < c.before.children[r].size(); ++k)
                kids.push_back(node(static_cast<std::int64_t>(k), 1, c.before.children[r][k],
                                    {node(0, 1, 0)})); // a grandchild that must never change
            rows.push_back(node(static_cast<std::int64_t>(r), 1, c.before.rows[r], kids));
        }
        setCategories(2, {category(c.before.category, rows)});
        AppModuleService::updateState(c.state, 2, 0, c.fileIndex, c.childrenIndex);
        const Category& after = table()[2].categories->at(0);
        Marks m = read(after);
        EXPECT_EQ(m.category, c.after.category) << c.name;
        EXPECT_EQ(m.rows, c.after.rows) << c.name;
        EXPECT_EQ(m.children, c.after.children) << c.name;
        // The snapshot stops at the children, so the third level is checked here: pushing a state
        // down must not reach below a row's children.
        for (const auto& row : after.files)
            for (const auto& child : row->children)
                EXPECT_EQ(child->children[0]->checked, 0) << c.name;
    }
}

// The category's mark follows from its rows, and with none of them the result is 0 although 1 was
// asked for.
TEST(AppModuleServiceTest, TickingAnEmptyCategoryLeavesItOff) {
    setCategories(2, {category(0, {})});
    AppModuleService::updateState(1, 2, 0, -1, -1);
    EXPECT_EQ(table()[2].categories->at(0).state, 0);
}

TEST(AppModuleServiceTest, ParentStateOfMarks) {
    struct Case {
        std::vector<std::int64_t> marks;
        std::int64_t parent;
    };
    // The parent is 1 only if there are marks and all are 1, and 0 if there are none or all are 0.
    // Anything else is -1, so a single mixed child makes its parent mixed even when it has no
    // siblings.
    const Case cases[] = {{{}, 0},          {{1, 1, 1}, 1}, {{0, 0}, 0}, {{1, 0}, -1},
                          {{1, -1, 1}, -1}, {{0, -1}, -1},  {{-1}, -1},  {{-1, 1, 1}, -1}};
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<FolderInfo>> nodes;
        for (auto m : c.marks)
            nodes.push_back(node(0, 0, m));
        EXPECT_EQ(AppModuleService::calculateParentState(nodes), c.parent)
            << ::testing::PrintToString(c.marks);
    }
}
