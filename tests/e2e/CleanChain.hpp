#pragma once
// What the module-clean tests of the three programs share: a receiver of the clean engine's
// reports, the launchd stand-in of a test's root with the sample home laid out for the
// unprivileged user, Warden installed by root and admitted for that user, and a child of the
// test's own executable that runs an app-side entry (AppSide.hpp) as that user.

#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/launchd/Launchd.hpp"
#include "tests/support/AdmitUser.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/LaunchdStandIn.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace cleanchain {

using namespace std::chrono_literals;

inline const std::string kWarden = "com.korvan.Tidvel.Warden";

inline bool onDisk(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Gives a file or folder to root, a folder open to all for reading as an installer leaves it,
// and with `tree` everything below it too; false when any of it stays another's.
inline bool giveToRoot(const std::filesystem::path& path, bool tree) {
    bool ok = ::lchown(path.c_str(), 0, 0) == 0;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return ok;
    ok = ::chmod(path.c_str(), 0755) == 0 && ok;
    if (tree)
        for (const auto& e : std::filesystem::recursive_directory_iterator(path))
            ok = ::lchown(e.path().c_str(), 0, 0) == 0 && ok;
    return ok;
}

class CleanRecorder : public CleanProtocol {
public:
    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool r, const std::vector<std::string>& failed, std::int64_t n, std::int64_t s) override {
        result = r;
        errorFiles = failed;
        number = n;
        size = s;
        ended = true;
    }
    void installErrorAndDeleteFile(const std::string& m, std::int64_t n, std::int64_t s) override {
        installError = m;
        number = n;
        size = s;
        ended = true;
    }
    void installFail(const std::string&) override {}
    void processed(const std::string&, std::int64_t) override {}
    void finished(bool, const std::vector<std::string>&) override {}

    bool ended = false;
    bool result = false;
    std::vector<std::string> errorFiles;
    std::int64_t number = 0;
    std::int64_t size = 0;
    std::string installError;
};

// Waits for the end of one privileged request.
class Delegate : public DeleteFilesProgressProtocol {
public:
    void installFail(const std::string& e) override { end("installFail " + e); }
    void processed(const std::string&, std::int64_t) override {}
    void finished(bool r, const std::vector<std::string>&) override { end(r ? "" : "failed"); }
    bool wait() {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 60s, [&] { return ended; });
    }
    std::string outcome;

private:
    void end(std::string o) {
        std::lock_guard lock(m);
        outcome = std::move(o);
        ended = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
};

// A root of the test's own with the launchd stand-in running in it.
class ChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::geteuid(), 0u) << "the chain installs a root helper";
        Bundle::setMain(*Bundle::atPath(TIDVEL_BUNDLE_DIR));
        ASSERT_TRUE(launchd_.start()) << "launchd stand-in did not start";
    }
    void TearDown() override { launchd_.stop(); }

    // The kit would ask an ordinary user for an administrator's password: install Warden first,
    // as root, by a request of root's own, and for the user as the prompt would.
    void installWardenForTheUser() {
        const auto dummy = root_.writeFile("/private/tmp/install-warden", 1);
        auto delegate = std::make_shared<Delegate>();
        FolderInfo::wardenDeleteFiles({URL::fileURLWithPath(dummy.string()).absoluteString()}, delegate);
        ASSERT_TRUE(delegate->wait());
        ASSERT_EQ(delegate->outcome, "");
        ASSERT_EQ(admit::user(unprivileged::uid), "");
    }

    // Lays the sample home out at the unprivileged user's home folder, and shares the tree.
    void shareSampleHome() {
        const passwd* nobody = ::getpwuid(unprivileged::uid);
        ASSERT_NE(nobody, nullptr);
        home_ = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
        sample_ = SampleHome::make(root_.path(), home_);
        shareTree();
    }

    // Gives the user the whole tree but the folders that hold launchd's jobs and sockets, which
    // stay root's as on a Mac: root trusts nothing in a folder a user could change.
    void shareTree() {
        unprivileged::share(root_.path(), root_.path(), true);
        for (const char* system :
             {"/", "/Library", "/Library/LaunchDaemons", "/Library/PrivilegedHelperTools", "/var", "/var/run",
              "/var/run/launchd", "/var/run/launchd/services"})
            (void)::lchown((root_ / system).c_str(), 0, 0);
    }

    // Runs the registered entry in a fresh process of this executable as the unprivileged user;
    // its exit status.
    static int runAsUser(const char* entry) {
        pid_t child = ::fork();
        if (child < 0) return -1;
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged::gid) != 0 ||
                ::setuid(unprivileged::uid) != 0)
                ::_exit(3);
            ::setenv(childrun::variable, entry, 1);
            char self[] = "/proc/self/exe";
            char* argv[] = {self, nullptr};
            ::execve("/proc/self/exe", argv, environ);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static void expectAppSidePasses(const char* entry) {
        EXPECT_EQ(runAsUser(entry), 0) << "the app side reported a failure (see its line above)";
    }

    TempRoot root_;
    std::string home_; // the Mac path of the user's home, once shared
    SampleHome sample_;
    LaunchdStandIn launchd_;
};

} // namespace cleanchain
