#pragma once
// Shared by URL, FileManager and DirectoryEnumerator: how an entry's values are read with as few
// kernel calls as its keys need. Not for use outside platform/foundation.

#include "platform/foundation/URLResourceKey.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace resource_detail {

enum class EntryType : std::uint8_t { unknown, directory, regular, symlink, other };

EntryType fromDirentType(unsigned char dtype);

// What one statx call gave, or what the listing already knew.
struct EntryStat {
    EntryType type = EntryType::unknown;
    std::int64_t size = 0;
    Date modified;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birth = 0; // see FileResourceIdentifier
    Date changed;
    std::uint64_t links = 0;
    unsigned have = 0; // the STATX_* bits that are filled
};

// The statx bits the keys need beyond what is already in `stat`.
unsigned missingMask(URLResourceKeySet keys, const EntryStat& stat);
// Reads the missing fields of the entry `name` in `dirfd` (AT_FDCWD and a path for a lone item),
// not following a link. False with the error when the entry cannot be looked at.
bool statEntry(int dirfd, const char* name, unsigned mask, EntryStat& stat, std::error_code* error);
// The birth (see FileResourceIdentifier) of the item a statx asked for STATX_BTIME described: its
// creation time, else, for a file or folder, its generation read through a descriptor of its own
// (`dirfd` itself, which must then be open for reading, when `name` is ""; else `name` in `dirfd`,
// opened only once a path descriptor of it shows the type, device and inode the statx gave, so
// nothing put in its place since is ever opened); 0 when neither is kept or can be read.
std::uint64_t birthOf(const struct statx& sx, int dirfd, const char* name);
// The values for the keys from what is known of the entry; `folder` is its parent's path with a
// trailing "/" (or "" when `name` is itself the full path).
URLResourceValues makeValues(std::string_view folder, std::string_view name, const EntryStat& stat,
                             URLResourceKeySet keys);
// Whether the folder at `path` in `dirfd` ("" for the folder `dirfd` is open on) holds
// Contents/Info.plist or Contents/PkgInfo: the marks of a bundle, whatever its name.
bool holdsBundleMarks(int dirfd, std::string_view path);

} // namespace resource_detail
