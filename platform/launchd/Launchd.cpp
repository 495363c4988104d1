#include "platform/launchd/Launchd.hpp"
#include "platform/xpc/UnixSocket.hpp"

#include "platform/foundation/HostPaths.hpp"

#include <cerrno>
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

int listenOn(const std::string& path, std::string& error) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) {
        error = "socket path too long: " + path;
        return -1;
    }
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    ::chmod(path.c_str(), 0666);
    return fd;
}

// One request line, one answer line.
std::optional<std::string> ask(const std::string& line) {
    int fd = connectUnixSocket(Launchd::controlSocketPath());
    if (fd < 0) return std::nullopt;
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string request = line + "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return std::nullopt;
    }
    std::string answer;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n' && answer.size() < 4096)
        answer.push_back(c);
    ::close(fd);
    return answer;
}
} // namespace

struct Launchd::Impl {
    struct Socket {
        std::string name;
        int fd = -1;
    };
    struct Job {
        JobDescription description;
        std::vector<Socket> sockets;
        pid_t pid = 0;
        int pidfd = -1;
    };

    int control = -1;
    std::map<std::string, Job> jobs;

    void unload(const std::string& label) {
        auto it = jobs.find(label);
        if (it == jobs.end()) return;
        Job& job = it->second;
        if (job.pid > 0) {
            ::kill(job.pid, SIGTERM);
            ::waitpid(job.pid, nullptr, 0);
        }
        if (job.pidfd >= 0) ::close(job.pidfd);
        for (auto& s : job.sockets) {
            ::close(s.fd);
            ::unlink((servicesFolder() + "/" + s.name).c_str());
        }
        jobs.erase(it);
    }

    bool load(const std::string& label, std::string& error) {
        if (!JobDescription::isPlainName(label)) {
            error = "bad label";
            return false;
        }
        auto plist = PropertyList::read(JobDescription::jobPath(label));
        auto description = plist ? JobDescription::fromPropertyList(*plist) : std::nullopt;
        if (!description || description->label != label) {
            error = "no valid job description for " + label;
            return false;
        }
        unload(label);
        Job job;
        job.description = *description;
        for (const auto& name : description->machServices) {
            int fd = listenOn(servicesFolder() + "/" + name, error);
            if (fd < 0) {
                for (auto& s : job.sockets)
                    ::close(s.fd);
                return false;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            job.sockets.push_back({name, fd});
        }
        jobs[label] = std::move(job);
        return true;
    }

    void startJob(Job& job) {
        const std::string program = HostPaths::resolve(job.description.program);
        std::vector<int> fds;
        std::string names;
        for (const auto& s : job.sockets) {
            fds.push_back(s.fd);
            names += (names.empty() ? "" : ":") + s.name;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            // Move the sockets to 3, 4, ... without one overwriting another.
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
            ::execve(program.c_str(), argv, environ);
            std::fprintf(stderr, "launchd: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
            ::_exit(127);
        }
        if (pid < 0) {
            std::fprintf(stderr, "launchd: cannot start %s\n", job.description.label.c_str());
            return;
        }
        job.pid = pid;
        job.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    }

    void reap(Job& job) {
        int status = 0;
        ::waitpid(job.pid, &status, 0);
        ::close(job.pidfd);
        job.pidfd = -1;
        job.pid = 0;
    }

    void serveControl() {
        int fd = ::accept4(control, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        timeval tv{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string line;
        char c;
        while (::read(fd, &c, 1) == 1 && c != '\n' && line.size() < 512)
            line.push_back(c);
        ucred cred{};
        socklen_t len = sizeof cred;
        bool root = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == 0;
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
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(fd);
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
    if (impl_->control < 0) return false;
    if (DIR* dir = ::opendir(JobDescription::launchDaemonsFolder().c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            const std::string suffix = ".plist";
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            std::string why;
            if (!impl_->load(name.substr(0, name.size() - suffix.size()), why))
                std::fprintf(stderr, "launchd: %s\n", why.c_str());
        }
        ::closedir(dir);
    }
    return true;
}

void Launchd::run() {
    std::signal(SIGPIPE, SIG_IGN);
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::pair<std::string, bool>> owners; // label, true for a pidfd
        fds.push_back({impl_->control, POLLIN, 0});
        owners.emplace_back("", false);
        for (auto& [label, job] : impl_->jobs) {
            if (job.pid > 0) {
                fds.push_back({job.pidfd, POLLIN, 0});
                owners.emplace_back(label, true);
            } else {
                // While the job runs, the job itself accepts on these sockets.
                for (auto& s : job.sockets) {
                    fds.push_back({s.fd, POLLIN, 0});
                    owners.emplace_back(label, false);
                }
            }
        }
        int n = ::poll(fds.data(), fds.size(), -1);
        if (n < 0) continue;
        if (fds[0].revents) impl_->serveControl();
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            auto it = impl_->jobs.find(owners[i].first);
            if (it == impl_->jobs.end()) continue;
            if (owners[i].second) {
                if (it->second.pid > 0) impl_->reap(it->second);
            } else if (it->second.pid == 0) {
                impl_->startJob(it->second);
            }
        }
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
