#pragma once
// The programs the host's processes run, read from proc/ under a host root. The kernel's own name
// of a process (comm) is cut to 15 bytes, so "chromium-browser" would go by "chromium-browse": a
// process is known by its program file instead, the link the kernel keeps to it (exe), else the
// first word of its command line.

#include <cstdint>
#include <optional>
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
    // The process of that id, read as list() reads each; nothing when no process has it. proc/
    // also answers for the id of any thread of a process, which is no process of its own.
    static std::optional<Program> process(const std::string& root, std::int64_t processIdentifier);
    // The files the process has open, as the kernel names them; none when they cannot be read.
    static std::vector<std::string> openFiles(const std::string& root, std::int64_t processIdentifier);
    // The owner of the running program: its effective user.
    static std::int64_t currentUser();
    // This program's own process.
    static std::int64_t currentProcess();

    // The name a program goes by: the innermost application bundle it runs from ("Runner Helper"
    // for ".../Runner Helper.app/Contents/MacOS/Runner Helper"), else its file's name; the
    // browsers' programs go by the names they carry on the Mac (see applicationName). A program
    // with no readable file goes by the kernel's name; nothing when it has neither.
    static std::optional<std::string> nameOf(const Program& program);
    // The name an executable goes by: "Google Chrome", "Firefox" or "Safari" for the browsers'
    // programs under their hosts' names ("chromium-browser", "firefox-esr"), else itself.
    static std::string applicationName(const std::string& executable);
};
