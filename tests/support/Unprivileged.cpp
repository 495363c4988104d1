/*
 * Runs a test body in a forked child that gives up root and sends its result string back through a
 * pipe. Scope instead switches only the effective ids, so the same process can take root back
 * later.
 */
#include "tests/support/Unprivileged.hpp"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace unprivileged {

std::string run(const std::function<std::string()>& body) {
    return runAs(uid, body);
}

std::string runAs(unsigned user, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // Groups go first: after setuid the process no longer has the right to change them.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(user) != 0))
            result = std::string("cannot drop root: ") + std::strerror(errno);
        else
            result = body();
        const char* p = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            ssize_t n = write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // Leaves without running the exit handlers and static destructors inherited from the test
        // process.
        _exit(0);
    }
    // While the parent holds a write end open, the read loop below would never see end of file.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reading comes before waitpid because a child whose result overfills the pipe blocks in write
    // until someone reads.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + out;
    return out;
}

Scope::Scope() {
    if (geteuid() != 0) return;
    active_ = setegid(gid) == 0 && seteuid(uid) == 0;
}

Scope::~Scope() {
    if (!active_) return;
    // The user id returns first, as root's effective id is needed to set the group back.
    [[maybe_unused]] int a = seteuid(0);
    [[maybe_unused]] int b = setegid(0);
}

void share(const fs::path& root, const fs::path& path, bool own) {
    ::chmod(root.c_str(), 0755);
    if (!own || geteuid() != 0) return;
    std::error_code ec;
    (void)lchown(path.c_str(), uid, gid);
    // symlink_status does not follow links, so a link to a folder is not walked and its target
    // keeps its owner.
    if (fs::is_directory(fs::symlink_status(path)))
        for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            (void)lchown(it->path().c_str(), uid, gid);
}

} // namespace unprivileged
