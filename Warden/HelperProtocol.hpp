#pragma once
// The interface that Warden exports to Courier, and the callbacks of one file operation, which
// travel back along the chain to Tidvel. Built into all three programs.

#include "platform/xpc/XPCInterface.hpp"
#include "platform/xpc/XPCInvocation.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DeleteFilesProgressProtocol {
public:
    virtual ~DeleteFilesProgressProtocol() = default;
    // error: the installation error's code in decimal.
    virtual void installFail(const std::string& error) = 0;
    // url: the item exactly as it was sent.
    virtual void processed(const std::string& url, std::int64_t size) = 0;
    // The item, as it was sent, is still being worked on: a long shred says so now and then, so
    // that a client tells a slow item from a chain gone silent. Ignored unless a client waits on it.
    virtual void processing(const std::string& url) { (void)url; }
    virtual void finished(bool result, const std::vector<std::string>& errorFiles) = 0;

    static XPCInterface interface();
};

class HelperProtocol {
public:
    virtual ~HelperProtocol() = default;
    virtual void connectWithEndpointReply(std::function<void(XPCListenerEndpoint)> reply) = 0;
    virtual void getVersionWithReply(std::function<void(std::string)> reply) = 0;
    virtual void uninstall() = 0;
    virtual void exitWithCode(std::int64_t code) = 0;
    virtual void operationFiles(const std::vector<std::string>& urls,
                                std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind) = 0;
    // The same, each item with the text of what the scan listed of it (an ItemStamp's text, ""
    // for none), so that a delete leaves an item that is no longer that. A service that does not
    // check stamps acts as without them.
    virtual void operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                                std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind) {
        (void)stamps;
        operationFiles(urls, std::move(progress), kind);
    }

    static XPCInterface interface();
    // With the progress object of "operationFilesWithUrls:progress:kind:" crossing as a proxy.
    static XPCInterface interfaceWithProgress();
};

template <> struct XPCProtocolTraits<DeleteFilesProgressProtocol> {
    static const XPCProtocol& protocol();
    static void dispatch(DeleteFilesProgressProtocol& object, XPCInvocation& call);
    static std::shared_ptr<DeleteFilesProgressProtocol> proxy(XPCRemoteObject remote);
};

template <> struct XPCProtocolTraits<HelperProtocol> {
    static const XPCProtocol& protocol();
    static void dispatch(HelperProtocol& object, XPCInvocation& call);
    static std::shared_ptr<HelperProtocol> proxy(XPCRemoteObject remote);
};
