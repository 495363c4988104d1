/*
 * Lays out a sample application on disk and opens it as a full bundle, with its parts under
 * Contents, and as a flat one, where the en.lproj folder is itself the bundle. The tests then look
 * up resources and localized strings, go from an executable's path to the bundle around it, and
 * swap the process-wide main bundle. That last test must put the old bundle back, since the others
 * share the process.
 */
#include "platform/foundation/Bundle.hpp"

#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// Sample.app with its Info.plist, one resource and one flat localisation bundle.
struct SampleBundle {
    // Declared first because the two paths below are initialised from it, and members are
    // initialised in order of declaration.
    TempRoot root;
    std::string app = (root / "Applications/Sample.app").string();
    std::string lproj = app + "/Contents/Resources/en.lproj";

    SampleBundle() {
        PropertyList info(PropertyList::Dictionary{{"CFBundleIdentifier", "com.example.Sample"},
                                                   {"CFBundleExecutable", "Sample"},
                                                   {"File Name", "Sample"}});
        root.makeFolder("Applications/Sample.app/Contents/MacOS");
        root.makeFolder("Applications/Sample.app/Contents/Resources/en.lproj");
        info.write(app + "/Contents/Info.plist");
        PropertyList(PropertyList::Dictionary{{"a", 1}}).write(app + "/Contents/Resources/x.plist");
        PropertyList(PropertyList::Dictionary{{"Scan", "Analyser"}, {"Count", 3}})
            .write(lproj + "/English.strings");
    }
};
} // namespace

TEST(Bundle, FullBundleReadsInfoAndResources) {
    SampleBundle s;
    // The trailing slash is dropped, so bundlePath equals the path without it.
    auto b = Bundle::atPath(s.app + "/");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bundlePath(), s.app);
    EXPECT_EQ(b->bundleIdentifier(), "com.example.Sample");
    EXPECT_EQ(b->infoDictionary().string("File Name"), "Sample");
    ASSERT_TRUE(b->objectForInfoDictionaryKey("CFBundleExecutable"));
    EXPECT_FALSE(b->objectForInfoDictionaryKey("Missing"));
    EXPECT_EQ(b->resourcePath(), s.app + "/Contents/Resources");
    EXPECT_EQ(b->executablePath(), s.app + "/Contents/MacOS/Sample");

    EXPECT_EQ(b->pathForResource("x", "plist"), s.app + "/Contents/Resources/x.plist");
    EXPECT_EQ(b->pathForResource("en", "lproj"), s.lproj);
    EXPECT_EQ(b->pathForResource("English", "strings", "en.lproj"), s.lproj + "/English.strings");
    EXPECT_FALSE(b->pathForResource("x", "json"));
    EXPECT_FALSE(b->pathForResource("y", "plist"));
    // Naming a subfolder limits the lookup to it: x.plist lies one level up in Resources and is
    // not found from en.lproj.
    EXPECT_FALSE(b->pathForResource("x", "plist", "en.lproj"));

    EXPECT_FALSE(Bundle::atPath((s.root / "nowhere").string()));
    // An existing path that is a file is no bundle either.
    EXPECT_FALSE(Bundle::atPath(s.app + "/Contents/Info.plist"));
}

TEST(Bundle, FlatBundleLocalizesWithFallbacks) {
    SampleBundle s;
    auto b = Bundle::atPath(s.lproj);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->infoDictionary().isNull());
    EXPECT_FALSE(b->bundleIdentifier());
    // Without a Contents folder the bundle's own folder serves as its resource folder.
    EXPECT_EQ(b->resourcePath(), s.lproj);

    struct Case {
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    };
    // A string found in the table wins. Otherwise the given value is returned, and if that is
    // empty, the key itself. Count exists but holds the number 3, so it falls through to its key
    // like a missing entry.
    const Case cases[] = {
        {"Scan", "", "English", "Analyser"},   {"Scan", "Other", "English", "Analyser"},
        {"Missing", "", "English", "Missing"}, {"Missing", "Fallback", "English", "Fallback"},
        {"Count", "", "English", "Count"}, // not a string
        {"Scan", "", "NoSuchTable", "Scan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b->localizedString(c.key, c.value, c.table), c.expected) << c.key << "/" << c.table;
}

TEST(Bundle, StringTablesAreReadOnceAndSharedAcrossThreads) {
    SampleBundle s;
    auto b = Bundle::atPath(s.lproj);
    ASSERT_TRUE(b);
    std::vector<std::thread> threads;
    // Sized before the threads start, so that each thread writes its own element and the vector
    // does not move under them.
    std::vector<std::string> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = b->localizedString("Scan", "", "English"); });
    for (auto& t : threads)
        t.join();
    for (const auto& v : seen)
        EXPECT_EQ(v, "Analyser");

    // Changing the file afterwards does not change what this bundle answers.
    PropertyList(PropertyList::Dictionary{{"Scan", "Changed"}}).write(s.lproj + "/English.strings");
    EXPECT_EQ(b->localizedString("Scan", "", "English"), "Analyser");
    // A new Bundle for the same folder reads the file again, which shows that the table kept above
    // belongs to the other bundle and is not shared by path.
    EXPECT_EQ(Bundle::atPath(s.lproj)->localizedString("Scan", "", "English"), "Changed");
}

TEST(Bundle, ExecutableFindsItsBundle) {
    SampleBundle s;
    s.root.makeFolder("Applications/Sample.app/Contents/XPCServices/S.xpc/Contents/MacOS");
    s.root.makeFolder("tools");
    struct Case {
        std::string exe;
        std::string bundle;
    };
    // None of these executables exists as a file, so the answer comes from the path and the
    // folders around it. An executable in Contents/MacOS leads to the folder holding Contents, and
    // for S that is the inner S.xpc, not Sample.app. The helper lies inside Sample.app but not in
    // a MacOS folder, so its own folder stands in, as it does for tools/runner.
    const Case cases[] = {
        {s.app + "/Contents/MacOS/Sample", s.app},
        {s.app + "/Contents/XPCServices/S.xpc/Contents/MacOS/S", s.app + "/Contents/XPCServices/S.xpc"},
        {(s.root / "tools/runner").string(), (s.root / "tools").string()},
        {s.app + "/Contents/Library/LaunchServices/helper", s.app + "/Contents/Library/LaunchServices"},
    };
    // The folder must exist before the loop asks for the helper's bundle; the array above holds
    // nothing but strings.
    s.root.makeFolder("Applications/Sample.app/Contents/Library/LaunchServices");
    for (const auto& c : cases) {
        Bundle b = Bundle::forExecutable(c.exe);
        EXPECT_EQ(b.bundlePath(), c.bundle) << c.exe;
        EXPECT_EQ(b.executablePath(), c.exe);
    }
    EXPECT_EQ(Bundle::forExecutable(s.app + "/Contents/MacOS/Sample").bundleIdentifier(),
              "com.example.Sample");
}

TEST(Bundle, MainCanBeReplacedByTests) {
    // The test program lies in no bundle: its own folder stands in.
    const std::string original = Bundle::main().bundlePath();
    EXPECT_FALSE(original.empty());
    EXPECT_FALSE(Bundle::main().executablePath().empty());

    SampleBundle s;
    Bundle::setMain(*Bundle::atPath(s.app));
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.example.Sample");
    // Puts the old main bundle back by its path, before the sample's folder is removed at the end
    // of the test.
    Bundle::setMain(*Bundle::atPath(original));
    EXPECT_EQ(Bundle::main().bundlePath(), original);
}

TEST(Bundle, BuiltApplicationBundle) {
    // Opens the bundle the build produced instead of a sample, so it has to be in place at this
    // path before the test runs.
    auto b = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    ASSERT_TRUE(b) << TIDVEL_BUNDLE_DIR;
    EXPECT_EQ(b->infoDictionary().string("File Name"), "Tidvel");
    EXPECT_EQ(b->bundleIdentifier(), "com.korvan.Tidvel");
    EXPECT_EQ(b->resourcePath(), std::string(TIDVEL_BUNDLE_DIR) + "/Contents/Resources");
}
