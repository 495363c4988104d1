/*
 * Helpers for tests that mount things, which report trouble as text, with an empty string for
 * success. A caller asks refusal() first, makes a ScratchFolder, prepares the layers in it,
 * mounts, and then hands the mount point to a MountedAt. The two holders clean up in their
 * destructors.
 */
#include "tests/support/MountSteps.hpp"

#include "tests/support/MountNamespace.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace mountsteps {

std::string refusal(const std::string& needsRoot) {
    // Root is checked first, since taken() is also false for any other user and would hide the
    // caller's own message.
    if (::geteuid() != 0) return needsRoot;
    if (!mountnamespace::taken()) return "the test process has no mount namespace of its own";
    return {};
}

std::string runQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The program is given by path: posix_spawn does not search PATH.
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not used here.
    if (spawned != 0) return std::string("could not be started: ") + std::strerror(spawned);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed";
    return {};
}

void makeLayers(const fs::path& layers) {
    for (const char* layer : {"lower", "upper", "work"})
        fs::create_directory(layers / layer);
}

std::string mountOverlay(const fs::path& layers, const fs::path& at) {
    // For layers in /tmp/x this gives
    // "lowerdir=/tmp/x/lower,upperdir=/tmp/x/upper,workdir=/tmp/x/work".
    const std::string options = "lowerdir=" + (layers / "lower").string() +
                                ",upperdir=" + (layers / "upper").string() +
                                ",workdir=" + (layers / "work").string();
    if (::mount("overlay", at.c_str(), "overlay", 0, options.c_str()) != 0)
        return std::string("the overlay did not mount: ") + std::strerror(errno);
    return {};
}

ScratchFolder::~ScratchFolder() {
    // The error code form keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string ScratchFolder::make(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the unique ending over the X's in place, so the pattern is then the folder's
    // name.
    if (!::mkdtemp(pattern.data())) return std::string("no temporary folder: ") + std::strerror(errno);
    path_ = pattern;
    return {};
}

MountedAt::~MountedAt() {
    // MNT_DETACH takes the mount out of the tree even while files in it are open.
    if (!target_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
}

} // namespace mountsteps
