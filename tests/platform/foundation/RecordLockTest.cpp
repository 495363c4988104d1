#include "platform/foundation/RecordLock.hpp"

#include "tests/support/HeldRecordLock.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// A program that runs keeps its file locked (Firefox its ".parentlock"); the file stays when it
// quits.
TEST(RecordLockTest, OnlyALockHeldOnTheFileCounts) {
    TempRoot root;
    const fs::path file = root.writeFile("/profile/.parentlock", "");
    fs::create_symlink(file, root / "/profile/link");
    EXPECT_FALSE(RecordLock::isHeld(file.string())) << "the file alone";
    {
        HeldRecordLock lock(file);
        ASSERT_TRUE(lock.held());
        EXPECT_TRUE(RecordLock::isHeld(file.string()));
        EXPECT_TRUE(RecordLock::isHeld(file.string())) << "asking leaves the lock where it is";
        EXPECT_FALSE(RecordLock::isHeld((root / "/profile/link").string())) << "a link is not followed";
    }
    EXPECT_FALSE(RecordLock::isHeld(file.string())) << "the lock went with its holder";
    EXPECT_FALSE(RecordLock::isHeld((root / "/profile/missing").string()));
}
