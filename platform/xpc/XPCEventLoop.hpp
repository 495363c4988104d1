#pragma once
// The one thread of a process that waits on every socket of its connections and listeners and
// turns what arrives into work on their queues. Handlers run on this thread and never block.

#include <cstdint>
#include <functional>

class XPCEventLoop {
public:
    using Handler = std::function<void()>;

    static XPCEventLoop& shared();

    // Calls onReadable whenever fd is readable or closed, and onWritable whenever it can take more
    // bytes while that is watched for (see watch()); returns a token for watch() and remove().
    std::uint64_t add(int fd, Handler onReadable, Handler onWritable = {});
    // What the loop waits for on a descriptor it holds; at first, readable only.
    void watch(std::uint64_t token, bool readable, bool writable);
    // After remove() the handler is not called again, except for a call already under way.
    void remove(std::uint64_t token);

private:
    XPCEventLoop();
    struct Impl;
    Impl* impl_;
};

// Sends one descriptor over a connect channel (a sequenced-packet socket); false when the other
// end is gone.
bool xpcSendDescriptor(int channelFd, int fd);
// A fresh stream socket pair: the first end is ours, the second is handed to a listener through
// the channel. Returns our end, or -1 when the listener behind the channel is gone.
int xpcConnectThroughChannel(int channelFd);
