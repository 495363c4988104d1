#pragma once
// What a clean never removes, whoever hands it in: an item without a whole path (empty or
// relative), the home folder, the folder of the root seam, and every folder above either. Taking
// one of them would take the user's files, or everything, with it. Paths are compared once made
// whole, so "<home>//" and "<home>/Library/.." are the home folder too.

#include <string>
#include <string_view>
#include <vector>

class CleanGuard {
public:
    // Reads the home folder and the root seam now; a clean makes one guard for all its items.
    CleanGuard();

    // Whether the item at `path` must be left where it is.
    bool refuses(std::string_view path) const;

    // The path with repeated "/" and "." components dropped, ".." taken back and no "/" at the end
    // ("/" for the top); empty for an empty or relative path.
    static std::string wholePath(std::string_view path);

private:
    std::vector<std::string> kept_; // whole paths
};
