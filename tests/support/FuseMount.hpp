#pragma once
// A folder shown again at another place through a FUSE passthrough (bindfs), for as long as the
// object lives: a file system that keeps no birth, answers by path and numbers a folder's listing
// anew at each open. A test makes it after mountnamespace::enter(), so that the mount reaches no
// process but the test's own. Making it needs root, /dev/fuse and bindfs: where it cannot be made,
// failure() says why, for the test to skip with.

#include "tests/support/MountSteps.hpp"

#include <filesystem>
#include <string>

class FuseMount {
public:
    FuseMount(const std::filesystem::path& source, const std::filesystem::path& target);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    const std::string& failure() const { return failure_; }

private:
    std::string failure_;
    mountsteps::MountedAt mounted_;
};
