#pragma once
// One message on a connection and its wire form. A frame is an 8-byte header (payload length and
// number of descriptors, both 32-bit little-endian) followed by the payload; the descriptors of a
// frame's endpoints travel beside it as SCM_RIGHTS. The decoder reads what a peer sent, possibly
// as root, so it checks every length against what is left and caps sizes, counts and nesting.

#include "platform/xpc/XPCValue.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XPCMessage {
    enum class Kind : std::uint8_t { Invoke = 1, Reply = 2 };

    Kind kind = Kind::Invoke;
    // Invoke: the object called, 0 for the connection's exported object, else an object the
    // receiver exported earlier as a proxy argument.
    std::uint64_t target = 0;
    std::string selector;
    // Invoke: the id under which the caller waits for a reply, 0 when none is wanted.
    // Reply: the id being answered.
    std::uint64_t replyId = 0;
    std::vector<XPCValue> arguments;

    bool operator==(const XPCMessage&) const = default;
};

class XPCCodec {
public:
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kMaxPayloadSize = 16u << 20;
    // Values in one message, nested ones included, so a small frame cannot ask for a huge tree: a
    // value takes a byte on the wire and about a hundred decoded. Senders split longer lists.
    static constexpr std::size_t kMaxValues = 1u << 16;
    static constexpr std::size_t kMaxArguments = 16;
    static constexpr std::size_t kMaxDescriptors = 4;
    static constexpr int kMaxDepth = 8;
    static constexpr std::size_t kMaxSelectorSize = 256;

    struct Frame {
        std::string bytes;    // header and payload
        std::vector<int> fds; // borrowed from the message's endpoints, sent beside the bytes
    };

    // Nothing when the message is too large or holds more endpoints than a frame may carry.
    static std::optional<Frame> encode(const XPCMessage& message);
    // Decodes a payload; fds are the descriptors that came with its frame and are owned by the
    // result (closed on failure). Nothing when the payload is malformed in any way. values, when
    // given, receives the number of values the message holds.
    static std::optional<XPCMessage> decode(std::string_view payload, std::vector<int> fds,
                                            std::size_t* values = nullptr);

    struct Header {
        std::uint32_t payloadSize = 0;
        std::uint32_t descriptorCount = 0;
    };
    // Nothing when the header announces more than the caps allow.
    static std::optional<Header> readHeader(std::string_view bytes);
};
