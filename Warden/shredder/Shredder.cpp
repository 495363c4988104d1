#include "Warden/shredder/Shredder.hpp"

#include "platform/foundation/FolderDescriptor.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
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

bool ShredRequester::mayOverwrite(const struct stat& file) const {
    if (uid == 0 || file.st_uid == uid) return true;
    // As the kernel decides, but counting only the requester's own group: a file of another
    // group it belongs to is judged by the others' bits, which can only refuse more.
    if (file.st_gid == gid) return (file.st_mode & S_IWGRP) != 0;
    return (file.st_mode & S_IWOTH) != 0;
}

int rand_byte() {
    return std::rand() % 256;
}

int shred_file(const char* path, const std::function<void()>& afterBlock) {
    FolderDescriptor folder;
    std::string name;
    if (FolderDescriptor::openParent(path, folder, name)) return 0;
    return shred_file(folder, name, afterBlock);
}

int shred_file(const FolderDescriptor& folder, const std::string& name,
               const std::function<void()>& afterBlock, const std::optional<ShredRequester>& requester) {
    FileDescriptor fd;
    if (folder.openFile(name, O_WRONLY | O_NONBLOCK, fd)) return 0;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // Counted on the open file, so a link made after a check by name cannot slip past.
    if (st.st_nlink > 1 && requester && !requester->mayOverwrite(st)) return 40;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    const std::int64_t size = st.st_size;
    const std::int64_t blocks = size / static_cast<std::int64_t>(kShredBlockSize);
    const std::size_t tail = static_cast<std::size_t>(size % static_cast<std::int64_t>(kShredBlockSize));

    std::lock_guard lock(gBufferMutex);
    for (int pass = 1; pass <= kPasses; ++pass) {
        std::printf("- - - - -\npass_count: %i\n", pass);
        std::fflush(stdout);
        // A file shorter than a block takes only its tail: filling the whole block costs a
        // million draws, which would dwarf the writing of a small file.
        if (blocks > 0)
            for (auto& b : random_byte_ar)
                b = static_cast<unsigned char>(rand_byte());
        off_t offset = 0;
        for (std::int64_t i = 0; i < blocks; ++i) {
            if (!writeAll(fd.get(), random_byte_ar, kShredBlockSize, offset)) return 10;
            offset += static_cast<off_t>(kShredBlockSize);
            if (afterBlock) afterBlock();
            if ((i + 1) % kFlushBlocks == 0) {
                flushBehind(fd.get(), offset);
                if (afterBlock) afterBlock();
            }
        }
        // The tail takes fresh values of its own, written at once rather than byte by byte.
        if (tail > 0) {
            std::vector<unsigned char> rest(tail);
            for (auto& b : rest)
                b = static_cast<unsigned char>(rand_byte());
            if (!writeAll(fd.get(), rest.data(), tail, offset)) return 20;
        }
    }
    // The data is what must reach the disk; the file's times are gone with it at the unlink, so
    // they are not waited for.
    if (::fdatasync(fd.get()) != 0) return 30;
    return 1;
}
