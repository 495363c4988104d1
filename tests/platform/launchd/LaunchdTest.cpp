// The launchd stand-in as a program of its own, in a temporary root.

#include "platform/launchd/Launchd.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "platform/launchd/JobDescription.hpp"
#include "platform/xpc/UnixSocket.hpp"
#include "tests/support/LaunchdStandIn.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// Runs `body` in a child that has become `uid`; gives its exit status, 126 when it could not.
int runAsUser(uid_t uid, const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child of `uid` that holds `count` idle connections to the control socket until it is killed,
// opening a new one for each that launchd closes.
pid_t holdControlConnections(uid_t uid, std::size_t count) {
    pid_t child = ::fork();
    if (child != 0) return child;
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    std::vector<pollfd> held;
    for (;;) {
        while (held.size() < count) {
            int fd = connectUnixSocket(Launchd::controlSocketPath());
            if (fd < 0) break;
            held.push_back({fd, POLLIN, 0});
        }
        ::poll(held.data(), held.size(), 100);
        for (std::size_t i = held.size(); i-- > 0;)
            if (held[i].revents) {
                ::close(held[i].fd);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            }
    }
}

class LaunchdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A job whose program is missing: every start fails at once.
        JobDescription job{
            "com.example.missing", "/Library/PrivilegedHelperTools/none", {"com.example.missing"}};
        fs::create_directories(JobDescription::launchDaemonsFolder());
        ASSERT_TRUE(job.propertyList().write(JobDescription::jobPath(job.label)));
        log_ = root_ / "/launchd.log";
        ASSERT_TRUE(launchd_.start(log_.string())) << "launchd stand-in did not start";
    }
    void TearDown() override { launchd_.stop(); }

    std::size_t failedStarts() {
        std::ifstream in(log_);
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("cannot run") != std::string::npos;
        return n;
    }

    TempRoot root_;
    fs::path log_;
    LaunchdStandIn launchd_;
};
} // namespace

TEST_F(LaunchdTest, AClientTricklingItsRequestHoldsUpNoOtherRequest) {
    int trickler = connectUnixSocket(Launchd::controlSocketPath());
    ASSERT_GE(trickler, 0);
    std::atomic<bool> stop{false};
    std::thread slow([&] {
        // A byte every half second, for longer than any request may take.
        const std::string request = "status com.example.missing and more and more\n";
        for (std::size_t i = 0; i < request.size() && !stop; ++i) {
            if (::send(trickler, &request[i], 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(500ms);
        }
    });
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 3; ++i) {
        auto status = Launchd::jobStatus("com.example.missing");
        ASSERT_TRUE(status) << "a request went unanswered while another trickled in";
        EXPECT_TRUE(status->loaded);
    }
    // The trickler itself is cut off once its time is up.
    timeval tv{15, 0};
    ::setsockopt(trickler, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    EXPECT_LE(::read(trickler, &c, 1), 0) << "the trickler was answered or kept";
    stop = true;
    slow.join();
    ::close(trickler);
}

TEST_F(LaunchdTest, AJobThatFailsToStartIsStartedAgainAtMostEveryTenSeconds) {
    // A client waits on the job's socket for three seconds.
    int client = connectUnixSocket(HostPaths::resolve("/var/run/launchd/services/com.example.missing"));
    ASSERT_GE(client, 0);
    std::this_thread::sleep_for(3s);
    ::close(client);
    EXPECT_GE(failedStarts(), 1u) << "the job was never started";
    EXPECT_LE(failedStarts(), 1u) << "the job was started again at once after failing";
    // launchd still answers.
    EXPECT_TRUE(Launchd::jobStatus("com.example.missing"));
}

TEST_F(LaunchdTest, RootAndEveryOtherUserAreServedWhateverOneUserHoldsOpen) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
    unprivileged::share(root_.path(), root_.path(), false);
    std::vector<pid_t> holders;
    for (int i = 0; i < 2; ++i)
        holders.push_back(holdControlConnections(unprivileged::uid, 16));
    std::this_thread::sleep_for(500ms);

    int served = 0;
    for (int i = 0; i < 20; ++i)
        served += Launchd::jobStatus("com.example.missing").has_value();
    EXPECT_EQ(served, 20) << "status requests of root answered";
    std::string error;
    EXPECT_TRUE(Launchd::loadJob("com.example.missing", error)) << error;

    // Another user has a share of its own, and is given what anyone may ask for, and no more.
    EXPECT_EQ(runAsUser(unprivileged::uid - 1,
                        [] {
                            auto status = Launchd::jobStatus("com.example.missing");
                            if (!status || !status->loaded) return 1;
                            std::string why;
                            if (Launchd::loadJob("com.example.missing", why)) return 2;
                            return why == "only root may load jobs" ? 0 : 3;
                        }),
              0);

    for (pid_t h : holders) {
        ::kill(h, SIGKILL);
        ::waitpid(h, nullptr, 0);
    }
}
