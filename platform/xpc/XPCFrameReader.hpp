#pragma once
// The read side of a connection: takes what the socket has, bytes and descriptors, and cuts it
// into whole messages. A frame that breaks the codec's caps, or a descriptor count that does not
// add up, is a protocol error: nothing more is read from that peer.

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/xpc/XPCMessage.hpp"

#include <deque>
#include <string>
#include <sys/types.h>
#include <vector>

class XPCFrameReader {
public:
    enum class Status {
        Open,          // all there was has been read; more may come
        Closed,        // the peer closed the stream or the socket failed
        ProtocolError, // the peer sent what the codec refuses
        Waiting,       // the process's budget has no room for what comes next; see mayRead()
    };

    XPCFrameReader() = default;
    ~XPCFrameReader();
    XPCFrameReader(const XPCFrameReader&) = delete;
    XPCFrameReader& operator=(const XPCFrameReader&) = delete;

    // A message as it waits to be delivered, with what it costs in memory: taken from the
    // process's budget by the reader, given back by whoever delivers it (release()).
    struct Message {
        XPCMessage message;
        std::size_t cost = 0;
    };

    // Reads the socket without waiting, up to about `limit` bytes, and appends every whole message
    // to `messages`, also those that came before a failure.
    Status readFrom(int socket, std::size_t limit, std::vector<Message>& messages);
    // Whether the budget has room for reading on, taking room for the frame under way when it
    // has; what the reader holds of the budget counts the bytes of the frame under way.
    bool mayRead();
    // Forgets what is buffered and gives back what it held of the budget.
    void drop();

    // The user whose peer this reader reads; what it holds counts in that user's share.
    void setPeerUser(uid_t user);

    // What all connections of the process may hold read but not yet delivered; a connection that
    // would pass it stops reading until some is delivered. The peers of users other than root
    // may hold only part of it together, and each such user a share of that, so that neither
    // one user nor all of them can keep root's peers waiting.
    static constexpr std::size_t kProcessBudget = 128u << 20;
    static constexpr std::size_t kOthersBudget = 96u << 20;
    static constexpr std::size_t kUserShare = 32u << 20;
    // Takes cost from the process's budget for a peer of `user`; false when the budget or the
    // user's share is spent, unless forced (what was read already is held either way).
    static bool reserve(uid_t user, std::size_t cost, bool force = false);
    static void release(uid_t user, std::size_t cost);
    // Whether a peer of `user` may read on.
    static bool hasRoom(uid_t user);

private:
    // Cuts whole frames off the front of the buffer; false on a protocol error.
    bool takeFrames(std::vector<Message>& messages);
    // The size of the frame whose header is at the front of the buffer; 0 when none is.
    std::size_t frameBegun() const;
    // Brings what the reader holds of the budget in line with its buffer after a read.
    void settle(bool cut);

    std::size_t held_ = 0; // of the process's budget, for the buffer and the frame under way
    // Until the peer is known, it counts as a user other than root.
    uid_t user_ = static_cast<uid_t>(-1);
    std::string inbuf_;
    std::deque<FileDescriptor> infds_;
};
