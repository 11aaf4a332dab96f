#pragma once

// One moment of a trip's journal: its title, place, time and note, its
// photos and videos (opening the viewer), for a dive its small card and the
// way into the dive editor, and what buddies said and felt about it: the
// heart and thumb reactions and the comments, with a field to post one. The
// diver's own surface moments are edited and deleted from its top bar.
//
// Reactions, posts and deletes are not shown before the server answers; a
// failure leaves everything as it was and says why in the snack bar.

#include "api/dive_profile.h"
#include "api/logbook_records.h"
#include "api/media_records.h"
#include "api/session.h"
#include "api/trip_journal_records.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class BusySpinner;
class HttpKestrovaneApi;
class IconButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SatelliteChip;
class ShellDestinations;

class TripMomentPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxCommentLength = 2000;

    // destinations open the dive editor of a dive moment (none: the shell's
    // of the page's window).
    TripMomentPage(HttpKestrovaneApi &api, Session session, TripMoment moment, CatalogGroup trip,
        ShellDestinations *destinations = nullptr, QWidget *parent = nullptr);

    const TripMoment &moment() const { return m_moment; }
    const QList<DiveMediaItem> &media() const { return m_media; }
    bool mediaLoading() const { return m_mediaLoading; }
    bool socialLoading() const { return m_socialLoading; }
    bool peekLoaded() const { return m_peekLoaded; }
    const QList<TripMomentComment> &comments() const { return m_comments; }
    qint64 heartCount() const { return m_hearts; }
    qint64 thumbCount() const { return m_thumbs; }
    const std::optional<QString> &reaction() const { return m_reaction; }
    bool reacting() const { return m_reacting; }
    bool sending() const { return m_sending; }
    // The trip is the diver's own (not one a buddy shared).
    bool owner() const { return !m_trip.shared; }

    // The moment's photos and videos again (the retry chip does this).
    QCoro::Task<void> loadMedia();
    // The moment with the reactions, the diver's own one and the comment
    // count the page shows.
    TripMoment shownMoment() const;

signals:
    // An answer of the server changed the reactions or comments shown
    // (shownMoment()).
    void socialChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::optional<QString> token() const;
    QString diveId() const;
    QString titleText() const;
    void refresh();
    void refreshSocial();
    void rebuildThumbs();
    void nameThumbs();
    void rebuildComments();
    void rebuildPeek();
    void snack(const QString &text);
    QCoro::Task<void> fallbackCoverThumb();
    QCoro::Task<void> loadPeek();
    QCoro::Task<void> loadSocial();
    QCoro::Task<void> toggleReaction(QString kind);
    QCoro::Task<void> sendComment();
    QCoro::Task<void> deleteComment(TripMomentComment comment);
    void openViewer(int index);
    QCoro::Task<void> openDive();
    QCoro::Task<void> editSurface();
    QCoro::Task<void> deleteSurface();

    HttpKestrovaneApi &m_api;
    const Session m_session;
    TripMoment m_moment;
    const CatalogGroup m_trip;
    ShellDestinations *m_destinations;

    QList<DiveMediaItem> m_media;
    bool m_mediaLoading = true;
    std::optional<QString> m_mediaError;
    QList<DiveProfile> m_profiles;
    std::optional<qint64> m_rating;
    bool m_peekLoaded = false;
    bool m_socialLoading = true;
    std::optional<QString> m_socialError;
    std::optional<QString> m_reaction;
    qint64 m_hearts = 0;
    qint64 m_thumbs = 0;
    QList<TripMomentComment> m_comments;
    bool m_sending = false;
    bool m_reacting = false;

    QLabel *m_barTitle = nullptr;
    IconButton *m_edit = nullptr;
    IconButton *m_delete = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_when = nullptr;
    QVBoxLayout *m_peekSlot = nullptr;
    QWidget *m_peek = nullptr;
    QLabel *m_note = nullptr;
    BusySpinner *m_mediaSpinner = nullptr;
    QScrollArea *m_thumbStrip = nullptr;
    QLabel *m_mediaErrorLabel = nullptr;
    SatelliteChip *m_retry = nullptr;
    QPushButton *m_openDive = nullptr;
    SatelliteChip *m_heart = nullptr;
    SatelliteChip *m_thumb = nullptr;
    QLabel *m_commentsTitle = nullptr;
    BusySpinner *m_socialSpinner = nullptr;
    QLabel *m_socialErrorLabel = nullptr;
    QLabel *m_noComments = nullptr;
    QWidget *m_commentRows = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QPushButton *m_send = nullptr;
};

// Opens the page over context's window. Completes with true when the page
// closed itself after a change (an edit, a delete, the dive editor having
// been open), false when it was left any other way. Reactions and comments
// change no moment: onSocial, when given, hears shownMoment() after each
// answer that changed them, so the opener's counts follow the page's.
QCoro::Task<bool> showTripMomentPage(QWidget *context, HttpKestrovaneApi &api, TripMoment moment, Session session,
    CatalogGroup trip, std::function<void(const TripMoment &)> onSocial = {},
    ShellDestinations *destinations = nullptr);
