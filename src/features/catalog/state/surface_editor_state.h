#pragma once

// The form of a moment above water: its title, time and note, the photos
// already stored on it and the new ones waiting to go up, and the save that
// sends the moment first and then each new photo, one after another.
//
// A save works on the photos as they are when it starts, and each one that
// has gone up leaves the list by its identity, never by its position. New
// photos cannot be removed while a save runs, so none is lost or sent twice.
// A photo whose upload went through but whose link to the moment failed keeps
// the server's id: the next save only links it.

#include "api/media_records.h"
#include "api/session.h"
#include "api/trip_journal_records.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

// A new photo of the moment, until it is stored and linked.
struct SurfacePhoto
{
    QByteArray bytes;
    QString filename;
    QString contentType;
    // The server's id once the bytes went up; then only the link is repeated.
    std::optional<QString> uploadedId;
    // Who the photo is while a save moves the list (never reused).
    quint64 key = 0;
};

// What the editor opens on: the moment to edit (none: a new one), the time a
// new one starts with, and coordinates the opener passes on.
struct SurfaceEditorOptions
{
    std::optional<TripMoment> existing;
    std::optional<QDateTime> initialWhen;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

class SurfaceEditorState : public QObject
{
    Q_OBJECT
public:
    // The most photos a moment holds, stored and new together.
    static constexpr int maxPhotos = 6;

    // now is the local time a moment without another time starts at.
    SurfaceEditorState(HttpKestrovaneApi &api, Session session, QString tripId, SurfaceEditorOptions options,
        QDateTime now = QDateTime::currentDateTime(), QObject *parent = nullptr);

    QString title;
    QString body;

    const QDateTime &when() const { return m_when; }
    void setWhen(QDateTime when);
    // The picked day with the picked hour and minute, or the hour and
    // minute held so far when no time was picked; seconds zeroed.
    void pickWhen(QDate day, std::optional<QTime> time);

    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<DiveMediaItem> &stored() const { return m_stored; }
    const QList<SurfacePhoto> &photos() const { return m_photos; }
    int photoCount() const { return int(m_stored.size() + m_photos.size()); }
    const std::optional<QString> &createdId() const { return m_createdId; }
    const SurfaceEditorOptions &options() const { return m_options; }

    // Appends the images among files while there is room under the cap; the
    // number appended. Anything but an image is left out.
    int addPhotos(QList<SurfacePhoto> files);
    // Takes the new photo at index out; nothing while a save runs.
    bool removePhoto(int index);

    // The stored photos of the moment being edited; a failure sets the error.
    QCoro::Task<void> loadExisting();
    // Deletes a stored photo on the server at once; nothing without a token
    // or while busy. A failure sets the error.
    QCoro::Task<void> removeStored(QString mediaId);
    // Creates or patches the moment, then uploads and links the new photos
    // one after another. The stored moment when every photo went up; none
    // when nothing was done or something failed (the error says what).
    QCoro::Task<std::optional<TripMoment>> save();

signals:
    void changed();

private:
    std::optional<QString> token() const;
    void fail(const std::exception &failure);
    int indexOf(quint64 key) const;

    HttpKestrovaneApi &m_api;
    const Session m_session;
    const QString m_tripId;
    const SurfaceEditorOptions m_options;
    QDateTime m_when;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_createdId;
    QList<DiveMediaItem> m_stored;
    QList<SurfacePhoto> m_photos;
    quint64 m_nextKey = 1;
};
