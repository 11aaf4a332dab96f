#pragma once

#include <QByteArray>
#include <QIODevice>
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
    QByteArray fileName; // empty for a plain field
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
    // When set, the body is streamed from this device as it becomes readable,
    // never buffered whole; the headers must give its "Content-Length". The
    // device must outlive the request.
    QIODevice *bodyDevice = nullptr;
    // False: a redirect is not followed but returned as the answer (its
    // status and Location header).
    bool followRedirects = true;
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

// What a streamed GET ended with. The body went to the sink as it arrived.
struct HttpStreamResult
{
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The length the server declared (Content-Length), when it declared one.
    std::optional<qint64> declaredLength;
    // Bytes of the body handed to the sink.
    qint64 received = 0;
    // The body was cut off unread or part-read because it passed the cap.
    bool cutOff = false;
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
    ~HttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request);
    // Sends the request and writes the body of a 200 answer to sink in chunks
    // as they arrive, never holding it whole. A declared length above maxBytes
    // is refused before any byte is read, and a body that grows past maxBytes
    // is cut off there (cutOff). Another status is returned without its body.
    // Transport failures and a failing sink throw NetworkError. The same
    // redirect rule as send() applies: credentials never leave their origin.
    QCoro::Task<HttpStreamResult> stream(HttpRequest request, QIODevice &sink, qint64 maxBytes);
    // Requests sent and not yet answered or failed. A sign-in step that lost its
    // race still runs to its end; tests wait for such late answers.
    int requestsInFlight() const { return m_inFlight; }
    // The same over every client of the process.
    static int requestsInFlightEverywhere();
    // Closes the kept-alive connections no request uses, in every client of
    // the process. A local server stopping waits out each such connection's
    // keep-alive time (5 s) otherwise: tests close them before they stop one.
    static void closeIdleConnectionsEverywhere();
    // Opens a connection to the origin (and sets up the network stack) ahead
    // of the first request, which then finds it ready. Nothing is sent;
    // failures show with the request.
    void preconnect(const QUrl &origin);

    // The client installed for the current context, if any (tests install one).
    static HttpClient *installed();
    static void install(HttpClient *client);

private:
    QNetworkAccessManager m_manager;
    int m_inFlight = 0;
};
