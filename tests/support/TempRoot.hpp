#pragma once
// A temporary folder that stands for the root of a Mac file system during one test: TIDVEL_ROOT
// points at it while the object lives, and the folder is removed afterwards.

#include <filesystem>
#include <string>

class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The host path of a Mac path inside this root.
    std::filesystem::path operator/(const std::string& macPath) const;
    // The account's home folder inside this root (created on first use).
    std::filesystem::path home() const;

    // Writes a file of the given size (filled with a repeating pattern), creating its folders.
    std::filesystem::path writeFile(const std::string& macPath, std::size_t size) const;
    std::filesystem::path writeFile(const std::string& macPath, const std::string& contents) const;
    std::filesystem::path makeFolder(const std::string& macPath) const;

private:
    std::filesystem::path path_;
    std::string previousRoot_;
    bool hadRoot_ = false;
};
