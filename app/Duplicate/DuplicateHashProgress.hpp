#pragma once
// The share of the duplicate scan's hashing stage done, told as percent steps while the digests
// are taken: the bytes of the files handled over the bytes of every file that may be digested.
// Files are handled on many queues at once; the steps go to the main queue, at most one per
// hundredth of the stage, and add up to one once the stage is over.

#include <atomic>
#include <cstdint>
#include <functional>

class DuplicateHashProgress {
public:
    using ShowPercent = std::function<void(float)>;

    DuplicateHashProgress(std::int64_t totalBytes, ShowPercent showPercent);

    // Files of these many bytes are handled: digested, found unreadable or left out. Any thread.
    void advance(std::int64_t bytes);
    // The stage is over: what is left of it, in one step. Once, after the last advance.
    void finish();

private:
    void postUpTo(int hundredths);

    const std::int64_t totalBytes_;
    const ShowPercent showPercent_;
    std::atomic<std::int64_t> doneBytes_{0};
    // The hundredths of the stage already posted.
    std::atomic<int> posted_{0};
};
