/*
 * Checks how requirement text is parsed and matched against an identifier, and how a running
 * process is tied to the bundle it came from. The process tests build small bundles around copies
 * of /bin/sleep, start them, and turn the pid into an audit token and then a SecCode. That SecCode
 * is asked for its bundle identifier, and in one test it is checked against the requirement. The
 * last test plants awkward Info.plist files and measures the check's memory in a separate process.
 */
#include "platform/security/SecRequirement.hpp"
#include "platform/security/SecCode.hpp"

#include "platform/foundation/PropertyList.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The text carries comments, nested parentheses and certificate terms, so the parser has to get
// through all of these to reach the one identifier.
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
    // These cover a sibling, a bare prefix, another vendor's name, a change of letter case and the
    // empty string: the match must be exact and case-sensitive.
    for (const char* other : {"com.korvan.Tidvel.Warden", "com.korvan.Tidvel",
                              "com.Darvick.Quandrill.Courier", "com.korvan.tidvel.courier", ""})
        EXPECT_FALSE(r->isSatisfiedByIdentifier(other)) << other;

    // "b" passes although its branch also asks for an anchor, so in this call terms other than the
    // identifier do not stand in the way. "c" fails because neither branch names it.
    auto either = SecRequirement::withString("identifier \"a\" or (identifier \"b\" and anchor apple)");
    ASSERT_TRUE(either);
    EXPECT_TRUE(either->isSatisfiedByIdentifier("a"));
    EXPECT_TRUE(either->isSatisfiedByIdentifier("b"));
    EXPECT_FALSE(either->isSatisfiedByIdentifier("c"));
}

TEST(SecRequirementTest, TextThatDoesNotParseOrNamesNoIdentifierIsRefused) {
    // The second text is well formed but names no identifier. The others are empty, cut short,
    // left open, or begin with an operator.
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

    // Starts the executable and returns the SecCode seen while it runs. The child is killed and
    // reaped before the return, so callers query the result when the process no longer exists.
    auto identityOf = [](const fs::path& exe) {
        pid_t child = ::fork();
        if (child == 0) {
            ::execl(exe.c_str(), exe.c_str(), "5", nullptr);
            ::_exit(127);
        }
        std::optional<SecCode> code;
        // Right after the fork the child still runs the test's own binary, so poll until the path
        // is the wanted one: 200 tries of 5 ms, about a second, well within the five seconds the
        // child sleeps.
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
    // The process does have a SecCode. What it lacks is a bundle identifier, and without one the
    // requirement cannot be met.
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->bundleIdentifier());
    EXPECT_FALSE(other->checkValidity(*requirement));

    // A process gone before the check has no identity.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    auto token = AuditToken::ofProcess(gone);
    ::waitpid(gone, nullptr, 0);
    // The child may exit before its token is taken, so a missing token is accepted too. A token
    // that was obtained must give no SecCode once the child has been reaped.
    if (token) {
        EXPECT_FALSE(SecCode::withAuditToken(*token));
    }
}

TEST(SecCodeTest, AClientsInfoPlistCannotHoldOrSwellTheCheck) {
    // Each case runs the check in a child of its own, which reports the memory it reached.
    struct Case {
        const char* what;
        // A plain function pointer, so the planting functions capture nothing and work from the
        // plist path alone.
        void (*plant)(const fs::path& infoPlist);
    };
    const Case cases[] = {
        {"a FIFO that no one writes", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        // Whatever the link leads to is not the bundle's own file.
        {"a link to a Courier's Info.plist elsewhere",
         [](const fs::path& p) {
             PropertyList info{PropertyList::Dictionary{}};
             info.set("CFBundleIdentifier", "com.korvan.Tidvel.Courier");
             info.set("CFBundleExecutable", "Courier");
             // Three parents up from Apps/Courier.xpc/Contents/Info.plist is Apps, which lies
             // outside the bundle. The plist there is valid, so a refusal must come from the link
             // and not from the content.
             const fs::path elsewhere = p.parent_path().parent_path().parent_path() / "Elsewhere.plist";
             ASSERT_TRUE(info.write(elsewhere.string()));
             fs::create_symlink(elsewhere, p);
         }},
        {"a gigabyte of file",
         [](const fs::path& p) {
             PropertyList info{PropertyList::Dictionary{}};
             info.set("CFBundleIdentifier", "com.korvan.Tidvel.Courier");
             info.set("CFBundleExecutable", "Courier");
             ASSERT_TRUE(info.write(p.string()));
             // Extends the valid plist with zero bytes to 2^30 bytes, 1024 MiB, so that its size
             // shows in the memory figure if it is read whole.
             fs::resize_file(p, 1ull << 30);
         }},
    };
    for (const auto& c : cases) {
        TempRoot root;
        const fs::path contents = root / "/Apps/Courier.xpc/Contents";
        fs::create_directories(contents / "MacOS");
        fs::copy_file("/bin/sleep", contents / "MacOS/Courier");
        c.plant(contents / "Info.plist");
        const std::string exe = (contents / "MacOS/Courier").string();
        pid_t client = ::fork();
        if (client == 0) {
            ::execl(exe.c_str(), exe.c_str(), "30", nullptr);
            ::_exit(127);
        }
        // Made after the client is forked, so the client does not inherit the write end. Otherwise
        // its 30-second sleep would hold the pipe open and delay the end of file if the checker
        // died silently.
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        // Peak memory never falls within a process, so a checker per case keeps one case's peak
        // out of the next.
        pid_t checker = ::fork();
        if (checker == 0) {
            std::error_code ec;
            // Once the client runs its own executable, one check, as Warden makes it.
            const std::string proc = "/proc/" + std::to_string(client) + "/exe";
            for (int i = 0; i < 400 && fs::read_symlink(proc, ec) != exe; ++i)
                ::usleep(5000);
            auto token = AuditToken::ofProcess(client);
            auto code = token ? SecCode::withAuditToken(*token, std::chrono::seconds(5)) : std::nullopt;
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            // "refused" needs a SecCode without a bundle identifier; having no SecCode at all
            // counts as "admitted" and fails the test. Linux gives ru_maxrss in KiB, so 20480 is
            // reported as 20.
            const std::string report =
                std::string(code && !code->bundleIdentifier() ? "refused" : "admitted") + " " +
                std::to_string(usage.ru_maxrss / 1024);
            (void)!::write(pipe[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(pipe[1]);
        char buf[64] = {};
        // Waits for the checker's report, for example "refused 20". The parent has closed its own
        // write end, so a checker that dies early yields 0 bytes here instead of a hang. One byte
        // of the buffer stays zero to end the string.
        const ssize_t n = ::read(pipe[0], buf, sizeof buf - 1);
        ::close(pipe[0]);
        ::kill(client, SIGKILL);
        ::waitpid(client, nullptr, 0);
        ::waitpid(checker, nullptr, 0);
        ASSERT_GT(n, 0) << c.what;
        std::string verdict;
        long megabytes = 0;
        std::istringstream(buf) >> verdict >> megabytes;
        EXPECT_EQ(verdict, "refused") << c.what;
        // The bound lies far below the 1024 MiB of the largest plist, yet leaves room for the
        // memory the checker has from the fork.
        EXPECT_LT(megabytes, 200) << "the check read the whole file, " << c.what;
    }
}
