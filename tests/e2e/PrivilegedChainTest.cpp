// The three programs together: this test stands for Tidvel and drives XPCUtil; Courier is spawned
// from the built bundle on first use; Warden is installed by the kit into a temporary root and
// started on demand by the launchd stand-in.

#include "Warden/HelperProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/XPCUtil.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/launchd/AdmittedUsers.hpp"
#include "platform/launchd/JobDescription.hpp"
#include "platform/launchd/Launchd.hpp"
#include "platform/launchd/PrivilegedHelperKit.hpp"
#include "platform/xpc/UnixSocket.hpp"
#include "platform/xpc/XPCConnectionImpl.hpp"
#include "tests/support/AdmitUser.hpp"
#include "tests/support/LaunchdStandIn.hpp"
#include "tests/support/LinkSwapper.hpp"
#include "tests/support/ListedStamp.hpp"
#include "tests/support/NameTrader.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <grp.h>
#include <iterator>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
const std::string kWarden = "com.korvan.Tidvel.Warden";

// The file URL string of a path, made by the system's one encoder.
std::string fileURL(const std::string& path) {
    return URL::fileURLWithPath(path).absoluteString();
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Run as a program of its own (see the test of bad frames): talks raw bytes to Warden.
int rawClient() {
    auto open = [] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = xpcMachServiceSocketPath(kWarden);
        path.copy(addr.sun_path, path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return fd;
    };
    int failures = 0;
    // A well-formed call is answered: this client is admitted.
    XPCMessage version;
    version.selector = "getVersionWithReply:";
    version.replyId = 1;
    int fd = open();
    auto frame = XPCCodec::encode(version);
    ::send(fd, frame->bytes.data(), frame->bytes.size(), MSG_NOSIGNAL);
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= static_cast<ssize_t>(XPCCodec::kHeaderSize) ||
        std::string(buf, static_cast<std::size_t>(n)).find("1.4") == std::string::npos) {
        std::printf("raw client: no version reply\n");
        ++failures;
    }
    ::close(fd);

    XPCMessage wrongTypes;
    wrongTypes.selector = "operationFilesWithUrls:progress:kind:";
    wrongTypes.arguments = {XPCValue("not a list"), XPCValue(), XPCValue(std::int64_t{1})};
    XPCMessage unknown;
    unknown.selector = "formatDisk:";
    unknown.arguments = {XPCValue("/")};
    const std::string good = XPCCodec::encode(version)->bytes;
    const std::string cases[] = {
        std::string("\x10\x00\x00\x00\x00\x00\x00\x00garbage-garbage!", 24),
        std::string("\xff\xff\xff\x7f\x00\x00\x00\x00", 8),
        good.substr(0, good.size() - 3),
        XPCCodec::encode(wrongTypes)->bytes,
        XPCCodec::encode(unknown)->bytes,
    };
    for (const auto& bytes : cases) {
        fd = open();
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Only the truncated frame needs the end of the stream to be seen as cut short.
        if (&bytes == &cases[2]) ::shutdown(fd, SHUT_WR);
        n = ::read(fd, buf, sizeof buf);
        if (!(n == 0 || (n < 0 && errno == ECONNRESET))) {
            std::printf("raw client: a bad frame was not refused (read %zd)\n", n);
            ++failures;
        }
        ::close(fd);
    }
    return failures == 0 ? 0 : 1;
}

int connectToWarden() {
    return connectUnixSocket(xpcMachServiceSocketPath(kWarden));
}

// Asks Warden to delete the paths listed in a file, reports through a proxy, and never reads.
int stalledClient(const std::string& listFile) {
    std::vector<std::string> urls;
    std::ifstream in(listFile);
    for (std::string line; std::getline(in, line);)
        urls.push_back(URL::fileURLWithPath(line).absoluteString());
    XPCMessage m;
    m.selector = "operationFilesWithUrls:progress:kind:";
    m.arguments = {XPCValue::strings(urls), XPCValue(XPCProxyReference{1}), XPCValue(std::int64_t{1})};
    auto frame = XPCCodec::encode(m);
    int fd = connectToWarden();
    if (!frame || fd < 0) return 1;
    if (sendWithDescriptors(fd, frame->bytes, {}, {}, false).failed) return 1;
    std::printf("sent\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Opens as many connections to Warden as it can, up to `count`, and holds them.
int hoarder(int count) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> held;
    for (int i = 0; i < count; ++i) {
        int fd = connectToWarden();
        if (fd < 0) break;
        held.push_back(fd);
    }
    std::printf("held %zu\n", held.size());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Run as a program of its own: asks Warden for its version; 0 when it answered, 3 when it closed
// the connection instead.
int versionClient() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = xpcMachServiceSocketPath(kWarden);
    path.copy(addr.sun_path, path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 2;
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    XPCMessage version;
    version.selector = "getVersionWithReply:";
    version.replyId = 1;
    auto frame = XPCCodec::encode(version);
    ::send(fd, frame->bytes.data(), frame->bytes.size(), MSG_NOSIGNAL);
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    return n > static_cast<ssize_t>(XPCCodec::kHeaderSize) ? 0 : 3;
}

// Run as a program of its own, by a user: asks Warden to delete one item as Courier does (the
// endpoint first, then the request on a connection of its own); 0 when the request succeeded, 1
// when it failed, 2 when no report came.
int deleteClient(const std::string& path, bool stamped) {
    class Report : public DeleteFilesProgressProtocol {
    public:
        void installFail(const std::string&) override { end(false); }
        void processed(const std::string&, std::int64_t) override {}
        void finished(bool result, const std::vector<std::string>&) override { end(result); }
        void end(bool result) {
            std::lock_guard lock(m_);
            if (!ended_) result_ = result;
            ended_ = true;
            cv_.notify_all();
        }
        int wait() {
            std::unique_lock lock(m_);
            if (!cv_.wait_for(lock, 120s, [&] { return ended_; })) return 2;
            return result_ ? 0 : 1;
        }

    private:
        std::mutex m_;
        std::condition_variable cv_;
        bool ended_ = false, result_ = false;
    };
    auto control = XPCConnection::machServiceName(kWarden, XPCConnection::privileged);
    control.setRemoteObjectInterface(HelperProtocol::interface());
    control.resume();
    auto endpoint = std::make_shared<std::promise<std::optional<XPCListenerEndpoint>>>();
    auto once = std::make_shared<std::once_flag>();
    const auto answer = [endpoint, once](std::optional<XPCListenerEndpoint> e) {
        std::call_once(*once, [&] { endpoint->set_value(std::move(e)); });
    };
    auto helper =
        control.remoteObjectProxyWithErrorHandler<HelperProtocol>([answer](const XPCError&) { answer({}); });
    if (!helper) return 2;
    helper->connectWithEndpointReply([answer](XPCListenerEndpoint e) { answer(std::move(e)); });
    auto reached = endpoint->get_future();
    if (reached.wait_for(60s) != std::future_status::ready) return 2;
    const auto at = reached.get();
    if (!at || !at->isValid()) return 2;
    auto operation = XPCConnection::listenerEndpoint(*at);
    operation.setRemoteObjectInterface(HelperProtocol::interfaceWithProgress());
    operation.resume();
    auto report = std::make_shared<Report>();
    auto request = operation.remoteObjectProxyWithErrorHandler<HelperProtocol>(
        [report](const XPCError&) { report->end(false); });
    if (!request) return 2;
    // As the app sends it, with what its scan listed, unless told not to.
    const std::vector<std::string> stamps = {stamped ? listedStamp(path).text() : std::string()};
    request->operationFiles({URL::fileURLWithPath(path, true).absoluteString()}, stamps, report, 1);
    return report->wait();
}

// The socket an attacker aims at: Warden's, or the launchd stand-in's control socket.
std::string targetSocket(const std::string& name) {
    return name == "control" ? Launchd::controlSocketPath() : xpcMachServiceSocketPath(kWarden);
}

// Connects to a socket and closes again, without end, from several processes of its own (the
// cap on what one process may hold then does not apply); they end with it.
[[noreturn]] void knocker(const std::string& path) {
    const pid_t self = ::getpid();
    for (int i = 0; i < 16; ++i) {
        if (::fork() != 0) continue;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self) ::_exit(0);
        for (;;) {
            int fd = connectUnixSocket(path);
            // Nobody listens there yet.
            if (fd < 0) std::this_thread::sleep_for(1ms);
            ::close(fd);
        }
    }
    for (;;)
        ::pause();
}

// Holds `count` idle connections to a socket, opening a new one for each that is closed on it.
[[noreturn]] void holder(const std::string& path, std::size_t count) {
    std::vector<pollfd> held;
    for (;;) {
        while (held.size() < count) {
            int fd = connectUnixSocket(path);
            if (fd < 0) break;
            held.push_back({fd, POLLIN, 0});
        }
        if (held.size() < count) std::this_thread::sleep_for(1ms);
        ::poll(held.data(), held.size(), 100);
        for (std::size_t i = held.size(); i-- > 0;)
            if (held[i].revents) {
                ::close(held[i].fd);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            }
    }
}

// The version Warden answers its client with; empty when it does not answer.
std::string wardenVersion() {
    const int fd = connectToWarden();
    if (fd < 0) return "";
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    XPCMessage call;
    call.selector = "getVersionWithReply:";
    call.replyId = 1;
    const std::string frame = XPCCodec::encode(call)->bytes;
    ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        in.append(buf, static_cast<std::size_t>(n));
        auto header = XPCCodec::readHeader(in);
        if (header && in.size() >= XPCCodec::kHeaderSize + header->payloadSize) {
            ::close(fd);
            auto reply =
                XPCCodec::decode(std::string_view(in).substr(XPCCodec::kHeaderSize, header->payloadSize), {});
            return reply && !reply->arguments.empty() && reply->arguments[0].type() == XPCValue::Type::String
                       ? reply->arguments[0].string()
                       : "";
        }
    }
    ::close(fd);
    return "";
}

// Opens `count` connections to Warden and on each sends all but the end of a frame as large as
// the cap allows, then holds them.
[[noreturn]] void announcer(std::size_t count) {
    XPCMessage call;
    call.selector = "getVersionWithReply:";
    call.replyId = 1;
    call.arguments = {XPCValue(std::string(XPCCodec::kMaxPayloadSize - 1024, 'x'))};
    const std::string frame = XPCCodec::encode(call)->bytes;
    const std::string most = frame.substr(0, frame.size() - 100);
    std::vector<int> held;
    for (std::size_t i = 0; i < count; ++i) {
        int fd = connectToWarden();
        if (fd < 0) continue;
        // What Warden takes now; the rest waits in the socket.
        std::size_t at = 0;
        for (int quiet = 0; at < most.size() && quiet < 50;) {
            const ssize_t n = ::send(fd, most.data() + at, most.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) {
                ++quiet;
                std::this_thread::sleep_for(10ms);
                continue;
            }
            quiet = 0;
            at += static_cast<std::size_t>(n);
        }
        held.push_back(fd);
    }
    for (;;)
        ::pause();
}

[[maybe_unused]] const int kRawClient = [] {
    if (const char* mode = std::getenv("TIDVEL_E2E_RAW_CLIENT")) {
        const std::string m = mode;
        if (m.rfind("stall:", 0) == 0) ::_exit(stalledClient(m.substr(6)));
        if (m.rfind("hoard:", 0) == 0) ::_exit(hoarder(std::atoi(m.c_str() + 6)));
        if (m.rfind("knock:", 0) == 0) knocker(targetSocket(m.substr(6)));
        if (m.rfind("announce:", 0) == 0) announcer(std::stoul(m.substr(9)));
        if (m.rfind("delete:", 0) == 0) ::_exit(deleteClient(m.substr(7), true));
        if (m.rfind("delete-unstamped:", 0) == 0) ::_exit(deleteClient(m.substr(17), false));
        if (m == "version") {
            std::printf("%s\n", wardenVersion().c_str());
            std::fflush(stdout);
            ::_exit(0);
        }
        if (m.rfind("hold:", 0) == 0) {
            const auto colon = m.find(':', 5);
            holder(targetSocket(m.substr(5, colon - 5)), std::stoul(m.substr(colon + 1)));
        }
        ::_exit(rawClient());
    }
    if (std::getenv("TIDVEL_E2E_VERSION_CLIENT")) ::_exit(versionClient());
    return 0;
}();

// This test program placed in a bundle that carries Courier's identifier, which the peer check
// admits by its bundle; every user may run it.
std::string fakeCourier(const TempRoot& root) {
    fs::permissions(root.path(), fs::perms(0755));
    const fs::path contents = root / "/Fake/Courier.xpc/Contents";
    fs::create_directories(contents / "MacOS");
    fs::copy_file("/proc/self/exe", contents / "MacOS/client", fs::copy_options::overwrite_existing);
    fs::permissions(contents / "MacOS/client", fs::perms(0755));
    PropertyList info{PropertyList::Dictionary{}};
    info.set("CFBundleIdentifier", "com.korvan.Tidvel.Courier");
    info.set("CFBundleExecutable", "client");
    info.write((contents / "Info.plist").string());
    return (contents / "MacOS/client").string();
}

// The Courier this process spawned for the root it works on now (an earlier test's root has its
// own).
pid_t courierChild() {
    const char* at = std::getenv("TIDVEL_ROOT");
    const std::string root = std::string("TIDVEL_ROOT=") + (at ? at : "");
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string comm = readAll(entry.path() / "comm");
        std::string stat = readAll(entry.path() / "stat");
        // Fields after the command's closing parenthesis: state, then the parent's id.
        auto close = stat.rfind(')');
        if (comm != "Courier\n" || close == std::string::npos) continue;
        int parent = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != ::getpid())
            continue;
        const std::string environment = readAll(entry.path() / "environ");
        if (environment.find(std::string(1, '\0') + root + '\0') != std::string::npos ||
            environment.rfind(root + '\0', 0) == 0)
            return static_cast<pid_t>(std::stoi(name));
    }
    return -1;
}

// Runs a program as a user, with one variable set; gives its exit status, or -1.
int runAs(uid_t uid, const std::string& exe, const char* variable) {
    pid_t child = ::fork();
    if (child == 0) {
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::setenv(variable, "1", 1);
        ::execl(exe.c_str(), exe.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Recorder : public DeleteFilesProgressProtocol {
public:
    void installFail(const std::string& error) override {
        std::lock_guard lock(m_);
        events_.push_back("installFail " + error);
        ++terminal_;
        cv_.notify_all();
    }
    void processed(const std::string& url, std::int64_t size) override {
        std::lock_guard lock(m_);
        processed_.emplace_back(url, size);
        events_.push_back("processed");
        cv_.notify_all();
    }
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        std::lock_guard lock(m_);
        result_ = result;
        errorFiles_ = errorFiles;
        events_.push_back("finished");
        ++terminal_;
        cv_.notify_all();
    }
    bool waitForEnd(std::chrono::seconds limit = 60s) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return terminal_ > 0; });
    }
    int terminalCount() {
        std::lock_guard lock(m_);
        return terminal_;
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::pair<std::string, std::int64_t>> processed_;
    std::vector<std::string> events_;
    std::vector<std::string> errorFiles_;
    bool result_ = false;
    int terminal_ = 0;
};

class PrivilegedChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::geteuid(), 0u) << "the chain installs a root helper";
        ::setenv("TIDVEL_WARDEN_IDLE_SECONDS", "3", 1);
        Bundle::setMain(*Bundle::atPath(TIDVEL_BUNDLE_DIR));
        ASSERT_TRUE(launchd_.start()) << "launchd stand-in did not start";
    }
    void TearDown() override {
        for (pid_t c : clients_) {
            ::kill(c, SIGKILL);
            ::waitpid(c, nullptr, 0);
        }
        launchd_.stop();
    }

    std::shared_ptr<Recorder> run(const std::vector<std::string>& urls, XPCUtil::operaKind kind) {
        auto r = std::make_shared<Recorder>();
        switch (kind) {
        case XPCUtil::operaKind::delete_:
            FolderInfo::wardenDeleteFiles(urls, r);
            break;
        case XPCUtil::operaKind::shredder:
            FolderInfo::wardenShredFiles(urls, r);
            break;
        case XPCUtil::operaKind::move:
            FolderInfo::wardenMoveFiles(urls, r);
            break;
        }
        EXPECT_TRUE(r->waitForEnd()) << "no finished or installFail arrived";
        return r;
    }

    pid_t wardenPid() {
        auto s = Launchd::jobStatus(kWarden);
        return s ? s->pid : -1;
    }

    // Starts the fake Courier in a raw-client mode; its first line of output is returned once it
    // has written it.
    pid_t startRawClient(const std::string& mode, std::string& firstLine) {
        const std::string exe = fakeCourier(root_);
        int out[2];
        if (::pipe(out) != 0) return -1;
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], 1);
            ::setenv("TIDVEL_E2E_RAW_CLIENT", mode.c_str(), 1);
            ::execl(exe.c_str(), exe.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            firstLine.push_back(c);
        ::close(out[0]);
        return child;
    }

    // Starts the fake Courier `exe` in a raw-client mode as the unprivileged user, whom this
    // root's Warden was never installed for.
    pid_t startAttacker(const std::string& exe, const std::string& mode) {
        pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged::gid) != 0 ||
                ::setuid(unprivileged::uid) != 0)
                ::_exit(126);
            ::setenv("TIDVEL_E2E_RAW_CLIENT", mode.c_str(), 1);
            ::execl(exe.c_str(), exe.c_str(), nullptr);
            ::_exit(127);
        }
        clients_.push_back(child);
        return child;
    }

    // Files for a long list, written fast: one folder, numbered names of the given length.
    std::vector<std::string> manyFiles(const std::string& folder, int count, std::size_t nameLength = 12) {
        fs::path dir = root_.makeFolder(folder);
        std::vector<std::string> paths;
        paths.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::string name = std::to_string(i);
            name = std::string(nameLength > name.size() ? nameLength - name.size() : 0, 'n') + name;
            const std::string path = (dir / name).string();
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
            paths.push_back(path);
        }
        return paths;
    }

    TempRoot root_;
    LaunchdStandIn launchd_;
    std::vector<pid_t> clients_;
};
} // namespace

TEST_F(PrivilegedChainTest, DeletesShredsAndMovesThroughTheChain) {
    // Delete: files and a folder go; items that name nothing, or nothing absolute, fail as sent.
    auto file = root_.writeFile("/Users/u/Library/Caches/a b%41.txt", 1234);
    root_.writeFile("/Users/u/Library/Caches/Folder/inner/x.bin", 10);
    fs::create_symlink("/etc/hostname", root_ / "/Users/u/Library/Caches/Folder/link");
    const std::vector<std::string> urls = {
        fileURL(file.string()),
        fileURL((root_ / "/Users/u/Library/Caches/Folder").string()),
        fileURL((root_ / "/Users/u/Library/Caches/missing").string()),
        "file://relative/path",
        "file:///tmp/with%00nul",
        (root_ / "/Users/u/plain-path").string(),
    };
    auto r = run(urls, XPCUtil::operaKind::delete_);
    ASSERT_EQ(r->processed_.size(), 2u);
    EXPECT_EQ(r->processed_[0], (std::pair<std::string, std::int64_t>{urls[0], 1234}));
    EXPECT_EQ(r->processed_[1], (std::pair<std::string, std::int64_t>{urls[1], 0}))
        << "a folder has no file size";
    EXPECT_FALSE(r->result_);
    EXPECT_EQ(r->errorFiles_, (std::vector<std::string>{urls[2], urls[3], urls[4], urls[5]}));
    EXPECT_EQ(r->events_.back(), "finished");
    EXPECT_EQ(r->terminalCount(), 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(root_ / "/Users/u/Library/Caches/Folder"));
    EXPECT_TRUE(fs::exists("/etc/hostname")) << "a link is removed, not followed";

    // The kit installed Warden root-owned, with its job, and launchd started it on demand.
    struct stat st {};
    ASSERT_EQ(::stat(JobDescription::toolPath(kWarden).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0544u);
    EXPECT_TRUE(fs::exists(JobDescription::jobPath(kWarden)));
    EXPECT_GT(wardenPid(), 0);

    // Shred: the content is overwritten in place before the unlink (a descriptor held open still
    // reads the blocks; a second name would keep the file from being shredded), and both files are
    // reported.
    const std::size_t big = (3u << 20) + 5;
    auto victim = root_.writeFile("/Users/u/Documents/secret.bin", big);
    auto small = root_.writeFile("/Users/u/Documents/small.txt", "tiny");
    const std::string before = readAll(victim);
    const int held = ::open(victim.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    r = run({fileURL(victim.string()), fileURL(small.string())}, XPCUtil::operaKind::shredder);
    EXPECT_TRUE(r->result_);
    EXPECT_TRUE(r->errorFiles_.empty());
    ASSERT_EQ(r->processed_.size(), 2u);
    EXPECT_EQ(r->processed_[0].second, static_cast<std::int64_t>(big));
    EXPECT_FALSE(fs::exists(victim));
    std::string after(big + 1, '\0');
    after.resize(
        static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(held, after.data(), after.size(), 0))));
    ::close(held);
    root_.writeFile("/keep.bin", after);
    ASSERT_EQ(after.size(), big) << "overwritten to its length, not truncated";
    EXPECT_NE(after, before);
    EXPECT_EQ(after.find("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << "no trace of the old pattern";

    // Shred refuses what is not a regular file, and never writes through a link.
    fs::create_symlink(root_ / "/keep.bin", root_ / "/Users/u/Documents/alias");
    root_.makeFolder("/Users/u/Documents/Sub");
    const std::vector<std::string> refused = {fileURL((root_ / "/Users/u/Documents/alias").string()),
                                              fileURL((root_ / "/Users/u/Documents/Sub").string())};
    r = run(refused, XPCUtil::operaKind::shredder);
    EXPECT_FALSE(r->result_);
    EXPECT_EQ(r->errorFiles_, refused);
    EXPECT_TRUE(r->processed_.empty());
    EXPECT_EQ(readAll(root_ / "/keep.bin"), after);

    // Move into the " Display" sibling and back out again.
    auto item = root_.writeFile("/Library/Extensions/Plugins/item.plugin", 42);
    const std::string displayed = (root_ / "/Library/Extensions/Plugins Display/item.plugin").string();
    r = run({fileURL(item.string())}, XPCUtil::operaKind::move);
    EXPECT_TRUE(r->result_);
    EXPECT_EQ(r->errorFiles_, std::vector<std::string>{displayed});
    EXPECT_TRUE(fs::exists(displayed));
    EXPECT_FALSE(fs::exists(item));
    r = run({fileURL(displayed)}, XPCUtil::operaKind::move);
    EXPECT_TRUE(r->result_);
    EXPECT_EQ(r->errorFiles_, std::vector<std::string>{item.string()});
    EXPECT_TRUE(fs::exists(item));

    // An empty list ends at once, for every kind.
    for (auto kind : {XPCUtil::operaKind::delete_, XPCUtil::operaKind::shredder, XPCUtil::operaKind::move}) {
        r = run({}, kind);
        EXPECT_TRUE(r->result_);
        EXPECT_TRUE(r->errorFiles_.empty());
    }
}

// Each item's stamp crosses Tidvel, Courier and Warden beside it: what is no longer the item the
// scan listed (a new file saved under the name) stays and fails; what still is goes, and so does
// an item sent without a stamp.
TEST_F(PrivilegedChainTest, ADeleteWithStampsLeavesWhatChangedSinceTheScan) {
    const auto budget = root_.writeFile("/Users/u/Documents/budget.xlsx", 6000);
    const auto old = root_.writeFile("/Users/u/Documents/old.xlsx", 600);
    const auto plain = root_.writeFile("/Users/u/Documents/plain.txt", 60);
    const std::vector<std::string> urls = {fileURL(budget.string()), fileURL(old.string()),
                                           fileURL(plain.string())};
    const std::vector<std::string> stamps = {listedStamp(budget).text(), listedStamp(old).text(), ""};
    const auto saved = root_.writeFile("/Users/u/Documents/budget.new", 42);
    fs::rename(saved, budget);

    auto r = std::make_shared<Recorder>();
    FolderInfo::wardenDeleteFiles(urls, r, stamps);
    ASSERT_TRUE(r->waitForEnd());
    EXPECT_EQ(r->processed_,
              (std::vector<std::pair<std::string, std::int64_t>>{{urls[1], 600}, {urls[2], 60}}));
    EXPECT_FALSE(r->result_);
    EXPECT_EQ(r->errorFiles_, std::vector<std::string>{urls[0]});
    EXPECT_EQ(fs::file_size(budget), 42u);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(plain));
}

// Stamps are one per item or none: a list of two items with one stamp, or of one item with
// three, is refused whole, and every item fails as sent.
TEST_F(PrivilegedChainTest, AListWhoseStampsDoNotPairWithItsItemsIsRefusedWhole) {
    const auto a = root_.writeFile("/Users/u/Documents/a.txt", 10);
    const auto b = root_.writeFile("/Users/u/Documents/b.txt", 10);
    const std::string stamp = listedStamp(a).text();
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> requests = {
        {{fileURL(a.string()), fileURL(b.string())}, {stamp}},
        {{fileURL(a.string())}, {stamp, stamp, stamp}},
    };
    for (const auto& [urls, stamps] : requests) {
        auto r = std::make_shared<Recorder>();
        FolderInfo::wardenDeleteFiles(urls, r, stamps);
        ASSERT_TRUE(r->waitForEnd()) << urls.size() << " items";
        EXPECT_FALSE(r->result_) << urls.size() << " items";
        EXPECT_EQ(r->errorFiles_, urls) << urls.size() << " items";
        EXPECT_TRUE(r->processed_.empty()) << urls.size() << " items";
        EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << urls.size() << " items";
    }
}

TEST_F(PrivilegedChainTest, RequestsQueueSoEachDelegateGetsItsOwnCallbacks) {
    std::vector<std::shared_ptr<Recorder>> recorders;
    std::vector<fs::path> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(root_.writeFile("/Users/u/q/" + std::to_string(i), static_cast<std::size_t>(i + 1)));
        recorders.push_back(std::make_shared<Recorder>());
    }
    for (int i = 0; i < 5; ++i)
        FolderInfo::wardenDeleteFiles({fileURL(files[i].string())}, recorders[i]);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(recorders[i]->waitForEnd()) << i;
        ASSERT_EQ(recorders[i]->processed_.size(), 1u) << i;
        EXPECT_EQ(recorders[i]->processed_[0].first, fileURL(files[i].string()));
        EXPECT_EQ(recorders[i]->terminalCount(), 1);
    }
}

TEST_F(PrivilegedChainTest, WardenExitsWhenIdleAndIsStartedAgain) {
    auto a = root_.writeFile("/Users/u/a", 1);
    auto r = run({fileURL(a.string())}, XPCUtil::operaKind::delete_);
    EXPECT_TRUE(r->result_);
    const pid_t first = wardenPid();
    ASSERT_GT(first, 0);
    for (int i = 0; i < 300 && wardenPid() != 0; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(wardenPid(), 0) << "Warden did not exit when idle";

    auto b = root_.writeFile("/Users/u/b", 2);
    r = run({fileURL(b.string())}, XPCUtil::operaKind::delete_);
    EXPECT_TRUE(r->result_);
    EXPECT_EQ(r->processed_.size(), 1u);
    EXPECT_GT(wardenPid(), 0);
    EXPECT_NE(wardenPid(), first);
}

TEST_F(PrivilegedChainTest, WardenRefusesClientsThatAreNotCourierAndSurvivesBadFrames) {
    auto a = root_.writeFile("/Users/u/a", 1);
    run({fileURL(a.string())}, XPCUtil::operaKind::delete_);
    const pid_t warden = wardenPid();
    ASSERT_GT(warden, 0);

    // This test program is no Courier: its connection is closed before any request is served.
    auto c = XPCConnection::machServiceName(kWarden, XPCConnection::privileged);
    c.setRemoteObjectInterface(HelperProtocol::interface());
    std::mutex m;
    std::condition_variable cv;
    bool replied = false, failed = false;
    c.resume();
    c.remoteObjectProxyWithErrorHandler<HelperProtocol>([&](const XPCError&) {
         std::lock_guard lock(m);
         failed = true;
         cv.notify_all();
     })->getVersionWithReply([&](std::string) { replied = true; });
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, 10s, [&] { return failed; });
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(replied);
    c.invalidate();

    // The same program placed in a bundle that carries Courier's identifier is admitted; it then
    // sends malformed frames.
    const std::string exe = fakeCourier(root_);
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TIDVEL_E2E_RAW_CLIENT", "1", 1);
        ::execl(exe.c_str(), exe.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the raw client's lines above";

    EXPECT_EQ(wardenPid(), warden) << "Warden kept running";
    auto b = root_.writeFile("/Users/u/b", 2);
    auto r = run({fileURL(b.string())}, XPCUtil::operaKind::delete_);
    EXPECT_TRUE(r->result_);
}

TEST_F(PrivilegedChainTest, FailuresOfTheKitReachTheDelegateAsInstallFail) {
    // A bundle whose Warden is missing: Courier cannot install it.
    fs::path app = root_ / "/Applications/Tidvel.app";
    fs::create_directories(app);
    fs::copy(fs::path(TIDVEL_BUNDLE_DIR) / "Contents", app / "Contents", fs::copy_options::recursive);
    fs::remove(app / "Contents/Library/LaunchServices" / kWarden);
    Bundle::setMain(*Bundle::atPath(app.string()));
    auto a = root_.writeFile("/Users/u/a", 1);
    auto r = run({fileURL(a.string())}, XPCUtil::operaKind::delete_);
    EXPECT_EQ(r->events_, std::vector<std::string>{"installFail 1000"});
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(PrivilegedChainTest, RefusedAuthorisationReachesTheDelegate) {
    // Stands for the user cancelling the administrator prompt (the kit's test seam).
    ScopedEnvironment cancel({}, {{"TIDVEL_TEST_AUTHORIZATION", "cancel"}});
    auto a = root_.writeFile("/Users/u/a", 1);
    auto r = run({fileURL(a.string())}, XPCUtil::operaKind::delete_);
    EXPECT_EQ(r->events_, std::vector<std::string>{"installFail 1021"});
    EXPECT_FALSE(fs::exists(JobDescription::toolPath(kWarden)));
}

TEST_F(PrivilegedChainTest, ALostRequestEndsWithOneFinalReport) {
    struct Case {
        const char* what;
        bool killCourier; // else Warden
    };
    const Case cases[] = {{"Courier killed", true}, {"Warden killed", false}};
    int round = 0;
    for (const auto& c : cases) {
        const auto paths = manyFiles("/Users/u/lost" + std::to_string(round++), 30000);
        std::vector<std::string> urls;
        for (const auto& p : paths)
            urls.push_back(fileURL(p));
        auto r = std::make_shared<Recorder>();
        FolderInfo::wardenDeleteFiles(urls, r);
        {
            std::unique_lock lock(r->m_);
            ASSERT_TRUE(
                r->cv_.wait_for(lock, 60s, [&] { return !r->processed_.empty() || r->terminal_ > 0; }));
            ASSERT_EQ(r->terminal_, 0) << c.what << ": the request ended before it could be cut short";
        }
        const pid_t victim = c.killCourier ? courierChild() : wardenPid();
        ASSERT_GT(victim, 0) << c.what;
        ::kill(victim, SIGKILL);
        ASSERT_TRUE(r->waitForEnd()) << c.what << ": no final report";
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(r->terminalCount(), 1) << c.what;
        EXPECT_EQ(r->events_.back(), "finished") << c.what;
        EXPECT_FALSE(r->result_) << c.what;

        // The chain is there again for the next request.
        auto next = root_.writeFile("/Users/u/next" + std::to_string(round), 3);
        auto after = run({fileURL(next.string())}, XPCUtil::operaKind::delete_);
        EXPECT_TRUE(after->result_) << c.what;
        EXPECT_FALSE(fs::exists(next)) << c.what;
    }
}

TEST_F(PrivilegedChainTest, AClientThatStopsReadingIsDroppedAndWardenStillExitsWhenIdle) {
    auto a = root_.writeFile("/Users/u/a", 1);
    ASSERT_TRUE(run({fileURL(a.string())}, XPCUtil::operaKind::delete_)->result_);
    const pid_t warden = wardenPid();
    ASSERT_GT(warden, 0);

    // Reports enough to fill the socket many times over, and more than a client may leave unread.
    const auto paths = manyFiles("/Users/u/stall", 50000, 60);
    {
        std::ofstream list(root_ / "/list");
        for (const auto& p : paths)
            list << p << "\n";
    }
    std::string line;
    clients_.push_back(startRawClient("stall:" + (root_ / "/list").string(), line));
    ASSERT_EQ(line, "sent");
    bool exited = false;
    for (int i = 0; i < 600 && !exited; ++i) {
        std::this_thread::sleep_for(100ms);
        exited = wardenPid() != warden;
    }
    EXPECT_TRUE(exited) << "Warden is held by a client that does not read";

    auto b = root_.writeFile("/Users/u/b", 1);
    EXPECT_TRUE(run({fileURL(b.string())}, XPCUtil::operaKind::delete_)->result_);
}

TEST_F(PrivilegedChainTest, ConnectionsBeyondTheCapAreRefusedAndTheChainStillServes) {
    // A descriptor limit as ordinary systems set it, so that a hoarder could reach it.
    launchd_.stop();
    ASSERT_TRUE(launchd_.start("", 256)) << "launchd stand-in did not start";
    auto a = root_.writeFile("/Users/u/a", 1);
    ASSERT_TRUE(run({fileURL(a.string())}, XPCUtil::operaKind::delete_)->result_);
    std::string line;
    clients_.push_back(startRawClient("hoard:600", line));
    ASSERT_EQ(line.rfind("held ", 0), 0u) << line;
    std::this_thread::sleep_for(1s);

    auto b = root_.writeFile("/Users/u/b", 1);
    auto r = run({fileURL(b.string())}, XPCUtil::operaKind::delete_);
    EXPECT_TRUE(r->result_);
    EXPECT_EQ(r->processed_.size(), 1u);
    EXPECT_FALSE(fs::exists(b));
}

TEST_F(PrivilegedChainTest, AMoveWhoseReplyPassesTheFrameCapEndsWithItsWholeReport) {
    // Item URLs of a length that puts the list just under the frame cap; each new path is longer
    // by a byte, so the list of new paths would not fit in one reply.
    const std::string folder = "/Library/Extensions/Plugins";
    const std::size_t prefix = fileURL((root_ / folder).string()).size() + 1;
    const std::size_t urlLength = 234;
    ASSERT_LT(prefix + 8, urlLength);
    const int count = 70000;
    const auto paths = manyFiles(folder, count, urlLength - prefix);
    std::vector<std::string> urls;
    for (const auto& p : paths)
        urls.push_back(fileURL(p));
    ASSERT_EQ(urls[0].size(), urlLength);
    auto r = run(urls, XPCUtil::operaKind::move);
    EXPECT_TRUE(r->result_);
    ASSERT_EQ(r->errorFiles_.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(r->errorFiles_.front(),
              (root_ / (folder + " Display")).string() + "/" + fs::path(paths.front()).filename().string());
    EXPECT_EQ(r->errorFiles_.back(),
              (root_ / (folder + " Display")).string() + "/" + fs::path(paths.back()).filename().string());
    EXPECT_EQ(r->processed_.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(r->terminalCount(), 1);
}

TEST_F(PrivilegedChainTest, WardenServesOnlyRootAndTheUsersItWasInstalledFor) {
    auto a = root_.writeFile("/Users/u/a", 1);
    ASSERT_TRUE(run({fileURL(a.string())}, XPCUtil::operaKind::delete_)->result_);
    ASSERT_EQ(admit::user(unprivileged::uid), "");
    EXPECT_EQ(AdmittedUsers::read(kWarden), (std::vector<uid_t>{0, unprivileged::uid}))
        << "root asked first, then the user";
    struct stat st {};
    ASSERT_EQ(::stat(AdmittedUsers::path(kWarden).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    const std::string client = fakeCourier(root_);
    struct Case {
        uid_t uid;
        int status;
    };
    const Case cases[] = {{0, 0}, {unprivileged::uid, 0}, {unprivileged::uid - 1, 3}, {1, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(runAs(c.uid, client, "TIDVEL_E2E_VERSION_CLIENT"), c.status) << "user " << c.uid;
    EXPECT_GT(wardenPid(), 0);
}

namespace {

// Kills Courier when Warden's first item comes back, so the request is lost half-way.
class CourierKiller : public Recorder {
public:
    void processed(const std::string& url, std::int64_t size) override {
        Recorder::processed(url, size);
        if (killed_.exchange(true)) return;
        const pid_t courier = courierChild();
        if (courier > 0) ::kill(courier, SIGKILL);
    }

private:
    std::atomic<bool> killed_{false};
};

} // namespace

TEST_F(PrivilegedChainTest, ALostRequestNamesOnlyWhatWasNotReportedDone) {
    std::vector<std::string> urls;
    for (int i = 0; i < 20000; ++i)
        urls.push_back(fileURL(root_.writeFile("/Library/Caches/many/" + std::to_string(i), 1).string()));
    auto r = std::make_shared<CourierKiller>();
    FolderInfo::wardenDeleteFiles(urls, r);
    ASSERT_TRUE(r->waitForEnd());
    std::lock_guard lock(r->m_);
    ASSERT_FALSE(r->processed_.empty());
    ASSERT_LT(r->processed_.size(), urls.size()) << "the request ended before Courier was lost";
    EXPECT_FALSE(r->result_);
    std::set<std::string> done;
    for (const auto& [url, size] : r->processed_)
        done.insert(url);
    std::set<std::string> failed(r->errorFiles_.begin(), r->errorFiles_.end());
    std::size_t both = 0;
    for (const auto& url : failed)
        both += done.count(url);
    EXPECT_EQ(both, 0u) << "items reported both processed and failed";
    EXPECT_EQ(done.size() + failed.size(), urls.size()) << "every item is either done or failed";
}

TEST_F(PrivilegedChainTest, AFolderSwappedForALinkDuringALargeDeleteLeavesRootsFilesAlone) {
    // The user's folder F holds the ticked files; root's folder holds files of the same names.
    constexpr int kItems = 10000;
    std::vector<std::string> urls;
    std::map<std::string, fs::path> pathOf;
    for (int i = 0; i < kItems; ++i) {
        const std::string name = "/F/file-" + std::to_string(i);
        root_.writeFile("/private/var/root" + name, "root's");
        const fs::path path = root_.writeFile("/Users/u/Library/Caches" + name, "user's");
        urls.push_back(fileURL(path.string()));
        pathOf[urls.back()] = path;
    }
    unprivileged::share(root_.path(), root_ / "/Users", true);
    const fs::path outside = root_ / "/private/var/root/F";
    LinkSwapper swapper(root_ / "/Users/u/Library/Caches/F", outside, 50);
    auto r = run(urls, XPCUtil::operaKind::delete_);
    ASSERT_EQ(swapper.stop(), "");
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(outside))
        left += readAll(e.path()) == "root's";
    EXPECT_EQ(left, static_cast<std::size_t>(kItems)) << "files outside the request were deleted";
    std::lock_guard lock(r->m_);
    EXPECT_EQ(r->processed_.size() + r->errorFiles_.size(), static_cast<std::size_t>(kItems));
    for (const auto& [url, size] : r->processed_)
        EXPECT_FALSE(fs::exists(pathOf[url])) << "reported processed but still there: " << url;
}

// Another local user trades the name of a listed folder in a folder it may write with a folder
// of root's, or with a link to it, over and over, while Warden removes the listed folder again and
// again. Warden waits a little between its look at the item and the removal, so the trade lands
// there in about half the tries: root's files and the link stay, whatever was removed.
TEST_F(PrivilegedChainTest, NamesTradedByAnotherUserNeverLetRootRemoveWhatWasNotListed) {
    launchd_.stop();
    ScopedEnvironment pause({}, {{"TIDVEL_WARDEN_CHECK_PAUSE_MS", "2"}});
    ASSERT_TRUE(launchd_.start());
    for (const std::string other : {"Root", "link"}) {
        for (int round = 0; round < 8; ++round) {
            const std::string at = "/Users/Shared/Box-" + other + "-" + std::to_string(round);
            const fs::path box = root_ / at;
            root_.writeFile(at + "/Cache/cached.bin", 10);
            unprivileged::share(root_.path(), box, true);
            root_.writeFile(at + "/Root/root.conf", "root's");
            root_.writeFile(at + "/Root/keys/key.pem", "root's");
            fs::create_directory_symlink(box / "Root", box / "link");
            const std::vector<std::string> urls(20, fileURL((box / "Cache").string()));
            const std::vector<std::string> stamps(20, listedStamp(box / "Cache").text());
            NameTrader trader(box / "Cache", box / other);
            auto r = std::make_shared<Recorder>();
            FolderInfo::wardenDeleteFiles(urls, r, stamps);
            ASSERT_TRUE(r->waitForEnd());
            ASSERT_EQ(trader.stop(), "");
            // Root's folder is under one of the two names, whole, and so is the link.
            const fs::path roots = fs::exists(box / "Root/root.conf") ? box / "Root" : box / "Cache";
            EXPECT_EQ(readAll(roots / "root.conf"), "root's") << other << ", round " << round;
            EXPECT_EQ(readAll(roots / "keys/key.pem"), "root's") << other << ", round " << round;
            EXPECT_TRUE(fs::is_symlink(box / "link") || fs::is_symlink(box / "Cache"))
                << other << ", round " << round << ": the link was removed";
            if (HasFailure()) return;
        }
    }
}

TEST_F(PrivilegedChainTest, AnUnadmittedUsersFloodsLeaveRootAndTheInstallerServed) {
    struct Attack {
        const char* mode;
        int processes;
    };
    // The first request installs Warden and joins it, under the first attack; the last row, with
    // no attack, gives the figures to compare with.
    const Attack attacks[] = {
        {"knock:warden", 2},
        {"hold:control:16", 2},
        {"knock:control", 2},
        {"no attack", 0},
    };
    const std::string client = fakeCourier(root_);
    int round = 0;
    for (const auto& attack : attacks) {
        SCOPED_TRACE(std::to_string(attack.processes) + " processes of the unprivileged user, " +
                     attack.mode);
        std::vector<pid_t> attackers;
        for (int i = 0; i < attack.processes; ++i)
            attackers.push_back(startAttacker(client, attack.mode));
        std::this_thread::sleep_for(500ms);

        const auto start = std::chrono::steady_clock::now();
        auto file = root_.writeFile("/Users/u/flood/" + std::to_string(round++), 5);
        auto r = run({fileURL(file.string())}, XPCUtil::operaKind::delete_);
        const std::chrono::duration<double> deleteTime = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r->events_, (std::vector<std::string>{"processed", "finished"}));
        EXPECT_TRUE(r->result_);
        EXPECT_EQ(r->processed_.size(), 1u);
        EXPECT_FALSE(fs::exists(file));

        // Root's own client of Warden, and launchd's answers to root.
        constexpr int kCalls = 20;
        int versions = 0, statuses = 0;
        const auto calls = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            versions += runAs(0, client, "TIDVEL_E2E_VERSION_CLIENT") == 0;
        const std::chrono::duration<double> versionTime = std::chrono::steady_clock::now() - calls;
        for (int i = 0; i < kCalls; ++i) {
            auto status = Launchd::jobStatus(kWarden);
            statuses += status && status->loaded;
        }
        EXPECT_EQ(versions, kCalls) << "version calls of root's client answered";
        EXPECT_EQ(statuses, kCalls) << "status requests of root answered";
        // The installer, as the administrator prompt runs it, adding another user.
        EXPECT_EQ(admit::user(1), "");
        std::printf("[ figures  ] %d x %s: %d of %d version calls served, %.1f ms each; %d of %d status "
                    "requests; delete %.2f s\n",
                    attack.processes, attack.mode, versions, kCalls, versionTime.count() * 1000 / kCalls,
                    statuses, kCalls, deleteTime.count());

        for (pid_t a : attackers) {
            ::kill(a, SIGKILL);
            ::waitpid(a, nullptr, 0);
            clients_.erase(std::find(clients_.begin(), clients_.end(), a));
        }
    }
}

TEST_F(PrivilegedChainTest, AnAdmittedUsersHeldPlacesAndAnnouncedFramesLeaveRootServed) {
    auto a = root_.writeFile("/Users/u/a", 1);
    ASSERT_TRUE(run({fileURL(a.string())}, XPCUtil::operaKind::delete_)->result_);
    ASSERT_EQ(admit::user(unprivileged::uid), "");
    struct Attack {
        const char* mode;
        int processes;
    };
    // Every place the listener has for it, and frames of just under the cap on each of them.
    const Attack attacks[] = {{"hold:warden:8", 4}, {"announce:8", 1}};
    const std::string client = fakeCourier(root_);
    for (const auto& attack : attacks) {
        SCOPED_TRACE(std::to_string(attack.processes) + " processes of an admitted user, " + attack.mode);
        std::vector<pid_t> attackers;
        for (int i = 0; i < attack.processes; ++i)
            attackers.push_back(startAttacker(client, attack.mode));
        std::this_thread::sleep_for(2s);
        constexpr int kCalls = 20;
        int versions = 0;
        for (int i = 0; i < kCalls; ++i)
            versions += runAs(0, client, "TIDVEL_E2E_VERSION_CLIENT") == 0;
        EXPECT_EQ(versions, kCalls) << "version calls of root's client answered";
        auto file = root_.writeFile("/Users/u/flood-" + std::string(attack.mode), 5);
        auto r = run({fileURL(file.string())}, XPCUtil::operaKind::delete_);
        EXPECT_TRUE(r->result_);
        EXPECT_FALSE(fs::exists(file));
        for (pid_t p : attackers) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
            clients_.erase(std::find(clients_.begin(), clients_.end(), p));
        }
    }
}

TEST_F(PrivilegedChainTest, AProgramAnotherUserCanReplaceIsNeverRunAsRoot) {
    launchd_.stop();
    const fs::path log = root_ / "/launchd.log";
    ASSERT_TRUE(launchd_.start(log.string())) << "launchd stand-in did not start";
    auto a = root_.writeFile("/Users/u/a", 1);
    ASSERT_TRUE(run({fileURL(a.string())}, XPCUtil::operaKind::delete_)->result_);
    // Warden's idle exit, so that the next client has launchd start the program again.
    for (int i = 0; i < 100 && wardenPid() > 0; ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(wardenPid(), 0);

    // The tools folder left writable by a group the other user is in.
    const fs::path tool = JobDescription::toolPath(kWarden);
    ASSERT_EQ(::chown(tool.parent_path().c_str(), 0, unprivileged::gid), 0);
    ASSERT_EQ(::chmod(tool.parent_path().c_str(), 0775), 0);
    unprivileged::share(root_.path(), root_.path(), false);
    const fs::path ran = root_ / "/private/ran";
    fs::create_directories(ran.parent_path());
    ASSERT_EQ(unprivileged::run([&]() -> std::string {
                  std::error_code ec;
                  fs::rename(tool, tool.string() + ".away", ec);
                  if (ec) return "cannot move Warden away: " + ec.message();
                  std::ofstream(tool) << "#!/bin/sh\nid -u >> " << ran.string() << "\n";
                  fs::permissions(tool, fs::perms(0755), ec);
                  return ec ? "cannot make the script runnable" : "";
              }),
              "");

    // A client arrives: launchd starts the job's program, or refuses to.
    const int client = connectToWarden();
    ASSERT_GE(client, 0);
    std::this_thread::sleep_for(1s);
    ::close(client);
    EXPECT_FALSE(fs::exists(ran)) << "the other user's program ran as user " << readAll(ran);
    EXPECT_NE(readAll(log).find("refused the program " + tool.string()), std::string::npos) << readAll(log);
}

TEST_F(PrivilegedChainTest, ASocketIsNeverMadeWhereAnotherUserCanTakeItsName) {
    auto a = root_.writeFile("/Users/u/a", 1);
    ASSERT_TRUE(run({fileURL(a.string())}, XPCUtil::operaKind::delete_)->result_);
    const fs::path services = fs::path(xpcMachServiceSocketPath(kWarden)).parent_path();
    ASSERT_EQ(::chmod(services.c_str(), 01777), 0);
    unprivileged::share(root_.path(), root_.path(), false);

    // The other user binds Warden's socket name whenever it is free, and takes what comes.
    std::string taken;
    std::thread attacker([&] {
        taken = unprivileged::run([path = xpcMachServiceSocketPath(kWarden)] {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            path.copy(addr.sun_path, path.size());
            int binds = 0, requests = 0;
            const auto end = std::chrono::steady_clock::now() + 4s;
            while (std::chrono::steady_clock::now() < end) {
                int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                    ++binds;
                    ::listen(fd, 16);
                    std::this_thread::sleep_for(20ms);
                    for (int got; (got = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ::close(got))
                        ++requests;
                    ::unlink(path.c_str());
                }
                ::close(fd);
            }
            return binds == 0 ? std::string()
                              : std::to_string(binds) + " binds, " + std::to_string(requests) + " requests";
        });
    });
    std::this_thread::sleep_for(200ms);
    int loaded = 0, refused = 0;
    std::string other;
    for (int i = 0; i < 300; ++i) {
        std::string error;
        if (Launchd::loadJob(kWarden, error))
            ++loaded;
        else if (error.find("refused the socket") != std::string::npos)
            ++refused;
        else
            other = error;
    }
    attacker.join();
    EXPECT_EQ(loaded, 0) << "the socket was made where another user can make names";
    EXPECT_EQ(refused, 300) << other;
    EXPECT_EQ(taken, "") << "the other user took Warden's socket name";

    // The job is as it was, and serves.
    auto status = Launchd::jobStatus(kWarden);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->loaded);
    ASSERT_EQ(::chmod(services.c_str(), 0755), 0);
    auto b = root_.writeFile("/Users/u/b", 1);
    auto r = run({fileURL(b.string())}, XPCUtil::operaKind::delete_);
    EXPECT_TRUE(r->result_);
    EXPECT_FALSE(fs::exists(b));
}

namespace {
// A dotted version as numbers, for comparing.
std::vector<int> versionNumbers(const std::string& version) {
    std::vector<int> numbers;
    std::stringstream in(version);
    for (std::string part; std::getline(in, part, '.');)
        numbers.push_back(std::atoi(part.c_str()));
    return numbers;
}
} // namespace

TEST_F(PrivilegedChainTest, AnInstalledWardenOfALowerVersionIsReplacedByTheBundledOne) {
    // The Warden of before: the bundled one with the version it had in its bundle information.
    const auto bundled = PrivilegedHelperKit::bundledVersion(kWarden);
    ASSERT_TRUE(bundled);
    EXPECT_GT(versionNumbers(*bundled), versionNumbers("1.0"))
        << "Warden's protocol has changed since 1.0, its version must have risen";
    std::string bytes = readAll(PrivilegedHelperKit::bundledHelperPath(kWarden));
    const std::string key = "<key>CFBundleVersion</key>";
    const auto at = bytes.find("<string>" + *bundled + "</string>", bytes.find(key));
    ASSERT_NE(at, std::string::npos);
    // Of the same length, so the section keeps its size.
    ASSERT_EQ(bundled->size(), 3u);
    const std::string older = "<string>1.0</string>";
    bytes.replace(at, older.size(), older);
    const fs::path old = root_ / "/Old/" / kWarden;
    fs::create_directories(old.parent_path());
    std::ofstream(old, std::ios::binary) << bytes;
    ASSERT_FALSE(PrivilegedHelperKit::installAsRoot(old.string(), kWarden, 0));
    // Asked by a client Warden serves.
    const auto version = [&] {
        std::string line;
        clients_.push_back(startRawClient("version", line));
        return line;
    };
    ASSERT_EQ(version(), "1.0") << "the older Warden runs";

    // The app's next request goes through the kit, which puts the bundled Warden in its place.
    auto a = root_.writeFile("/Users/u/a", 1);
    auto r = run({fileURL(a.string())}, XPCUtil::operaKind::delete_);
    EXPECT_TRUE(r->result_);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(version(), *bundled) << "the older Warden was not replaced";
    EXPECT_EQ(readAll(JobDescription::toolPath(kWarden)),
              readAll(PrivilegedHelperKit::bundledHelperPath(kWarden)));
}

// Warden takes the most descriptors it may as it starts: the soft limit it is started with is no
// measure of what its clients need.
TEST_F(PrivilegedChainTest, WardenRaisesItsOpenFileLimitAsItStarts) {
    ASSERT_TRUE(launchd_.limitOpenFiles(256, 4096));
    auto file = root_.writeFile("/Users/u/a", 1);
    ASSERT_TRUE(run({fileURL(file.string())}, XPCUtil::operaKind::delete_)->result_);
    const pid_t warden = wardenPid();
    ASSERT_GT(warden, 0);
    std::istringstream limits(readAll("/proc/" + std::to_string(warden) + "/limits"));
    std::string line;
    while (std::getline(limits, line) && line.rfind("Max open files", 0) != 0) {
    }
    std::istringstream fields(line.substr(std::string("Max open files").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "4096") << line;
    EXPECT_EQ(hard, "4096") << line;
}

// An admitted user deletes two trees 503 levels deep at once from a Warden that may open 128
// descriptors: each walk holds a few of them, both trees go, and root is still served.
TEST_F(PrivilegedChainTest, DeepTreesDeletedAtOnceLeaveWardenDescriptorsForRoot) {
    ASSERT_TRUE(launchd_.limitOpenFiles(128));
    auto first = root_.writeFile("/Users/u/first", 1);
    ASSERT_TRUE(run({fileURL(first.string())}, XPCUtil::operaKind::delete_)->result_);
    ASSERT_EQ(admit::user(unprivileged::uid), "");
    std::vector<fs::path> trees;
    for (const char* name : {"deep-1", "deep-2"}) {
        trees.push_back(root_.makeFolder(std::string("/Users/u/") + name));
        fs::path level = trees.back();
        for (int i = 0; i < 503; ++i) {
            level /= "d";
            fs::create_directory(level);
            std::ofstream(level / "f") << "x";
        }
        unprivileged::share(root_.path(), trees.back(), true);
    }
    const std::string client = fakeCourier(root_);
    std::vector<pid_t> deletes;
    for (const auto& tree : trees)
        deletes.push_back(startAttacker(client, "delete:" + tree.string()));
    for (pid_t d : deletes) {
        int status = 0;
        ASSERT_EQ(::waitpid(d, &status, 0), d);
        clients_.erase(std::find(clients_.begin(), clients_.end(), d));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a delete failed, status " << status;
    }
    for (const auto& tree : trees)
        EXPECT_FALSE(fs::exists(tree)) << tree;
    EXPECT_EQ(runAs(0, client, "TIDVEL_E2E_VERSION_CLIENT"), 0) << "root's client was not served";
}

// Root acts for an admitted user with rights the user lacks: the user's delete goes with the
// stamp of what was listed, and one sent without it is refused and leaves the item, whatever
// stands at its name by then.
TEST_F(PrivilegedChainTest, AnAdmittedUsersDeleteWithoutAStampIsRefused) {
    auto first = root_.writeFile("/Users/u/first", 1);
    ASSERT_TRUE(run({fileURL(first.string())}, XPCUtil::operaKind::delete_)->result_);
    ASSERT_EQ(admit::user(unprivileged::uid), "");
    const fs::path box = root_.makeFolder("/Users/u/box");
    const fs::path item = root_.writeFile("/Users/u/box/item", 5);
    unprivileged::share(root_.path(), box, true);
    const std::string client = fakeCourier(root_);
    const auto exitOf = [&](const std::string& mode) {
        const pid_t d = startAttacker(client, mode);
        int status = 0;
        if (::waitpid(d, &status, 0) != d) return -1;
        clients_.erase(std::find(clients_.begin(), clients_.end(), d));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(exitOf("delete-unstamped:" + item.string()), 1);
    EXPECT_TRUE(fs::exists(item));
    EXPECT_EQ(exitOf("delete:" + item.string()), 0);
    EXPECT_FALSE(fs::exists(item));
}
