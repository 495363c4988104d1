/*
 * Runs the current test a second time in a child process with its own mount namespace and carries
 * the outcome back. An environment variable marks the child, which leaves the shared namespace in
 * a static initialiser, before main. In the parent, enter() starts the same program filtered to
 * one test, reads its output to the end and turns the exit status and result lines into a failure,
 * a skip or nothing.
 */
#include "tests/support/MountNamespace.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* variable = "TIDVEL_TEST_MOUNT_NAMESPACE";

bool requested() {
    return std::getenv(variable) != nullptr;
}

// Taken as the process loads, while it has one thread, and only in the process a test started
// for it.
const bool ownNamespace = [] {
    if (!requested() || ::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
    // A new namespace can still pass mounts on to the one it was copied from, so everything from
    // the root down is made private.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

std::string currentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Runs the test again with the variable set; gives its exit status and what it printed.
int runAgain(const std::string& test, std::string& output) {
    int pipeFds[2];
    // Close-on-exec keeps the two pipe ends out of the child; the copies made by dup2 below stay
    // open there.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    const std::string filter = "--gtest_filter=" + test;
    char exe[] = "/proc/self/exe";
    std::vector<char*> argv = {exe, const_cast<char*>(filter.c_str()), nullptr};
    std::vector<std::string> env = {std::string(variable) + "=1"};
    // An inherited value is dropped, so the entry set above is the only one.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, variable, std::strlen(variable)) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, exe, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    // Read to the end before waiting: a child with much to print would block on a full pipe and
    // never exit. The end comes only because the parent's own write end is closed above.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137, which enter()
    // reports as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The reason the test gave for its skip, from the lines the run printed after the skip's place.
std::string skipReason(const std::string& output) {
    const auto at = output.find("Skipped\n");
    if (at == std::string::npos) return "skipped in its own mount namespace";
    const auto end = output.find("\n[  SKIPPED ]", at);
    // The 8 is the length of "Skipped\n"; the reason runs from there to the next "[  SKIPPED ]"
    // line, or to the end of the output.
    std::string reason = output.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

// GTEST_SKIP returns from the function it stands in, without a value, so it cannot be used
// directly in enter(), which returns bool.
void skip(const std::string& reason) {
    GTEST_SKIP() << reason;
}

} // namespace

namespace mountnamespace {

bool taken() {
    return ownNamespace;
}

bool enter() {
    // Asks for the variable, not for ownNamespace: a child that got no namespace must go on too,
    // or it would start another child, and so on without end.
    if (requested()) return true;
    const std::string test = currentTest();
    std::string output;
    const int status = runAgain(test, output);
    if (status != 0)
        ADD_FAILURE() << test << " in its own mount namespace ended with " << status << ":\n" << output;
    else if (output.find("[  SKIPPED ] " + test) != std::string::npos)
        skip(skipReason(output));
    else if (output.find("[       OK ] " + test) == std::string::npos)
        ADD_FAILURE() << test << " did not run in its own mount namespace:\n" << output;
    return false;
}

} // namespace mountnamespace
