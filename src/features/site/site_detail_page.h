#pragma once

// The full read view of one dive site. It shows at once what the picked
// selection carries (name, place, dive count) and fills the rest as the
// loads of its state answer: the main area between the header and the
// footer shows a spinner while the site loads, the failure text in red when
// it could not, and the loaded sections once it did: the time-zone strip of
// a site whose country has time zones, the conditions card, the species
// nearby, the community board and the season strip. A map of the site heads
// the page; the header carries the name, place, position and the links to
// directions and Tripadvisor; the fact cards summarise the record and say
// where each fact comes from.

#include "api/globe_marker.h"
#include "api/session.h"
#include "map/globe_selection.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QWidget>

class QAbstractButton;
struct SiteAbout;
struct SiteCountry;

class HttpKestrovaneApi;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class CountryFlag;
class SeasonStrip;
class SiteConditionsCard;
class SiteDetailState;
class SiteMapPreview;
class SitePill;
class TripadvisorTextButton;
class CommunityBoardStrip;
class HorizonDiscButton;
class QPushButton;
class ShellDestinations;
struct DiveListItem;

class SiteDetailPage : public QWidget
{
    Q_OBJECT
public:
    // framed: on a glass frame of its own, as an overlay page; otherwise it
    // fills the sheet it is placed in. The load starts at once. destinations
    // open the dive editor, directions, the species card and the nearby
    // centres (none: the shell's of the page's window).
    SiteDetailPage(HttpKestrovaneApi &api, Session session, SiteSelection selection, QList<GlobeMarker> sites = {},
        bool framed = true, ShellDestinations *destinations = nullptr, QWidget *parent = nullptr);
    ~SiteDetailPage() override;

    SiteDetailState &state() const { return *m_state; }
    // The caller's known sites, handed on to the dive editor.
    const QList<GlobeMarker> &sites() const { return m_sites; }
    // Closes the overlay the page is in, fading out where animations run.
    void closePage();
    // Whether the long catalogue notes were opened with "more"; it stays so
    // while the page lives.
    bool notesExpanded() const { return m_notesExpanded; }

    // Opens one of the diver's dives in the dive editor; a save reloads the
    // globe's markers and the page.
    QCoro::Task<void> openDive(DiveListItem dive);
    // A new dive at the site, given the site's life; the page stays as it is.
    void newDive();
    // The catalogue link: choose, confirm, link, then the page shows the linked site.
    QCoro::Task<void> linkCatalog();
    QCoro::Task<void> toggleHorizon();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void refreshMainArea();
    QWidget *buildLoadedArea();
    QWidget *buildCountryCard(const SiteCountry &country, QWidget *parent);
    QWidget *buildStatCards(QWidget *parent);
    QWidget *buildNotesCard(const QString &notes, QWidget *parent);
    QWidget *buildOdmFooter(QWidget *parent);
    QWidget *buildAboutTile(const SiteAbout &about, QWidget *parent);
    QWidget *buildPhotos(QWidget *parent);
    QWidget *buildDives(QWidget *parent);
    void refreshLife();
    void snack(const QString &text);
    void fadeIn();
    QCoro::Task<void> openDirections();
    ShellDestinations *destinations() const;

    HttpKestrovaneApi &m_api;
    SiteDetailState *m_state;
    QList<GlobeMarker> m_sites;
    bool m_framed;
    ShellDestinations *m_destinations;
    bool m_faded = false;
    bool m_closing = false;
    bool m_notesExpanded = false;
    QScrollArea *m_scroll = nullptr;
    SiteMapPreview *m_map = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_buddy = nullptr;
    QWidget *m_placeRow = nullptr;
    CountryFlag *m_placeFlag = nullptr;
    QLabel *m_place = nullptr;
    QLabel *m_position = nullptr;
    QAbstractButton *m_route = nullptr;
    TripadvisorTextButton *m_tripadvisor = nullptr;
    SitePill *m_uncertainPill = nullptr;
    SitePill *m_kindPill = nullptr;
    SitePill *m_divesPill = nullptr;
    QVBoxLayout *m_mainSlot = nullptr;
    QWidget *m_main = nullptr;
    int m_mainShows = -1;
    SiteConditionsCard *m_conditionsCard = nullptr;
    QWidget *m_lifeBody = nullptr;
    QWidget *m_lifeSection = nullptr;
    SeasonStrip *m_seasonStrip = nullptr;
    QWidget *m_hero = nullptr;
    HorizonDiscButton *m_horizon = nullptr;
    QPushButton *m_linkButton = nullptr;
    QPushButton *m_newDive = nullptr;
    CommunityBoardStrip *m_boardStrip = nullptr;
    QWidget *m_lifeContent = nullptr;
    bool m_lifeOpen = false;
    quint64 m_seasonShown = 0;
};

// Shows the page over the whole window, over a black 26 % barrier, fading
// in; completes when it closes.
QCoro::Task<void> showSiteDetailPage(HttpKestrovaneApi &api, QWidget *context, Session session, SiteSelection selection,
    QList<GlobeMarker> sites = {}, ShellDestinations *destinations = nullptr);
// The page inside an editor sheet at 0.92 of the window's height, as the
// dive editor shows it over its own sheet; completes when it closes.
QCoro::Task<void> showSiteDetailSheet(HttpKestrovaneApi &api, QWidget *context, Session session,
    SiteSelection selection, QList<GlobeMarker> sites = {}, ShellDestinations *destinations = nullptr);
