// The media upload shared by the profile photo and the media of records.

#include "api/failures.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// type "/" subtype, both restricted names: nothing that could end the part's
// header or add one.
bool isMediaType(const QString &contentType)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}$"));
    return pattern.match(contentType).hasMatch();
}

} // namespace

QCoro::Task<HttpResponse> HttpKestrovaneApi::sendUpload(
    QString accessToken, QByteArray bytes, QString contentType, QString fileName)
{
    if (!isMediaType(contentType))
        throw std::invalid_argument("not a valid media type for an upload");
    const QUrl url = endpoint(QStringLiteral("/media/upload"));
    const QByteArray type = contentType.toLatin1();
    const QByteArray name = fileName.toUtf8();
    // Every send builds a whole new request and form: a body read by the
    // first send is never reused. A named builder, not a lambda temporary in
    // the co_await operand: GCC 12 may run the destructors of such a
    // temporary's captures twice.
    const SendFn build = [this, url, bytes, type, name](QString live) {
        HttpFormPart part;
        part.name = "file";
        part.body = bytes;
        part.fileName = name;
        part.contentType = type;
        HttpRequest request{.method = "POST", .url = url, .headers = bearer(live)};
        request.form.emplace().append(std::move(part));
        return send(std::move(request));
    };
    co_return co_await sendAuthed(accessToken, build);
}

QString HttpKestrovaneApi::mediaUploadError(const HttpResponse &response, const QString &fallback)
{
    if (response.status == 429)
        return rateLimitWaitMessage(retryAfterSeconds(response).value_or(3600));
    if (response.status == 413 || validationCode(response.body) == QLatin1String("storage_quota_exceeded"))
        return UiCopy::t("errQuota");
    return fallback;
}
