#include "app/NetworkUtil.hpp"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <optional>
#include <thread>
#include <zlib.h>

namespace {

// We ask for gzip ourselves, and Qt only inflates replies when it asked itself.
std::optional<QByteArray> gunzip(const QByteArray& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    QByteArray out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

nlohmann::json errorReply(const std::string& text) {
    return nlohmann::json{{"error", text}};
}

// Failures below HTTP (no connection, time-out, TLS, proxy) leave no response to read.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

std::optional<nlohmann::json> completion(QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(reply.error()) || (!status.isValid() && reply.error() != QNetworkReply::NoError)) {
        return errorReply("Connect Error! Connection Process Error:" + reply.errorString().toStdString());
    }
    if (!status.isValid()) return std::nullopt;
    const int code = status.toInt();
    if (code != 200) return errorReply("Connect Error! ErrorCode:" + std::to_string(code) + "!");

    QByteArray body = reply.readAll();
    if (reply.rawHeader("Content-Encoding").trimmed().toLower() == "gzip") {
        auto inflated = gunzip(body);
        if (!inflated) return errorReply("Connect Error! Parse Error!");
        body = *inflated;
    }
    // Only an object or an array may stand at the top, as the reply is read without fragments.
    const auto parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        return errorReply("Connect Error! Parse Error!");
    }
    if (parsed.is_array()) return std::nullopt;
    return parsed;
}

void run(const std::string& url, const std::string& body, const NetworkUtil::Callback& callback) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || target.host().isEmpty() ||
        (target.scheme() != "http" && target.scheme() != "https")) {
        if (callback) callback(errorReply("Connect Error! Connection Process Error:unsupported URL " + url));
        return;
    }
    QNetworkRequest request(target);
    request.setTransferTimeout(NetworkUtil::timeoutInterval * 1000);
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept-encoding", "gzip");

    QEventLoop loop;
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, QByteArray::fromStdString(body));
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const auto result = completion(*reply);
    delete reply;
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
    std::thread([url, body, callback = std::move(callback)] { run(url, body, callback); }).detach();
}
