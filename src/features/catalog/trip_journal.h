#pragma once

// The journal at the foot of a trip's dossier: a strip of day chips, a strip
// of day cards with their covers and the moments of the chosen day as rows.
// A row opens its moment; a dive's row on the diver's own trip unlinks the
// dive. Choosing a day brings its card and chip into view (240 ms, or at
// once when the desktop turns animations off). Only the chosen day's rows
// exist.

#include "api/dive_records.h"
#include "api/trip_journal_records.h"
#include "features/catalog/state/trip_dossier_values.h"

#include <QCoro/QCoroTask>

#include <QAbstractButton>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class BytesThumb;
class HttpKestrovaneApi;
class IconButton;
class QLabel;
class QScrollArea;
class QScrollBar;
class QVariantAnimation;
class QVBoxLayout;
class RemotePhoto;
class SatelliteChip;

// One day of the card strip: its cover over a teal tint, title, date and
// photo count. A cover of the API is fetched as its "card" bytes; one on
// another host is loaded as a remote photo, without credentials.
class TripJournalDayCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 168;
    static constexpr int kHeight = 108;

    TripJournalDayCard(int index, HttpKestrovaneApi &api, std::optional<QString> token, QWidget *parent = nullptr);

    // A new cover address loads again; the same one keeps the picture.
    void setValues(
        const QString &title, const QString &date, qint64 photoCount, std::optional<QString> coverUrl, bool selected);

    bool hasPicture() const;
    const std::optional<QString> &coverUrl() const { return m_coverUrl; }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    QCoro::Task<void> fetch(QString mediaId, QString token, int generation);
    void placeChildren();
    void restyle();

    const int m_index;
    HttpKestrovaneApi &m_api;
    std::optional<QString> m_token;
    std::optional<QString> m_coverUrl;
    bool m_selected = false;
    int m_generation = 0;
    BytesThumb *m_cover = nullptr;
    RemotePhoto *m_remote = nullptr;
    QWidget *m_shade = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_photos = nullptr;
};

// One moment of the chosen day: over its "thumb" picture behind a dark
// gradient, or on a glass panel without one.
class TripJournalMomentRow : public QAbstractButton
{
    Q_OBJECT
public:
    TripJournalMomentRow(HttpKestrovaneApi &api, std::optional<QString> token, QWidget *parent = nullptr);

    // icon: a Material glyph. unlinkable: a dive of the diver's own trip.
    void setMoment(const TripMoment &moment, char16_t icon, bool unlinkable);
    void setBusy(bool busy);

    const TripMoment &moment() const { return m_moment; }
    bool hasPicture() const;

signals:
    void detachRequested(const QString &diveId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> fetch(QString mediaId, QString token, int generation);
    void restyle();

    HttpKestrovaneApi &m_api;
    std::optional<QString> m_token;
    TripMoment m_moment;
    std::optional<QString> m_coverUrl;
    bool m_hasMoment = false;
    int m_generation = 0;
    BytesThumb *m_cover = nullptr;
    QWidget *m_shade = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    IconButton *m_detach = nullptr;
};

class TripJournal : public QWidget
{
    Q_OBJECT
public:
    // sharedTrip: another diver's trip, whose dives are never unlinked here.
    TripJournal(HttpKestrovaneApi &api, std::optional<QString> token, bool sharedTrip, QWidget *parent = nullptr);

    // The days of values with their moments and the chosen day's rows;
    // members give the dive icons (a dive with a profile shows a chart).
    void setJournal(const TripDossierValues &values, const QList<TripMoment> &moments,
        const QList<DiveListItem> &members, int selectedDay);
    // Disables the unlink buttons.
    void setBusy(bool busy);
    // Off, reveals jump instead of scrolling; they jump as well while the
    // window (an AppWindow) has animations turned off.
    void setAnimationsEnabled(bool on) { m_animations = on; }
    // Brings day index's card and chip into view after this turn of the
    // event loop (also when it is already chosen).
    void reveal(int index);

    int dayCount() const { return int(m_days.size()); }
    QScrollArea *cardStrip() const { return m_cardStrip; }
    QScrollArea *chipStrip() const { return m_chipStrip; }
    // A reveal's scrolling is still under way.
    bool revealing() const;
    const QList<TripJournalMomentRow *> &rows() const { return m_rows; }

signals:
    void dayChosen(int index);
    // The id of the moment whose row was pressed.
    void momentOpened(const QString &momentId);
    void detachRequested(const QString &diveId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void revealNow(int index);
    bool animates() const;
    void scrollTo(QScrollBar *bar, int value);
    void refreshTexts();

    HttpKestrovaneApi &m_api;
    const std::optional<QString> m_token;
    const bool m_sharedTrip;
    bool m_animations = true;
    bool m_busy = false;
    QList<QDate> m_days;
    QList<QList<TripMoment>> m_dayMoments;
    int m_selected = 0;

    QScrollArea *m_chipStrip = nullptr;
    QWidget *m_chipRow = nullptr;
    QList<SatelliteChip *> m_chips;
    QScrollArea *m_cardStrip = nullptr;
    QWidget *m_cardRow = nullptr;
    QList<TripJournalDayCard *> m_cards;
    QWidget *m_rowBox = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QList<TripJournalMomentRow *> m_rows;
    QLabel *m_emptyDay = nullptr;
    QList<QPointer<QVariantAnimation>> m_scrolls;
};
