#pragma once

// uploadEntityMedia's two steps, for a caller that may send a file again:
// the upload alone answers the server's new media id, and since the server
// gives every upload a new id, such a caller keeps it and repeats only the
// link. Neither step counts as an upload in flight: the caller holds a
// TrackedMediaUpload (api/upload_status.h) around each file, as
// uploadEntityMedia does.
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/http_api.h"

namespace media_upload_steps {

// Publishes the protected steps through a subclass; never instantiated.
struct Members : HttpKestrovaneApi
{
    using HttpKestrovaneApi::attachUploaded;
    using HttpKestrovaneApi::uploadMediaBytes;
};

} // namespace media_upload_steps

// The upload alone (signed for a video); the new media id. Refusals throw
// ApiException with the upload texts.
inline QCoro::Task<QString> uploadMediaBytes(
    HttpKestrovaneApi &api, QString accessToken, QByteArray bytes, QString contentType, QString filename)
{
    const auto upload = &media_upload_steps::Members::uploadMediaBytes;
    return (api.*upload)(std::move(accessToken), std::move(bytes), std::move(contentType), std::move(filename));
}

// Links an uploaded item to a record with the role (errPhotoLink when
// refused) and renames it when the trimmed title is not empty; the media id.
inline QCoro::Task<QString> attachUploaded(HttpKestrovaneApi &api, QString accessToken, QString entityId,
    QString entityType, QString mediaId, QString role, std::optional<QString> title = std::nullopt)
{
    const auto attach = &media_upload_steps::Members::attachUploaded;
    return (api.*attach)(std::move(accessToken), std::move(entityId), std::move(entityType), std::move(mediaId),
        std::move(role), std::move(title));
}
