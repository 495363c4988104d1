/*
 * Turns calls on a CourierProtocol into XPC messages and back. A call on the proxy is sent as a
 * selector with its arguments; on the other side dispatch matches the selector, calls the real
 * object and packs its answer for the reply block. The selectors and the argument order are
 * written out in the proxy, the table in protocol() and dispatch, so a change to one must be made
 * in all three.
 */
#include "Courier/CourierProtocol.hpp"

namespace {
// The operationFiles messages carry no reply; their outcome comes back through
// DeleteFilesProgressProtocol.
class CourierProxy final : public CourierProtocol {
public:
    explicit CourierProxy(XPCRemoteObject remote) : remote_(std::move(remote)) {}
    void bundledHelperVersion(std::function<void(std::string)> reply) override {
        remote_.send("bundledHelperVersionWithReply:", {},
                     [reply](const std::vector<XPCValue>& a) { reply(a[0].string()); });
    }
    void installWarden(std::function<void(std::optional<XPCError>)> reply) override {
        remote_.send("installWardenWithReply:", {}, [reply](const std::vector<XPCValue>& a) {
            // Null stands for success here, the counterpart of the empty XPCValue that dispatch
            // sends when there is no error.
            reply(a[0].isNull() ? std::nullopt : std::optional<XPCError>(a[0].error()));
        });
    }
    void connect(std::function<void(std::optional<XPCListenerEndpoint>)> reply) override {
        remote_.send("connectWithReply:", {}, [reply](const std::vector<XPCValue>& a) {
            reply(a[0].isNull() ? std::nullopt : std::optional<XPCListenerEndpoint>(a[0].endpoint()));
        });
    }
    void disconnect() override { remote_.send("disconnect", {}); }
    void operationFiles(const std::vector<std::string>& urls, std::int64_t kind) override {
        remote_.send("operationFilesWithUrls:kind:", xpcArguments(XPCValue::strings(urls), kind));
    }
    void operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                        std::int64_t kind) override {
        // Without stamps the shorter selector is used. Counts that differ are not caught here: 3
        // items with 2 stamps are sent as they are, and Courier::operationFiles refuses them.
        if (stamps.empty()) {
            operationFiles(urls, kind);
            return;
        }
        remote_.send("operationFilesWithUrls:itemStamps:kind:",
                     xpcArguments(XPCValue::strings(urls), XPCValue::strings(stamps), kind));
    }

private:
    XPCRemoteObject remote_;
};
} // namespace

const XPCProtocol& XPCProtocolTraits<CourierProtocol>::protocol() {
    // Built once, on first use. Each row has the selector, the argument types and the reply types,
    // where nullopt marks a message without a reply.
    static const XPCProtocol p(
        "CourierProtocol",
        {
            {"bundledHelperVersionWithReply:", {}, std::vector<XPCType>{XPCType::String}},
            {"installWardenWithReply:", {}, std::vector<XPCType>{XPCType::Error}},
            {"connectWithReply:", {}, std::vector<XPCType>{XPCType::Endpoint}},
            {"disconnect", {}, std::nullopt},
            {"operationFilesWithUrls:kind:", {XPCType::StringArray, XPCType::Integer}, std::nullopt},
            {"operationFilesWithUrls:itemStamps:kind:",
             {XPCType::StringArray, XPCType::StringArray, XPCType::Integer},
             std::nullopt},
        });
    return p;
}

// A selector that matches no branch does nothing and gets no reply.
void XPCProtocolTraits<CourierProtocol>::dispatch(CourierProtocol& object, XPCInvocation& call) {
    const std::string& s = call.selector();
    if (s == "bundledHelperVersionWithReply:") {
        // The reply is captured by value, so it does not depend on the call object, which is held
        // only by reference.
        auto reply = call.reply();
        object.bundledHelperVersion([reply](std::string v) { reply({std::move(v)}); });
    } else if (s == "installWardenWithReply:") {
        auto reply = call.reply();
        object.installWarden(
            [reply](std::optional<XPCError> e) { reply({e ? XPCValue(std::move(*e)) : XPCValue()}); });
    } else if (s == "connectWithReply:") {
        auto reply = call.reply();
        object.connect([reply](std::optional<XPCListenerEndpoint> e) {
            // An endpoint that is not valid is sent as null, so the proxy's caller gets none
            // rather than one it cannot use.
            reply({e && e->isValid() ? XPCValue(std::move(*e)) : XPCValue()});
        });
    } else if (s == "disconnect") {
        object.disconnect();
    } else if (s == "operationFilesWithUrls:kind:") {
        object.operationFiles(call.stringsArgument(0), call.argument(1).integer());
    } else if (s == "operationFilesWithUrls:itemStamps:kind:") {
        // The stamps take position 1 and move the kind to 2; in the shorter message the kind is at
        // 1.
        object.operationFiles(call.stringsArgument(0), call.stringsArgument(1), call.argument(2).integer());
    }
}

std::shared_ptr<CourierProtocol> XPCProtocolTraits<CourierProtocol>::proxy(XPCRemoteObject remote) {
    return std::make_shared<CourierProxy>(std::move(remote));
}

XPCInterface CourierProtocol::interface() {
    return XPCInterface::withProtocol(XPCProtocolTraits<CourierProtocol>::protocol());
}
