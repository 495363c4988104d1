#include "platform/xpc/XPCFrameReader.hpp"

#include "platform/xpc/UnixSocket.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace {
constexpr std::size_t kReadSize = 65536;
// A decoded value takes about this much memory beside its bytes.
constexpr std::size_t kValueCost = sizeof(XPCValue) + 32;

// What the process's readers hold: all of it, that of the users other than root, and each of
// theirs.
struct Held {
    std::mutex mutex;
    std::size_t all = 0;
    std::size_t others = 0;
    std::map<uid_t, std::size_t> perUser;
};
Held& held() {
    static Held* h = new Held;
    return *h;
}
// Descriptors that may wait for the frame that claims them.
constexpr std::size_t kMaxWaitingDescriptors = 4 * XPCCodec::kMaxDescriptors;
} // namespace

bool XPCFrameReader::reserve(uid_t user, std::size_t cost, bool force) {
    Held& h = held();
    std::lock_guard lock(h.mutex);
    if (!force) {
        if (h.all + cost > kProcessBudget && h.all > 0) return false;
        if (user != 0) {
            const auto mine = h.perUser.find(user);
            const std::size_t own = mine == h.perUser.end() ? 0 : mine->second;
            if (h.others + cost > kOthersBudget && h.others > 0) return false;
            if (own + cost > kUserShare && own > 0) return false;
        }
    }
    h.all += cost;
    if (user != 0) {
        h.others += cost;
        h.perUser[user] += cost;
    }
    return true;
}

void XPCFrameReader::release(uid_t user, std::size_t cost) {
    if (cost == 0) return;
    Held& h = held();
    std::lock_guard lock(h.mutex);
    h.all -= cost;
    if (user == 0) return;
    h.others -= cost;
    auto mine = h.perUser.find(user);
    if (mine != h.perUser.end() && (mine->second -= cost) == 0) h.perUser.erase(mine);
}

bool XPCFrameReader::hasRoom(uid_t user) {
    Held& h = held();
    std::lock_guard lock(h.mutex);
    if (h.all >= kProcessBudget) return false;
    if (user == 0) return true;
    const auto mine = h.perUser.find(user);
    return h.others < kOthersBudget && (mine == h.perUser.end() || mine->second < kUserShare);
}

void XPCFrameReader::setPeerUser(uid_t user) {
    if (user == user_) return;
    reserve(user, held_, true);
    release(std::exchange(user_, user), held_);
}

XPCFrameReader::~XPCFrameReader() {
    drop();
}

void XPCFrameReader::drop() {
    inbuf_.clear();
    infds_.clear();
    release(user_, std::exchange(held_, 0));
}

std::size_t XPCFrameReader::frameBegun() const {
    if (inbuf_.size() < XPCCodec::kHeaderSize) return 0;
    auto header = XPCCodec::readHeader(inbuf_);
    return header ? XPCCodec::kHeaderSize + header->payloadSize : 0;
}

bool XPCFrameReader::mayRead() {
    // A frame under way is read on only once the budget holds room for all of it, so a frame
    // that has room can always be finished, whatever the others hold.
    const std::size_t frame = frameBegun();
    if (frame > held_) {
        if (!reserve(user_, frame - held_)) return false;
        held_ = frame;
    }
    return held_ > inbuf_.size() || hasRoom(user_);
}

void XPCFrameReader::settle(bool cut) {
    // The room held was for the frame at the front; once that is cut off, the next one asks for
    // its own.
    const std::size_t want = cut ? inbuf_.size() : std::max(inbuf_.size(), held_);
    if (want > held_)
        reserve(user_, want - held_, true);
    else
        release(user_, held_ - want);
    held_ = want;
}

XPCFrameReader::Status XPCFrameReader::readFrom(int socket, std::size_t limit,
                                                std::vector<Message>& messages) {
    char buf[kReadSize];
    std::size_t taken = 0;
    for (;;) {
        if (!mayRead()) return Status::Waiting;
        std::vector<FileDescriptor> fds;
        SocketReceive r = receiveWithDescriptors(socket, buf, sizeof buf, XPCCodec::kMaxDescriptors, fds);
        if (r.wouldBlock) return Status::Open;
        for (auto& f : fds)
            infds_.push_back(std::move(f));
        if (r.bytes <= 0 || r.truncated || infds_.size() > kMaxWaitingDescriptors) {
            drop();
            return r.bytes > 0 ? Status::ProtocolError : Status::Closed;
        }
        inbuf_.append(buf, static_cast<std::size_t>(r.bytes));
        const std::size_t before = messages.size();
        if (!takeFrames(messages)) {
            drop();
            return Status::ProtocolError;
        }
        settle(messages.size() > before);
        taken += static_cast<std::size_t>(r.bytes);
        // A short read took all there was; the loop calls again when more comes, and after a
        // long one, so that the caller can look at what it holds.
        if (static_cast<std::size_t>(r.bytes) < sizeof buf || taken >= limit) return Status::Open;
    }
}

bool XPCFrameReader::takeFrames(std::vector<Message>& messages) {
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
        // The decoder owns them from here on.
        std::vector<int> fds;
        for (std::uint32_t i = 0; i < header->descriptorCount; ++i) {
            fds.push_back(infds_.front().release());
            infds_.pop_front();
        }
        std::size_t values = 0;
        auto message = XPCCodec::decode(rest.substr(XPCCodec::kHeaderSize, header->payloadSize),
                                        std::move(fds), &values);
        used += XPCCodec::kHeaderSize + header->payloadSize;
        if (!message) {
            std::fprintf(stderr, "xpc: refused a malformed message\n");
            return false;
        }
        const std::size_t cost = header->payloadSize + values * kValueCost;
        // The message holds its cost from here on; the frame's bytes are given back by settle().
        reserve(user_, cost, true);
        messages.push_back({std::move(*message), cost});
    }
    inbuf_.erase(0, used);
    return true;
}
