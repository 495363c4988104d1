#pragma once
// Unix-domain stream and packet sockets as the channel uses them: connecting by path, and the one
// pair of calls that move bytes together with descriptors (SCM_RIGHTS), shared by the
// connection, the listener and the event loop.

#include "platform/foundation/FileDescriptor.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A connected descriptor (close-on-exec), or -1 when the path is empty, too long or nobody listens.
int connectUnixSocket(const std::string& path);

struct SocketSend {
    std::size_t sent = 0; // bytes of a and b that went out, in order
    bool failed = false;  // the socket failed or the peer is gone
};
// Writes a and then b, the descriptors with the first byte. Blocking, it returns when all is
// written or the socket failed; non-blocking, also when the socket would block.
SocketSend sendWithDescriptors(int socket, std::string_view a, std::string_view b,
                               const std::vector<int>& fds, bool nonBlocking);

struct SocketReceive {
    ssize_t bytes = 0; // as recvmsg: 0 at the end of the stream, -1 on failure
    bool wouldBlock = false;
    bool truncated = false; // descriptors were cut off: more came than `maxDescriptors`
};
// Reads what is there without waiting, up to `size` bytes, appending the descriptors that came
// with them (close-on-exec) to fds.
SocketReceive receiveWithDescriptors(int socket, char* buffer, std::size_t size, std::size_t maxDescriptors,
                                     std::vector<FileDescriptor>& fds);
