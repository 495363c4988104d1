/*
 * Runs a Python script from the source tree's tools folder in a child process, waits for its end
 * and throws unless it exits with 0.
 */
#include "tests/support/FixtureScript.hpp"

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

void runFixtureScript(const std::string& name, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"python3", std::string(TIDVEL_SOURCE_DIR) + "/tools/" + name};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which must not change from here on.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + name);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(name + " failed");
}
