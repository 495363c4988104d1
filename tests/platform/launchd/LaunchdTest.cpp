// The launchd stand-in as a program of its own, in a temporary root.

#include "platform/launchd/Launchd.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "platform/launchd/JobDescription.hpp"
#include "platform/xpc/UnixSocket.hpp"
#include "tests/support/LaunchdStandIn.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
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
