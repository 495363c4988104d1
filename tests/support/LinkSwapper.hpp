#pragma once
// A user's attack on root's helper: a folder on the paths of a request is swapped for a link to
// another folder and back, over and over, from a process of the unprivileged account, until the
// test stops it. The folder's parent must be the account's (unprivileged::share).

#include <filesystem>
#include <string>
#include <thread>

class LinkSwapper {
public:
    // linkMicros: how long each spell with the link in place lasts.
    LinkSwapper(const std::filesystem::path& folder, const std::filesystem::path& target,
                unsigned linkMicros);
    ~LinkSwapper();
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    // Ends the loop, with the folder back in its place; "" when it swapped, otherwise what went
    // wrong.
    std::string stop();

private:
    std::filesystem::path stopFile_;
    std::string failure_; // written by the thread, read after it has joined
    std::thread thread_;
};
