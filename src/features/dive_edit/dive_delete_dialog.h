#pragma once

// Deleting a dive: the confirmation dialog, which asks the server meanwhile
// how many photos and videos only this dive uses and offers to delete them
// too, and the delete itself, which reports the storage it freed.

#include <QCoro/QCoroTask>

#include <QString>
#include <QtGlobal>

#include <optional>

class HttpKestrovaneApi;
class QWidget;

// Bytes as decimal megabytes with exactly one decimal and a point: 2,460,000 -> "2.5".
QString formatMb(qint64 bytes);

// Shows the dialog (key "logbook-delete-confirm") on context's overlay layer.
// None: cancelled; false: delete the dive; true: delete it and the media only
// it uses. The dialog can be answered before the server's count arrives.
QCoro::Task<std::optional<bool>> showDiveDeleteDialog(
    QWidget *context, QString accessToken, HttpKestrovaneApi &api, QString label, QString diveId);

// Deletes the dive (through the outbox's delete path), with its own media
// when withMedia is set; then shows the freed space as a snack bar on
// context's window when anything was freed. Failures reach the caller.
QCoro::Task<void> deleteDiveWithChoice(
    QWidget *context, QString accessToken, HttpKestrovaneApi &api, bool withMedia, QString diveId);
