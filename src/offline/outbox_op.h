#pragma once

#include <boost/json.hpp>

#include <QDateTime>
#include <QString>

#include <optional>

// What a queued write sends. Unknown is the kind of an operation whose stored
// kind this version does not know: it is kept, but never sent.
enum class OutboxKind { CreateDive, PatchDive, UploadMedia, AttachImport, Unknown };
// Pending when queued; failed once the server refused it (it is still sent again).
enum class OutboxStatus { Pending, Failed };

QString outboxKindName(OutboxKind kind);
QString outboxStatusName(OutboxStatus status);

// One queued write of the outbox.
struct OutboxOp
{
    QString id; // UUIDv7, made when queued
    OutboxKind kind = OutboxKind::CreateDive;
    QString diveId; // a server id, or the client id of a dive created on this device
    boost::json::object payload;
    std::optional<QString> fileName; // the stored bytes in the blobs directory
    OutboxStatus status = OutboxStatus::Pending;
    std::optional<QString> error; // the text of the last refusal
    QDateTime createdAt; // UTC
    // The server's id of the uploaded bytes, kept once the upload answered and
    // before the attach is sent: a re-send then only attaches it, so a photo
    // never reaches its dive twice.
    std::optional<QString> mediaId;
    // The stored kind name of an Unknown operation, written back as it was read.
    QString unknownKindName;

    // The error of an operation whose kind this version does not know.
    static QString unknownOperationText();

    // Reads one stored operation. "id" and "dive_id" must be texts (numbers are
    // taken in their text form), "file_name" and "error" texts or null; anything
    // else is an unreadable operation (json::JsonTypeError). A kind that names no
    // kind gives an Unknown operation, marked failed; a status that names none
    // gives pending; a missing or unreadable "created_at" gives the time of reading.
    // "media_id" is a text or null.
    static OutboxOp fromJson(const boost::json::object &json);
    // Every key, always, in the order id, kind, dive_id, payload, file_name,
    // status, error, created_at; then "media_id" once the upload has one (a
    // reader that does not know it uploads again, as before).
    boost::json::object toJson() const;
};
