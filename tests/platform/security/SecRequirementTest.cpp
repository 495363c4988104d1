#include "platform/security/SecRequirement.hpp"
#include "platform/security/SecCode.hpp"

#include "platform/foundation/PropertyList.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const char* kWardenClients =
    "anchor apple generic and identifier \"com.korvan.Tidvel.Courier\" and (certificate "
    "leaf[field.1.2.840.113635.100.6.1.9] /* exists */ or certificate 1[field.1.2.840.113635.100.6.2.6] /* "
    "exists */ "
    "and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate leaf[subject.OU] = "
    "QK3D7W9R1M)";
} // namespace

TEST(SecRequirementTest, OnlyTheNamedIdentifierMeetsWardensRequirement) {
    auto r = SecRequirement::withString(kWardenClients);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isSatisfiedByIdentifier("com.korvan.Tidvel.Courier"));
    for (const char* other : {"com.korvan.Tidvel.Warden", "com.korvan.Tidvel",
                              "com.Darvick.Quandrill.Courier", "com.korvan.tidvel.courier", ""})
        EXPECT_FALSE(r->isSatisfiedByIdentifier(other)) << other;

    auto either = SecRequirement::withString("identifier \"a\" or (identifier \"b\" and anchor apple)");
    ASSERT_TRUE(either);
    EXPECT_TRUE(either->isSatisfiedByIdentifier("a"));
    EXPECT_TRUE(either->isSatisfiedByIdentifier("b"));
    EXPECT_FALSE(either->isSatisfiedByIdentifier("c"));
}

TEST(SecRequirementTest, TextThatDoesNotParseOrNamesNoIdentifierIsRefused) {
    for (const char* text :
         {"", "anchor apple generic", "identifier", "identifier \"open", "(identifier \"a\"",
          "identifier \"a\" and", "/* unclosed", "and identifier \"a\""})
        EXPECT_FALSE(SecRequirement::withString(text)) << text;
}

TEST(SecCodeTest, AProcessBelongsToTheBundleWhoseExecutableItRuns) {
    TempRoot root;
    fs::path contents = root / "/Apps/Courier.xpc/Contents";
    fs::create_directories(contents / "MacOS");
    fs::copy_file("/bin/sleep", contents / "MacOS/Courier");
    fs::copy_file("/bin/sleep", contents / "MacOS/Other");
    PropertyList info{PropertyList::Dictionary{}};
    info.set("CFBundleIdentifier", "com.korvan.Tidvel.Courier");
    info.set("CFBundleExecutable", "Courier");
    ASSERT_TRUE(info.write((contents / "Info.plist").string()));
    auto requirement = SecRequirement::withString(kWardenClients);

    auto identityOf = [](const fs::path& exe) {
        pid_t child = ::fork();
        if (child == 0) {
            ::execl(exe.c_str(), exe.c_str(), "5", nullptr);
            ::_exit(127);
        }
        std::optional<SecCode> code;
        for (int i = 0; i < 200; ++i) {
            auto token = AuditToken::ofProcess(child);
            code = token ? SecCode::withAuditToken(*token) : std::nullopt;
            if (code && code->executablePath() == exe.string()) break;
            ::usleep(5000);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return code;
    };
    auto courier = identityOf(contents / "MacOS/Courier");
    ASSERT_TRUE(courier);
    EXPECT_EQ(courier->bundleIdentifier(), std::optional<std::string>("com.korvan.Tidvel.Courier"));
    EXPECT_TRUE(courier->checkValidity(*requirement));

    // Another executable of the same bundle is not the one its Info.plist names.
    auto other = identityOf(contents / "MacOS/Other");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->bundleIdentifier());
    EXPECT_FALSE(other->checkValidity(*requirement));

    // A process gone before the check has no identity.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    auto token = AuditToken::ofProcess(gone);
    ::waitpid(gone, nullptr, 0);
    if (token) {
        EXPECT_FALSE(SecCode::withAuditToken(*token));
    }
}
