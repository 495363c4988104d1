#pragma once
// The interface that Courier exports to Tidvel. Built into Tidvel and Courier.

#include "Warden/HelperProtocol.hpp"

#include <optional>

class CourierProtocol {
public:
    virtual ~CourierProtocol() = default;
    virtual void bundledHelperVersion(std::function<void(std::string)> reply) = 0;
    // The reply carries no error on success.
    virtual void installWarden(std::function<void(std::optional<XPCError>)> reply) = 0;
    virtual void connect(std::function<void(std::optional<XPCListenerEndpoint>)> reply) = 0;
    virtual void disconnect() = 0;
    virtual void operationFiles(const std::vector<std::string>& urls, std::int64_t kind) = 0;
    // The same with the stamp text of each item (see HelperProtocol); relayed as they come.
    virtual void operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                                std::int64_t kind) {
        (void)stamps;
        operationFiles(urls, kind);
    }

    static XPCInterface interface();
};

template <> struct XPCProtocolTraits<CourierProtocol> {
    static const XPCProtocol& protocol();
    static void dispatch(CourierProtocol& object, XPCInvocation& call);
    static std::shared_ptr<CourierProtocol> proxy(XPCRemoteObject remote);
};
