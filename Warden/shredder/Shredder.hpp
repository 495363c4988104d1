#pragma once
// One pass of pseudo-random bytes over a file's content before Warden removes it.
//
// The file is overwritten in place, never truncated, so the blocks that held the old content are
// the ones written; the data is flushed before the caller unlinks it. Only the file's data is
// written, never its holes, so a shred takes no free space; its end and its holes are read again
// as it goes, so a file its owner cuts short or punches holes in while it is shredded is never
// written past its new end nor in its new holes. Root never writes through a link nor
// to anything but a regular file, nor to a file that is the root of a mount: what stands at the
// name is looked at before it is opened.

#include "platform/foundation/FolderDescriptor.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

inline constexpr std::size_t kShredBlockSize = 1048576;

// Refilled for every file that holds a whole block, and written out as each full block of it.
extern unsigned char random_byte_ar[kShredBlockSize];

// The C library's generator modulo 256; never seeded.
int rand_byte();

// Result codes: 1 overwritten and flushed; 0 not opened (missing, a link, not a regular file, not
// writable); 10 a block could not be written; 20 the tail of a stretch of data could not be
// written; 30 the data could not be flushed to the disk; 40 left alone, being linked elsewhere
// too; 50 left alone, being the root of a mount (another file mounted over the name). A write that fails is
// logged, and what was not written is left as it was. The links are counted only with refuseLinked, for a
// caller that does not hold the other names itself: for whoever asks, a file's other names (a backup, another
// user's folder, a clone) were not picked. afterBlock runs after every block written and every stretch
// flushed, so a watchdog can tell a long file from a stuck one.
int shred_file(const char* path, const std::function<void()>& afterBlock = {});
// The same for the file of that name inside an open folder.
int shred_file(const FolderDescriptor& folder, const std::string& name,
               const std::function<void()>& afterBlock = {}, bool refuseLinked = false);
// Whether the file opened for a shred is the one asked for, judged on its open descriptor.
using PickedCheck = std::function<bool(const FileDescriptor& file, const struct stat& st)>;
// Warden's shred of one item: the file of that name inside an open folder is opened once, through
// no link and without waiting, left alone unless isPicked takes it (60) or it has other names,
// overwritten through that descriptor, and its name then removed only while it still names that
// file (70 when another item took it). `size` is the file's size as it was opened.
// `requester` and `aside` are those of FolderDescriptor::unlinkOpenFile.
int shred_picked_file(const FolderDescriptor& folder, const std::string& name, const PickedCheck& isPicked,
                      const std::function<void()>& afterBlock, std::optional<uid_t> requester,
                      FolderDescriptor::Aside& aside, std::int64_t& size);
