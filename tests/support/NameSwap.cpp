/*
 * Trades two names atomically, either directly or from a hook that FolderDescriptor calls with a
 * name.
 */
#include "tests/support/NameSwap.hpp"

#include "platform/foundation/FolderDescriptor.hpp"

#include <cstdio>
#include <fcntl.h>

namespace nameswap {

bool exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

AfterLook::AfterLook(std::string name, std::filesystem::path a, std::filesystem::path b) {
    FolderDescriptor::setCheckedHook(
        [this, name = std::move(name), a = std::move(a), b = std::move(b)](const std::string& looked) {
            // The flag is claimed before the trade, so only one call makes it; a refused trade
            // clears it for a later look.
            if (looked == name && !swapped_.exchange(true) && !exchange(a, b)) swapped_ = false;
        });
}

AfterLook::~AfterLook() {
    // The hook holds this object's address, so it must go first.
    FolderDescriptor::setCheckedHook({});
}

} // namespace nameswap
