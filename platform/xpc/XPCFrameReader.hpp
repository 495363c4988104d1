#pragma once
// The read side of a connection: takes what the socket has, bytes and descriptors, and cuts it
// into whole messages. A frame that breaks the codec's caps, or a descriptor count that does not
// add up, is a protocol error: nothing more is read from that peer.

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/xpc/XPCMessage.hpp"

#include <deque>
#include <string>
#include <vector>

class XPCFrameReader {
public:
    enum class Status {
        Open,          // all there was has been read; more may come
        Closed,        // the peer closed the stream or the socket failed
        ProtocolError, // the peer sent what the codec refuses
    };

    XPCFrameReader() = default;
    XPCFrameReader(const XPCFrameReader&) = delete;
    XPCFrameReader& operator=(const XPCFrameReader&) = delete;

    // A message as it waits to be delivered, with what it costs in memory.
    struct Message {
        XPCMessage message;
        std::size_t cost = 0;
    };

    // Reads the socket without waiting, up to about `limit` bytes, and appends every whole message
    // to `messages`, also those that came before a failure.
    Status readFrom(int socket, std::size_t limit, std::vector<Message>& messages);

    // What all connections of the process may hold read but not yet delivered; a connection that
    // would pass it stops reading until some is delivered.
    static constexpr std::size_t kProcessBudget = 128u << 20;
    // Takes cost from the process's budget; false when the budget is spent, unless forced (what
    // was read already is held either way).
    static bool reserve(std::size_t cost, bool force = false);
    static void release(std::size_t cost);
    static std::size_t reserved();

private:
    // Cuts whole frames off the front of the buffer; false on a protocol error.
    bool takeFrames(std::vector<Message>& messages);

    std::string inbuf_;
    std::deque<FileDescriptor> infds_;
};
