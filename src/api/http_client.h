#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <utility>

// One multipart form part.
struct HttpFormPart
{
    QByteArray name;
    QByteArray body;
    QByteArray fileName;    // empty for a plain field
    QByteArray contentType; // empty for a plain field
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body is this multipart form (multipart/form-data).
    std::optional<QList<HttpFormPart>> form;
    // No time limit unless a caller sets one.
    std::optional<std::chrono::milliseconds> timeout;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The header's value; names compare without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The value of a header looked up by its exact name.
    std::optional<QByteArray> headerExact(QByteArrayView name) const;
};

// The HTTP client every request of the API client goes through.
// Transport failures throw NetworkError; any HTTP status is an answer.
// TLS certificates are always verified, and a request that carries credentials
// never follows a redirect to another origin.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);

    QCoro::Task<HttpResponse> send(HttpRequest request);

    // The client installed for the current context, if any (tests install one).
    static HttpClient *installed();
    static void install(HttpClient *client);

private:
    QNetworkAccessManager m_manager;
};
