/*
 * Carries the calls of two interfaces, the file service and its progress reports, over XPC. On the
 * calling side a proxy turns each method into a selector with an argument list; on the receiving
 * side dispatch matches the selector and calls the same method on the real object. The protocol
 * tables declare the argument and reply types of each selector. Selector text, argument order and
 * argument positions are therefore repeated in the proxy, the table and dispatch, and for the
 * progress object in interfaceWithProgress as well, and have to change together.
 */
#include "Warden/HelperProtocol.hpp"

namespace {
// Sends each report as a message without a reply handler, so the reporting code gets no answer
// through this class that a report arrived.
class ProgressProxy final : public DeleteFilesProgressProtocol {
public:
    explicit ProgressProxy(XPCRemoteObject remote) : remote_(std::move(remote)) {}
    void installFail(const std::string& error) override { remote_.send("installFailWithError:", {error}); }
    void processed(const std::string& url, std::int64_t size) override {
        remote_.send("processedWithUrl:size:", {url, size});
    }
    void processing(const std::string& url) override { remote_.send("processingWithUrl:", {url}); }
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        remote_.send("finishedWithResult:errorFiles:", xpcArguments(result, XPCValue::strings(errorFiles)));
    }

private:
    XPCRemoteObject remote_;
};

class HelperProxy final : public HelperProtocol {
public:
    explicit HelperProxy(XPCRemoteObject remote) : remote_(std::move(remote)) {}
    void connectWithEndpointReply(std::function<void(XPCListenerEndpoint)> reply) override {
        // The table declares one reply value, which is why a[0] is read directly. A null there
        // stands for an invalid endpoint, as dispatch sends it, and becomes a default-constructed
        // one, so the callback runs in both cases.
        remote_.send("connectWithEndpointReply:", {}, [reply](const std::vector<XPCValue>& a) {
            reply(a[0].isNull() ? XPCListenerEndpoint() : a[0].endpoint());
        });
    }
    void getVersionWithReply(std::function<void(std::string)> reply) override {
        remote_.send("getVersionWithReply:", {},
                     [reply](const std::vector<XPCValue>& a) { reply(a[0].string()); });
    }
    void uninstall() override { remote_.send("uninstall", {}); }
    void exitWithCode(std::int64_t code) override { remote_.send("exitWithCode:", {code}); }
    void operationFiles(const std::vector<std::string>& urls,
                        std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind) override {
        const std::string selector = "operationFilesWithUrls:progress:kind:";
        // The 1 is the zero-based position of progress in this selector: urls 0, progress 1, kind
        // 2. It has to equal the index that interfaceWithProgress registers.
        remote_.send(selector, xpcArguments(XPCValue::strings(urls),
                                            remote_.exportArgument(progress, selector, 1), kind));
    }
    void operationFiles(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                        std::shared_ptr<DeleteFilesProgressProtocol> progress, std::int64_t kind) override {
        // A list without stamps goes as it always went.
        if (stamps.empty()) {
            // The shorter selector leads to the three-argument overload on the receiving side, so
            // an empty stamp list is never sent as such from here.
            operationFiles(urls, std::move(progress), kind);
            return;
        }
        const std::string selector = "operationFilesWithUrls:itemStamps:progress:kind:";
        // The stamps take position 1 and push progress to 2 and kind to 3, hence the different
        // index for exportArgument.
        remote_.send(selector, xpcArguments(XPCValue::strings(urls), XPCValue::strings(stamps),
                                            remote_.exportArgument(progress, selector, 2), kind));
    }

private:
    XPCRemoteObject remote_;
};
} // namespace

const XPCProtocol& XPCProtocolTraits<DeleteFilesProgressProtocol>::protocol() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const XPCProtocol p(
        "DeleteFilesProgressProtocol",
        {
            {"installFailWithError:", {XPCType::String}, std::nullopt},
            {"processedWithUrl:size:", {XPCType::String, XPCType::Integer}, std::nullopt},
            {"processingWithUrl:", {XPCType::String}, std::nullopt},
            {"finishedWithResult:errorFiles:", {XPCType::Bool, XPCType::StringArray}, std::nullopt},
        },
        // A newer Warden may report more than this side knows of; the known reports still count.
        XPCProtocol::UnknownCalls::Ignored);
    return p;
}

void XPCProtocolTraits<DeleteFilesProgressProtocol>::dispatch(DeleteFilesProgressProtocol& object,
                                                              XPCInvocation& call) {
    // A selector that matches no branch falls through without effect, in line with the Ignored
    // setting of the table.
    const std::string& s = call.selector();
    if (s == "installFailWithError:")
        object.installFail(call.argument(0).string());
    else if (s == "processedWithUrl:size:")
        object.processed(call.argument(0).string(), call.argument(1).integer());
    else if (s == "processingWithUrl:")
        object.processing(call.argument(0).string());
    else if (s == "finishedWithResult:errorFiles:")
        object.finished(call.argument(0).boolean(), call.stringsArgument(1));
}

std::shared_ptr<DeleteFilesProgressProtocol>
XPCProtocolTraits<DeleteFilesProgressProtocol>::proxy(XPCRemoteObject remote) {
    return std::make_shared<ProgressProxy>(std::move(remote));
}

const XPCProtocol& XPCProtocolTraits<HelperProtocol>::protocol() {
    // A nullopt in the last place marks a call without a reply; the two requests that answer list
    // their one reply type instead. Object marks the place of the progress object, at index 1
    // without stamps and 2 with them.
    static const XPCProtocol p(
        "HelperProtocol",
        {
            {"connectWithEndpointReply:", {}, std::vector<XPCType>{XPCType::Endpoint}},
            {"getVersionWithReply:", {}, std::vector<XPCType>{XPCType::String}},
            {"uninstall", {}, std::nullopt},
            {"exitWithCode:", {XPCType::Integer}, std::nullopt},
            {"operationFilesWithUrls:progress:kind:",
             {XPCType::StringArray, XPCType::Object, XPCType::Integer},
             std::nullopt},
            {"operationFilesWithUrls:itemStamps:progress:kind:",
             {XPCType::StringArray, XPCType::StringArray, XPCType::Object, XPCType::Integer},
             std::nullopt},
        });
    return p;
}

void XPCProtocolTraits<HelperProtocol>::dispatch(HelperProtocol& object, XPCInvocation& call) {
    const std::string& s = call.selector();
    if (s == "connectWithEndpointReply:") {
        auto reply = call.reply();
        // The callback holds its own copy of reply, because the object may keep it after dispatch
        // has returned. An invalid endpoint is sent as a null value, which HelperProxy turns back
        // into an empty endpoint.
        object.connectWithEndpointReply(
            [reply](XPCListenerEndpoint e) { reply({e.isValid() ? XPCValue(std::move(e)) : XPCValue()}); });
    } else if (s == "getVersionWithReply:") {
        auto reply = call.reply();
        object.getVersionWithReply([reply](std::string v) { reply({std::move(v)}); });
    } else if (s == "uninstall") {
        object.uninstall();
    } else if (s == "exitWithCode:") {
        object.exitWithCode(call.argument(0).integer());
    } else if (s == "operationFilesWithUrls:progress:kind:") {
        // The progress argument is taken as a proxy, so what the object reports on it travels back
        // to the sender.
        object.operationFiles(call.stringsArgument(0), call.proxyArgument<DeleteFilesProgressProtocol>(1),
                              call.argument(2).integer());
    } else if (s == "operationFilesWithUrls:itemStamps:progress:kind:") {
        // Both lists are passed on as received; whether there is a stamp for each url is not
        // checked here.
        object.operationFiles(call.stringsArgument(0), call.stringsArgument(1),
                              call.proxyArgument<DeleteFilesProgressProtocol>(2), call.argument(3).integer());
    }
}

std::shared_ptr<HelperProtocol> XPCProtocolTraits<HelperProtocol>::proxy(XPCRemoteObject remote) {
    return std::make_shared<HelperProxy>(std::move(remote));
}

XPCInterface DeleteFilesProgressProtocol::interface() {
    return XPCInterface::withProtocol(XPCProtocolTraits<DeleteFilesProgressProtocol>::protocol());
}

XPCInterface HelperProtocol::interface() {
    return XPCInterface::withProtocol(XPCProtocolTraits<HelperProtocol>::protocol());
}

XPCInterface HelperProtocol::interfaceWithProgress() {
    // Starts from the plain interface and adds the progress interface for both file selectors.
    // Each needs its own entry, since progress sits at a different index in each.
    XPCInterface i = interface();
    i.setInterface(DeleteFilesProgressProtocol::interface(), "operationFilesWithUrls:progress:kind:", 1,
                   false);
    i.setInterface(DeleteFilesProgressProtocol::interface(),
                   "operationFilesWithUrls:itemStamps:progress:kind:", 2, false);
    return i;
}
