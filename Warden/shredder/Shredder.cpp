#include "Warden/shredder/Shredder.hpp"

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
} // namespace

int rand_byte() {
    return std::rand() % 256;
}

int shred_file(const char* path, const std::function<void()>& afterBlock) {
    int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::int64_t size = st.st_size;
    const std::int64_t blocks = size / static_cast<std::int64_t>(kShredBlockSize);
    const std::size_t tail = static_cast<std::size_t>(size % static_cast<std::int64_t>(kShredBlockSize));

    std::lock_guard lock(gBufferMutex);
    for (int pass = 1; pass <= kPasses; ++pass) {
        std::printf("- - - - -\npass_count: %i\n", pass);
        std::fflush(stdout);
        for (auto& b : random_byte_ar)
            b = static_cast<unsigned char>(rand_byte());
        off_t offset = 0;
        for (std::int64_t i = 0; i < blocks; ++i) {
            if (!writeAll(fd, random_byte_ar, kShredBlockSize, offset)) {
                ::close(fd);
                return 10;
            }
            offset += static_cast<off_t>(kShredBlockSize);
            if (afterBlock) afterBlock();
        }
        // The tail takes fresh values of its own, written at once rather than byte by byte.
        if (tail > 0) {
            std::vector<unsigned char> rest(tail);
            for (auto& b : rest)
                b = static_cast<unsigned char>(rand_byte());
            if (!writeAll(fd, rest.data(), tail, offset)) {
                ::close(fd);
                return 20;
            }
        }
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return 30;
    }
    ::close(fd);
    return 1;
}
