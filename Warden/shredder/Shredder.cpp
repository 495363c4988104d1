#include "Warden/shredder/Shredder.hpp"

#include "Warden/WardenLog.hpp"
#include "platform/foundation/FolderDescriptor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

unsigned char random_byte_ar[kShredBlockSize];

namespace {
constexpr int kPasses = 1;
// Blocks written between flushes. A large file is sent to the disk while it is written, so the
// final flush is short: a watchdog sees progress throughout, and the page cache never holds
// gigabytes of it.
constexpr std::int64_t kFlushBlocks = 32;

// Two shreds at once must not fill and write the one buffer in turns.
std::mutex gBufferMutex;

// Writes everything, continuing after partial writes; false when the disk takes nothing more.
bool writeAll(int fd, const unsigned char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}
// Starts writing out the stretch just written and waits for the one before it, which has had a
// stretch's time to reach the disk. Only a help: the final flush is what tells whether the data
// is on the disk, so a file system that cannot do this is not a failure.
void flushBehind(int fd, off_t end) {
    const off_t stretch = static_cast<off_t>(kFlushBlocks * static_cast<std::int64_t>(kShredBlockSize));
    (void)::sync_file_range(fd, end - stretch, stretch, SYNC_FILE_RANGE_WRITE);
    if (end >= 2 * stretch)
        (void)::sync_file_range(fd, end - 2 * stretch, stretch,
                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                    SYNC_FILE_RANGE_WAIT_AFTER);
}
} // namespace

int rand_byte() {
    return std::rand() % 256;
}

int shred_file(const char* path, const std::function<void()>& afterBlock) {
    FolderDescriptor folder;
    std::string name;
    if (FolderDescriptor::openParent(path, folder, name)) return 0;
    return shred_file(folder, name, afterBlock);
}

namespace {
// Where the next stretch of data lies at or after `from`, up to `end`: its start and its end
// (the next hole). Nothing once only holes are left. Where the file system cannot tell holes
// apart, all of it is data.
std::optional<std::pair<off_t, off_t>> nextData(int fd, off_t from, off_t end) {
    if (from >= end) return std::nullopt;
    const off_t data = ::lseek(fd, from, SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) return std::nullopt;
        return std::pair{from, end};
    }
    if (data >= end) return std::nullopt;
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = end;
    return std::pair{data, hole};
}

void logStopped(const std::string& name, off_t at, int error) {
    NSLog("the shred of " + name + " stopped at byte " + std::to_string(at) + ": " + std::strerror(error) +
          "; the rest of it is left as it was");
}

// Opens the file of that name for a shred and looks at it on the descriptor: 0 when it is no
// regular file that can be opened for writing, 40 or 50 as shred_file says.
int openToShred(const FolderDescriptor& folder, const std::string& name, bool refuseLinked,
                FileDescriptor& fd, struct stat& st) {
    // Without waiting: the owner's lease on the file would hold root's open for its break time.
    if (folder.openRegularFile(name, O_WRONLY | O_NONBLOCK, fd, st)) return 0;
    // A file with other names is theirs too, and the asker picked only this one: overwriting it
    // would take their contents with it. Counted on the open file, so a link made after a check by
    // name cannot slip past.
    if (st.st_nlink > 1 && refuseLinked) return 40;
    // A file mounted over this name is another file, seen here a second time: it was not picked.
    if (fd.isMountRoot()) return 50;
    return 1;
}

// One pass over the open file's data; the codes of shred_file.
int overwrite(const FileDescriptor& fd, struct stat st, const std::string& name,
              const std::function<void()>& afterBlock) {
    const off_t block = static_cast<off_t>(kShredBlockSize);
    off_t size = st.st_size;

    std::lock_guard lock(gBufferMutex);
    for (int pass = 1; pass <= kPasses; ++pass) {
        std::printf("- - - - -\npass_count: %i\n", pass);
        std::fflush(stdout);
        // Only the data the file holds is overwritten: a hole holds nothing to destroy, and
        // writing it would take free space the file never had (a sparse file of a terabyte
        // would fill the disk). The owner may cut the file or punch holes in it while it is
        // written, so its end and its stretches of data are read again before every block:
        // root's writes never make it longer or fill a hole that has been made since.
        bool filled = false;
        std::int64_t blocks = 0;
        for (off_t offset = 0;;) {
            if (::fstat(fd.get(), &st) != 0) {
                logStopped(name, offset, errno);
                return 10;
            }
            size = std::min(size, st.st_size);
            const auto stretch = nextData(fd.get(), offset, size);
            if (!stretch) break;
            offset = stretch->first;
            const off_t length = std::min(block, stretch->second - offset);
            if (length == block) {
                // A file with less than a block of data never fills the whole buffer: a
                // million draws would dwarf the writing of a small file.
                if (!filled) {
                    for (auto& b : random_byte_ar)
                        b = static_cast<unsigned char>(rand_byte());
                    filled = true;
                }
                if (!writeAll(fd.get(), random_byte_ar, kShredBlockSize, offset)) {
                    logStopped(name, offset, errno);
                    return 10;
                }
                offset += block;
                if (afterBlock) afterBlock();
                if (++blocks % kFlushBlocks == 0) {
                    flushBehind(fd.get(), offset);
                    if (afterBlock) afterBlock();
                }
                continue;
            }
            // A stretch's tail takes fresh values of its own, written at once.
            std::vector<unsigned char> rest(static_cast<std::size_t>(length));
            for (auto& b : rest)
                b = static_cast<unsigned char>(rand_byte());
            if (!writeAll(fd.get(), rest.data(), rest.size(), offset)) {
                logStopped(name, offset, errno);
                return 20;
            }
            offset += length;
        }
    }
    // The data is what must reach the disk; the file's times are gone with it at the unlink, so
    // they are not waited for.
    if (::fdatasync(fd.get()) != 0) {
        logStopped(name, size, errno);
        return 30;
    }
    return 1;
}
} // namespace

int shred_file(const FolderDescriptor& folder, const std::string& name,
               const std::function<void()>& afterBlock, bool refuseLinked) {
    FileDescriptor fd;
    struct stat st {};
    if (const int code = openToShred(folder, name, refuseLinked, fd, st); code != 1) return code;
    return overwrite(fd, st, name, afterBlock);
}

int shred_picked_file(const FolderDescriptor& folder, const std::string& name, const PickedCheck& isPicked,
                      const std::function<void()>& afterBlock, std::optional<uid_t> requester,
                      FolderDescriptor::Aside& aside, std::int64_t& size) {
    FileDescriptor fd;
    struct stat st {};
    if (const int code = openToShred(folder, name, true, fd, st); code != 1) return code;
    // Judged on the descriptor that is written: whatever takes the name from now on is not.
    if (isPicked && !isPicked(fd, st)) return 60;
    size = st.st_size;
    if (const int code = overwrite(fd, st, name, afterBlock); code != 1) return code;
    if (const std::error_code ec = folder.unlinkOpenFile(name, fd, requester, aside)) {
        NSLog("the shredded " + name + " keeps its name: " +
              (ec == ItemStamp::changed() ? std::string("another item stands there now") : ec.message()));
        return ec == ItemStamp::changed() ? 70 : 80;
    }
    return 1;
}
