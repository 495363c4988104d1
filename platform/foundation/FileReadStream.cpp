#include "platform/foundation/FileReadStream.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::optional<FileReadStream> FileReadStream::open(const std::string& path, Reach reach) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return std::nullopt;
    // The whole file is read once, in order: tell the kernel so it reads ahead further.
    if (reach == Reach::whole) (void)::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return FileReadStream(std::move(fd));
}

long FileReadStream::read(unsigned char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer, capacity);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}
