#pragma once
// Small reads of the kernel's text files under a host root, shared by the readers of this folder.
// Every read is fresh: the kernel regenerates these files on each open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HostFiles {
public:
    // root followed by an absolute host path such as "/proc/stat".
    static std::string at(const std::string& root, std::string_view hostPath);
    static std::optional<std::string> read(const std::string& path);
    // At most the first `limit` bytes, for files whose head is all that matters (an executable).
    static std::optional<std::string> readPrefix(const std::string& path, std::size_t limit);
    // The file's first line without its line break and surrounding blanks.
    static std::optional<std::string> readLine(const std::string& path);
    static std::optional<std::int64_t> readInteger(const std::string& path);
    // A CPU list as the kernel writes it ("0-3,8,10-11") to the CPU numbers; nothing when malformed.
    static std::optional<std::vector<int>> parseCPUList(std::string_view text);
    // Decimal integer at the start of text (after blanks); nothing when none.
    static std::optional<std::int64_t> parseInteger(std::string_view text);
    // The numeric entries of a folder (such as the process folders of /proc), in ascending order.
    static std::optional<std::vector<std::int64_t>> numericEntries(const std::string& folder);
};
