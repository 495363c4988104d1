/*
 * Turns a message into one frame of bytes plus a list of descriptors, and back. Encoding walks the
 * arguments with one Writer, whose failure flag is looked at once at the end, and fills in the
 * header last, when both its numbers are known. Decoding takes two steps: readHeader gets the
 * sizes from the first 8 bytes, then decode takes the payload without them. Its Reader moves one
 * cursor forward, and the first false ends the whole decode. Tags and field order must stay the
 * same on both sides.
 */
#include "platform/xpc/XPCMessage.hpp"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {
// Wire numbers of the value kinds. Writer and Reader map them case by case, so reordering
// XPCValue::Type leaves the format alone, while renumbering here breaks it for peers that keep the
// old numbers.
enum Tag : std::uint8_t {
    TagNull = 0,
    TagInteger = 1,
    TagBool = 2,
    TagString = 3,
    TagArray = 4,
    TagError = 5,
    TagEndpoint = 6,
    TagProxy = 7,
};

// Appends the lowest byte first whatever the host's own order: 300 (0x12c) goes out as 2c 01 00
// 00.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

class Writer {
public:
    std::string out;
    std::vector<int> fds;
    std::size_t values = 0;
    bool failed = false;

    void bytes(const std::string& s) {
        if (s.size() > XPCCodec::kMaxPayloadSize) {
            failed = true;
            return;
        }
        put32(out, static_cast<std::uint32_t>(s.size()));
        out += s;
    }

    void value(const XPCValue& v, int depth) {
        if (failed) return;
        // Arguments enter at depth 1, so a leaf can sit inside at most seven arrays. The size is
        // tested before a value is written, so one value may still overshoot it; encode checks the
        // total again.
        if (depth > XPCCodec::kMaxDepth || out.size() > XPCCodec::kMaxPayloadSize ||
            ++values > XPCCodec::kMaxValues) {
            failed = true;
            return;
        }
        switch (v.type()) {
        case XPCValue::Type::Null:
            out.push_back(TagNull);
            break;
        case XPCValue::Type::Integer:
            out.push_back(TagInteger);
            put64(out, static_cast<std::uint64_t>(v.integer()));
            break;
        case XPCValue::Type::Bool:
            out.push_back(TagBool);
            out.push_back(v.boolean() ? 1 : 0);
            break;
        case XPCValue::Type::String:
            out.push_back(TagString);
            bytes(v.string());
            break;
        case XPCValue::Type::Array:
            out.push_back(TagArray);
            // The cast cannot shorten a count unnoticed: an array of more than 65536 items breaks
            // kMaxValues in the loop.
            put32(out, static_cast<std::uint32_t>(v.array().size()));
            for (const auto& item : v.array())
                value(item, depth + 1);
            break;
        case XPCValue::Type::Error: {
            const XPCError& e = v.error();
            out.push_back(TagError);
            bytes(e.domain);
            put64(out, static_cast<std::uint64_t>(e.code));
            put32(out, static_cast<std::uint32_t>(e.userInfo.size()));
            for (const auto& [key, text] : e.userInfo) {
                bytes(key);
                bytes(text);
            }
            break;
        }
        case XPCValue::Type::Endpoint: {
            int fd = v.endpoint().fd();
            // An endpoint without a descriptor travels as null, so the peer gets a null value and
            // not an invalid endpoint.
            if (fd < 0) {
                out.push_back(TagNull);
                break;
            }
            // Each distinct descriptor is sent once and named by its place in fds: endpoints on 7,
            // 9 and 7 give the indices 0, 1, 0 and fds {7, 9}. A fifth distinct one fails the
            // message.
            std::uint32_t index = 0;
            while (index < fds.size() && fds[index] != fd)
                ++index;
            if (index == fds.size()) fds.push_back(fd);
            if (fds.size() > XPCCodec::kMaxDescriptors) failed = true;
            out.push_back(TagEndpoint);
            put32(out, index);
            break;
        }
        case XPCValue::Type::Proxy:
            out.push_back(TagProxy);
            put64(out, v.proxy().objectId);
            break;
        }
    }
};

// Holds a view and a reference, so the payload and the endpoints must outlive it. After a false
// the cursor may already stand inside a field, so reading cannot go on from there.
class Reader {
public:
    Reader(std::string_view in, const std::vector<XPCListenerEndpoint>& endpoints)
        : in_(in), endpoints_(endpoints) {}

    bool atEnd() const { return pos_ == in_.size(); }
    std::size_t values() const { return values_; }

    bool u8(std::uint8_t& v) {
        // pos_ never passes the end, so this subtraction cannot wrap; the other reads keep that
        // rule too by checking before they advance.
        if (in_.size() - pos_ < 1) return false;
        v = static_cast<std::uint8_t>(in_[pos_++]);
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (in_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(static_cast<std::uint8_t>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool u64(std::uint64_t& v) {
        if (in_.size() - pos_ < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(static_cast<std::uint8_t>(in_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return true;
    }
    bool bytes(std::string& s, std::size_t cap = XPCCodec::kMaxPayloadSize) {
        std::uint32_t n = 0;
        if (!u32(n) || n > cap || n > in_.size() - pos_) return false;
        s.assign(in_.substr(pos_, n));
        pos_ += n;
        return true;
    }

    bool value(XPCValue& v, int depth) {
        if (depth > XPCCodec::kMaxDepth || ++values_ > XPCCodec::kMaxValues) return false;
        std::uint8_t tag = 0;
        if (!u8(tag)) return false;
        switch (tag) {
        case TagNull:
            v = XPCValue();
            return true;
        case TagInteger: {
            std::uint64_t n = 0;
            if (!u64(n)) return false;
            // Negative numbers keep their two's complement bits: -1 travels as eight ff bytes.
            v = XPCValue(static_cast<std::int64_t>(n));
            return true;
        }
        case TagBool: {
            std::uint8_t b = 0;
            if (!u8(b) || b > 1) return false;
            v = XPCValue(b == 1);
            return true;
        }
        case TagString: {
            std::string s;
            if (!bytes(s)) return false;
            v = XPCValue(std::move(s));
            return true;
        }
        case TagArray: {
            std::uint32_t n = 0;
            // Every item takes at least one byte, so a count beyond what is left is a lie.
            if (!u32(n) || n > in_.size() - pos_) return false;
            XPCValue::Array items;
            // The count is still only the peer's word, and an item is far larger decoded than on
            // the wire, so at most 1024 are reserved up front; a longer list grows as its items
            // are read.
            items.reserve(std::min<std::uint32_t>(n, 1024));
            for (std::uint32_t i = 0; i < n; ++i) {
                XPCValue item;
                if (!value(item, depth + 1)) return false;
                items.push_back(std::move(item));
            }
            v = XPCValue(std::move(items));
            return true;
        }
        case TagError: {
            XPCError e;
            std::uint64_t code = 0;
            std::uint32_t n = 0;
            // An entry takes at least 8 bytes, the two lengths of an empty key and text, so 20
            // bytes left allow a count of at most 2.
            if (!bytes(e.domain) || !u64(code) || !u32(n) || n > (in_.size() - pos_) / 8) return false;
            e.code = static_cast<std::int64_t>(code);
            // Keys come sorted and once each, as the encoder writes them.
            std::string last;
            for (std::uint32_t i = 0; i < n; ++i) {
                std::string key, text;
                // The i > 0 test lets the first key be empty, which would otherwise compare equal
                // to the still empty last.
                if (!bytes(key) || !bytes(text) || (i > 0 && key <= last)) return false;
                last = key;
                e.userInfo.emplace_hint(e.userInfo.end(), std::move(key), std::move(text));
            }
            v = XPCValue(std::move(e));
            return true;
        }
        case TagEndpoint: {
            std::uint32_t index = 0;
            if (!u32(index) || index >= endpoints_.size()) return false;
            v = XPCValue(endpoints_[index]);
            return true;
        }
        case TagProxy: {
            std::uint64_t id = 0;
            // 0 is refused because as a call's target it means the connection's exported object.
            if (!u64(id) || id == 0) return false;
            v = XPCValue(XPCProxyReference{id});
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
    std::size_t values_ = 0;
    const std::vector<XPCListenerEndpoint>& endpoints_;
};
} // namespace

// The frame's descriptors still belong to the message's endpoints, so these must stay alive until
// the frame is sent.
std::optional<XPCCodec::Frame> XPCCodec::encode(const XPCMessage& message) {
    Writer w;
    // Most messages are a selector and a path or two: one allocation for the whole frame.
    w.out.reserve(256);
    w.out.assign(kHeaderSize, '\0');
    w.out.push_back(static_cast<char>(message.kind));
    if (message.kind == XPCMessage::Kind::Invoke) {
        if (message.selector.empty() || message.selector.size() > kMaxSelectorSize) return std::nullopt;
        put64(w.out, message.target);
        w.bytes(message.selector);
    }
    put64(w.out, message.replyId);
    if (message.arguments.size() > kMaxArguments) return std::nullopt;
    put32(w.out, static_cast<std::uint32_t>(message.arguments.size()));
    for (const auto& a : message.arguments)
        w.value(a, 1);
    // The length leaves out the header itself: a reply without arguments has a payload of 13
    // bytes, 1 for the kind, 8 for the id and 4 for the count.
    const std::size_t payload = w.out.size() - kHeaderSize;
    if (w.failed || payload > kMaxPayloadSize) return std::nullopt;
    std::string header;
    put32(header, static_cast<std::uint32_t>(payload));
    put32(header, static_cast<std::uint32_t>(w.fds.size()));
    std::memcpy(w.out.data(), header.data(), kHeaderSize);
    return Frame{std::move(w.out), std::move(w.fds)};
}

// Too few bytes and a refused header look alike to the caller, so all 8 bytes must be there first.
// Bytes after the eighth are ignored.
std::optional<XPCCodec::Header> XPCCodec::readHeader(std::string_view bytes) {
    if (bytes.size() < kHeaderSize) return std::nullopt;
    Header h;
    for (int i = 0; i < 4; ++i) {
        h.payloadSize |= std::uint32_t(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
        h.descriptorCount |= std::uint32_t(static_cast<std::uint8_t>(bytes[4 + i])) << (8 * i);
    }
    if (h.payloadSize == 0 || h.payloadSize > kMaxPayloadSize || h.descriptorCount > kMaxDescriptors)
        return std::nullopt;
    return h;
}

std::optional<XPCMessage> XPCCodec::decode(std::string_view payload, std::vector<int> fds,
                                           std::size_t* values) {
    // Adopted before any check, so that the early returns below also release the descriptors.
    std::vector<XPCListenerEndpoint> endpoints;
    endpoints.reserve(fds.size());
    for (int fd : fds)
        endpoints.push_back(XPCListenerEndpoint::adopt(fd));
    if (payload.size() > kMaxPayloadSize || endpoints.size() > kMaxDescriptors) return std::nullopt;

    Reader r(payload, endpoints);
    XPCMessage m;
    std::uint8_t kind = 0;
    if (!r.u8(kind)) return std::nullopt;
    if (kind == static_cast<std::uint8_t>(XPCMessage::Kind::Invoke)) {
        m.kind = XPCMessage::Kind::Invoke;
        if (!r.u64(m.target) || !r.bytes(m.selector, kMaxSelectorSize) || m.selector.empty())
            return std::nullopt;
    } else if (kind == static_cast<std::uint8_t>(XPCMessage::Kind::Reply)) {
        m.kind = XPCMessage::Kind::Reply;
    } else {
        return std::nullopt;
    }
    std::uint32_t argc = 0;
    if (!r.u64(m.replyId) || !r.u32(argc) || argc > kMaxArguments) return std::nullopt;
    // Id 0 means that no reply was wanted, so no call can be waiting under it.
    if (m.kind == XPCMessage::Kind::Reply && m.replyId == 0) return std::nullopt;
    m.arguments.reserve(argc);
    for (std::uint32_t i = 0; i < argc; ++i) {
        XPCValue v;
        if (!r.value(v, 1)) return std::nullopt;
        m.arguments.push_back(std::move(v));
    }
    if (!r.atEnd()) return std::nullopt;
    // Written on success only. Nested values count too: one array of two strings gives 3.
    if (values) *values = r.values();
    return m;
}
