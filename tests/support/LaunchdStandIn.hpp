#pragma once
// The launchd stand-in of a test's root (TIDVEL_ROOT), run as a child of the test: started on
// request and stopped, with the Warden it started, at the latest when the object goes.

#include "platform/launchd/Launchd.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class LaunchdStandIn {
public:
    LaunchdStandIn() = default;
    ~LaunchdStandIn() { stop(); }
    LaunchdStandIn(const LaunchdStandIn&) = delete;
    LaunchdStandIn& operator=(const LaunchdStandIn&) = delete;

    // Starts it and waits until it answers; false when it does not. errorLog: a file for its
    // standard error (none: the test's own); openFiles: the descriptor limit of launchd and so of
    // the jobs it starts (0: as ours).
    bool start(const std::string& errorLog = "", rlim_t openFiles = 0) {
        const std::string exe = std::string(TIDVEL_BINARY_DIR) + "/launchd";
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!errorLog.empty()) {
                int out = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                ::dup2(out, 2);
            }
            if (openFiles) {
                rlimit limit{openFiles, openFiles};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            ::execl(exe.c_str(), exe.c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !Launchd::jobStatus("probe"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Launchd::jobStatus("probe").has_value();
    }

    // Sets the descriptor limits of the running stand-in, and so of the jobs it starts from now
    // on: `openFiles`, and `hardOpenFiles` the most they may raise it to (0: the same).
    bool limitOpenFiles(rlim_t openFiles, rlim_t hardOpenFiles = 0) {
        const rlimit limit{openFiles, hardOpenFiles ? hardOpenFiles : openFiles};
        return pid_ > 0 && ::prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr) == 0;
    }

    void stop() {
        if (pid_ <= 0) return;
        if (auto s = Launchd::jobStatus("com.korvan.Tidvel.Warden"); s && s->pid > 0) ::kill(s->pid, SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};
