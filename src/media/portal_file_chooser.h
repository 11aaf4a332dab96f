#pragma once

// The XDG desktop portal's file chooser (org.freedesktop.portal.FileChooser)
// over D-Bus: the desktop's own open-file and save-file dialogs, also from
// inside a sandbox.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

struct PortalOpenRequest
{
    QString title;
    bool multiple = false;
    // One filter: MIME types (image/*) or, when empty, globs (*.jpg).
    QStringList mimeTypes;
    QStringList globs;
};

struct PortalSaveRequest
{
    QString title;
    QString currentName; // the suggested file name
    QStringList globs; // one filter of globs (*.vcf); empty: none
};

// The outcome of one OpenFile or SaveFile request.
struct PortalOpenResult
{
    bool available = false; // the portal answered the request at all
    std::optional<QStringList> paths; // the chosen local files; none when cancelled
};

// Asks the portal for files. Not available (so the caller falls back to its
// own dialog) when no portal runs or it has no file chooser. A portal that
// leaves the bus while its chooser is open (it crashed or was stopped) never
// answers: the request then ends as cancelled, so later picks are not held.
QCoro::Task<PortalOpenResult> portalOpenFiles(PortalOpenRequest request);
// The same on a given bus (tests run a portal of their own on a private bus).
QCoro::Task<PortalOpenResult> portalOpenFiles(PortalOpenRequest request, QDBusConnection bus);

// Asks the portal where to save a file; the same outcome as portalOpenFiles,
// with the one chosen path.
QCoro::Task<PortalOpenResult> portalSaveFile(PortalSaveRequest request);
QCoro::Task<PortalOpenResult> portalSaveFile(PortalSaveRequest request, QDBusConnection bus);

// Waits for the Response signal of one portal request object.
class PortalResponse : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    uint code = 2;
    QVariantMap results;

signals:
    void finished();

public slots:
    void onResponse(uint response, const QVariantMap &results);
    // The portal's name changed hands; its old owner is gone with the request.
    void onOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
};
