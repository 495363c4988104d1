/*
 * Builds an overlay step by step, stopping at the first one that fails and keeping its reason in
 * failure_.
 */
#include "tests/support/OverlayMount.hpp"

namespace fs = std::filesystem;

OverlayMount::OverlayMount(const fs::path& at, const std::function<void(const fs::path&)>& fill) {
    if (!(failure_ = mountsteps::refusal("mounting an overlay needs root")).empty()) return;
    if (!(failure_ = work_.make("tidvel-overlay")).empty()) return;
    mountsteps::makeLayers(work_.path());
    fill(work_.path() / "lower");
    if (!(failure_ = mountsteps::mountOverlay(work_.path(), at)).empty()) return;
    mounted_.set(at);
}

// Members go in reverse order, so the mount is detached before its layers are deleted.
OverlayMount::~OverlayMount() = default;
