/*
 * Posts a flat JSON object from a detached thread, which loads the reply, sorts it into the
 * server's object, an error object or nothing, and calls the callback itself unless there is
 * nothing to pass.
 */
#include "app/NetworkUtil.hpp"

#include "platform/foundation/URLSession.hpp"

#include <optional>
#include <thread>

namespace {

nlohmann::json errorReply(const std::string& text) {
    return nlohmann::json{{"error", text}};
}

// The checks run in order: a transport error wins over any status, and the body is looked at only
// after a 200, so even a 204 comes back as an error object. No value means no callback.
std::optional<nlohmann::json> completion(const URLResponse& reply) {
    if (reply.error) return errorReply("Connect Error! Connection Process Error:" + *reply.error);
    if (!reply.statusCode) return std::nullopt;
    if (*reply.statusCode != 200)
        return errorReply("Connect Error! ErrorCode:" + std::to_string(*reply.statusCode) + "!");
    if (!reply.data) return errorReply("Connect Error! Parse Error!");
    // Only an object or an array may stand at the top, as the reply is read without fragments.
    const auto parsed = nlohmann::json::parse(*reply.data, nullptr, false);
    // Parsing is told not to throw, so malformed text arrives as a discarded value; a bare number
    // or string is refused the same way.
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        return errorReply("Connect Error! Parse Error!");
    }
    if (parsed.is_array()) return std::nullopt;
    return parsed;
}

void run(const std::string& url, const std::string& body, const NetworkUtil::Callback& callback) {
    URLRequest request;
    request.url = url;
    request.httpMethod = "POST";
    request.timeoutInterval = NetworkUtil::timeoutInterval;
    request.allHTTPHeaderFields = {{"X-Requested-With", "XMLHttpRequest"},
                                   {"Content-Type", "application/json"},
                                   {"Accept-encoding", "gzip"}};
    request.httpBody = body;
    const auto result = completion(URLSession::load(request));
    if (result && callback) callback(*result);
}

} // namespace

void NetworkUtil::ConnectionJSRequest(const std::string& url,
                                      const std::map<std::string, std::string>& jsonString,
                                      Callback callback) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : jsonString)
        object[key] = value;
    // Compact, and an address that is not valid UTF-8 still goes out rather than failing here.
    const std::string body = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The thread outlives this call, so it owns copies of the address and the body and takes over
    // the callback.
    std::thread([url, body, callback = std::move(callback)] { run(url, body, callback); }).detach();
}
