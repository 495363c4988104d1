#include "app/ListedNames.hpp"

#include "platform/foundation/FileManager.hpp"

bool ListedNames::admits(const Identity& identity, const std::string& path) {
    std::uint64_t& listed = listed_[identity];
    // Only a file met again is looked at: a name that cannot be looked at counts as one link.
    if (listed > 0 && listed >= FileManager::defaultManager().linkCount(path).value_or(1)) return false;
    ++listed;
    return true;
}
