#include "tests/support/OverlayMount.hpp"

#include "tests/support/MountNamespace.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

OverlayMount::OverlayMount(const fs::path& at, const std::function<void(const fs::path&)>& fill) {
    if (::geteuid() != 0) {
        failure_ = "mounting an overlay needs root";
        return;
    }
    if (!mountnamespace::taken()) {
        failure_ = "the test process has no mount namespace of its own";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "tidvel-overlay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        failure_ = std::string("no temporary folder: ") + std::strerror(errno);
        return;
    }
    work_ = pattern;
    for (const char* layer : {"lower", "upper", "work"})
        fs::create_directory(work_ / layer);
    fill(work_ / "lower");
    const std::string options = "lowerdir=" + (work_ / "lower").string() +
                                ",upperdir=" + (work_ / "upper").string() +
                                ",workdir=" + (work_ / "work").string();
    if (::mount("overlay", at.c_str(), "overlay", 0, options.c_str()) != 0) {
        failure_ = std::string("the overlay did not mount: ") + std::strerror(errno);
        return;
    }
    target_ = at;
}

OverlayMount::~OverlayMount() {
    if (!target_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!work_.empty()) fs::remove_all(work_, ignored);
}
