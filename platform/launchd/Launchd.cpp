#include "platform/launchd/Launchd.hpp"
#include "platform/security/AuditToken.hpp"
#include "platform/xpc/UnixSocket.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FolderDescriptor.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
std::string servicesFolder() {
    return HostPaths::resolve("/var/run/launchd/services");
}

bool makeFolder(const std::string& path) {
    std::string at;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            at = path.substr(0, i);
            if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// The folder of an item root acts on or trusts, open, when root alone can change it and every
// folder above it: otherwise another user could put a link or a file of theirs in the item's
// place. Nothing, and why (naming `what`), when it is not.
std::optional<FolderDescriptor> closedFolderOf(const std::string& path, const std::string& what,
                                               std::string& error) {
    FolderDescriptor folder;
    std::string refused;
    if (auto ec = FolderDescriptor::openClosed(PathComponents::parentFolder(path), folder, &refused)) {
        error = ec == std::errc::operation_not_permitted
                    ? "refused " + what + " " + path + ": it lies in " + refused +
                          ", which others than root may change"
                    : "cannot open the folder of " + what + " " + path + ": " + ec.message();
        return std::nullopt;
    }
    return folder;
}

// A listening socket made under a hidden name, not yet where clients find it.
struct BoundSocket {
    FileDescriptor fd;
    std::optional<FolderDescriptor> folder;
    std::string hidden;
    std::string name;
};

// A listening socket that never blocks its accepts, made where nobody but root can change it or
// make a name: a folder others may write is refused even when it is sticky, since another user
// could take the socket's name there and be handed root's clients. It is bound under a name of
// its own and put in place at once by publish(), so that a name is never missing in between.
std::optional<BoundSocket> bindHidden(const std::string& path, std::string& error) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) {
        error = "socket path too long: " + path;
        return std::nullopt;
    }
    auto folder = closedFolderOf(path, "the socket", error);
    if (!folder) return std::nullopt;
    struct stat at {};
    if (::fstat(folder->get(), &at) != 0 || (at.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = "refused the socket " + path + ": others than root may make names in " +
                PathComponents::parentFolder(path);
        return std::nullopt;
    }
    BoundSocket bound;
    bound.name = PathComponents::lastName(path);
    bound.hidden = "." + bound.name + ".binding";
    // Bound through the folder that was checked, whatever its path names by now.
    const std::string where = "/proc/self/fd/" + std::to_string(folder->get()) + "/" + bound.hidden;
    if (where.size() >= sizeof addr.sun_path) {
        error = "socket name too long: " + path;
        return std::nullopt;
    }
    addr.sun_family = AF_UNIX;
    where.copy(addr.sun_path, where.size());
    (void)folder->unlink(bound.hidden);
    bound.fd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!bound.fd || ::bind(bound.fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(bound.fd.get(), 64) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        (void)folder->unlink(bound.hidden);
        return std::nullopt;
    }
    // Changed where it was made, never through a link.
    struct stat st {};
    if (folder->stat(bound.hidden, st) || !S_ISSOCK(st.st_mode) ||
        ::fchmodat(folder->get(), bound.hidden.c_str(), 0666, AT_SYMLINK_NOFOLLOW) != 0) {
        error = "cannot open the socket " + path + " to its clients";
        (void)folder->unlink(bound.hidden);
        return std::nullopt;
    }
    bound.folder = std::move(folder);
    return bound;
}

// Puts a socket made by bindHidden() under its name, in place of whatever stood there.
FileDescriptor publish(BoundSocket& bound, std::string& error) {
    if (::renameat(bound.folder->get(), bound.hidden.c_str(), bound.folder->get(), bound.name.c_str()) != 0) {
        error = "cannot put the socket " + bound.name + " in place: " + std::strerror(errno);
        (void)bound.folder->unlink(bound.hidden);
        return {};
    }
    return std::move(bound.fd);
}

FileDescriptor listenOn(const std::string& path, std::string& error) {
    auto bound = bindHidden(path, error);
    return bound ? publish(*bound, error) : FileDescriptor{};
}

// The program of a job, open, when root alone can change it and every folder above it, as for
// the job file: otherwise another user could put a program of theirs in its place, and root
// would run it. What it refuses it names in `error`.
FileDescriptor openProgram(const std::string& path, std::string& error) {
    std::string why;
    auto folder = closedFolderOf(path, "the program", why);
    if (!folder) {
        error = why.rfind("refused ", 0) == 0 ? why : "cannot run " + path + ": " + why;
        return {};
    }
    FileDescriptor fd;
    struct stat st {};
    if (auto ec = folder->openRegularFile(PathComponents::lastName(path), O_RDONLY, fd, st)) {
        error = ec == std::errc::no_such_file_or_directory
                    ? "cannot run " + path + ": there is no such file"
                    : "refused the program " + path + ": it is no regular file";
        return {};
    }
    if (!FolderDescriptor::isClosed(st)) {
        error = "refused the program " + path + ": others than root may change it";
        return {};
    }
    return fd;
}

// Far above any job description, far below what could cost launchd memory.
constexpr off_t kMaxJobFile = 1 << 20;

// A job description root may run: a regular file, not a link, that root alone can change, in
// folders that root alone can change.
std::optional<PropertyList> readJobFile(const std::string& path, std::string& error) {
    auto folder = closedFolderOf(path, "the job file", error);
    if (!folder) return std::nullopt;
    FileDescriptor fd;
    struct stat st {};
    if (auto ec = folder->openRegularFile(PathComponents::lastName(path), O_RDONLY, fd, st)) {
        error = ec == std::errc::no_such_file_or_directory
                    ? "no job file " + path
                    : "refused the job file " + path + ": it is no regular file";
        return std::nullopt;
    }
    if (!FolderDescriptor::isClosed(st)) {
        error = "refused the job file " + path + ": others than root may change it";
        return std::nullopt;
    }
    if (st.st_size > kMaxJobFile) {
        error = "refused the job file " + path + ": it is too large";
        return std::nullopt;
    }
    auto plist = PropertyList::parse(fd.read(static_cast<std::size_t>(st.st_size)));
    if (!plist) error = "the job file " + path + " does not parse";
    return plist;
}

// One request line, one answer line.
// Nothing when launchd does not answer with a whole line in time.
std::optional<std::string> ask(const std::string& line) {
    FileDescriptor fd(connectUnixSocket(Launchd::controlSocketPath()));
    if (!fd) return std::nullopt;
    timeval tv{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string request = line + "\n";
    if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return std::nullopt;
    std::string answer;
    char c;
    while (answer.size() < 4096) {
        if (::read(fd.get(), &c, 1) != 1) return std::nullopt;
        if (c == '\n') return answer;
        answer.push_back(c);
    }
    return std::nullopt;
}
} // namespace

struct Launchd::Impl {
    using Clock = std::chrono::steady_clock;

    // A job that failed is not started again sooner than this after its last start, as launchd
    // does, so a client waiting on a job that cannot run does not have it started without end.
    static constexpr Clock::duration kThrottle = std::chrono::seconds(10);
    // A control request must arrive whole within this time; a few are served at once. Root's
    // requests, the installer's among them, have places that no other user's can take; every
    // other user has a small share of the rest, so one user holding connections open keeps out
    // nobody but itself.
    static constexpr Clock::duration kRequestLimit = std::chrono::seconds(2);
    static constexpr std::size_t kMaxRootClients = 16;
    static constexpr std::size_t kMaxClientsPerUser = 4;
    static constexpr std::size_t kMaxUserClients = 32;
    static constexpr std::size_t kMaxRequestSize = 512;
    // Connections taken from the queue in one pass, so that a flood of them holds up no request.
    static constexpr std::size_t kAcceptsPerPass = 32;

    struct Socket {
        std::string name;
        FileDescriptor fd;
    };
    struct Job {
        JobDescription description;
        std::vector<Socket> sockets;
        pid_t pid = 0;
        FileDescriptor pidfd;
        Clock::time_point lastStart{};
        // Not started before this, after a failed run.
        Clock::time_point notBefore{};
    };
    struct ControlClient {
        FileDescriptor fd;
        uid_t user = 0;
        std::string line;
        Clock::time_point deadline;
    };

    FileDescriptor control;
    std::map<std::string, Job> jobs;
    std::vector<ControlClient> clients;

    // Ends a job; the names of its sockets go, but for those a job loaded in its place holds.
    void unload(const std::string& label, const std::vector<std::string>& keep = {}) {
        auto it = jobs.find(label);
        if (it == jobs.end()) return;
        Job& job = it->second;
        if (job.pid > 0) {
            ::kill(job.pid, SIGTERM);
            ::waitpid(job.pid, nullptr, 0);
        }
        for (auto& s : job.sockets)
            if (std::find(keep.begin(), keep.end(), s.name) == keep.end())
                ::unlink((servicesFolder() + "/" + s.name).c_str());
        jobs.erase(it);
    }

    // describesNoJob: set when the file read is a property list that names no label or program.
    bool load(const std::string& label, std::string& error, bool* describesNoJob = nullptr) {
        if (!JobDescription::isPlainName(label)) {
            error = "bad label";
            return false;
        }
        auto plist = readJobFile(JobDescription::jobPath(label), error);
        if (!plist) return false;
        auto description = JobDescription::fromPropertyList(*plist);
        if (describesNoJob) *describesNoJob = !description;
        if (!description || description->label != label) {
            error = "no valid job description for " + label;
            return false;
        }
        // The job as it was stays until every socket of the new one is made; the new sockets
        // then take the old ones' names at once.
        std::vector<BoundSocket> bound;
        for (const auto& name : description->machServices) {
            auto socket = bindHidden(servicesFolder() + "/" + name, error);
            if (!socket) {
                for (auto& b : bound)
                    (void)b.folder->unlink(b.hidden);
                return false;
            }
            bound.push_back(std::move(*socket));
        }
        Job job;
        job.description = *description;
        for (auto& b : bound) {
            FileDescriptor fd = publish(b, error);
            if (!fd) return false;
            job.sockets.push_back({b.name, std::move(fd)});
        }
        unload(label, job.description.machServices);
        jobs[label] = std::move(job);
        return true;
    }

    void startJob(Job& job) {
        const std::string program = HostPaths::resolve(job.description.program);
        job.lastStart = Clock::now();
        std::string refused;
        FileDescriptor executable = openProgram(program, refused);
        if (!executable) {
            std::fprintf(stderr, "launchd: %s (job %s)\n", refused.c_str(), job.description.label.c_str());
            job.notBefore = job.lastStart + kThrottle;
            return;
        }
        std::vector<int> fds;
        std::string names;
        for (const auto& s : job.sockets) {
            fds.push_back(s.fd.get());
            names += (names.empty() ? "" : ":") + s.name;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            // Move the sockets to 3, 4, ... without one overwriting another or the program.
            const int exe = ::fcntl(executable.get(), F_DUPFD_CLOEXEC, 100);
            std::vector<int> high;
            for (int fd : fds)
                high.push_back(::fcntl(fd, F_DUPFD, 100));
            for (std::size_t i = 0; i < high.size(); ++i) {
                ::dup2(high[i], 3 + static_cast<int>(i));
                ::fcntl(3 + static_cast<int>(i), F_SETFD, 0);
                ::close(high[i]);
            }
            ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
            ::setenv("LISTEN_FDS", std::to_string(fds.size()).c_str(), 1);
            ::setenv("LISTEN_FDNAMES", names.c_str(), 1);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            // The very file that was checked, whatever its name stands for by now. A script's
            // interpreter reads it through its descriptor, which must then stay open.
            ::execveat(exe, "", argv, environ, AT_EMPTY_PATH);
            if (errno == ENOENT) ::execveat(::fcntl(exe, F_DUPFD, 100), "", argv, environ, AT_EMPTY_PATH);
            std::fprintf(stderr, "launchd: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
            ::_exit(127);
        }
        if (pid < 0) {
            std::fprintf(stderr, "launchd: cannot start %s\n", job.description.label.c_str());
            job.notBefore = job.lastStart + kThrottle;
            return;
        }
        job.pid = pid;
        job.pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    }

    void reap(Job& job) {
        int status = 0;
        ::waitpid(job.pid, &status, 0);
        job.pidfd.reset();
        job.pid = 0;
        const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        if (failed) job.notBefore = job.lastStart + kThrottle;
    }

    bool hasPlaceFor(uid_t user) const {
        std::size_t same = 0, users = 0;
        for (const auto& c : clients) {
            same += c.user == user;
            users += c.user != 0;
        }
        if (user == 0) return same < kMaxRootClients;
        return same < kMaxClientsPerUser && users < kMaxUserClients;
    }

    void acceptControl() {
        for (std::size_t i = 0; i < kAcceptsPerPass; ++i) {
            FileDescriptor fd(::accept4(control.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!fd) return;
            // Beyond its places, a client is turned away rather than queued.
            const auto user = AuditToken::userOfPeer(fd.get());
            if (!user || !hasPlaceFor(*user)) continue;
            clients.push_back({std::move(fd), *user, {}, Clock::now() + kRequestLimit});
        }
    }

    // Reads what a client has sent; true when its request is complete (or it stopped sending).
    bool readControl(ControlClient& client) {
        char buf[256];
        for (;;) {
            ssize_t n = ::recv(client.fd.get(), buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
            if (n == 0) return true;
            client.line.append(buf, static_cast<std::size_t>(n));
            if (auto nl = client.line.find('\n'); nl != std::string::npos) {
                client.line.resize(nl);
                return true;
            }
            if (client.line.size() >= kMaxRequestSize) return true;
        }
    }

    void answer(ControlClient& client) {
        const std::string& line = client.line;
        const bool root = client.user == 0;
        std::string answer;
        auto space = line.find(' ');
        std::string verb = line.substr(0, space);
        std::string label = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "load") {
            std::string error;
            if (!root)
                answer = "error only root may load jobs";
            else if (load(label, error))
                answer = "ok";
            else
                answer = "error " + error;
        } else if (verb == "status") {
            auto it = jobs.find(label);
            answer = it == jobs.end() ? "absent" : "loaded " + std::to_string(it->second.pid);
        } else {
            answer = "error unknown request";
        }
        answer += "\n";
        // A short line fits in the socket at once; a client that does not take it loses it.
        ::send(client.fd.get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

Launchd::Launchd() : impl_(std::make_unique<Impl>()) {}
Launchd::~Launchd() = default;

std::string Launchd::controlSocketPath() {
    return HostPaths::resolve("/var/run/launchd/control");
}

bool Launchd::start(std::string& error) {
    if (!makeFolder(servicesFolder())) {
        error = "cannot make " + servicesFolder();
        return false;
    }
    impl_->control = listenOn(controlSocketPath(), error);
    if (!impl_->control) return false;
    if (DIR* dir = ::opendir(JobDescription::launchDaemonsFolder().c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            const std::string suffix = ".plist";
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            std::string why;
            bool describesNoJob = false;
            // A list of another program's that describes no job (an application's leftover) is
            // passed over without a word: there is nothing to serve and nothing wrong. What is
            // refused is named.
            if (!impl_->load(name.substr(0, name.size() - suffix.size()), why, &describesNoJob) &&
                !describesNoJob)
                std::fprintf(stderr, "launchd: %s\n", why.c_str());
        }
        ::closedir(dir);
    }
    return true;
}

void Launchd::run() {
    using Clock = Impl::Clock;
    std::signal(SIGPIPE, SIG_IGN);
    for (;;) {
        const auto now = Clock::now();
        Clock::time_point wake = Clock::time_point::max();
        std::vector<pollfd> fds;
        // What each entry stands for: the control socket, a control client, a job's end, a job's socket.
        enum class Kind { Control, Client, Ended, Socket };
        std::vector<std::pair<Kind, std::string>> owners;
        fds.push_back({impl_->control.get(), POLLIN, 0});
        owners.emplace_back(Kind::Control, "");
        for (std::size_t i = 0; i < impl_->clients.size(); ++i) {
            fds.push_back({impl_->clients[i].fd.get(), POLLIN, 0});
            owners.emplace_back(Kind::Client, std::to_string(i));
            wake = std::min(wake, impl_->clients[i].deadline);
        }
        for (auto& [label, job] : impl_->jobs) {
            if (job.pid > 0) {
                fds.push_back({job.pidfd.get(), POLLIN, 0});
                owners.emplace_back(Kind::Ended, label);
            } else if (job.notBefore > now) {
                // Connections wait in the socket's queue until the job may start again.
                wake = std::min(wake, job.notBefore);
            } else {
                // While the job runs, the job itself accepts on these sockets.
                for (auto& s : job.sockets) {
                    fds.push_back({s.fd.get(), POLLIN, 0});
                    owners.emplace_back(Kind::Socket, label);
                }
            }
        }
        int timeout = -1;
        if (wake != Clock::time_point::max())
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, Clock::duration::zero()))
                    .count());
        if (::poll(fds.data(), fds.size(), timeout) < 0) continue;

        std::vector<bool> finished(impl_->clients.size(), false);
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const auto& [kind, key] = owners[i];
            if (kind == Kind::Client) {
                const std::size_t c = std::stoul(key);
                if (impl_->readControl(impl_->clients[c])) {
                    impl_->answer(impl_->clients[c]);
                    finished[c] = true;
                }
                continue;
            }
            auto it = impl_->jobs.find(key);
            if (it == impl_->jobs.end()) continue;
            if (kind == Kind::Ended) {
                if (it->second.pid > 0) impl_->reap(it->second);
            } else if (it->second.pid == 0) {
                impl_->startJob(it->second);
            }
        }
        // A request not whole in time is dropped unanswered.
        const auto after = Clock::now();
        for (std::size_t c = impl_->clients.size(); c-- > 0;)
            if (finished[c] || impl_->clients[c].deadline <= after)
                impl_->clients.erase(impl_->clients.begin() + static_cast<std::ptrdiff_t>(c));
        if (fds[0].revents) impl_->acceptControl();
    }
}

bool Launchd::loadJob(const std::string& label, std::string& error) {
    auto answer = ask("load " + label);
    if (!answer) {
        error = "launchd is not running";
        return false;
    }
    if (*answer == "ok") return true;
    error = answer->rfind("error ", 0) == 0 ? answer->substr(6) : *answer;
    return false;
}

std::optional<Launchd::JobStatus> Launchd::jobStatus(const std::string& label) {
    auto answer = ask("status " + label);
    if (!answer) return std::nullopt;
    JobStatus s;
    if (answer->rfind("loaded ", 0) == 0) {
        s.loaded = true;
        s.pid = static_cast<pid_t>(std::atol(answer->c_str() + 7));
    }
    return s;
}
