#include "tests/support/FuseMount.hpp"

#include "tests/support/MountNamespace.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

FuseMount::FuseMount(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (::geteuid() != 0) {
        failure_ = "a FUSE mount of the tests needs root";
        return;
    }
    if (!mountnamespace::taken()) {
        failure_ = "the test process has no mount namespace of its own";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        failure_ = "there is no /dev/fuse";
        return;
    }
    const char* program = "/usr/bin/bindfs";
    if (::access(program, X_OK) != 0) {
        failure_ = "bindfs is not installed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string from = source.string(), to = target.string();
    // bindfs returns once the mount stands and goes on in the background until it is taken down.
    const char* argv[] = {program, from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure_ = "bindfs did not mount the folder";
        return;
    }
    target_ = target;
}

FuseMount::~FuseMount() {
    if (!target_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
}
