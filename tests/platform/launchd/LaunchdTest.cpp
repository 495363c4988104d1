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
    // The order matters: groups and group id go first, since a process that has given up root's
    // user id may no longer change them. The child leaves with _exit, so it neither runs the exit
    // handlers nor flushes the buffers it shares with the test program by the fork.
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and gives -1, which no caller can mistake for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child of `uid` that holds `count` idle connections to the control socket until it is killed,
// opening a new one for each that launchd closes.
pid_t holdControlConnections(uid_t uid, std::size_t count) {
    // The parent gets the child's id at once. The child never comes back from here, so the caller
    // has to kill it and wait for it.
    pid_t child = ::fork();
    if (child != 0) return child;
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    std::vector<pollfd> held;
    for (;;) {
        while (held.size() < count) {
            // A refused connection ends this round only. The wait of up to 100 ms below comes
            // before the next try, so the child does not spin while launchd turns it away.
            int fd = connectUnixSocket(Launchd::controlSocketPath());
            if (fd < 0) break;
            held.push_back({fd, POLLIN, 0});
        }
        ::poll(held.data(), held.size(), 100);
        // Goes from the back to the front, because erasing an entry moves those behind it, and
        // these have been looked at already. The test sends nothing on these connections, so an
        // event on one is taken as its end.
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

    // Counts the log lines that report a failed start. The log is read afresh on every call, so
    // the count covers whatever was written up to that moment.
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
    // Connected before the other requests are made, so a server that handles one client after the
    // other would be stuck on this one.
    int trickler = connectUnixSocket(Launchd::controlSocketPath());
    ASSERT_GE(trickler, 0);
    std::atomic<bool> stop{false};
    std::thread slow([&] {
        // A byte every half second, for longer than any request may take.
        const std::string request = "status com.example.missing and more and more\n";
        // The request has 45 bytes, so its line break would be sent after 22 seconds. Until then
        // launchd holds an unfinished line.
        for (std::size_t i = 0; i < request.size() && !stop; ++i) {
            // When launchd has closed the connection, a plain send would raise SIGPIPE and end the
            // test program. With the flag the send fails instead, and the loop stops.
            if (::send(trickler, &request[i], 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(500ms);
        }
    });
    // Gives the first byte time to arrive, so the requests below really meet a half-sent one.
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
    // Lets the sender leave its loop at the next step, so that join waits for half a second at
    // most and not for the rest of the request.
    stop = true;
    slow.join();
    ::close(trickler);
}

TEST_F(LaunchdTest, AJobThatFailsToStartIsStartedAgainAtMostEveryTenSeconds) {
    // A client waits on the job's socket for three seconds.
    int client = connectUnixSocket(HostPaths::resolve("/var/run/launchd/services/com.example.missing"));
    // Connecting works although the program is missing, because launchd itself listens on the
    // job's socket. The waiting client is what makes it try to start the job.
    ASSERT_GE(client, 0);
    std::this_thread::sleep_for(3s);
    ::close(client);
    // The two bounds together ask for exactly one failed start. Three seconds are well within the
    // ten that must pass before the next try, while a restart without a pause would fill the log.
    EXPECT_GE(failedStarts(), 1u) << "the job was never started";
    EXPECT_LE(failedStarts(), 1u) << "the job was started again at once after failing";
    // launchd still answers.
    EXPECT_TRUE(Launchd::jobStatus("com.example.missing"));
}

TEST_F(LaunchdTest, RootAndEveryOtherUserAreServedWhateverOneUserHoldsOpen) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
    // The children give up root's rights and must still be able to reach the control socket below
    // the temporary root.
    unprivileged::share(root_.path(), root_.path(), false);
    // Two processes of 16 connections each belong to the same user, 32 in all. A limit that
    // counted by process instead of by user would see two modest clients.
    std::vector<pid_t> holders;
    for (int i = 0; i < 2; ++i)
        holders.push_back(holdControlConnections(unprivileged::uid, 16));
    // Time for the holders to fill their shares before the first request is made.
    std::this_thread::sleep_for(500ms);

    // Requests are counted instead of checked one by one, so a failure shows how many of the 20
    // were answered.
    int served = 0;
    for (int i = 0; i < 20; ++i)
        served += Launchd::jobStatus("com.example.missing").has_value();
    EXPECT_EQ(served, 20) << "status requests of root answered";
    std::string error;
    EXPECT_TRUE(Launchd::loadJob("com.example.missing", error)) << error;

    // Another user has a share of its own, and is given what anyone may ask for, and no more.
    EXPECT_EQ(runAsUser(unprivileged::uid - 1,
                        [] {
                            // A failed expectation in the child would not reach the parent, so
                            // each outcome has its own exit code: 1 for no usable status, 2 for a
                            // load that was allowed, 3 for a refusal with another reason. Together
                            // with 126 from runAsUser, only 0 means that all went as it should.
                            auto status = Launchd::jobStatus("com.example.missing");
                            if (!status || !status->loaded) return 1;
                            std::string why;
                            if (Launchd::loadJob("com.example.missing", why)) return 2;
                            return why == "only root may load jobs" ? 0 : 3;
                        }),
              0);

    // The holders loop until they are killed. The checks above are all EXPECT and never leave the
    // test early; an ASSERT among them could skip this loop and leave the children running.
    for (pid_t h : holders) {
        ::kill(h, SIGKILL);
        ::waitpid(h, nullptr, 0);
    }
}

namespace {
// A file that cannot be opened gives an empty string, so the messages below can quote a file that
// was never made.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

// launchd runs a job's program as root and hands its sockets out: whoever could change a job
// file, or a folder above it or above a socket, would run what they like as root or point the
// socket's mode change at a file of root's.
TEST(LaunchdTrustTest, AJobFileOrASocketIsTrustedOnlyWhereRootAloneCanChangeIt) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::function<void(TempRoot&, const fs::path& badJob)> plant;
        bool goodLoads;   // whether the job nobody touched loads too
        const char* told; // what the log says of it
    };
    // A spoiled job file costs only its own job, so the good one still loads. A spoiled folder
    // takes both down, since every job file or socket in it could have been exchanged.
    const Case cases[] = {
        {"a job file of another user",
         [](TempRoot&, const fs::path& job) { ASSERT_EQ(::chown(job.c_str(), 65534, 65534), 0); }, true,
         "others than root may change it"},
        {"a job file others may write",
         [](TempRoot&, const fs::path& job) { fs::permissions(job, fs::perms(0666)); }, true,
         "others than root may change it"},
        {"a link to a job file",
         [](TempRoot& temp, const fs::path& job) {
             // The real file keeps its content and owner; only the way to it is now a link.
             const fs::path real = temp / "/Elsewhere/job.plist";
             fs::create_directories(real.parent_path());
             fs::rename(job, real);
             fs::create_symlink(real, job);
         },
         true, "it is no regular file"},
        {"a folder of jobs others may write",
         [](TempRoot&, const fs::path& job) { fs::permissions(job.parent_path(), fs::perms(0777)); }, false,
         "which others than root may change"},
        {"a folder above the jobs of another user",
         [](TempRoot&, const fs::path& job) {
             // Two levels up from the job file is /Library, so this shows that the check does not
             // stop at the nearest folder.
             ASSERT_EQ(::chown(job.parent_path().parent_path().c_str(), 65534, 65534), 0);
         },
         false, "which others than root may change"},
        {"a sticky folder of sockets others may write, where they could take a socket's name",
         [](TempRoot& temp, const fs::path&) {
             const fs::path services = temp / "/var/run/launchd/services";
             fs::create_directories(services);
             fs::permissions(services, fs::perms(01777));
         },
         false, "others than root may make names in"},
        {"a folder of sockets others may write, with a link to a file of root's in a socket's place",
         [](TempRoot& temp, const fs::path&) {
             const fs::path services = temp / "/var/run/launchd/services";
             fs::create_directories(services);
             fs::permissions(services, fs::perms(0777));
             const fs::path secret = temp.writeFile("/private/secret", "root's");
             // The mode is set to a known value, so that a mode change made through the link would
             // show at the end.
             fs::permissions(secret, fs::perms(0600));
             fs::create_symlink(secret, services / "com.example.bad");
         },
         false, "refused the socket"},
    };
    for (const auto& c : cases) {
        // The cases that need chown are known by the words "another user" in their description. A
        // new case that changes an owner has to use them too, or it fails for a user who is not
        // root.
        if (!root && std::string(c.what).find("another user") != std::string::npos) continue;
        TempRoot temp;
        fs::create_directories(JobDescription::launchDaemonsFolder());
        for (const char* label : {"com.example.good", "com.example.bad"}) {
            // The two jobs differ only in their label, so a different outcome can only come from
            // what the case has spoiled.
            JobDescription job{label, "/Library/PrivilegedHelperTools/none", {label}};
            ASSERT_TRUE(job.propertyList().write(JobDescription::jobPath(label)));
            // Set outright, so the umask of the test run cannot make a file writable and spoil the
            // good job.
            fs::permissions(JobDescription::jobPath(label), fs::perms(0644));
        }
        c.plant(temp, JobDescription::jobPath("com.example.bad"));
        const fs::path log = temp / "/launchd.log";
        LaunchdStandIn launchd;
        ASSERT_TRUE(launchd.start(log.string())) << c.what;
        // A job that was refused still gets an answer, with loaded false. No answer at all would
        // mean that launchd itself had given up.
        const auto bad = Launchd::jobStatus("com.example.bad");
        const auto good = Launchd::jobStatus("com.example.good");
        // Stopped before any ASSERT can leave the test and before the log is read, so that the log
        // is complete.
        launchd.stop();
        ASSERT_TRUE(bad && good) << c.what;
        EXPECT_FALSE(bad->loaded) << c.what;
        EXPECT_EQ(good->loaded, c.goodLoads) << c.what;
        const std::string told = readAll(log);
        EXPECT_NE(told.find(c.told), std::string::npos) << c.what << ": " << told;
        if (fs::exists(temp / "/private/secret")) {
            // Only the last case plants this file. Its mode is unchanged, so launchd did not act
            // through the link, and the link is still there, so it was not replaced by a socket
            // either.
            EXPECT_EQ(fs::status(temp / "/private/secret").permissions(), fs::perms(0600)) << c.what;
            EXPECT_TRUE(fs::is_symlink(temp / "/var/run/launchd/services/com.example.bad")) << c.what;
        }
    }
}

// Loads a job a second time while its folder of sockets is open to others, once without and once
// with the sticky bit. Each time the load must fail, and both the job and its old socket must
// still be in use.
TEST_F(LaunchdTest, ALoadThatFailsLeavesTheJobAsItWas) {
    const fs::path services = HostPaths::resolve("/var/run/launchd/services");
    const fs::perms modes[] = {fs::perms(0777), fs::perms(01777)};
    for (const auto mode : modes) {
        fs::permissions(services, mode);
        std::string error;
        EXPECT_FALSE(Launchd::loadJob("com.example.missing", error)) << "mode " << std::oct << int(mode);
        EXPECT_NE(error.find("refused the socket"), std::string::npos) << error;
        // The folder is put in order again before the next step, because the load at the end can
        // only work in a folder that root alone may change.
        fs::permissions(services, fs::perms(0755));
        const auto status = Launchd::jobStatus("com.example.missing");
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->loaded) << "the job went with the failed load";
        const int client =
            connectUnixSocket(HostPaths::resolve("/var/run/launchd/services/com.example.missing"));
        // Connecting proves more than that the name exists: something must still be listening on
        // the old socket.
        EXPECT_GE(client, 0) << "the job's socket went with the failed load";
        if (client >= 0) ::close(client);
    }
    // A load that works puts the new socket in the old one's place.
    std::string error;
    EXPECT_TRUE(Launchd::loadJob("com.example.missing", error)) << error;
    EXPECT_TRUE(fs::is_socket(services / "com.example.missing"));
    // Neither the failed loads nor the good one may leave an entry with ".binding" in its name
    // beside the sockets.
    for (const auto& e : fs::directory_iterator(services))
        EXPECT_EQ(e.path().filename().string().find(".binding"), std::string::npos) << e.path();
}

// launchd runs a job's program as root: whoever could change it, or a folder above it, would run
// what they like as root.
TEST(LaunchdTrustTest, AProgramIsRunOnlyWhereRootAloneCanChangeIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files other owners needs root";
    struct Case {
        const char* what;
        // Changes the owner, the mode or the kind of the program or a folder above it, once the
        // program is in place and could be run.
        std::function<void(const fs::path& program)> plant;
        const char* told; // what the log says of it; nothing when the program runs
    };
    // The first case spoils nothing. It shows that the setup does run the program, without which
    // the other cases would pass even if nothing were ever started.
    const Case cases[] = {
        {"root's program in root's folders", [](const fs::path&) {}, nullptr},
        {"a folder of programs a group of others may write",
         [](const fs::path& program) {
             // Root remains the owner and others get no write permission. Write permission for a
             // group other than root's must be enough for a refusal.
             ASSERT_EQ(::chown(program.parent_path().c_str(), 0, unprivileged::gid), 0);
             fs::permissions(program.parent_path(), fs::perms(0775));
         },
         "which others than root may change"},
        {"a folder above the programs of another user",
         [](const fs::path& program) {
             // This is /opt, two levels above the program; the folder that holds the program stays
             // root's.
             ASSERT_EQ(
                 ::chown(program.parent_path().parent_path().c_str(), unprivileged::uid, unprivileged::gid),
                 0);
         },
         "which others than root may change"},
        {"a program of another user",
         [](const fs::path& program) {
             ASSERT_EQ(::chown(program.c_str(), unprivileged::uid, unprivileged::gid), 0);
         },
         "others than root may change it"},
        {"a program others may write",
         [](const fs::path& program) { fs::permissions(program, fs::perms(0777)); },
         "others than root may change it"},
        {"a link to a program",
         [](const fs::path& program) {
             // The real program lies in the same folder and is still root's, so the link alone is
             // the reason for the refusal.
             const fs::path real = program.parent_path() / "real-tool";
             fs::rename(program, real);
             fs::create_symlink(real, program);
         },
         "it is no regular file"},
    };
    for (const auto& c : cases) {
        TempRoot temp;
        const std::string label = "com.example.tool";
        JobDescription job{label, "/opt/tools/tool", {label}};
        fs::create_directories(JobDescription::launchDaemonsFolder());
        ASSERT_TRUE(job.propertyList().write(JobDescription::jobPath(label)));
        fs::permissions(JobDescription::jobPath(label), fs::perms(0644));
        // The job file names the path as the job knows it. The test needs the place it has inside
        // the temporary root.
        const fs::path program = HostPaths::resolve(job.program);
        const fs::path ran = temp / "/ran";
        fs::create_directories(program.parent_path());
        // Started again for as long as the client waits: each run adds a line.
        std::ofstream(program) << "#!/bin/sh\nid -u >> " << ran.string() << "\n";
        // Set before the case is applied, since a case may change the mode again and must have the
        // last word.
        fs::permissions(program, fs::perms(0755));
        c.plant(program);

        const fs::path log = temp / "/launchd.log";
        LaunchdStandIn launchd;
        ASSERT_TRUE(launchd.start(log.string())) << c.what;
        // The waiting client is what makes launchd start the program, so the connection stays open
        // until the wait below is over.
        const int client = connectUnixSocket(HostPaths::resolve("/var/run/launchd/services/" + label));
        ASSERT_GE(client, 0) << c.what;
        // Waits for at most 100 times 20 ms, two seconds. A good program ends the wait as soon as
        // its file appears; a refused one is given the full time in which it must not run.
        for (int i = 0; i < 100 && !fs::exists(ran); ++i)
            std::this_thread::sleep_for(20ms);
        // The shell creates the file before id has written to it, so its existence does not mean
        // that the line is there yet.
        if (!c.told) std::this_thread::sleep_for(100ms);
        ::close(client);
        launchd.stop();
        const std::string told = readAll(log);
        if (c.told) {
            EXPECT_FALSE(fs::exists(ran)) << c.what << ": it ran as user " << readAll(ran);
            EXPECT_NE(told.find(c.told), std::string::npos) << c.what << ": " << told;
        } else {
            // Compares only the first line, because the program may have run more than once. A
            // user id such as 1000 would give "10" here and not "0" with a line break.
            EXPECT_EQ(readAll(ran).substr(0, 2), "0\n") << c.what << ": " << told;
        }
    }
}

// The launch-daemons folder also holds other programs' lists, some of which describe no job (an
// application's leftover): a first start passes over them without a word, while a list that does
// not parse is named.
TEST(LaunchdStartTest, AListThatDescribesNoJobIsPassedOverWithoutAWord) {
    TempRoot temp;
    fs::create_directories(JobDescription::launchDaemonsFolder());
    JobDescription good{"com.example.good", "/Library/PrivilegedHelperTools/none", {"com.example.good"}};
    ASSERT_TRUE(good.propertyList().write(JobDescription::jobPath(good.label)));
    // This list parses without trouble but has neither a label nor a program, so there is no job
    // in it.
    const std::string noJob = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                              "\t<key>launchAfterInstallation</key>\n\t<false/>\n</dict>\n</plist>\n";
    std::ofstream(JobDescription::jobPath("com.vaultkeeper.app.helper")) << noJob;
    // Cut off in the middle of a key, so this one cannot be parsed and must be named in the log.
    std::ofstream(JobDescription::jobPath("com.example.broken")) << "<plist><dict><key>";
    // All three get the same mode, so that a difference between them comes from their content and
    // not from their permissions.
    for (const char* label : {"com.example.good", "com.vaultkeeper.app.helper", "com.example.broken"})
        fs::permissions(JobDescription::jobPath(label), fs::perms(0644));
    const fs::path log = temp / "/launchd.log";
    LaunchdStandIn launchd;
    ASSERT_TRUE(launchd.start(log.string()));
    const auto loaded = Launchd::jobStatus(good.label);
    launchd.stop();
    ASSERT_TRUE(loaded);
    // The good job has to load although both other lists lie in the same folder.
    EXPECT_TRUE(loaded->loaded);
    const std::string told = readAll(log);
    // The name must not occur anywhere in the log, not even in a harmless remark.
    EXPECT_EQ(told.find("vaultkeeper"), std::string::npos) << told;
    EXPECT_NE(told.find("com.example.broken.plist does not parse"), std::string::npos) << told;
}
