#pragma once
// Loading a URL over HTTP or HTTPS: one request run to its end on the calling thread, with the
// reply's status, header fields and body. A body the server sent gzip-encoded is handed back
// inflated, since the request asked for it itself. Safe from any thread; it does not touch the
// main queue.

#include <map>
#include <optional>
#include <string>

struct URLRequest {
    std::string url;
    std::string httpMethod = "GET";
    std::map<std::string, std::string> allHTTPHeaderFields;
    std::string httpBody;
    // Seconds without progress before the request fails.
    double timeoutInterval = 60;
};

struct URLResponse {
    // Why no reply came (no connection, a time-out, TLS, an address that is no http or https URL
    // with a host); when set, nothing else is.
    std::optional<std::string> error;
    // Absent when the exchange ended without a status line.
    std::optional<int> statusCode;
    // The body; absent when it claimed gzip and could not be inflated.
    std::optional<std::string> data;
};

class URLSession {
public:
    static URLResponse load(const URLRequest& request);
};
