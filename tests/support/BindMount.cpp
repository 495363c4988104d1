#include "tests/support/BindMount.hpp"

#include "tests/support/MountNamespace.hpp"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

BindMount::BindMount(const std::filesystem::path& source, const std::filesystem::path& target)
    : target_(target) {
    if (::geteuid() != 0) {
        failure_ = "a bind mount needs root";
        return;
    }
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure_ = std::string("mount --bind was refused: ") + std::strerror(errno) +
                   (mountnamespace::taken() ? "" : " (outside a mount namespace of the test's own)");
        target_.clear();
    }
}

BindMount::~BindMount() {
    if (!target_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
}
