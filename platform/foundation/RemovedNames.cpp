/*
 * Keeps, per file and under one mutex, how many names are gone and how many removals still run, so
 * matches() can wait for the running ones to end.
 */
#include "platform/foundation/RemovedNames.hpp"

bool RemovedNames::matches(const ItemStamp& listed, const ItemStamp& now) {
    if (listed.matches(now)) return true;
    // A removed name lowers the link count, so without a drop there is no removal to excuse.
    if (!counts(listed) || now.links >= listed.links) return false;
    std::unique_lock lock(mutex_);
    const auto found = files_.find(listed.identity);
    if (found == files_.end()) return false;
    settled_.wait(lock, [&found] { return found->second.underWay == 0; });
    return listed.matches(now, found->second.removed);
}

std::error_code RemovedNames::remove(const ItemStamp& listed,
                                     const std::function<std::error_code()>& removal) {
    if (!counts(listed)) return removal();
    {
        std::lock_guard lock(mutex_);
        ++files_[listed.identity].underWay;
    }
    // Runs without the mutex, so removals of other names can overlap.
    const std::error_code ec = removal();
    {
        std::lock_guard lock(mutex_);
        Count& count = files_[listed.identity];
        --count.underWay;
        if (!ec) ++count.removed;
    }
    settled_.notify_all();
    return ec;
}
