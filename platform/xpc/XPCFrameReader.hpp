#pragma once
// The read side of a connection: takes what the socket has, bytes and descriptors, and cuts it
// into whole messages. A frame that breaks the codec's caps, or a descriptor count that does not
// add up, is a protocol error: nothing more is read from that peer.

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
    ~XPCFrameReader();

    // Reads the socket without waiting and appends every whole message to `messages`, also those
    // that came before a failure.
    Status readFrom(int socket, std::vector<XPCMessage>& messages);

private:
    // Cuts whole frames off the front of the buffer; false on a protocol error.
    bool takeFrames(std::vector<XPCMessage>& messages);
    void dropDescriptors();

    std::string inbuf_;
    std::deque<int> infds_;
};
