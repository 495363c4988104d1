#pragma once
// The programs the host's processes run, read from proc/ under a host root. The kernel's own name
// of a process (comm) is cut to 15 bytes, so "chromium-browser" would go by "chromium-browse": a
// process is known by its program file instead, the link the kernel keeps to it (exe), else the
// first word of its command line.

#include <cstdint>
#include <string>
#include <vector>

class ProcessPrograms {
public:
    struct Program {
        std::int64_t processIdentifier = 0;
        // The owner of the process's folder; -1 when it cannot be read.
        std::int64_t userIdentifier = -1;
        // The program file as the host names it; empty when neither exe nor the command line
        // gives one (a kernel thread, a process of another user).
        std::string path;
        // The kernel's name of the process, cut short; empty when unreadable.
        std::string command;
    };

    // Every process of proc/ in ascending process id; none when proc/ cannot be read.
    static std::vector<Program> list(const std::string& root);
    // Whether a process of that id is there now.
    static bool isRunning(const std::string& root, std::int64_t processIdentifier);
    // The owner of the running program: its effective user.
    static std::int64_t currentUser();
};
