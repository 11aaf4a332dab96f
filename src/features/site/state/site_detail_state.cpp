/*
 * Loads everything the site page shows and keeps the answers for the view, which is told through
 * changed(). A load takes a number, starts the life, season and board requests beside it, and then
 * fetches the record, dives, buddy cards and wish list in turn. Each answer is stored only if its
 * number is still the newest. Linking to the catalogue changes the id that siteId() gives and
 * loads again, while the wish-list toggle runs apart from the loads under its own busy flag.
 */
#include "features/site/state/site_detail_state.h"

#include "api/failures.h"
#include "api/horizon_board_calls.h"
#include "api/horizon_records.h"
#include "api/http_api.h"
#include "api/related_record_calls.h"
#include "l10n/ui_copy.h"

#include <QPointer>

#include <utility>

namespace {

// The diver's dives at the site the page shows: the first page only.
constexpr qint64 kDivePage = 20;

} // namespace

SiteDetailState::SiteDetailState(HttpKestrovaneApi &api, Session session, SiteSelection selection, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_selection(std::move(selection))
{ }

void SiteDetailState::reload()
{
    // A QCoro task starts running when it is called, and dropping the returned object does not
    // cancel it.
    [[maybe_unused]] auto loading = load(); // runs on by itself; a newer load supersedes it
}

void SiteDetailState::applyCatalogLink(const QString &siteId)
{
    // The id must be set before reload(), because load() reads siteId() once at its start and
    // passes that value to its requests.
    m_linkedSiteId = siteId;
    emit changed();
    reload();
}

QCoro::Task<std::optional<QString>> SiteDetailState::linkToCatalog(QString catalogId)
{
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty())
        co_return std::nullopt;
    // The page can be closed while a request runs. The pointer turns null when this object is
    // deleted, so it is tested after an await before any member is touched.
    QPointer<SiteDetailState> self(this);
    std::optional<QString> failure;
    try {
        const NamedEntity linked = co_await ::linkSiteToCatalog(m_api, token, catalogId, siteId());
        if (!self)
            co_return std::nullopt;
        m_linkedSiteId = linked.id;
        emit changed();
        co_await load();
        co_return std::nullopt;
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    co_return self ? failure : std::nullopt;
}

bool SiteDetailState::canLinkToCatalog() const
{
    // Either sign of a dive is enough: the count shown or a dive in the loaded list. The count may
    // still come from the selection when no record is in.
    return displayKind() == QLatin1String("own") && (displayDiveCount() > 0 || !m_dives.isEmpty());
}

QCoro::Task<std::optional<QString>> SiteDetailState::toggleHorizon()
{
    const QString token = m_session.accessToken.value_or(QString());
    // The busy flag is tested and set before the first await, so a second tap during the request
    // returns without sending anything.
    if (token.isEmpty() || m_horizonBusy)
        co_return std::nullopt;
    m_horizonBusy = true;
    emit changed();
    QPointer<SiteDetailState> self(this);
    std::optional<QString> failure;
    try {
        if (m_horizonEntryId) {
            co_await deleteHorizonSite(m_api, token, *m_horizonEntryId);
            if (!self)
                co_return std::nullopt;
            m_horizonEntryId.reset();
        } else {
            // The id is kept in a local because siteId() may name another site after the await, if
            // a catalogue link arrives meanwhile. The search below must look for the site that was
            // sent.
            const QString site = siteId();
            const HorizonBoard board = co_await addHorizonSite(m_api, token, site);
            if (!self)
                co_return std::nullopt;
            std::optional<QString> entry;
            for (const HorizonSiteView &wished : board.sites) {
                if (wished.siteId == site) {
                    entry = wished.id;
                    break;
                }
            }
            // The add call answers with the whole board, so the entry's own id has to be looked up
            // there; it is what a later removal needs. If the site is not on the board, the entry
            // stays empty.
            m_horizonEntryId = std::move(entry);
        }
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    m_horizonBusy = false;
    emit changed();
    co_return failure;
}

QCoro::Task<void> SiteDetailState::load()
{
    // Taking a new number makes current() false for the loads still running. This happens before
    // the token check, so a load that ends at "notSignedIn" also keeps older answers from being
    // stored.
    const quint64 number = ++m_loadNumber;
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty()) {
        m_loading = false;
        m_lifeLoading = false;
        m_seasonLoading = false;
        // The season's loading flag changes here without an answer, so the version has to move for
        // the strip to notice.
        ++m_seasonVersion;
        m_boardLoading = false;
        m_error = UiCopy::t("notSignedIn");
        emit changed();
        co_return;
    }
    const QString siteId = this->siteId();
    // The side loads run beside the main chain; nothing waits for them.
    [[maybe_unused]] auto life = loadLife(token, siteId, number);
    [[maybe_unused]] auto season = loadSeason(token, siteId, number);
    // Without the community board no request is made, so the flag, which starts as true, has to be
    // cleared here or the board would seem to load for good.
    if (m_session.communityBoard) {
        [[maybe_unused]] auto board = loadBoard(token, siteId, number);
    } else if (m_boardLoading) {
        m_boardLoading = false;
        emit changed();
    }

    QPointer<SiteDetailState> self(this);
    HttpKestrovaneApi *api = &m_api;
    std::exception_ptr failure;
    try {
        SiteDetail detail = co_await api->getSite(token, siteId);
        if (!self)
            co_return;
        // A failure of the record or of the dives fails the whole load. The two requests after
        // them have their own handlers and only cost their own part.
        DiveListResult dives = co_await api->listDives(token, kDivePage, 0, false, siteId);
        if (!self)
            co_return;
        // Without the buddy cards the dives name their companions themselves.
        QList<BuddyFiche> fiches;
        try {
            fiches = co_await api->listBuddyFiches(token);
        } catch (...) {
            fiches.clear();
        }
        if (!self)
            co_return;
        // A wish list that cannot be read shows the site as not on it.
        std::optional<QString> entry;
        try {
            const HorizonBoard horizon = co_await api->getHorizon(token);
            for (const HorizonSiteView &wished : horizon.sites) {
                if (wished.siteId == siteId) {
                    entry = wished.id;
                    break;
                }
            }
        } catch (...) {
            entry.reset();
        }
        // The number is checked once, after the last answer. A superseded load finishes its
        // requests but stores none of them.
        if (!self || !current(number))
            co_return;
        // The four answers are stored together before a single signal, so a view never sees the
        // new record beside the dives of the old one.
        m_detail = std::move(detail);
        ++m_detailVersion;
        m_dives = std::move(dives.items);
        m_fiches = std::move(fiches);
        m_horizonEntryId = std::move(entry);
        m_loading = false;
        m_error.reset();
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(number))
        co_return;
    // The record and dives of an earlier load are kept on failure, but area() reports Failed while
    // the error text is set.
    m_loading = false;
    m_error = humanizeApiError(failure);
    emit changed();
}

QCoro::Task<void> SiteDetailState::loadLife(QString token, QString siteId, quint64 number)
{
    QPointer<SiteDetailState> self(this);
    HttpKestrovaneApi *api = &m_api;
    std::optional<SiteLife> life;
    try {
        life = co_await api->getSiteLife(token, siteId);
    } catch (...) {
        life.reset();
    }
    if (!self || !current(number))
        co_return;
    // A failed request leaves the life data of an earlier load in place; only the loading flag
    // changes.
    if (life)
        m_life = std::move(life);
    m_lifeLoading = false;
    emit changed();
}

QCoro::Task<void> SiteDetailState::loadSeason(QString token, QString siteId, quint64 number)
{
    QPointer<SiteDetailState> self(this);
    HttpKestrovaneApi *api = &m_api;
    std::optional<SiteSeason> season;
    try {
        season = co_await api->getSiteSeason(token, siteId);
    } catch (...) {
        season.reset();
    }
    if (!self || !current(number))
        co_return;
    if (season)
        m_season = std::move(season);
    m_seasonLoading = false;
    // The version also moves after a failure, as the end of the loading is itself a new input for
    // the strip.
    ++m_seasonVersion;
    emit changed();
}

QCoro::Task<void> SiteDetailState::loadBoard(QString token, QString siteId, quint64 number)
{
    QPointer<SiteDetailState> self(this);
    HttpKestrovaneApi *api = &m_api;
    std::optional<SiteBoard> board;
    try {
        board = co_await api->getSiteBoard(token, siteId);
    } catch (...) {
        board.reset();
    }
    if (!self || !current(number))
        co_return;
    // The same rule as for life and season: no answer means the earlier board stays.
    if (board)
        m_board = std::move(board);
    m_boardLoading = false;
    emit changed();
}

SiteDetailArea SiteDetailState::area() const
{
    // Loading wins over a stored error. The flag starts as true and load() never sets it again, so
    // a later reload keeps the page's present area until its answer is in.
    if (m_loading)
        return SiteDetailArea::Loading;
    return m_error ? SiteDetailArea::Failed : SiteDetailArea::Loaded;
}

QString SiteDetailState::displayName() const
{
    // An empty name in the record counts as missing, so the title keeps the name that was picked.
    if (m_detail && !m_detail->name.isEmpty())
        return m_detail->name;
    return m_selection.name;
}

std::optional<QString> SiteDetailState::displayPhoto() const
{
    if (m_detail && m_detail->heroUrl)
        return m_detail->heroUrl;
    return m_selection.photo;
}

std::optional<QString> SiteDetailState::displayCountryCode() const
{
    if (m_detail && m_detail->countryCode)
        return m_detail->countryCode;
    return m_selection.countryCode;
}

std::optional<QString> SiteDetailState::displayRegion() const
{
    if (m_detail && m_detail->region)
        return m_detail->region;
    return m_selection.region;
}

LatLng SiteDetailState::displayPosition() const
{
    // Both coordinates must be there. Mixing one from the record with one from the selection would
    // give a point that belongs to neither.
    if (m_detail && m_detail->latitude && m_detail->longitude)
        return {*m_detail->latitude, *m_detail->longitude};
    return m_selection.position;
}

QString SiteDetailState::displayKind() const
{
    return m_detail ? m_detail->source : m_selection.layer;
}

qint64 SiteDetailState::displayDiveCount() const
{
    return m_detail ? m_detail->ownDiveCount : m_selection.diveCount;
}
