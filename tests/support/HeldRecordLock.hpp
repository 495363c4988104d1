#pragma once
// A record lock (fcntl) on a file, held by a child process of the test's own for as long as the
// object lives, as a running program such as Firefox holds its ".parentlock". Held in another
// process because this one's locks on a file go when it closes any descriptor of that file.

#include <filesystem>
#include <sys/types.h>

class HeldRecordLock {
public:
    explicit HeldRecordLock(const std::filesystem::path& file);
    ~HeldRecordLock();
    HeldRecordLock(const HeldRecordLock&) = delete;
    HeldRecordLock& operator=(const HeldRecordLock&) = delete;

    // Whether the child took the lock.
    bool held() const { return held_; }

private:
    pid_t pid_ = 0;
    bool held_ = false;
};
