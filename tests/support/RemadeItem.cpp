/*
 * Compares inode and device numbers from lstat to tell whether a newly made item received the
 * number that the removed one gave up.
 */
#include "tests/support/RemadeItem.hpp"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

bool remakeItem(const fs::path& item, const std::function<void(const fs::path&)>& make) {
    struct stat old {};
    if (::lstat(item.c_str(), &old) != 0) return false;
    fs::remove_all(item);
    // Candidates that miss stay on disk until the loop ends, since each holds its own inode number
    // and so cannot be handed the same one again.
    std::vector<fs::path> made;
    bool reused = false;
    for (int i = 0; i < 40 && !reused; ++i) {
        made.push_back(item.string() + ".remade-" + std::to_string(i));
        make(made.back());
        struct stat st {};
        reused = ::lstat(made.back().c_str(), &st) == 0 && st.st_ino == old.st_ino && st.st_dev == old.st_dev;
    }
    fs::rename(reused ? made.back() : made.front(), item);
    for (const fs::path& other : made)
        if (other != (reused ? made.back() : made.front())) fs::remove_all(other);
    return reused;
}
