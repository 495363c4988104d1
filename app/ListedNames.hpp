#pragma once
// A file is listed under as many names as it has (hard links), never one name twice: a folder or a
// file mounted a second time shows the same file at another path, and two rows of it would stand
// for two copies, each of which the user could tick as the spare one.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class ListedNames {
public:
    // A file's device and inode.
    using Identity = std::pair<std::uint64_t, std::uint64_t>;

    // Whether the file may be listed under one more name, `path` being that name: the first name
    // always, a later one while fewer were listed than the file has links.
    bool admits(const Identity& identity, const std::string& path);
    // The same for a file whose number of names is known, as a walk read it with the file.
    bool admits(const Identity& identity, std::uint64_t links);

private:
    std::map<Identity, std::uint64_t> listed_;
};
