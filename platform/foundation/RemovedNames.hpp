#pragma once
// The listed names of files with several names that one act of removal (a clean, one request to
// Warden) has removed, counted per file. Removing a name moves the file's status-change date, so
// a later listed name of the same file would look changed since the listing: the count excuses
// that change, and no other (see ItemStamp::matches). A check that needs the count waits for a
// removal of a name of the same file that is under way, so that threads removing the names of
// one file from different folders count each other's removals whatever their order.

#include "platform/foundation/ItemStamp.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

class RemovedNames {
public:
    // Whether the item now seen is the one listed, the status change excused that this act's own
    // removals of the file's other listed names made.
    bool matches(const ItemStamp& listed, const ItemStamp& now);
    // Runs the removal of a listed item that matched, and counts it when it succeeds.
    std::error_code remove(const ItemStamp& listed, const std::function<std::error_code()>& removal);

private:
    struct Count {
        std::uint32_t removed = 0;
        std::uint32_t underWay = 0;
    };
    // Only a file listed with other names can lose one to this act.
    static bool counts(const ItemStamp& listed) {
        return listed.type != ItemStamp::Type::folder && listed.links > 1;
    }

    std::mutex mutex_;
    std::condition_variable settled_;
    std::map<FileResourceIdentifier, Count> files_;
};
