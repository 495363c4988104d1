/*
 * Checks the XPC message codec from both sides: what it encodes must decode to an equal message,
 * and byte strings that break the wire rules must be refused. encode gives a frame whose bytes
 * start with a fixed header and whose descriptors sit in a list of their own; payloadOf cuts the
 * header off, since decode takes the payload alone with the descriptors beside it. Several tests
 * spell payloads out byte by byte, so a change to tags, field widths or byte order has to be made
 * in them too.
 */
#include "platform/xpc/XPCMessage.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::string payloadOf(const XPCCodec::Frame& f) {
    return f.bytes.substr(XPCCodec::kHeaderSize);
}

XPCMessage sample() {
    XPCMessage m;
    m.kind = XPCMessage::Kind::Invoke;
    m.target = 7;
    m.selector = "operationFilesWithUrls:progress:kind:";
    m.replyId = 0;
    XPCError e{
        "Courier", 1021, {{NSLocalizedDescriptionKey, "Tidvel is stopping without making any changes."}}};
    // Includes values that are easily lost on the way: an empty string between two others, a
    // negative integer, a null and a string with a nul inside. The explicit length 8 (4 + 1 + 3)
    // keeps the string constructor from stopping at that nul.
    m.arguments = {XPCValue::strings({"file:///a%20b", "", "file:///c"}),
                   XPCValue(XPCProxyReference{3}),
                   XPCValue(std::int64_t{-4}),
                   XPCValue(true),
                   XPCValue(e),
                   XPCValue(),
                   XPCValue(std::string("with\0nul", 8))};
    return m;
}
} // namespace

TEST(XPCMessageTest, RoundTripsEveryKindOfValue) {
    XPCMessage m = sample();
    auto frame = XPCCodec::encode(m);
    ASSERT_TRUE(frame);
    auto header = XPCCodec::readHeader(frame->bytes);
    ASSERT_TRUE(header);
    // The size in the header leaves the header itself out: it is the number of bytes a reader
    // still has to take.
    EXPECT_EQ(header->payloadSize, frame->bytes.size() - XPCCodec::kHeaderSize);
    EXPECT_EQ(header->descriptorCount, 0u);
    auto back = XPCCodec::decode(payloadOf(*frame), {});
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);

    XPCMessage reply;
    reply.kind = XPCMessage::Kind::Reply;
    reply.replyId = 9;
    reply.arguments = {XPCValue("1.0")};
    auto rf = XPCCodec::encode(reply);
    ASSERT_TRUE(rf);
    EXPECT_EQ(*XPCCodec::decode(payloadOf(*rf), {}), reply);
}

TEST(XPCMessageTest, EndpointsTravelAsDescriptorsBesideTheFrame) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    auto endpoint = XPCListenerEndpoint::adopt(pair[0]);
    XPCMessage m;
    m.kind = XPCMessage::Kind::Reply;
    m.replyId = 1;
    m.arguments = {XPCValue(endpoint), XPCValue(endpoint)};
    auto frame = XPCCodec::encode(m);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->fds.size(), 1u) << "one descriptor for the same endpoint twice";
    // decode gets a duplicate, so the received endpoint rests on another descriptor number than
    // the sent one, as it would after crossing a socket.
    auto back = XPCCodec::decode(payloadOf(*frame), {::dup(frame->fds[0])});
    ASSERT_TRUE(back);
    ASSERT_EQ(back->arguments[0].type(), XPCValue::Type::Endpoint);
    // Both arguments must lead to the one descriptor that was passed, so the sharing survives the
    // trip.
    EXPECT_EQ(back->arguments[0].endpoint(), back->arguments[1].endpoint());
    ::close(pair[1]);
}

TEST(XPCMessageTest, RefusesMalformedPayloads) {
    auto frame = XPCCodec::encode(sample());
    ASSERT_TRUE(frame);
    const std::string good = payloadOf(*frame);

    // Every truncation of a valid payload is refused.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(XPCCodec::decode(good.substr(0, n), {})) << "truncated at " << n;
    // So is trailing garbage.
    EXPECT_FALSE(XPCCodec::decode(good + "x", {}));

    // Least significant byte first, as the codec writes its integers: 1000 (0x3e8) becomes e8 03
    // 00 00.
    auto le32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return s;
    };
    auto le64 = [&](std::uint64_t v) {
        return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
    };
    // Kind 2 (Reply) and reply id 1, nine bytes. Where le32(1) follows, it announces one argument,
    // and the byte after it is that value's tag.
    const std::string reply = std::string("\x02") + le64(1);
    struct Case {
        const char* what;
        std::string payload;
    };
    // Announced lengths and counts must be held against the bytes that remain: a string of 1000
    // bytes is refused when just the three of "abc" follow.
    const Case cases[] = {
        {"unknown kind", std::string("\x09") + le64(1) + le32(0)},
        {"reply to nothing", std::string("\x02") + le64(0) + le32(0)},
        {"empty selector", std::string("\x01") + le64(0) + le32(0) + le64(0) + le32(0)},
        {"unknown tag", reply + le32(1) + "\x42"},
        {"Boolean other than 0 or 1", reply + le32(1) + "\x02\x02"},
        {"string longer than the payload", reply + le32(1) + "\x03" + le32(1000) + "abc"},
        {"array count beyond the payload", reply + le32(1) + "\x04" + le32(0xffffffff)},
        {"too many arguments", reply + le32(1000)},
        {"endpoint without a descriptor", reply + le32(1) + "\x06" + le32(0)},
        {"proxy reference 0", reply + le32(1) + "\x07" + le64(0)},
        {"error with more keys than bytes", reply + le32(1) + "\x05" + le32(0) + le64(0) + le32(1000)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(XPCCodec::decode(c.payload, {})) << c.what;

    // Nesting deeper than the cap.
    std::string deep = reply + le32(1);
    for (int i = 0; i < 100; ++i)
        deep += std::string("\x04") + le32(1);
    deep += "\x00";
    EXPECT_FALSE(XPCCodec::decode(deep, {}));
}

TEST(XPCMessageTest, HeadersAreCapped) {
    // Builds a header from two little-endian 32-bit fields, first the payload size, then the
    // descriptor count.
    auto header = [](std::uint32_t size, std::uint32_t fds) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((size >> (8 * i)) & 0xff));
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((fds >> (8 * i)) & 0xff));
        return s;
    };
    EXPECT_TRUE(XPCCodec::readHeader(header(100, 1)));
    EXPECT_FALSE(XPCCodec::readHeader(header(0, 0)));
    // One past each cap, with the other field kept acceptable, so each refusal comes from the
    // field under test.
    EXPECT_FALSE(XPCCodec::readHeader(header(XPCCodec::kMaxPayloadSize + 1, 0)));
    EXPECT_FALSE(XPCCodec::readHeader(header(100, XPCCodec::kMaxDescriptors + 1)));
    EXPECT_FALSE(XPCCodec::readHeader("short"));
}

TEST(XPCMessageTest, RefusesToEncodeWhatItWouldNotDecode) {
    XPCMessage m;
    m.kind = XPCMessage::Kind::Reply;
    m.replyId = 1;
    m.arguments = {XPCValue(std::string(XPCCodec::kMaxPayloadSize + 1, 'x'))};
    EXPECT_FALSE(XPCCodec::encode(m));
    XPCValue v("leaf");
    // Each turn wraps the value so far in a one-element array, which leaves the leaf 20 arrays
    // deep; encode must refuse that depth itself.
    for (int i = 0; i < 20; ++i)
        v = XPCValue(XPCValue::Array{v});
    m.arguments = {v};
    EXPECT_FALSE(XPCCodec::encode(m));
}

TEST(XPCMessageTest, AFrameHoldsAtMostTheValueCap) {
    // A million nulls fit in a megabyte of payload and would take hundreds of megabytes decoded.
    auto payload = [](std::size_t count) {
        // Builds the same reply twice, as a message and as raw bytes, because encode would refuse
        // the oversized one and leave decode nothing to be tested on.
        XPCMessage m;
        m.kind = XPCMessage::Kind::Reply;
        m.replyId = 1;
        m.arguments = {XPCValue(XPCValue::Array(count))};
        std::string bytes =
            std::string("\x02") + std::string(8, '\0') + std::string("\x01\0\0\0", 4) + "\x04";
        // The lowest byte of the reply id, which follows the kind byte; with an id of 0 the
        // payload would be refused for that and not for its count.
        bytes[1] = 1;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((count >> (8 * i)) & 0xff));
        // A null is its tag byte 0 and nothing more, so count zero bytes are count elements.
        bytes.append(count, '\0');
        return std::make_pair(m, bytes);
    };
    struct Case {
        std::size_t count;
        bool fits;
    };
    // The array counts as a value of its own.
    const Case cases[] = {{1000000, false}, {XPCCodec::kMaxValues, false}, {XPCCodec::kMaxValues - 1, true}};
    EXPECT_LE(XPCCodec::kMaxValues, 65536u);
    for (const auto& c : cases) {
        auto [message, bytes] = payload(c.count);
        EXPECT_EQ(XPCCodec::decode(bytes, {}).has_value(), c.fits) << c.count;
        EXPECT_EQ(XPCCodec::encode(message).has_value(), c.fits) << "the sender learns it first: " << c.count;
    }
}
