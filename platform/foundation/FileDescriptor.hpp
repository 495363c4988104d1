#pragma once
// An open file descriptor owned by one object: closed when the owner goes, moved but never copied,
// so no descriptor leaks on an early return and none is closed twice.

#include <cstddef>
#include <string>

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd < 0 ? -1 : fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Hands the descriptor to the caller, who closes it from now on.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes what is held and takes the new descriptor (-1 for none).
    void reset(int fd = -1);
    // Up to `size` bytes from the current offset, an interrupted read taken up again; fewer at the
    // end of the file or after an error.
    std::string read(std::size_t size) const;
    // Whether the open item is the root of a mount: another file system, or a folder of this one
    // mounted a second time (a bind mount). False where the kernel does not tell.
    bool isMountRoot() const;
    // The same told by a statx already made of an item.
    static bool isMountRoot(const struct statx& sx);
    // Raises this process's limit of open descriptors to the most it may have; the limit after.
    static std::size_t raiseOpenLimit();

private:
    int fd_ = -1;
};
