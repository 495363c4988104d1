#pragma once
// After an item was removed and made again under its name (remakeItem), the rows listed for the
// old item are made to name the new one's device, inode and status-change date, keeping the old
// birth. Whether or not the file system handed the freed inode number out again (tmpfs does not),
// the birth is then all that tells the two apart, which is what a clean must still see.

#include "app/FolderInfo.hpp"
#include "platform/foundation/URL.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

inline void keepOnlyTheListedBirth(const std::vector<std::shared_ptr<FolderInfo>>& rows,
                                   const std::filesystem::path& item) {
    auto values = URL::fileURLWithPath(item.string(), false).resourceValues(FolderInfo::listingKeys());
    ASSERT_TRUE(values) << item;
    FolderInfo now;
    now.takeIdentity(*values);
    ASSERT_NE(now.identity.birth, 0u) << "this file system keeps no birth for " << item;
    for (const auto& row : rows) {
        ASSERT_NE(row->identity.birth, now.identity.birth) << item << " kept its birth";
        row->identity.device = now.identity.device;
        row->identity.inode = now.identity.inode;
        if (!row->isFolder) row->statusChanged = now.statusChanged;
    }
}
