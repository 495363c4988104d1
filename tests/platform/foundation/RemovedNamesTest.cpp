#include "platform/foundation/RemovedNames.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
const Date mtime = Date::ofFileTime(100, 5), ctime = Date::ofFileTime(200, 7),
           later = Date::ofFileTime(300, 1);

ItemStamp file(std::uint64_t inode, std::uint32_t links) {
    return ItemStamp{ItemStamp::Type::regular, {1, inode, 7}, 10, mtime, ctime, links};
}

// The file as a look sees it once it has `links` names and its status has changed.
ItemStamp seen(const ItemStamp& listed, std::uint32_t links) {
    ItemStamp now = listed;
    now.links = links;
    now.statusChanged = later;
    return now;
}
} // namespace

// Only what this act removed of the file's listed names excuses the status change of its other
// names: not a removal that failed, not a removal of another file's name, not a count the listing
// never had.
TEST(RemovedNamesTest, OnlyTheActsOwnRemovalsOfTheFilesNamesExcuseTheirStatusChange) {
    struct Case {
        const char* what;
        ItemStamp removed; // what the act removed first, as listed
        bool removalSucceeds;
        ItemStamp listed;    // the name checked next, as listed
        std::uint32_t links; // the names it has now
        bool same;
    };
    const Case cases[] = {
        {"its other name removed", file(2, 2), true, file(2, 2), 1, true},
        {"its other name's removal failed", file(2, 2), false, file(2, 2), 1, false},
        {"another file's name removed", file(3, 2), true, file(2, 2), 1, false},
        {"one of three names removed, one more gone", file(2, 3), true, file(2, 3), 1, false},
        {"a listing claiming more names than the file had", file(2, 9), true, file(2, 9), 1, false},
        {"a file of one name", file(2, 1), true, file(2, 1), 1, false},
    };
    for (const auto& c : cases) {
        RemovedNames names;
        EXPECT_EQ(names.remove(c.removed,
                               [&] {
                                   return c.removalSucceeds
                                              ? std::error_code()
                                              : std::make_error_code(std::errc::permission_denied);
                               }),
                  c.removalSucceeds ? std::error_code() : std::make_error_code(std::errc::permission_denied))
            << c.what;
        EXPECT_EQ(names.matches(c.listed, seen(c.listed, c.links)), c.same) << c.what;
        EXPECT_TRUE(names.matches(c.listed, c.listed)) << c.what << ": unchanged";
    }
}

// A name checked while another thread removes the file's other name counts that removal once it
// is done, whichever thread gets there first.
TEST(RemovedNamesTest, ACheckCountsARemovalOfTheSameFileUnderWay) {
    RemovedNames names;
    const ItemStamp listed = file(2, 2);
    std::mutex m;
    std::condition_variable cv;
    bool unlinked = false, release = false;
    std::thread remover([&] {
        names.remove(listed, [&] {
            std::unique_lock lock(m);
            unlinked = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            return std::error_code();
        });
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return unlinked; });
    }
    bool same = false;
    std::thread checker([&] { same = names.matches(listed, seen(listed, 1)); });
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    remover.join();
    checker.join();
    EXPECT_TRUE(same);
}
