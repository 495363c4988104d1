#pragma once
// Whether a file is locked by a record lock (fcntl), as a program that keeps a file locked for as
// long as it runs holds it: the lock goes with the program, the file stays. Only asks; never
// takes the lock, and leaves every lock this process holds on the file as it was.

#include <string>

class RecordLock {
public:
    RecordLock() = delete;

    // Whether any process, this one included, holds a lock on the file. False when nothing does,
    // or when it cannot be opened (it is not there, it is a link).
    static bool isHeld(const std::string& path);
};
