#pragma once
// The application's one client of a web service: a flat JSON object sent with POST, the reply
// handed back as a JSON object.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

class NetworkUtil {
public:
    // Receives the server's JSON object, or {"error": <text>} when the exchange failed.
    using Callback = std::function<void(const nlohmann::json&)>;

    // Returns at once; the request runs on a thread of its own, which also calls `callback`, at
    // most once, and never the main queue. A reply that is a JSON array, or no reply and no error,
    // gives no call. Safe from any thread.
    static void ConnectionJSRequest(const std::string& url,
                                    const std::map<std::string, std::string>& jsonString, Callback callback);

    // The time-out of one request, in seconds.
    static constexpr int timeoutInterval = 20;
};
