/*
 * Checks the replaceable shared workspace, its reveal request over D-Bus and its list of running
 * processes. The reveal test starts a private bus, serves a fake file manager on it from a second
 * thread, points the environment at that bus and compares the URIs that arrive. The process tests
 * build a small "proc" folder under a temporary host root, so the expected lists do not depend on
 * what the machine is running.
 */
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TempRoot.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Writes calls down and reports success without carrying them out. The list is borrowed and must
// outlive the recorder.
struct Recorder : Workspace {
    std::vector<std::string>* calls;
    explicit Recorder(std::vector<std::string>* c) : calls(c) {}
    bool selectFile(const std::string& path, const std::string&) override {
        calls->push_back("select " + path);
        return true;
    }
    bool open(const std::string& url) override {
        calls->push_back("open " + url);
        return true;
    }
};
} // namespace

TEST(Workspace, TestsReplaceTheSharedWorkspace) {
    std::vector<std::string> calls;
    Workspace::setShared(std::make_unique<Recorder>(&calls));
    EXPECT_TRUE(Workspace::shared().selectFile("/tmp/x", ""));
    EXPECT_TRUE(Workspace::shared().open("https://example.com"));
    EXPECT_EQ(calls, (std::vector<std::string>{"select /tmp/x", "open https://example.com"}));
    // The recorder points at the local `calls`, so it must not stay installed past this test.
    Workspace::setShared(nullptr);
}

TEST(Workspace, RevealingAMissingItemFailsWithoutStartingAViewer) {
    EXPECT_FALSE(Workspace::shared().selectFile("/nonexistent/tidvel/item", ""));
    EXPECT_FALSE(Workspace::shared().selectFile("", ""));
}

namespace {

// A session bus of the test's own, with a file manager on it that notes what it was asked to show.
class PrivateBus {
public:
    // Starts the daemon and waits for the address it prints. If the pipe or the fork fails, or the
    // daemon ends without printing, `address` stays empty, which the test checks.
    PrivateBus() {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        // The child's standard output becomes the pipe. If the daemon cannot be started, _exit
        // ends the child without running the exit handlers it copied from the test process.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--print-address=1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent's write end has to be closed by now, or read would never see the end of the
        // pipe when the daemon dies. One read may bring only part of the line, so pieces are
        // gathered up to the newline.
        char buffer[512];
        std::string line;
        ssize_t n;
        while (line.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        address = line.substr(0, line.find('\n'));
    }
    ~PrivateBus() {
        // The pid is still -1 if the pipe or the fork failed, and kill with -1 would signal every
        // process it may reach. Waiting afterwards reaps the daemon, so no zombie is left.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::string address;

private:
    pid_t pid_ = -1;
};

// Receives raw messages on the serving thread. `shown` has no lock, so it may be read only once
// that thread has stopped.
class FakeFileManager : public QDBusVirtualObject {
public:
    std::vector<std::string> shown; // every URI of every ShowItems call
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems")
            return false;
        // With no arguments value(0) is an invalid variant, which becomes an empty list, so the
        // loop does nothing.
        for (const QString& uri : message.arguments().value(0).toStringList())
            shown.push_back(uri.toStdString());
        // Without a reply, a caller that blocks on the call would sit there until its timeout.
        connection.send(message.createReply());
        return true;
    }
};

} // namespace

// Reveal asks the desktop's file manager to show the item selected, by its file URL.
TEST(Workspace, RevealAsksTheFileManagerOverTheSessionBus) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
    TempRoot root;
    const auto item = root.writeFile("/Users/a/Library/Caches/My Cache/data.db", "x");

    // The manager gets an event loop of its own: selectFile runs on the test's thread, which could
    // not also serve the request while waiting for the answer.
    QThread serving;
    FakeFileManager manager;
    manager.moveToThread(&serving);
    serving.start();
    QDBusConnection server =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address), "fake-file-manager");
    ASSERT_TRUE(server.isConnected());
    ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
    ASSERT_TRUE(server.registerService("org.freedesktop.FileManager1"));

    ScopedEnvironment environment({}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address}});
    EXPECT_TRUE(Workspace::shared().selectFile(item.string(), ""));
    // The thread must end before `shown` is read and before the manager and the QThread, both
    // locals, are destroyed.
    serving.quit();
    serving.wait();
    server.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("fake-file-manager");
    EXPECT_EQ(manager.shown, std::vector<std::string>{URL::fileURLWithPath(item.string()).absoluteString()});
    // The line above builds its expected value with the project's own URL type; this one pins the
    // encoding by itself, with the space in "My Cache" sent as %20.
    EXPECT_NE(manager.shown.front().find("My%20Cache/data.db"), std::string::npos);
}

namespace {

// A process list shaped like /proc: one folder per process with the executable's name in "comm".
class RunningApplicationsTest : public ::testing::Test {
protected:
    // An empty `comm` makes the folder without the file, which gives a process whose name cannot
    // be read. The newline is there as in the real file, so the tests also show that it is
    // stripped.
    void process(std::int64_t pid, const std::string& comm) {
        const std::filesystem::path folder = root.path() / "proc" / std::to_string(pid);
        std::filesystem::create_directories(folder);
        if (!comm.empty()) std::ofstream(folder / "comm") << comm << "\n";
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const RunningApplication& app : Workspace().runningApplications())
            out.push_back(app.localizedName.value_or("<none>"));
        return out;
    }

    // Must stand before `scope`, which is built from its path. Members are destroyed in reverse,
    // so the scope ends before the folder's owner does.
    TempRoot root;
    HostRoot::Scope scope{root.path().string()};
};

TEST_F(RunningApplicationsTest, BrowsersGoByTheirMacNamesAndEveryOtherProcessByItsOwn) {
    struct Case {
        const char* executable;
        const char* name;
    };
    // "chrome_crashpad" keeps its name although it begins with "chrome": the whole name has to
    // match, not a prefix.
    const Case cases[] = {
        {"chrome", "Google Chrome"},    {"google-chrome", "Google Chrome"},
        {"chromium", "Google Chrome"},  {"firefox", "Firefox"},
        {"firefox-esr", "Firefox"},     {"firefox-bin", "Firefox"},
        {"Safari", "Safari"},           {"chrome_crashpad", "chrome_crashpad"},
        {"Web Content", "Web Content"}, {"bash", "bash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Workspace::applicationName(c.executable), c.name) << c.executable;

    // Made out of order, because the list must be sorted by number: 9, 40, 812, 1200. Sorted as
    // text, 1200 would come first.
    process(812, "firefox-esr");
    process(9, "bash");
    process(40, "");
    process(1200, "chrome");
    // A folder whose name is not a number is no process and must not add an entry.
    std::filesystem::create_directories(root.path() / "proc/self");
    EXPECT_EQ(names(), (std::vector<std::string>{"bash", "<none>", "Firefox", "Google Chrome"}))
        << "in process order; a process without a readable name has none";
    std::vector<std::int64_t> pids;
    for (const RunningApplication& app : Workspace().runningApplications())
        pids.push_back(app.processIdentifier);
    EXPECT_EQ(pids, (std::vector<std::int64_t>{9, 40, 812, 1200}));
}

// The kernel cuts a process's name to 15 bytes ("chromium-browse"): a program goes by its file,
// the exe link's or the command line's first word, and a program inside bundles by the innermost.
TEST_F(RunningApplicationsTest, AProgramGoesByItsFileAndItsInnermostBundle) {
    const std::string helper =
        "/Applications/Runner.app/Contents/Library/LoginItems/Runner Helper.app/Contents/MacOS/Runner Helper";
    struct Case {
        std::int64_t pid;
        const char* comm;
        std::string exe;     // the link's target; none when empty
        std::string cmdline; // NUL-separated words
        const char* name;
        std::string path;
    };
    // Process 21 has no exe link, so its path comes from the command line. Its length is given
    // because a plain literal would stop at the first NUL: 39 bytes of path, a NUL, 10 bytes of
    // option and a NUL make 51.
    const Case cases[] = {
        {20, "chromium-browse", "/usr/lib/chromium/chromium-browser", "", "Google Chrome",
         "/usr/lib/chromium/chromium-browser"},
        {21, "google-chrome-s", "", std::string("/opt/google/chrome/google-chrome-stable\0--type=gpu\0", 51),
         "Google Chrome", "/opt/google/chrome/google-chrome-stable"},
        {22, "Runner Helper", helper, "", "Runner Helper", helper},
        {23, "firefox-esr", "/usr/lib/firefox-esr/firefox-esr", "", "Firefox",
         "/usr/lib/firefox-esr/firefox-esr"},
    };
    for (const Case& c : cases) {
        process(c.pid, c.comm);
        const std::filesystem::path folder = root.path() / "proc" / std::to_string(c.pid);
        // The link only stores the text, so the target need not exist; the expected path is that
        // text.
        if (!c.exe.empty()) std::filesystem::create_symlink(c.exe, folder / "exe");
        std::ofstream(folder / "cmdline") << c.cmdline;
    }
    const std::vector<RunningApplication> apps = Workspace().runningApplications();
    // Asserted, not just expected, because the loop below uses the same index for both lists. The
    // cases are written in pid order for that reason.
    ASSERT_EQ(apps.size(), std::size(cases));
    for (std::size_t i = 0; i < apps.size(); ++i) {
        EXPECT_EQ(apps[i].processIdentifier, cases[i].pid);
        EXPECT_EQ(apps[i].localizedName, std::optional<std::string>(cases[i].name)) << cases[i].pid;
        EXPECT_EQ(apps[i].executablePath, std::optional<std::string>(cases[i].path)) << cases[i].pid;
    }
}

// The fixture makes no "proc" folder until a test adds a process, so here the folder itself is
// absent.
TEST_F(RunningApplicationsTest, NoProcessListMeansNoApplications) {
    EXPECT_TRUE(Workspace().runningApplications().empty());
}

} // namespace
