#pragma once
// The sample Mac home of tools/make-sample-home, laid out inside a test's root: the tree that
// `make run` opens, so the tests see what a user sees.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

struct SampleHome {
    // Mac path of every file made, with its size.
    std::map<std::string, std::int64_t> files;

    // Lays the tree out below root. The home is the Mac path of the account's home folder (where
    // Tidvel looks) unless one is given; files > 0 makes the benchmark's spread of small files.
    static SampleHome make(const std::filesystem::path& root, const std::string& home = "", int files = 0);

    // Bytes of the files made below a Mac folder.
    std::int64_t bytesBelow(const std::string& macFolder) const;
    std::size_t countBelow(const std::string& macFolder) const;
};
