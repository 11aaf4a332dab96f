/*
 * Stores a picked file once and links it, so that a retry can begin at the link.
 */
#include "api/resumable_attach.h"

#include "api/http_api.h"
#include "api/upload_status.h"

QCoro::Task<QString> uploadOnceAndAttach(HttpKestrovaneApi &api, QString accessToken, ResumableAttach file,
    std::function<bool(const QString &mediaId)> keep)
{
    const TrackedMediaUpload tracked;
    if (!file.uploadedId) {
        const QString stored = co_await api.uploadMediaBytes(accessToken, file.bytes, file.contentType, file.filename);
        // keep runs before the link, so a link that fails still leaves the id for a retry.
        if (!keep(stored))
            co_return stored;
        file.uploadedId = stored;
    }
    co_return co_await api.attachUploaded(
        accessToken, file.entityId, file.entityType, *file.uploadedId, file.role, file.title);
}
