#include "api/http_client.h"

#include "api/api_exception.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

HttpClient *g_installed = nullptr;
int g_inFlightEverywhere = 0;
// Every client of the process, for closeIdleConnectionsEverywhere.
QSet<HttpClient *> &liveClients()
{
    static QSet<HttpClient *> clients;
    return clients;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// A name or file name inside a quoted Content-Disposition parameter, encoded as
// browsers do: a quote or a line break in a file name must not end the
// parameter or the header and smuggle in parts of its own.
QByteArray dispositionText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

bool carriesCredentials(const HttpRequest &request)
{
    for (const auto &[name, value] : request.headers) {
        if (name.compare("authorization", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Lets the reply follow a redirect only within its origin when the request
// carries credentials, and never from https to plain http. A refused redirect
// aborts the reply and sets refused. current and refused must outlive the reply.
void guardRedirects(QNetworkReply *reply, bool credentials, QUrl &current, bool &refused)
{
    QObject::connect(
        reply, &QNetworkReply::redirected, reply, [&current, &refused, reply, credentials](const QUrl &target) {
            const bool downgrade
                = current.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
            // A bearer token must never reach another origin.
            if (sameOrigin(current, target) || (!credentials && !downgrade)) {
                current = target;
                emit reply->redirectAllowed();
            } else {
                refused = true;
                reply->abort();
            }
        });
}

// Qt's own error strings do not name the failure the way the rest of the app
// recognises transport trouble, so give each kind a text that does.
std::string transportText(QNetworkReply::NetworkError error, const QNetworkReply &reply)
{
    const std::string detail = reply.errorString().toStdString();
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return "Connection refused (" + detail + ")";
    case QNetworkReply::RemoteHostClosedError:
        return "Connection closed by the server before the answer was complete";
    case QNetworkReply::HostNotFoundError:
        return "Failed host lookup: '" + reply.url().host().toStdString() + "'";
    case QNetworkReply::TimeoutError:
        return "Connection timed out";
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return "Network is unreachable (" + detail + ")";
    case QNetworkReply::SslHandshakeFailedError:
        return "Secure connection failed: " + detail;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return "Redirect refused: " + detail;
    case QNetworkReply::ProxyConnectionRefusedError:
        return "Proxy connection refused";
    case QNetworkReply::ProxyTimeoutError:
        return "Proxy connection timed out";
    case QNetworkReply::ProxyConnectionClosedError:
        return "Proxy connection closed";
    case QNetworkReply::UnknownNetworkError:
        return "Socket error: " + detail;
    default:
        return detail;
    }
}

// The network request of request: its address, headers and redirect rule.
QNetworkRequest networkRequestOf(const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        request.followRedirects ? QNetworkRequest::UserVerifiedRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    return networkRequest;
}

// A finished reply without an HTTP answer (no connection, a cancel, a broken
// transfer) throws; one with any status, also an error status, returns.
void throwOnTransportFailure(QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool transportFailure = error != QNetworkReply::NoError && int(error) < 200;
    if (transportFailure || !status.isValid()) {
        if (error == QNetworkReply::OperationCanceledError)
            throw NetworkError("Request cancelled");
        throw NetworkError(transportText(error, reply));
    }
}

} // namespace

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> HttpResponse::headerExact(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key) == name)
            return value;
    }
    return std::nullopt;
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
{
    m_manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    liveClients().insert(this);
}

HttpClient::~HttpClient()
{
    liveClients().remove(this);
}

void HttpClient::closeIdleConnectionsEverywhere()
{
    for (HttpClient *client : std::as_const(liveClients()))
        client->m_manager.clearConnectionCache();
}

void HttpClient::preconnect(const QUrl &origin)
{
    if (origin.scheme() == QLatin1String("https"))
        m_manager.connectToHostEncrypted(origin.host(), quint16(origin.port(443)));
    else
        m_manager.connectToHost(origin.host(), quint16(origin.port(80)));
}

int HttpClient::requestsInFlightEverywhere()
{
    return g_inFlightEverywhere;
}

HttpClient *HttpClient::installed()
{
    return g_installed;
}

void HttpClient::install(HttpClient *client)
{
    g_installed = client;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    ++m_inFlight;
    ++g_inFlightEverywhere;
    const auto done = qScopeGuard([this] {
        --m_inFlight;
        --g_inFlightEverywhere;
    });
    QNetworkRequest networkRequest = networkRequestOf(request);

    QNetworkReply *rawReply = nullptr;
    if (request.form) {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const HttpFormPart &part : *request.form) {
            QHttpPart httpPart;
            QByteArray disposition = "form-data; name=\"" + dispositionText(part.name) + "\"";
            if (!part.fileName.isEmpty())
                disposition += "; filename=\"" + dispositionText(part.fileName) + "\"";
            httpPart.setRawHeader("Content-Disposition", disposition);
            if (!part.contentType.isEmpty())
                httpPart.setRawHeader("Content-Type", part.contentType);
            httpPart.setBody(part.body);
            multipart->append(httpPart);
        }
        rawReply = m_manager.sendCustomRequest(networkRequest, request.method, multipart);
        multipart->setParent(rawReply);
    } else if (request.bodyDevice) {
        // Read as the caller hands the bytes over; Qt would otherwise copy the
        // whole body before it sends a byte.
        networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        rawReply = m_manager.sendCustomRequest(networkRequest, request.method, request.bodyDevice);
    } else {
        rawReply = m_manager.sendCustomRequest(networkRequest, request.method, request.body);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        rawReply, [](QNetworkReply *r) { r->deleteLater(); });

    bool redirectRefused = false;
    QUrl current = request.url;
    guardRedirects(rawReply, carriesCredentials(request), current, redirectRefused);

    bool timedOut = false;
    std::unique_ptr<QTimer> timer;
    if (request.timeout) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, rawReply, [&timedOut, rawReply] {
            timedOut = true;
            rawReply->abort();
        });
        timer->start(*request.timeout);
    }

    co_await qCoro(rawReply).waitForFinished();

    if (timedOut)
        throw NetworkError("Request timed out");
    if (redirectRefused)
        throw NetworkError("Redirect to another origin refused");

    throwOnTransportFailure(*rawReply);

    HttpResponse response;
    response.status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = rawReply->readAll();
    for (const auto &pair : rawReply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    // Qt finishes a reply whose connection closed after the head as complete
    // when it notices the close while waiting for the body, whatever length the
    // head promised: that answer was cut off, and a 200 with part of a body
    // must not pass for a write the server took. (A compressed body is
    // measured decompressed, so only an uncompressed one is checked.)
    const QVariant declared = rawReply->header(QNetworkRequest::ContentLengthHeader);
    const bool plain = !response.header("Content-Encoding")
        || response.header("Content-Encoding")->trimmed().compare("identity", Qt::CaseInsensitive) == 0;
    if (request.method != "HEAD" && response.status != 204 && response.status != 304 && plain && declared.isValid()
        && qint64(response.body.size()) < declared.toLongLong())
        throw NetworkError(transportText(QNetworkReply::RemoteHostClosedError, *rawReply));
    co_return response;
}

QCoro::Task<HttpStreamResult> HttpClient::stream(HttpRequest request, QIODevice &sink, qint64 maxBytes)
{
    ++m_inFlight;
    ++g_inFlightEverywhere;
    const auto done = qScopeGuard([this] {
        --m_inFlight;
        --g_inFlightEverywhere;
    });
    QNetworkRequest networkRequest = networkRequestOf(request);
    QNetworkReply *rawReply = m_manager.sendCustomRequest(networkRequest, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        rawReply, [](QNetworkReply *r) { r->deleteLater(); });
    // Qt buffers no more than this between two reads, so a fast server cannot
    // make the body pile up in memory.
    constexpr qint64 chunkBytes = 256 * 1024;
    rawReply->setReadBufferSize(chunkBytes);

    bool redirectRefused = false;
    QUrl current = request.url;
    guardRedirects(rawReply, carriesCredentials(request), current, redirectRefused);

    HttpStreamResult result;
    bool headed = false;
    bool stopped = false; // we ended the transfer ourselves: a refused status or length, or the cap
    bool sinkFailed = false;
    // Ends the transfer from the event loop, not inside the reply's own signal
    // (Qt may be reporting an error of the reply there); a reply that has
    // finished by then is left alone.
    const auto stop = [rawReply] { QTimer::singleShot(0, rawReply, &QNetworkReply::abort); };
    // Takes the status and the headers once the final answer's head is there,
    // then moves what has arrived of the body into the sink.
    const auto pump = [&, rawReply] {
        if (stopped || sinkFailed || redirectRefused)
            return;
        if (!headed) {
            const QVariant status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || (request.followRedirects && status.toInt() >= 300 && status.toInt() < 400))
                return; // no head yet, or a redirect that is being followed
            headed = true;
            result.status = status.toInt();
            for (const auto &pair : rawReply->rawHeaderPairs())
                result.headers.append({pair.first, pair.second});
            const QVariant length = rawReply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid())
                result.declaredLength = length.toLongLong();
            if (result.status != 200) {
                stopped = true;
                stop();
                return;
            }
            if (result.declaredLength && *result.declaredLength > maxBytes) {
                result.cutOff = true;
                stopped = true;
                stop();
                return;
            }
        }
        while (rawReply->bytesAvailable() > 0) {
            const QByteArray chunk = rawReply->read(chunkBytes);
            if (result.received + chunk.size() > maxBytes) {
                result.cutOff = true;
                stopped = true;
                stop();
                return;
            }
            if (sink.write(chunk) != chunk.size()) {
                sinkFailed = true;
                stop();
                return;
            }
            result.received += chunk.size();
        }
    };
    QObject::connect(rawReply, &QNetworkReply::metaDataChanged, rawReply, pump);
    QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply, pump);

    co_await qCoro(rawReply).waitForFinished();

    if (redirectRefused)
        throw NetworkError("Redirect to another origin refused");
    if (sinkFailed)
        throw NetworkError("Could not write the download: " + sink.errorString().toStdString());
    if (stopped)
        co_return result;
    throwOnTransportFailure(*rawReply);
    pump(); // whatever arrived together with the end of the answer
    if (sinkFailed)
        throw NetworkError("Could not write the download: " + sink.errorString().toStdString());
    co_return result;
}
