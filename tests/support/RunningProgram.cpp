/*
 * Copies /bin/sleep to the requested path, then forks and execs the copy, and the destructor kills
 * and reaps that child. A failed copy or fork returns early with pid_ still 0, which also tells
 * the destructor to do nothing.
 */
#include "tests/support/RunningProgram.hpp"

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

RunningProgram::RunningProgram(const fs::path& program) {
    std::error_code ec;
    fs::create_directories(program.parent_path(), ec);
    if (!fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing, ec)) return;
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
    const std::string file = program.string();
    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        ::execl(file.c_str(), file.c_str(), "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = child;
    // Until the exec is done, /proc shows the test's own program for the child.
    const std::string exe = "/proc/" + std::to_string(child) + "/exe";
    // Waits at most about 5 seconds (500 sleeps of 10 ms), then returns with pid_ set even without
    // a match.
    for (int i = 0; i < 500; ++i) {
        if (fs::read_symlink(exe, ec) == program) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

RunningProgram::~RunningProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}
