#pragma once

// The XDG desktop portal's file chooser (org.freedesktop.portal.FileChooser)
// over D-Bus: the desktop's own open-file dialog, also from inside a sandbox.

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

// The outcome of one OpenFile request.
struct PortalOpenResult
{
    bool available = false; // the portal answered the request at all
    std::optional<QStringList> paths; // the chosen local files; none when cancelled
};

// Asks the portal for files. Not available (so the caller falls back to its
// own dialog) when no portal runs or it has no file chooser.
QCoro::Task<PortalOpenResult> portalOpenFiles(PortalOpenRequest request);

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
};
