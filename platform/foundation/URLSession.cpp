/*
 * Runs one HTTP or HTTPS request and hands the outcome back in the same call. URLSession::load()
 * turns down other URLs before touching the network, sends the request through a Qt network
 * manager made for this call, and waits in a nested event loop, so other events of the calling
 * thread may be handled meanwhile. Once the reply is finished, responseOf() turns it into an error
 * text or a status code with the body, unpacking gzip on the way.
 */
#include "platform/foundation/URLSession.hpp"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <zlib.h>

namespace {

// Adding 16 to the window bits makes zlib accept only the gzip format. Empty or cut-off input runs
// out before Z_STREAM_END and gives nothing, not a partial text.
std::optional<std::string> gunzip(const QByteArray& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

// Failures below HTTP (no connection, time-out, TLS, proxy) leave no response to read.
bool isTransportError(QNetworkReply::NetworkError error) {
    // Qt numbers connection and proxy errors below ContentAccessDenied. A 404 lies above it, so
    // its status and body are still read.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

URLResponse responseOf(QNetworkReply& reply) {
    URLResponse response;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(reply.error()) || (!status.isValid() && reply.error() != QNetworkReply::NoError)) {
        response.error = reply.errorString().toStdString();
        return response;
    }
    if (!status.isValid()) return response;
    response.statusCode = status.toInt();
    const QByteArray body = reply.readAll();
    if (reply.rawHeader("Content-Encoding").trimmed().toLower() == "gzip")
        response.data = gunzip(body);
    else
        response.data = body.toStdString();
    return response;
}

} // namespace

URLResponse URLSession::load(const URLRequest& request) {
    const QUrl target(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!target.isValid() || target.host().isEmpty() ||
        (target.scheme() != "http" && target.scheme() != "https")) {
        URLResponse refused;
        refused.error = "unsupported URL " + request.url;
        return refused;
    }
    QNetworkRequest wire(target);
    // Seconds become milliseconds, 1.5 giving 1500.
    wire.setTransferTimeout(static_cast<int>(request.timeoutInterval * 1000));
    for (const auto& [field, value] : request.allHTTPHeaderFields)
        wire.setRawHeader(QByteArray::fromStdString(field), QByteArray::fromStdString(value));

    QEventLoop loop;
    QNetworkAccessManager manager;
    const QByteArray body = QByteArray::fromStdString(request.httpBody);
    QNetworkReply* reply =
        request.httpMethod == "POST" ? manager.post(wire, body)
        : request.httpMethod == "GET"
            ? manager.get(wire)
            : manager.sendCustomRequest(wire, QByteArray::fromStdString(request.httpMethod), body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply already finished may not signal again, so waiting for it could last forever.
    if (!reply->isFinished()) loop.exec();
    URLResponse response = responseOf(*reply);
    delete reply;
    return response;
}
