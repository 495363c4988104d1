/*
 * Starts the reporting kit on a temporary folder, logs events through UsageReporter and reads back
 * the JSON lines that the kit writes there. The version attribute comes from the main bundle, so a
 * scoped helper swaps in a bundle with a chosen Info.plist and puts the former one back. Both the
 * main bundle and the running kit are shared by the whole process, which is why each test stops
 * the kit before it checks the results.
 */
#include "app/UsageReporter.hpp"
#include "app/System.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/reporting/ReportingKit.hpp"
#include "tests/support/JsonLines.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// A bundle whose Info.plist holds the given dictionary, made the main bundle while the object lives.
class MainBundle {
public:
    // The former main bundle is saved in the initialiser list, before the body replaces it. The
    // folders and Info.plist must be on disk before atPath runs, since its result is dereferenced
    // without a check.
    MainBundle(const TempRoot& root, PropertyList::Dictionary info) : previous_(Bundle::main()) {
        const auto contents = root.makeFolder("/Bundles/Test.app/Contents");
        std::filesystem::create_directories(contents / "MacOS");
        std::filesystem::create_directories(contents / "Resources");
        PropertyList(std::move(info)).write((contents / "Info.plist").string());
        Bundle::setMain(*Bundle::atPath((root / "/Bundles/Test.app").string()));
    }
    ~MainBundle() { Bundle::setMain(previous_); }

private:
    Bundle previous_;
};

} // namespace

TEST(UsageReporterTest, EveryEventCarriesModelVersionEmailAndTitle) {
    struct Case {
        const char* what;
        PropertyList::Dictionary info;
        const char* version;
    };
    // A missing version and one of the wrong type end in the same fallback text: the number 7 is
    // not turned into "7".
    const Case cases[] = {
        {"with version", {{"CFBundleShortVersionString", "2.4.1"}}, "2.4.1"},
        {"without version", {{"CFBundleIdentifier", "com.korvan.Tidvel"}}, "Get no version information"},
        {"version not a text", {{"CFBundleShortVersionString", 7}}, "Get no version information"},
    };
    for (const auto& c : cases) {
        TempRoot root;
        // Declared after the root, so it is destroyed first: the old main bundle is back before
        // the temporary folder goes.
        MainBundle bundle(root, c.info);
        const auto folder = root / "/Data";
        ASSERT_TRUE(ReportingKit::start(folder.string(), {}));
        UsageReporter::logEvent("ScanButtonEvent", "Junk File Scan Button");
        const auto lines = waitForJsonLines(folder / ReportingKit::eventsFileName, 1);
        // Stopping before the assertion matters: ASSERT_EQ leaves the test at once, and the kit
        // would otherwise still be running when the next test starts it.
        ReportingKit::stop();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0]["name"], "ScanButtonEvent");
        // The attributes are compared as one whole object, so an additional attribute fails the
        // test just as a missing one does.
        const nlohmann::json expected = {{"model", System::model()},
                                         {"version", c.version},
                                         {"email", "None"},
                                         {"title", "Junk File Scan Button"}};
        EXPECT_EQ(lines[0]["attributes"], expected) << c.what;
    }
}

TEST(UsageReporterTest, EventsPostedTogetherAllArrive) {
    TempRoot root;
    const auto folder = root / "/Data";
    ASSERT_TRUE(ReportingKit::start(folder.string(), {}));
    for (int i = 0; i < 20; ++i)
        UsageReporter::logEvent("MenuButtonEvent", "row " + std::to_string(i));
    // Waits for the full count before stopping. Only the number of lines is checked, so the order
    // in which the 20 events arrive is left open.
    const auto lines = waitForJsonLines(folder / ReportingKit::eventsFileName, 20);
    ReportingKit::stop();
    EXPECT_EQ(lines.size(), 20u);
}
