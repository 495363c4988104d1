#pragma once
// Accepts connections and hands each to its delegate, which sets it up and resumes it or refuses
// it. Three kinds: the service listener of a spawned XPC service (its socket pair to the parent),
// a Mach-service listener (the listening socket handed over by launchd through LISTEN_FDS) and an
// anonymous listener. Every listener has an endpoint from which others can connect to it.

#include "platform/xpc/XPCConnection.hpp"

#include <memory>
#include <string>
#include <sys/types.h>

class XPCListener;

class XPCListenerDelegate {
public:
    virtual ~XPCListenerDelegate() = default;
    // Runs on the listener's queue. Return false to refuse; the connection is then closed unused.
    virtual bool shouldAcceptNewConnection(XPCListener& listener, XPCConnection newConnection) = 0;
    // Runs on the event loop as a peer connects, before its connection takes a place among those
    // the process serves or any time of the listener's queue, so it must be quick. Return false
    // to have the peer closed at once.
    virtual bool admitsPeerUser(uid_t user) {
        (void)user;
        return true;
    }
};

class XPCListener {
public:
    static XPCListener service();
    static XPCListener anonymous();
    static XPCListener machServiceName(const std::string& name);

    void setDelegate(std::shared_ptr<XPCListenerDelegate> delegate);
    void resume();
    void invalidate();
    // False when the listener has nothing to listen on (no socket was handed over for its name).
    bool isValid() const;
    XPCListenerEndpoint endpoint() const;

    struct Impl;
    explicit XPCListener(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

private:
    std::shared_ptr<Impl> impl_;
};
