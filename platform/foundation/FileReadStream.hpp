#pragma once
// A file read front to back in blocks, as a read stream does: open, read until the end or an
// error, close when the stream goes. It holds one descriptor and nothing of the contents, so a
// file of any size is read in the memory of the caller's buffer.

#include "platform/foundation/FileDescriptor.hpp"

#include <cstddef>
#include <optional>
#include <string>

class FileReadStream {
public:
    // How much of the file the reader means to read: all of it, so the kernel is told to read
    // far ahead, or only its start, where that advice would be a wasted call.
    enum class Reach { whole, start };

    // Nothing when the path names nothing that can be opened for reading. A folder opens but
    // fails on its first read.
    static std::optional<FileReadStream> open(const std::string& path, Reach reach = Reach::whole);

    // The number of bytes read into the buffer, 0 at the end of the file, -1 on a read error.
    // An interrupted read is retried.
    long read(unsigned char* buffer, std::size_t capacity);

private:
    explicit FileReadStream(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};
