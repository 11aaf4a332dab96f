#pragma once

// The state of the site detail page: the site that was picked, and what the
// page loads for it (the full record, the diver's dives there, the buddy
// cards, the wish-list entry and, beside them, the life, season and board).
// Every shown value prefers the record once it is in and the selection
// before that or where the record has none.
//
// Loads are numbered: only the newest load writes, so the answer of an
// earlier load (of the id before a catalogue link, or a slow reload) never
// overwrites what a newer one stored. A load that succeeds clears the
// failure text of an earlier one.

#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "api/session.h"
#include "api/site_detail.h"
#include "api/site_life.h"
#include "map/globe_selection.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

// What the page's main area shows.
enum class SiteDetailArea { Loading, Failed, Loaded };

class SiteDetailState : public QObject
{
    Q_OBJECT
public:
    SiteDetailState(HttpKestrovaneApi &api, Session session, SiteSelection selection, QObject *parent = nullptr);

    // Starts a load and does not wait for it; a newer load supersedes it.
    void reload();
    // The load: the side loads start first, then the record, the dives, the
    // buddy cards and the wish-list lookup, one after the other.
    QCoro::Task<void> load();
    // The site a catalogue link made of this one: every later request asks
    // for it, and it loads at once.
    void applyCatalogLink(const QString &siteId);
    // Ties this own site to the catalogue site catalogId; on success the page
    // goes on with the linked site and loads it, waiting for the load. The
    // failure's text to show, or none.
    QCoro::Task<std::optional<QString>> linkToCatalog(QString catalogId);
    // Whether the site may be tied to a catalogue site: an own site the diver
    // has dived.
    bool canLinkToCatalog() const;
    // Puts the site on the wish list or takes it off; nothing without a token
    // or while a change runs. The failure's text to show, or none.
    QCoro::Task<std::optional<QString>> toggleHorizon();

    const Session &session() const { return m_session; }
    const SiteSelection &selection() const { return m_selection; }
    // The id every request of the page uses: the linked site's, else the selection's.
    QString siteId() const { return m_linkedSiteId.value_or(m_selection.siteId); }

    const std::optional<SiteDetail> &detail() const { return m_detail; }
    const QList<DiveListItem> &dives() const { return m_dives; }
    const QList<BuddyFiche> &fiches() const { return m_fiches; }
    const std::optional<SiteLife> &life() const { return m_life; }
    const std::optional<SiteSeason> &season() const { return m_season; }
    const std::optional<SiteBoard> &board() const { return m_board; }
    bool loading() const { return m_loading; }
    bool lifeLoading() const { return m_lifeLoading; }
    bool seasonLoading() const { return m_seasonLoading; }
    bool boardLoading() const { return m_boardLoading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &linkedSiteId() const { return m_linkedSiteId; }
    const std::optional<QString> &horizonEntryId() const { return m_horizonEntryId; }
    bool horizonBusy() const { return m_horizonBusy; }
    SiteDetailArea area() const;
    // Counts the records stored, so a view rebuilds what shows the record
    // only when a new one came.
    quint64 detailVersion() const { return m_detailVersion; }
    // Counts the season answers (and the end of its load), so the season
    // strip takes new inputs only when they changed.
    quint64 seasonVersion() const { return m_seasonVersion; }

    // The values shown: the record's once loaded, else the selection's.
    QString displayName() const;
    std::optional<QString> displayPhoto() const;
    std::optional<QString> displayCountryCode() const;
    std::optional<QString> displayRegion() const;
    LatLng displayPosition() const;
    QString displayKind() const;
    qint64 displayDiveCount() const;

signals:
    void changed();

private:
    QCoro::Task<void> loadLife(QString token, QString siteId, quint64 number);
    QCoro::Task<void> loadSeason(QString token, QString siteId, quint64 number);
    QCoro::Task<void> loadBoard(QString token, QString siteId, quint64 number);
    bool current(quint64 number) const { return number == m_loadNumber; }

    HttpKestrovaneApi &m_api;
    Session m_session;
    SiteSelection m_selection;
    quint64 m_loadNumber = 0;
    quint64 m_detailVersion = 0;
    quint64 m_seasonVersion = 0;

    std::optional<SiteDetail> m_detail;
    QList<DiveListItem> m_dives;
    QList<BuddyFiche> m_fiches;
    std::optional<SiteLife> m_life;
    std::optional<SiteSeason> m_season;
    std::optional<SiteBoard> m_board;
    bool m_loading = true;
    bool m_lifeLoading = true;
    bool m_seasonLoading = true;
    bool m_boardLoading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_linkedSiteId;
    std::optional<QString> m_horizonEntryId;
    bool m_horizonBusy = false;
};
