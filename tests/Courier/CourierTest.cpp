/*
 * Checks which error an installation of the bundled Warden reports, and how the bundle's
 * identifier decides the prompt name and the tool. A test that installs lays out a fake
 * application in a temporary root and makes its Courier service the main bundle. It then creates a
 * Courier, which is handed no bundle and so depends on that process-wide setting, and calls it
 * directly. The outcome of the administrator prompt is steered through the environment variable
 * TIDVEL_TEST_AUTHORIZATION, which is also shared by the whole process, so tests set it before
 * installing and clear it afterwards.
 */
#include "Courier/Courier.hpp"
#include "Courier/HelperClient.hpp"
#include "app/Editions.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
const std::string kBuiltWarden =
    std::string(TIDVEL_BUNDLE_DIR) + "/Contents/Library/LaunchServices/com.korvan.Tidvel.Warden";

// An application bundle in the temporary root with a Courier of the given identifier; its Warden
// is whatever `warden` holds (nothing: none).
class CourierBundle {
public:
    CourierBundle(const TempRoot& root, const std::string& courierId, const std::string& wardenName,
                  const std::optional<std::string>& warden) {
        fs::path app = root / "/Applications/Tidvel.app/Contents";
        fs::path xpc = app / "XPCServices" / (courierId + ".xpc") / "Contents";
        fs::create_directories(xpc / "MacOS");
        PropertyList info{PropertyList::Dictionary{}};
        info.set("CFBundleIdentifier", courierId);
        info.set("CFBundleExecutable", "Courier");
        info.write((xpc / "Info.plist").string());
        fs::create_directories(app / "Library/LaunchServices");
        // With no tool nothing is written, but nothing is removed either: a Warden left in the
        // same root by an earlier bundle stays.
        if (warden) {
            std::ofstream out(app / "Library/LaunchServices" / wardenName, std::ios::binary);
            out << *warden;
        }
        // The main bundle is the .xpc folder, one level above Contents, and is set last because
        // its Info.plist must already be on disk.
        Bundle::setMain(*Bundle::atPath((xpc.parent_path()).string()));
    }
};

// A file that cannot be opened yields an empty string rather than an error.
std::string builtWarden() {
    std::ifstream in(kBuiltWarden, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the error of the reply, or nothing when the installation succeeded. The callback writes
// to locals by reference, so a reply after the return would touch dead variables; the count
// catches a missing or repeated one.
std::optional<XPCError> install(Courier& courier) {
    std::optional<XPCError> result;
    int replies = 0;
    courier.installWarden([&](std::optional<XPCError> e) {
        ++replies;
        result = e;
    });
    EXPECT_EQ(replies, 1) << "the reply comes once, before installWarden returns";
    return result;
}

Courier makeCourier() {
    return Courier(XPCConnection::serviceName("unused"));
}
} // namespace

TEST(CourierTest, FailuresOfTheKitMapToTheFailureTable) {
    TempRoot root;
    std::string warden = builtWarden();
    ASSERT_FALSE(warden.empty());
    std::string broken = warden;
    // Turns each "<plist" into "<qlist", so the embedded property lists no longer parse while the
    // length and all offsets of the executable stay the same. The search can resume at the same
    // position because the changed text no longer matches.
    for (auto at = broken.find("<plist"); at != std::string::npos; at = broken.find("<plist", at))
        broken[at + 1] = 'q';

    struct Case {
        const char* what;
        std::optional<std::string> tool;
        const char* authorization;
        std::int64_t code;
        const char* message;
    };
    // The missing tool has to come first: the cases share one root, and a later place would find
    // the Warden written by the case before it.
    const Case cases[] = {
        {"missing bundled tool", std::nullopt, nullptr, 1000, "Failed to install helper utility."},
        {"not an executable", std::string("#!/bin/sh\n"), nullptr, 1001, "Failed to install helper utility."},
        {"unreadable identity", broken, nullptr, 1002, "Failed to install helper utility."},
        {"user cancels the prompt", warden, "cancel", 1021, "Tidvel is stopping without making any changes."},
        {"authorization denied", warden, "deny", 1020, "You entered an incorrect administrator password."},
        {"no interaction allowed", warden, "no-interaction", 1022,
         "Failed to authorize as an administrator."},
        {"other authorization failure", warden, "fail", 1023, "Failed to authorize as an administrator."},
    };
    for (const auto& c : cases) {
        CourierBundle bundle(root, "com.korvan.Tidvel.Courier", "com.korvan.Tidvel.Warden", c.tool);
        if (c.authorization)
            ::setenv("TIDVEL_TEST_AUTHORIZATION", c.authorization, 1);
        else
            ::unsetenv("TIDVEL_TEST_AUTHORIZATION");
        Courier courier = makeCourier();
        auto error = install(courier);
        ::unsetenv("TIDVEL_TEST_AUTHORIZATION");
        // A failed assertion leaves the test at once, so the variable is cleared before this point
        // and cannot leak into other tests.
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain, "Courier") << c.what;
        EXPECT_EQ(error->code, c.code) << c.what;
        // Comparing the whole map also fails on any extra key, not just on a wrong message.
        EXPECT_EQ(error->userInfo,
                  (std::map<std::string, std::string>{{NSLocalizedDescriptionKey, c.message}}))
            << c.what;
        EXPECT_EQ(courier.promptName(), "Tidvel") << c.what;
    }
}

TEST(CourierTest, BlessingFailureLogsTheUnderlyingErrorOnce) {
    TempRoot root; // no launchd runs in this root, so loading the job fails
    CourierBundle bundle(root, "com.korvan.Tidvel.Courier", "com.korvan.Tidvel.Warden", builtWarden());
    Courier courier = makeCourier();
    testing::internal::CaptureStdout();
    auto error = install(courier);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1010);
    EXPECT_EQ(error->localizedDescription(), "Unable to bless.");
    // One newline in the captured output means one logged line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("installWarden"), std::string::npos) << out;
    EXPECT_NE(out.find("launchd is not running"), std::string::npos) << out;
}

TEST(CourierTest, EditionsNameThePromptTheToolAndTheMachService) {
    TempRoot root;
    struct Case {
        const char* courierId;
        const char* prompt;
        const char* tool;
        const char* machService;
        std::int64_t code; // the built Warden carries the Tidvel identity
    };
    // With the prompt set to cancel, 1021 shows that the installation got as far as authorization.
    // The codes 1003 and 1000 show that a foreign identity and an unknown edition are rejected
    // before it.
    const Case cases[] = {
        {"com.korvan.Tidvel.Courier", "Tidvel", "com.korvan.Tidvel.Warden", "com.korvan.Tidvel.Warden", 1021},
        {"com.Darvick.Quandrill.Courier", "Quandrill", "com.Darvick.Quandrill.Warden",
         "com.Darvick.Quandrill.Warden", 1003},
        {"com.korvan.Ostravel.Courier", "Ostravel", "com.korvan.Ostravel.Warden",
         "com.korvan.Ostravel.Warden", 1003},
        {"com.example.Other.Courier", "name", "", "com..name.Warden", 1000},
    };
    ::setenv("TIDVEL_TEST_AUTHORIZATION", "cancel", 1);
    for (const auto& c : cases) {
        // An unknown edition has no tool name, so the Warden is stored as "x"; an empty name would
        // give the folder's path, which cannot be written as a file.
        CourierBundle bundle(root, c.courierId, c.tool[0] ? c.tool : "x", builtWarden());
        EXPECT_EQ(HelperClient::helperToolIdentifier(), c.tool);
        Courier courier = makeCourier();
        auto error = install(courier);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code) << c.courierId;
        EXPECT_EQ(courier.promptName(), c.prompt);
        EXPECT_EQ(Editions::wardenMachServiceName(courier.promptName()), c.machService);
    }
    ::unsetenv("TIDVEL_TEST_AUTHORIZATION");
}

TEST(CourierTest, AnErrorThatIsNotTheKitsIsCodeZero) {
    XPCError e = Courier::unknownInstallError();
    EXPECT_EQ(e.domain, "Courier");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.localizedDescription(), "An unknown error occurred.");
}

TEST(CourierTest, BundledHelperVersionIsTheBundleVersion) {
    TempRoot root;
    CourierBundle bundle(root, "com.korvan.Tidvel.Courier", "com.korvan.Tidvel.Warden", builtWarden());
    Courier courier = makeCourier();
    std::string version;
    // The reply must arrive during the call, since the version is compared right after it. The
    // service's own Info.plist is written without a version, so the value comes from the bundled
    // Warden.
    courier.bundledHelperVersion([&](std::string v) { version = v; });
    EXPECT_EQ(version, "1.4");
}
