/*
 * Posts JSON through NetworkUtil::ConnectionJSRequest to a small server on the loopback interface
 * and checks both the bytes sent and the JSON handed to the callback. LocalServer runs on a thread
 * of its own and plays back one scripted response; Outcome gathers the replies, which come on a
 * thread other than the test's. Both guard what they gather with a mutex and wake waiters through
 * a condition variable, and both waits have a time limit. A test starts the server first, sends,
 * and then waits for the reply.
 */
#include "app/NetworkUtil.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace std::chrono_literals;

namespace {

// A one-request HTTP server on 127.0.0.1 that records what it was sent and answers as scripted.
class LocalServer {
public:
    struct Request {
        std::string head;
        std::string body;
    };

    // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
    // back for url(). The thread starts last: the socket is listening by then, and the members
    // declared after thread_ are built before serve() uses them.
    explicit LocalServer(std::string response) : response_(std::move(response)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the listening socket down wakes an accept that still waits on Linux, so the join
    // ends even when no client came. Destroying thread_ while it is joinable would end the
    // program.
    ~LocalServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/subscribe"; }
    // Returns once serve() has answered its client. After 10 s without one the result is an empty
    // Request, so a test sees a failed comparison rather than a hang.
    Request request() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 10s, [this] { return served_; });
        return request_;
    }

private:
    void serve() {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        std::string data;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        while (true) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
            // The whole text so far is searched on each pass, because the blank line that ends the
            // head may be split between two reads.
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const auto at = data.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", so stoul starts at the digits and stops
                // at the line's end. The test against headEnd ignores the same words in a body,
                // and without the header the length stays 0.
                if (at != std::string::npos && at < headEnd) length = std::stoul(data.substr(at + 16));
            }
            // The request is whole when head, blank line and body are in: a head of 200 bytes with
            // a length of 32 needs 200 + 4 + 32 = 236 bytes. Waiting for the client to close
            // instead could block, as it keeps the connection open for the answer.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) break;
        }
        ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
        ::shutdown(client, SHUT_WR);
        ::close(client);
        // The response has gone out before served_ is set. A client that closed before ending its
        // head counts as served too, with request_ left empty.
        std::lock_guard lock(mutex_);
        if (headEnd != std::string::npos) request_ = {data.substr(0, headEnd), data.substr(headEnd + 4)};
        served_ = true;
        cv_.notify_all();
    }

    std::string response_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool served_ = false;
    Request request_;
};

// Each line in extraHeaders must bring its own line end, since "Connection: close" follows
// directly. The length counts the body's bytes, so a compressed body with zero bytes in it passes
// unharmed.
std::string httpResponse(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extraHeaders + "Connection: close\r\n\r\n" + body;
}

std::string gzip(const std::string& text) {
    z_stream s{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // One deflate call has to hold the whole result, so the spare 64 bytes cover the gzip frame of
    // short texts: 13 bytes of JSON get 77 bytes of room.
    std::string out(text.size() + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Collects the callbacks of one request; `calls` also tells whether a call came on this thread.
struct Outcome {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<nlohmann::json> replies;
    std::thread::id callerThread;

    // The callback keeps a bare pointer to this Outcome, which must outlive the request. It
    // notifies with the lock held, so wait() cannot return before the reply and its thread id are
    // both stored.
    NetworkUtil::Callback callback() {
        return [this](const nlohmann::json& reply) {
            std::lock_guard lock(mutex);
            replies.push_back(reply);
            callerThread = std::this_thread::get_id();
            cv.notify_all();
        };
    }
    // Gives the first reply, or nothing after the timeout. Later replies stay in the list, where a
    // test can count them.
    std::optional<nlohmann::json> wait(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, timeout, [this] { return !replies.empty(); });
        if (replies.empty()) return std::nullopt;
        return replies.front();
    }
};

class NetworkUtilTest : public testing::Test {
protected:
    // Qt keeps references to argc and argv for the application's whole life, hence the statics. An
    // application made earlier in the same process is reused, as there may be only one.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
};

} // namespace

TEST_F(NetworkUtilTest, TheReplyTableAgainstALocalServer) {
    struct Case {
        const char* what;
        std::string response;
        std::optional<nlohmann::json> expected; // none: no callback at all
    };
    // The status is judged before the body: 404 with the valid JSON "{}" still gives the error
    // code's text. A bare string or number is valid JSON too, but is reported as a parse error,
    // while an array brings no callback.
    const Case cases[] = {
        {"accepted", httpResponse(200, R"({"success":1,"message":"ok"})"),
         nlohmann::json{{"success", 1}, {"message", "ok"}}},
        {"refused", httpResponse(200, R"({"success":0})"), nlohmann::json{{"success", 0}}},
        {"not found", httpResponse(404, "{}"), nlohmann::json{{"error", "Connect Error! ErrorCode:404!"}}},
        {"server error", httpResponse(500, "oops"),
         nlohmann::json{{"error", "Connect Error! ErrorCode:500!"}}},
        {"empty body", httpResponse(200, ""), nlohmann::json{{"error", "Connect Error! Parse Error!"}}},
        {"invalid json", httpResponse(200, "{success:1"),
         nlohmann::json{{"error", "Connect Error! Parse Error!"}}},
        {"bare string", httpResponse(200, R"("1")"),
         nlohmann::json{{"error", "Connect Error! Parse Error!"}}},
        {"bare number", httpResponse(200, "1"), nlohmann::json{{"error", "Connect Error! Parse Error!"}}},
        {"array", httpResponse(200, "[1,2]"), std::nullopt},
        {"gzip body", httpResponse(200, gzip(R"({"success":1})"), "Content-Encoding: gzip\r\n"),
         nlohmann::json{{"success", 1}}},
    };
    for (const auto& c : cases) {
        LocalServer server(c.response);
        Outcome outcome;
        NetworkUtil::ConnectionJSRequest(server.url(), {{"email", "me@example.com"}}, outcome.callback());
        // Waiting for the server first means that the shorter wait for the silent array case
        // starts after the response was sent.
        server.request();
        const auto reply = outcome.wait(c.expected ? 10000ms : 700ms);
        if (!c.expected) {
            EXPECT_FALSE(reply) << c.what << ": " << reply->dump();
            continue;
        }
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(*reply, *c.expected) << c.what;
        EXPECT_NE(outcome.callerThread, std::this_thread::get_id()) << c.what;
    }
}

TEST_F(NetworkUtilTest, TheRequestOnTheWire) {
    LocalServer server(httpResponse(200, R"({"success":1})"));
    Outcome outcome;
    NetworkUtil::ConnectionJSRequest(server.url(), {{"email", "me.too_1@ex-ample.co"}}, outcome.callback());
    const auto request = server.request();
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(request.head.starts_with("POST /subscribe HTTP/1.1\r\n")) << request.head;
    EXPECT_NE(request.head.find("\r\nX-Requested-With: XMLHttpRequest"), std::string::npos) << request.head;
    EXPECT_NE(request.head.find("\r\nContent-Type: application/json"), std::string::npos) << request.head;
    EXPECT_NE(request.head.find("\r\nAccept-encoding: gzip\r\n"), std::string::npos) << request.head;
    EXPECT_EQ(request.body, R"({"email":"me.too_1@ex-ample.co"})");
    EXPECT_EQ(NetworkUtil::timeoutInterval, 20);
}

TEST_F(NetworkUtilTest, NoServerGivesOneConnectionError) {
    // A port that was just free: nothing listens there any more.
    int port = 0;
    {
        LocalServer probe(httpResponse(200, "{}"));
        port = std::stoi(probe.url().substr(17, 5));
        // This request gives the probe's accept a client, so the wait below need not run its full
        // 10 s.
        NetworkUtil::ConnectionJSRequest(probe.url(), {}, nullptr);
        probe.request();
    }
    Outcome outcome;
    NetworkUtil::ConnectionJSRequest("http://127.0.0.1:" + std::to_string(port) + "/", {{"email", "a@b.cd"}},
                                     outcome.callback());
    const auto reply = outcome.wait();
    ASSERT_TRUE(reply);
    const std::string text = (*reply)["error"].get<std::string>();
    EXPECT_TRUE(text.starts_with("Connect Error! Connection Process Error:")) << text;
    EXPECT_GT(text.size(), std::string("Connect Error! Connection Process Error:").size());
    // A second callback would come late, so the test leaves it some time before counting, and
    // counts under the lock the callback takes.
    std::this_thread::sleep_for(200ms);
    std::lock_guard lock(outcome.mutex);
    EXPECT_EQ(outcome.replies.size(), 1u);
}

TEST_F(NetworkUtilTest, AnAddressThatFormsNoUrlSendsNothingAndSaysSo) {
    // The four are an empty text, one without a scheme, a scheme other than HTTP and a missing
    // host. Each must still reach the callback, or the caller would wait for an answer that never
    // comes.
    for (const char* url : {"", "not a url", "ftp://127.0.0.1/x", "http://"}) {
        Outcome outcome;
        NetworkUtil::ConnectionJSRequest(url, {{"email", "a@b.cd"}}, outcome.callback());
        const auto reply = outcome.wait();
        ASSERT_TRUE(reply) << url;
        EXPECT_TRUE(
            (*reply)["error"].get<std::string>().starts_with("Connect Error! Connection Process Error:"));
    }
}
