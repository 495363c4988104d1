#pragma once
// A folder on a file system that keeps neither a creation time nor an inode generation and hands
// a freed inode number out again at once, as a FUSE passthrough or an overlay does: here an
// overlay whose upper layer is an ext4 of 128-byte inodes, made in a small image file of its own
// and mounted through a loop device, for as long as the object lives. A test makes it after
// mountnamespace::enter(), so the mounts reach no process but the test's own. That file system keeps whole
// seconds only. Making it needs root, a loop device and mkfs.ext4: where it cannot be made, failure() says
// why, for the test to skip with.

#include "tests/support/MountSteps.hpp"

#include <filesystem>
#include <string>

class BirthlessMount {
public:
    // Mounts it over the folder `at`, which must exist.
    explicit BirthlessMount(const std::filesystem::path& at);
    ~BirthlessMount();
    BirthlessMount(const BirthlessMount&) = delete;
    BirthlessMount& operator=(const BirthlessMount&) = delete;

    // Empty once the mount is in place; otherwise why it is not.
    const std::string& failure() const { return failure_; }

    // Returns once the clock has passed the second of `path`'s status-change time, so that a
    // change made from now on shows in a file system that keeps whole seconds.
    static void passSecondOf(const std::filesystem::path& path);

private:
    std::string failure_;
    // Gone in the reverse order: the overlay, the image's file system, the folder that held it.
    mountsteps::ScratchFolder work_;
    mountsteps::MountedAt image_;
    mountsteps::MountedAt mounted_;
};
