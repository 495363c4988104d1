#pragma once
// Another process trading two names between a removal's look at an item and its removal: the
// removal's seam swaps them (renameat2 with RENAME_EXCHANGE) the first time it reaches the given
// name, so the race is met every time rather than now and then.

#include <atomic>
#include <filesystem>
#include <string>

namespace nameswap {

// Trades the two names at once; false when the kernel refuses.
bool exchange(const std::filesystem::path& a, const std::filesystem::path& b);

// While it lives, the first removal that has looked at an item named `name` finds `a` and `b`
// traded before it acts.
class AfterLook {
public:
    AfterLook(std::string name, std::filesystem::path a, std::filesystem::path b);
    ~AfterLook();
    AfterLook(const AfterLook&) = delete;
    AfterLook& operator=(const AfterLook&) = delete;
    // Whether the names were traded.
    bool swapped() const { return swapped_; }

private:
    std::atomic<bool> swapped_{false};
};

} // namespace nameswap
