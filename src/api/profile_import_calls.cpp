// Recorded depth profiles of a dive, the dive-computer catalogue and the
// import of logbook files and dive-computer dumps.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/milestone_unlocks.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// The elements of a list answer that must be a list of objects.
const bj::array &objectArray(const bj::value &value)
{
    // Every element is checked before the list is handed out, so callers may use get_object on
    // each without a test of their own. The result refers into value, which must therefore outlive
    // it.
    const bj::array *list = value.if_array();
    if (!list)
        throw json::JsonTypeError("answer is not a JSON list");
    for (const bj::value &element : *list) {
        if (!element.is_object())
            throw json::JsonTypeError("answer element is not a JSON object");
    }
    return *list;
}

} // namespace

// Any status but 200 reads as a dive without profiles; unlike the vendor list below, it raises no
// error.
QCoro::Task<QList<DiveProfile>> HttpKestrovaneApi::listDiveProfiles(QString accessToken, QString diveId)
{
    const QUrl url = endpoint(QStringLiteral("/dives/%1/profiles").arg(pathSegment(diveId)));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return QList<DiveProfile>{};
    co_return DiveProfile::listFromJson(response.body);
}

QCoro::Task<QList<DiveComputerVendor>> HttpKestrovaneApi::listComputerVendors(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/imports/computers")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errComputerList"));
    // The parsed answer needs a name of its own: objectArray returns a reference into it, and the
    // loop reads through that reference until its last element.
    const bj::value value = json::parse(response.body);
    QList<DiveComputerVendor> vendors;
    for (const bj::value &element : objectArray(value))
        vendors.append(DiveComputerVendor::fromJson(element.get_object()));
    co_return vendors;
}

// Shared by the preview and the real import, which differ in path and picks. Judging the status is
// left to the caller, since one expects 200 and the other 201.
QCoro::Task<HttpResponse> HttpKestrovaneApi::sendImportUpload(QString accessToken, QString path, QByteArray bytes,
    QString fileName, QString kind, std::optional<QList<ImportPick>> picks)
{
    const QUrl url = endpoint(path);
    const QByteArray name = fileName.toUtf8();
    const QByteArray kindText = kind.toUtf8();
    std::optional<QByteArray> select;
    // No picks and an empty list of picks are different requests: without picks the form has no
    // "select" part, with an empty list it has one reading "[]".
    if (picks) {
        bj::array list;
        for (const ImportPick &pick : *picks)
            list.emplace_back(pick.toJson());
        select = json::serialize(list);
    }
    // Each attempt builds the whole form anew, so the re-send after a 401 sends
    // every byte again. A named builder: see sendUpload.
    const SendFn build = [this, url, bytes, name, kindText, select](QString live) {
        QList<HttpFormPart> form;
        form.append(HttpFormPart{.name = "kind", .body = kindText, .fileName = {}, .contentType = {}});
        if (select)
            form.append(HttpFormPart{.name = "select", .body = *select, .fileName = {}, .contentType = {}});
        form.append(
            HttpFormPart{.name = "file", .body = bytes, .fileName = name, .contentType = "application/octet-stream"});
        // The token is the one sendAuthed passes in for this attempt, not the accessToken of the
        // outer call, so a repeated send can carry a newer one.
        HttpRequest request{.method = "POST", .url = url, .headers = bearer(live)};
        request.form = std::move(form);
        return send(std::move(request));
    };
    // Awaited here instead of returning the task, so that build and all it captured stay alive in
    // this frame until the last attempt is done.
    co_return co_await sendAuthed(accessToken, build);
}

QCoro::Task<QList<ImportCandidate>> HttpKestrovaneApi::previewImport(
    QString accessToken, QByteArray bytes, QString fileName, QString kind)
{
    const HttpResponse response
        = co_await sendImportUpload(accessToken, QStringLiteral("/imports/preview"), bytes, fileName, kind);
    // A refused file raises an error rather than giving an empty list, which keeps it apart from a
    // readable file without dives.
    if (response.status != 200)
        throw ApiException(UiCopy::t("errImportRead"));
    const bj::value value = json::parse(response.body);
    QList<ImportCandidate> candidates;
    for (const bj::value &element : objectArray(value))
        candidates.append(ImportCandidate::fromJson(element.get_object()));
    co_return candidates;
}

QCoro::Task<ImportJob> HttpKestrovaneApi::importLogbook(
    QString accessToken, QByteArray bytes, QString fileName, QString kind, QList<ImportPick> picks)
{
    // Wrapped in an optional that is always filled, so the import sends "select" even when nothing
    // was picked.
    const std::optional<QList<ImportPick>> select = std::move(picks);
    const HttpResponse response
        = co_await sendImportUpload(accessToken, QStringLiteral("/imports"), bytes, fileName, kind, select);
    // Only 201 counts as success here; a 200 would be reported as a failed import.
    if (response.status != 201)
        throw ApiException(UiCopy::t("errImport"));
    const bj::value value = json::parse(response.body);
    ImportJob job = ImportJob::fromJson(json::asObject(value));
    // Comes after the job has been read, so an answer that can't be read as a job throws before
    // any milestone is announced. Both readings use the same parsed value.
    emitMilestoneUnlocks(value);
    co_return job;
}
