#include "platform/launchd/PrivilegedHelperKit.hpp"

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/launchd/AdmittedUsers.hpp"
#include "platform/launchd/JobDescription.hpp"
#include "platform/launchd/Launchd.hpp"
#include "tests/support/AdmitUser.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const std::string kIdentifier = "com.korvan.Tidvel.Warden";
const fs::path kBuiltWarden = fs::path(TIDVEL_BUNDLE_DIR) / "Contents/Library/LaunchServices" / kIdentifier;

// The launchd stand-in of the temporary root, as a child process.
class LaunchdChild {
public:
    ~LaunchdChild() { stop(); }
    void start() {
        pid_ = ::fork();
        if (pid_ == 0) {
            Launchd launchd;
            std::string error;
            if (!launchd.start(error)) ::_exit(1);
            launchd.run();
        }
        for (int i = 0; i < 500 && !Launchd::jobStatus("probe"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(Launchd::jobStatus("probe")) << "the launchd stand-in did not start";
    }
    void stop() {
        // Without this check a second stop would call kill with -1, which signals every process
        // the caller may reach. It also lets the destructor follow an explicit stop.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

void append(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}
} // namespace

// The kit asks for administrator rights only when it has something to install. With the answer
// to that prompt refused (1020), each case shows whether the kit skipped the request.
TEST(PrivilegedHelperKitTest, SkipsTheRequestOnlyWhenTheInstalledToolIsTheBundledOneAndLoaded) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing the tool needs root";
    ASSERT_TRUE(fs::exists(kBuiltWarden));
    TempRoot root;
    const fs::path app = root / "/Applications/Tidvel.app";
    const fs::path bundled = app / "Contents/Library/LaunchServices" / kIdentifier;
    fs::create_directories(bundled.parent_path());
    Bundle::setMain(*Bundle::atPath(app.string()));
    const fs::path installed = JobDescription::toolPath(kIdentifier);
    const fs::path job = JobDescription::jobPath(kIdentifier);
    // Declared after the root, so it is destroyed first: the child is ended and reaped before the
    // root goes away.
    LaunchdChild launchd;

    struct Case {
        const char* what;
        // Runs between the good install and the refused one, and should disturb a single condition
        // so that the outcome has one cause.
        std::function<void()> change;
        bool skipped;
    };
    const Case cases[] = {
        {"identical and loaded", [] {}, true},
        {"the installed tool differs", [&] { append(installed, "x"); }, false},
        {"the bundled tool differs", [&] { append(bundled, "x"); }, false},
        {"the installed job differs",
         [&] {
             auto plist = PropertyList::read(job.string());
             plist->set("Program", std::string("/elsewhere"));
             plist->write(job.string());
         },
         false},
        {"the job is not loaded",
         [&] {
             // launchd starts again while the job description is away, so it never loads it.
             launchd.stop();
             // The file is put back unchanged after the restart, so the installed files match the
             // bundle again and the loaded state is all that differs.
             fs::rename(job, job.string() + ".away");
             launchd.start();
             fs::rename(job.string() + ".away", job);
         },
         false},
        {"launchd is not running", [&] { launchd.stop(); }, false},
    };
    for (const auto& c : cases) {
        // Each round repairs what the last one changed: the bundled tool is copied afresh, a
        // stopped launchd is started, and the install below, made without the refusal, must
        // succeed before the next change.
        fs::copy_file(kBuiltWarden, bundled, fs::copy_options::overwrite_existing);
        if (!launchd.running()) launchd.start();
        auto first = PrivilegedHelperKit::install(kIdentifier, std::string("Tidvel"));
        ASSERT_FALSE(first) << c.what << ": " << first->code() << " " << first->underlying;

        c.change();
        ::setenv("TIDVEL_TEST_AUTHORIZATION", "deny", 1);
        auto result = PrivilegedHelperKit::install(kIdentifier, std::string("Tidvel"));
        ::unsetenv("TIDVEL_TEST_AUTHORIZATION");
        if (c.skipped) {
            EXPECT_FALSE(result) << c.what;
        } else {
            ASSERT_TRUE(result) << c.what;
            EXPECT_EQ(result->code(), 1020) << c.what;
        }
    }
}

TEST(PrivilegedHelperKitTest, AUserTheToolDoesNotServeGoesThroughThePromptOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing the tool needs root";
    TempRoot root;
    const fs::path app = root / "/Applications/Tidvel.app";
    const fs::path bundled = app / "Contents/Library/LaunchServices" / kIdentifier;
    fs::create_directories(bundled.parent_path());
    fs::copy_file(kBuiltWarden, bundled);
    Bundle::setMain(*Bundle::atPath(app.string()));
    LaunchdChild launchd;
    launchd.start();
    auto first = PrivilegedHelperKit::install(kIdentifier, std::string("Tidvel"));
    ASSERT_FALSE(first) << first->code() << " " << first->underlying;
    // The list holds the uid that asked for the install, here 0.
    EXPECT_EQ(AdmittedUsers::read(kIdentifier), std::vector<uid_t>{0}) << "root asked";

    // The user's request, with the prompt's answer refused: 1020 when the kit asked.
    unprivileged::share(root.path(), root.path(), false);
    auto request = [] {
        return unprivileged::run([]() -> std::string {
            ::setenv("TIDVEL_TEST_AUTHORIZATION", "deny", 1);
            auto result = PrivilegedHelperKit::install(kIdentifier, std::string("Tidvel"));
            return result ? std::to_string(result->code()) : "skipped";
        });
    };
    // The prompt is refused in both requests, so the later "skipped" can come only from the kit
    // finding the user already served, not from a granted prompt.
    EXPECT_EQ(request(), "1020") << "the tool does not serve the user yet";
    ASSERT_EQ(admit::user(unprivileged::uid), "");
    EXPECT_EQ(AdmittedUsers::read(kIdentifier), (std::vector<uid_t>{0, unprivileged::uid}));
    EXPECT_EQ(request(), "skipped") << "the user was added";
}
