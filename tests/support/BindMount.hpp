#pragma once
// A folder or a file mounted a second time at another place (a bind mount) for as long as the
// object lives; the destructor takes it down. A test makes one after mountnamespace::enter(), so
// that the mount reaches no process but the test's own. Making one needs root: where it cannot be
// made, failure() says why, for the test to skip with.

#include "tests/support/MountSteps.hpp"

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

private:
    std::string failure_;
    mountsteps::MountedAt mounted_;
};
