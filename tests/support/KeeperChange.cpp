/*
 * Plays one change on a kept file, chosen by the enum value. A file that is empty or whose mode
 * cannot be set fails the calling test.
 */
#include "tests/support/KeeperChange.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

void changeKeeper(const fs::path& kept, KeeperChange change, const fs::path& linkedTo) {
    switch (change) {
    case KeeperChange::modeChanged:
        ASSERT_EQ(::chmod(kept.c_str(), 0600), 0) << kept;
        return;
    case KeeperChange::editedInPlace: {
        std::fstream file(kept, std::ios::in | std::ios::out | std::ios::binary);
        const int first = file.get();
        ASSERT_NE(first, std::char_traits<char>::eof()) << kept << " is empty";
        // A stream needs a seek between reading and writing, and this one also returns to the
        // first byte.
        file.seekp(0);
        // Flipping one bit always gives a different byte: 'a' (0x61) becomes 'A' (0x41).
        file.put(static_cast<char>(first ^ 0x20));
        return;
    }
    case KeeperChange::madeAgain: {
        std::string contents;
        {
            std::ifstream in(kept, std::ios::binary);
            contents.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Removed first, so that the name gets a new file instead of the old one being truncated.
        fs::remove(kept);
        std::ofstream(kept, std::ios::binary) << contents;
        return;
    }
    case KeeperChange::linked:
        fs::remove(kept);
        fs::create_symlink(linkedTo, kept);
        return;
    case KeeperChange::removed:
        fs::remove(kept);
        return;
    }
}
