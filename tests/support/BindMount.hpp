#pragma once
// A folder or a file mounted a second time at another place (a bind mount) for as long as the
// object lives. The test process takes a mount namespace of its own as it loads, while it still has
// a single thread and its mounts propagate nowhere, so no mount outlives the process or reaches
// another; where that namespace cannot be had the mount is made in place, and the destructor takes
// it down either way. Making one needs root: where it cannot be made, failure() says why, for
// the test to skip with.

#include <filesystem>
#include <string>

class BindMount {
public:
    BindMount(const std::filesystem::path& source, const std::filesystem::path& target);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    // Empty once the mount is in place; otherwise why it is not.
    const std::string& failure() const { return failure_; }

    // Whether the test process has the mount namespace of its own, so no mount it makes reaches
    // another process or outlives it.
    static bool ownNamespace();

private:
    std::filesystem::path target_;
    std::string failure_;
};
