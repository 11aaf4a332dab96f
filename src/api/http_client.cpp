#include "api/http_client.h"

#include "api/api_exception.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

HttpClient *g_installed = nullptr;

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool carriesCredentials(const HttpRequest &request)
{
    for (const auto &[name, value] : request.headers) {
        if (name.compare("authorization", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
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
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply *rawReply = nullptr;
    if (request.form) {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const HttpFormPart &part : *request.form) {
            QHttpPart httpPart;
            QByteArray disposition = "form-data; name=\"" + part.name + "\"";
            if (!part.fileName.isEmpty())
                disposition += "; filename=\"" + part.fileName + "\"";
            httpPart.setRawHeader("Content-Disposition", disposition);
            if (!part.contentType.isEmpty())
                httpPart.setRawHeader("Content-Type", part.contentType);
            httpPart.setBody(part.body);
            multipart->append(httpPart);
        }
        rawReply = m_manager.sendCustomRequest(networkRequest, request.method, multipart);
        multipart->setParent(rawReply);
    } else {
        rawReply = m_manager.sendCustomRequest(networkRequest, request.method, request.body);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply, [](QNetworkReply *r) { r->deleteLater(); });

    bool redirectRefused = false;
    const bool credentials = carriesCredentials(request);
    QUrl current = request.url;
    QObject::connect(rawReply, &QNetworkReply::redirected, rawReply, [&, rawReply](const QUrl &target) {
        const bool downgrade = current.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
        // A bearer token must never reach another origin.
        if (sameOrigin(current, target) || (!credentials && !downgrade)) {
            current = target;
            emit rawReply->redirectAllowed();
        } else {
            redirectRefused = true;
            rawReply->abort();
        }
    });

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

    const QNetworkReply::NetworkError error = rawReply->error();
    const QVariant status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool transportFailure = error != QNetworkReply::NoError && int(error) < 200;
    if (transportFailure || !status.isValid()) {
        if (error == QNetworkReply::OperationCanceledError)
            throw NetworkError("Request cancelled");
        throw NetworkError(transportText(error, *rawReply));
    }

    HttpResponse response;
    response.status = status.toInt();
    response.body = rawReply->readAll();
    for (const auto &pair : rawReply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    co_return response;
}
