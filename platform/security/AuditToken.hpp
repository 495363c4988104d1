#pragma once
// Who is on the other end of a socket: the peer's process, user and group as the kernel recorded
// them when the socket was made, pinned by a pidfd so that a reused process id is never mistaken
// for the peer.

#include "platform/foundation/FileDescriptor.hpp"

#include <memory>
#include <optional>
#include <sys/types.h>

class AuditToken {
public:
    static std::optional<AuditToken> ofPeer(int socketFd);
    // The peer's user alone, for a check that must cost next to nothing; nothing is pinned.
    static std::optional<uid_t> userOfPeer(int socketFd);
    static std::optional<AuditToken> ofProcess(pid_t pid);

    pid_t pid() const { return pid_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    int pidfd() const;
    // True while the pinned process is still running.
    bool isAlive() const;

private:
    pid_t pid_ = -1;
    uid_t uid_ = static_cast<uid_t>(-1);
    gid_t gid_ = static_cast<gid_t>(-1);
    std::shared_ptr<FileDescriptor> pidfd_;
};
