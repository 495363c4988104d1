#pragma once
// Paths as a user reads them in rows and progress lines: the Mac path an item stands for (the
// part below the root seam), decoded from its file URL, and cut in the middle when long, so both
// the top folders and the item's own name stay in sight.

#include <cstddef>
#include <string>

class PathText {
public:
    PathText() = delete;

    // A path or a file URL string, as the Mac path it stands for, at most `units` UTF-16 units.
    static std::string shown(const std::string& pathOrURL, std::size_t units);
    // The text itself when it fits in `units` UTF-16 units; otherwise its start and its end with
    // "…" between them, never splitting a character.
    static std::string cutInTheMiddle(const std::string& text, std::size_t units);
};
