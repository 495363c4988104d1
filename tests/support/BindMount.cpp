/*
 * Makes one bind mount, or keeps the reason why it could not.
 */
#include "tests/support/BindMount.hpp"

#include "tests/support/MountNamespace.hpp"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

BindMount::BindMount(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (::geteuid() != 0) {
        failure_ = "a bind mount needs root";
        return;
    }
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure_ = std::string("mount --bind was refused: ") + std::strerror(errno) +
                   (mountnamespace::taken() ? "" : " (outside a mount namespace of the test's own)");
        return;
    }
    // Set after mount has succeeded, so a failed attempt leaves nothing for the destructor to take
    // down.
    mounted_.set(target);
}

BindMount::~BindMount() = default;
