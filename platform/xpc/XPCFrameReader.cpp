#include "platform/xpc/XPCFrameReader.hpp"

#include "platform/xpc/UnixSocket.hpp"

#include <cstdio>
#include <unistd.h>

namespace {
constexpr std::size_t kReadSize = 65536;
// Descriptors that may wait for the frame that claims them.
constexpr std::size_t kMaxWaitingDescriptors = 4 * XPCCodec::kMaxDescriptors;
} // namespace

XPCFrameReader::~XPCFrameReader() {
    dropDescriptors();
}

void XPCFrameReader::dropDescriptors() {
    for (int f : infds_)
        ::close(f);
    infds_.clear();
}

XPCFrameReader::Status XPCFrameReader::readFrom(int socket, std::vector<XPCMessage>& messages) {
    char buf[kReadSize];
    for (;;) {
        std::vector<int> fds;
        SocketReceive r = receiveWithDescriptors(socket, buf, sizeof buf, XPCCodec::kMaxDescriptors, fds);
        if (r.wouldBlock) return Status::Open;
        infds_.insert(infds_.end(), fds.begin(), fds.end());
        if (r.bytes <= 0 || r.truncated || infds_.size() > kMaxWaitingDescriptors) {
            dropDescriptors();
            return r.bytes > 0 ? Status::ProtocolError : Status::Closed;
        }
        inbuf_.append(buf, static_cast<std::size_t>(r.bytes));
        if (!takeFrames(messages)) return Status::ProtocolError;
        // A short read took all there was; the loop calls again when more comes.
        if (static_cast<std::size_t>(r.bytes) < sizeof buf) return Status::Open;
    }
}

bool XPCFrameReader::takeFrames(std::vector<XPCMessage>& messages) {
    std::size_t used = 0;
    for (;;) {
        std::string_view rest(inbuf_.data() + used, inbuf_.size() - used);
        if (rest.size() < XPCCodec::kHeaderSize) break;
        auto header = XPCCodec::readHeader(rest);
        if (!header) {
            std::fprintf(stderr, "xpc: refused a frame with a bad header\n");
            return false;
        }
        if (rest.size() < XPCCodec::kHeaderSize + header->payloadSize) break;
        if (infds_.size() < header->descriptorCount) return false;
        std::vector<int> fds(infds_.begin(), infds_.begin() + header->descriptorCount);
        infds_.erase(infds_.begin(), infds_.begin() + header->descriptorCount);
        auto message =
            XPCCodec::decode(rest.substr(XPCCodec::kHeaderSize, header->payloadSize), std::move(fds));
        used += XPCCodec::kHeaderSize + header->payloadSize;
        if (!message) {
            std::fprintf(stderr, "xpc: refused a malformed message\n");
            return false;
        }
        messages.push_back(std::move(*message));
    }
    inbuf_.erase(0, used);
    return true;
}
