#pragma once
// What may happen to the file a group keeps between the scan that listed it and the clean of
// the group's other files, as the tests of those cleans play it.

#include <filesystem>

enum class KeeperChange {
    modeChanged,   // its mode only
    editedInPlace, // its first byte written over, its size as it was
    madeAgain,     // removed and written again under its name, with the same contents
    linked,        // replaced by a link to `linkedTo`
    removed,
};

void changeKeeper(const std::filesystem::path& kept, KeeperChange change,
                  const std::filesystem::path& linkedTo = {});
