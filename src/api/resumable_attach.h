#pragma once

// A picked file on its way to a record, for editors whose save may be tried
// again: the server gives every upload a new id, so the id is handed back the
// moment the bytes are stored and a later try only repeats the link.

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class HttpKestrovaneApi;

struct ResumableAttach
{
    QByteArray bytes;
    QString contentType;
    QString filename;
    std::optional<QString> uploadedId; // set: stored on an earlier try
    QString entityId;
    QString entityType;
    QString role = QStringLiteral("gallery");
    std::optional<QString> title;
};

// Uploads the file unless it was stored already, hands the new id to keep
// (which answers false when its owner went away: then nothing is linked),
// and links it; answers the media id. Counted as one upload in flight; a
// failure of either half is let through.
QCoro::Task<QString> uploadOnceAndAttach(HttpKestrovaneApi &api, QString accessToken, ResumableAttach file,
    std::function<bool(const QString &mediaId)> keep);
