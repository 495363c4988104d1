#pragma once
// A process of a fixture process list: proc/<pid> under a host root (see HostRoot), with the
// program file it runs (its exe link), its thread group (a thread's folder names its process's)
// and the files it has open (fd/ links). Nothing runs; the readers of proc/ see it as a process.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline void fixtureProcess(const std::filesystem::path& root, long pid, const std::string& program,
                           const std::vector<std::string>& openFiles = {}, long threadGroup = 0) {
    namespace fs = std::filesystem;
    const fs::path folder = root / "proc" / std::to_string(pid);
    fs::create_directories(folder / "fd");
    fs::create_symlink(program, folder / "exe");
    std::ofstream(folder / "comm") << fs::path(program).filename().string().substr(0, 15) << "\n";
    std::ofstream(folder / "cmdline") << program << '\0';
    std::ofstream(folder / "status") << "Name:\t" << fs::path(program).filename().string().substr(0, 15)
                                     << "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t"
                                     << (threadGroup ? threadGroup : pid) << "\nNgid:\t0\nPid:\t" << pid
                                     << "\n";
    int fd = 3;
    for (const std::string& file : openFiles)
        fs::create_symlink(file, folder / "fd" / std::to_string(fd++));
}
