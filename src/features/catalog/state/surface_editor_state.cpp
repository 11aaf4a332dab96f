/*
 * Keeps an editable form and carries its load, delete and save requests to the server. Deleting
 * and saving both claim m_busy, so neither starts while the other waits for an answer. A coroutine
 * here may resume after the object is gone, so each holds a QPointer and checks it after a
 * co_await before touching a member. What a failed save achieved stays in m_createdId and in the
 * photos still listed, which lets the next save() continue from there.
 */
#include "features/catalog/state/surface_editor_state.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/resumable_attach.h"
#include "api/trip_journal_calls.h"

#include <QPointer>

namespace {

// The result is in local time, as m_when is; 14:37:52 becomes 14:37:00.
QDateTime wholeMinute(const QDate &day, const QTime &time)
{
    return QDateTime(day, QTime(time.hour(), time.minute()));
}

} // namespace

SurfaceEditorState::SurfaceEditorState(HttpKestrovaneApi &api, Session session, QString tripId,
    SurfaceEditorOptions options, QDateTime now, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_tripId(std::move(tripId))
    , m_options(std::move(options))
{
    // The moment's own time wins over initialWhen, and an invalid initialWhen counts as none, so
    // now is the last resort.
    if (m_options.existing) {
        title = m_options.existing->title;
        body = m_options.existing->body;
        m_when = m_options.existing->occurredAt.toLocalTime();
    } else if (m_options.initialWhen && m_options.initialWhen->isValid()) {
        m_when = m_options.initialWhen->toLocalTime();
    } else {
        m_when = now.toLocalTime();
    }
}

// An empty token counts as no token, so callers need a single test before sending.
std::optional<QString> SurfaceEditorState::token() const
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

void SurfaceEditorState::setWhen(QDateTime when)
{
    m_when = std::move(when);
    emit changed();
}

void SurfaceEditorState::pickWhen(QDate day, std::optional<QTime> time)
{
    if (!day.isValid())
        return;
    // An invalid time falls back to the held one, just like a missing time.
    setWhen(wholeMinute(day, time && time->isValid() ? *time : m_when.time()));
}

// With four photos stored, none waiting and three images offered, two are appended and 2 is
// returned. A skipped file uses up no room, so later images still get their chance.
int SurfaceEditorState::addPhotos(QList<SurfacePhoto> files)
{
    int added = 0;
    for (SurfacePhoto &file : files) {
        if (photoCount() >= maxPhotos)
            break;
        // Only pictures go onto a moment; nothing else is ever sent.
        if (!file.contentType.startsWith(QLatin1String("image/")) || file.bytes.isEmpty())
            continue;
        // Whatever id or key the caller filled in is dropped: the photo starts as not uploaded,
        // under a key unique within this editor.
        file.uploadedId.reset();
        file.key = m_nextKey++;
        m_photos.append(std::move(file));
        ++added;
    }
    if (added)
        emit changed();
    return added;
}

bool SurfaceEditorState::removePhoto(int index)
{
    if (m_busy || index < 0 || index >= m_photos.size())
        return false;
    m_photos.removeAt(index);
    emit changed();
    return true;
}

// Gives -1 when no waiting photo has the key. A position found here holds only until the list next
// changes, so look it up again after each co_await.
int SurfaceEditorState::indexOf(quint64 key) const
{
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        if (m_photos[i].key == key)
            return int(i);
    }
    return -1;
}

void SurfaceEditorState::fail(const std::exception &failure)
{
    m_busy = false;
    m_error = humanizeApiError(failure);
    emit changed();
}

QCoro::Task<void> SurfaceEditorState::loadExisting()
{
    const std::optional<QString> access = token();
    if (!m_options.existing || !access)
        co_return;
    QPointer<SurfaceEditorState> self(this);
    try {
        QList<DiveMediaItem> items
            = co_await m_api.listEntityMedia(*access, m_options.existing->id, QStringLiteral("trip_moment"));
        if (!self)
            co_return;
        m_stored = std::move(items);
        emit changed();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // Set directly instead of through fail(), which would also clear m_busy although this load
        // never claimed it; a save may be running meanwhile.
        m_error = humanizeApiError(failure);
        emit changed();
    }
}

QCoro::Task<void> SurfaceEditorState::removeStored(QString mediaId)
{
    const std::optional<QString> access = token();
    if (!access || m_busy)
        co_return;
    QPointer<SurfaceEditorState> self(this);
    m_busy = true;
    emit changed();
    try {
        co_await m_api.deleteMedia(*access, mediaId);
        if (!self)
            co_return;
        // The row goes only after the server has confirmed, so a failed deletion leaves the photo
        // listed and counted under the cap.
        m_stored.removeIf([&](const DiveMediaItem &item) { return item.id == mediaId; });
        m_busy = false;
        emit changed();
    } catch (const std::exception &failure) {
        if (self)
            fail(failure);
    }
}

QCoro::Task<std::optional<TripMoment>> SurfaceEditorState::save()
{
    const std::optional<QString> access = token();
    if (!access || m_busy)
        co_return std::nullopt;
    QPointer<SurfaceEditorState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();

    // An id from an earlier, half-finished save turns this one into a patch. If creating worked
    // but the second of three photos failed, the next save patches that same moment and sends the
    // two photos left.
    std::optional<QString> momentId = m_options.existing ? std::optional(m_options.existing->id) : m_createdId;
    SurfaceMomentDraft draft;
    draft.title = title.trimmed();
    draft.body = body.trimmed();
    draft.occurredAt = m_when;
    // Latitude and longitude fall back separately: the opener's value first, then that of the
    // moment being edited, else none.
    draft.latitude = m_options.latitude ? m_options.latitude
                                        : (m_options.existing ? m_options.existing->latitude : std::nullopt);
    draft.longitude = m_options.longitude ? m_options.longitude
                                          : (m_options.existing ? m_options.existing->longitude : std::nullopt);
    TripMoment moment;
    try {
        if (momentId) {
            moment = co_await patchSurfaceMoment(m_api, *access, m_tripId, *momentId, draft);
        } else {
            moment = co_await createSurfaceMoment(m_api, *access, m_tripId, draft);
        }
    } catch (const std::exception &failure) {
        if (self)
            fail(failure);
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (!momentId)
        m_createdId = moment.id;

    // The photos as they stand now; each leaves the list by its key once it
    // is stored and linked.
    const QList<SurfacePhoto> sending = m_photos;
    for (const SurfacePhoto &photo : sending) {
        ResumableAttach file{.bytes = photo.bytes,
            .contentType = photo.contentType,
            .filename = photo.filename,
            .uploadedId = photo.uploadedId,
            .entityId = moment.id,
            .entityType = QStringLiteral("trip_moment")};
        // Notes the server's id on the listed photo as well, since photo is only a copy that ends
        // with this save. The capture is the key because positions shift as finished photos leave.
        const std::function<bool(const QString &)> keep = [self, key = photo.key](const QString &mediaId) {
            if (!self)
                return false;
            if (const int at = self->indexOf(key); at >= 0)
                self->m_photos[at].uploadedId = mediaId;
            return true;
        };
        try {
            co_await uploadOnceAndAttach(m_api, *access, std::move(file), keep);
        } catch (const std::exception &failure) {
            if (self)
                fail(failure);
            co_return std::nullopt;
        }
        if (!self)
            co_return std::nullopt;
        // With keys 1, 2 and 3, removing key 1 moves key 2 to position 0, so counting along with
        // the loop would drop key 3 instead.
        if (const int at = indexOf(photo.key); at >= 0)
            m_photos.removeAt(at);
        emit changed();
    }
    m_busy = false;
    emit changed();
    co_return moment;
}
