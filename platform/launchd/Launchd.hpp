#pragma once
// The launchd stand-in. It reads the job descriptions of the launch-daemons folder, holds the
// listening socket of each job's Mach services, starts the job's program on the first connection
// and hands it the sockets (systemd's LISTEN_FDS protocol), and starts it again on the next
// connection after it has exited. A control socket lets root load a job and anyone ask whether a
// job is loaded.

#include "platform/launchd/JobDescription.hpp"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class Launchd {
public:
    Launchd();
    ~Launchd();

    // Makes the socket folders, loads every job and opens the control socket; false with a reason
    // when that cannot be done.
    bool start(std::string& error);
    // Serves until the process ends.
    [[noreturn]] void run();

    static std::string controlSocketPath();

    // Client side of the control socket.
    struct JobStatus {
        bool loaded = false;
        pid_t pid = 0; // 0 while not running
    };
    // Asks launchd to (re)load the job description installed for a label; only root may.
    static bool loadJob(const std::string& label, std::string& error);
    static std::optional<JobStatus> jobStatus(const std::string& label);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
