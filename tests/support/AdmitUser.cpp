/*
 * Runs the built bundle's installer for one user and waits for it, turning each way it can go
 * wrong into a sentence for the caller.
 */
#include "tests/support/AdmitUser.hpp"

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace admit {

std::string user(uid_t uid) {
    const std::string bundle = TIDVEL_BUNDLE_DIR;
    std::string installer =
        bundle + "/Contents/XPCServices/com.korvan.Tidvel.Courier.xpc/Contents/MacOS/HelperInstaller";
    std::string tool = bundle + "/Contents/Library/LaunchServices/com.korvan.Tidvel.Warden";
    std::string identifier = "com.korvan.Tidvel.Warden";
    std::vector<std::string> env;
    // Drops an inherited PKEXEC_UID, so that the one added below is the sole entry of that name.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PKEXEC_UID=", 0) != 0) env.emplace_back(*e);
    env.push_back("PKEXEC_UID=" + std::to_string(uid));
    std::vector<char*> envp;
    // Pointers are taken once env is complete, since a later push_back could move the strings.
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {installer.data(), tool.data(), identifier.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, installer.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return "cannot start the installer";
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return "lost the installer";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the installer failed with status " + std::to_string(status);
    // The status above is the raw wait status: an exit code of 1 reads as 256.
    return "";
}

} // namespace admit
