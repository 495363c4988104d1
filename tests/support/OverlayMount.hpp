#pragma once
// An overlay whose lower layer was filled before it was mounted, as a home on a layered system
// image: what the lower layer holds is copied up as it is first written. Mounted over the folder
// `at` for as long as the object lives, its layers in a temporary folder of their own. A test makes
// it after mountnamespace::enter(). Making it needs root: where it cannot be made, failure() says
// why, for the test to skip with.

#include "tests/support/MountSteps.hpp"

#include <filesystem>
#include <functional>
#include <string>

class OverlayMount {
public:
    // `fill` lays out the lower layer, given its folder, before the mount.
    OverlayMount(const std::filesystem::path& at,
                 const std::function<void(const std::filesystem::path&)>& fill);
    ~OverlayMount();
    OverlayMount(const OverlayMount&) = delete;
    OverlayMount& operator=(const OverlayMount&) = delete;

    const std::string& failure() const { return failure_; }

private:
    std::string failure_;
    mountsteps::ScratchFolder work_;
    mountsteps::MountedAt mounted_;
};
