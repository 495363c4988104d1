#pragma once
// One pass of pseudo-random bytes over a file's content before Warden removes it.
//
// The file is overwritten in place, never truncated, so the blocks that held the old content are
// the ones written; the data is flushed before the caller unlinks it. Root never writes through a
// link: the file is opened without following one and must be a regular file.

#include <cstddef>
#include <functional>
#include <string>

class FolderDescriptor;

inline constexpr std::size_t kShredBlockSize = 1048576;

// Refilled for every file that holds a whole block, and written out as each full block of it.
extern unsigned char random_byte_ar[kShredBlockSize];

// The C library's generator modulo 256; never seeded.
int rand_byte();

// Result codes: 1 overwritten and flushed; 0 not opened (missing, a link, not a regular file, not
// writable); 10 a block could not be written; 20 the tail could not be written; 30 the data could
// not be flushed to the disk. afterBlock runs after every block written and every stretch flushed,
// so a watchdog can tell a long file from a stuck one.
int shred_file(const char* path, const std::function<void()>& afterBlock = {});
// The same for the file of that name inside an open folder.
int shred_file(const FolderDescriptor& folder, const std::string& name,
               const std::function<void()>& afterBlock = {});
