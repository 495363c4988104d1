#pragma once
// A real process of the test's own that runs a copy of a small system program (sleep) placed at a
// path of the test's choosing, such as inside a fixture bundle or under a browser's long program
// name: the kernel's name of it is the copy's file name cut to 15 bytes, its exe link the copy.
// Ended and reaped when the object goes.

#include <filesystem>
#include <sys/types.h>

class RunningProgram {
public:
    explicit RunningProgram(const std::filesystem::path& program);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // 0 when the copy could not be made or started.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};
