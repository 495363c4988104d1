#include "app/ListedNames.hpp"

#include "platform/foundation/FileManager.hpp"

bool ListedNames::admits(const Identity& identity, const std::string& path) {
    // Only a file met again is looked at: a name that cannot be looked at counts as one link.
    if (!listed_.contains(identity)) return admits(identity, std::uint64_t{1});
    return admits(identity, FileManager::defaultManager().linkCount(path).value_or(1));
}

bool ListedNames::admits(const Identity& identity, std::uint64_t links) {
    std::uint64_t& listed = listed_[identity];
    if (listed > 0 && listed >= links) return false;
    ++listed;
    return true;
}
