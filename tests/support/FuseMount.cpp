#include "tests/support/FuseMount.hpp"

#include <unistd.h>

FuseMount::FuseMount(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (!(failure_ = mountsteps::refusal("a FUSE mount of the tests needs root")).empty()) return;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        failure_ = "there is no /dev/fuse";
        return;
    }
    const char* program = "/usr/bin/bindfs";
    if (::access(program, X_OK) != 0) {
        failure_ = "bindfs is not installed";
        return;
    }
    // bindfs returns once the mount stands and goes on in the background until it is taken down.
    if (!mountsteps::runQuietly({program, source.string(), target.string()}).empty()) {
        failure_ = "bindfs did not mount the folder";
        return;
    }
    mounted_.set(target);
}

FuseMount::~FuseMount() = default;
