#include "tests/support/BindMount.hpp"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Taken before main, while the process has one thread: a namespace is refused to a process that
// shares its file-system state with other threads.
const bool ownNamespaceTaken = [] {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

} // namespace

bool BindMount::ownNamespace() {
    return ownNamespaceTaken;
}

BindMount::BindMount(const std::filesystem::path& source, const std::filesystem::path& target)
    : target_(target) {
    if (::geteuid() != 0) {
        failure_ = "a bind mount needs root";
        return;
    }
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure_ = std::string("mount --bind was refused: ") + std::strerror(errno) +
                   (ownNamespaceTaken ? "" : " (outside a mount namespace of the test's own)");
        target_.clear();
    }
}

BindMount::~BindMount() {
    if (!target_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
}
