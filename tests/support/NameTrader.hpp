#pragma once
// Another local user trading two names of a folder it may write, over and over (renameat2 with
// RENAME_EXCHANGE), from a process of the unprivileged account (or of another account of its
// group), until the test stops it. The
// constructor returns once the first trade is done; a trade that fails (one of the names is
// missing by then) is tried again.

#include <filesystem>
#include <string>
#include <thread>

class NameTrader {
public:
    NameTrader(const std::filesystem::path& a, const std::filesystem::path& b, unsigned user = 65534);
    ~NameTrader();
    NameTrader(const NameTrader&) = delete;
    NameTrader& operator=(const NameTrader&) = delete;

    // Ends the loop; "" when it traded the names at least once, otherwise what went wrong.
    std::string stop();

private:
    std::filesystem::path stopFile_;
    std::string failure_; // written by the thread, read after it has joined
    std::thread thread_;
};
