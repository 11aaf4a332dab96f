/*
 * Holds the sharing state of one trip and runs the requests that change it. Reading is split in
 * two: a static load fetches the link and the viewers without touching an object, and apply stores
 * them, so the caller can drop an answer that came too late. Minting and turning off update the
 * state themselves, while a viewer change goes to the server and then asks the owner to reload.
 * Changes of state are announced through changed(), and failures of these actions through
 * message().
 */
#include "features/catalog/state/trip_share_state.h"

#include "api/buddy_records.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/logbook_records.h"
#include "api/social_calls.h"
#include "api/trip_journal_calls.h"
#include "l10n/ui_copy.h"

#include <QPointer>
#include <QSet>
#include <QUrlQuery>

QUrl tripLinkMailUrl(const QString &link)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The link is encoded before it enters the query, so an "&" in it travels as "%26" and cannot
    // start a second mail field.
    QUrlQuery query;
    // Encoded in full: the address is the server's and goes out as text only.
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(link)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

TripShareState::TripShareState(HttpKestrovaneApi &api, Session session, QString tripId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_tripId(std::move(tripId))
{ }

// An empty access token counts as none; the actions here ask for it first and send nothing without
// one.
std::optional<QString> TripShareState::token() const
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

// Static, with the token and the trip id taken by value: no share state has to outlive the awaits,
// only the api.
QCoro::Task<std::pair<std::optional<TripJournalLink>, QList<TripViewer>>> TripShareState::load(
    HttpKestrovaneApi &api, QString accessToken, QString tripId)
{
    // Both reads start before either is awaited.
    QCoro::Task<TripJournalLink> linkRead = getTripJournalLink(api, accessToken, tripId);
    QCoro::Task<QList<TripViewer>> viewersRead = listTripViewers(api, accessToken, tripId);
    std::optional<TripJournalLink> link;
    QList<TripViewer> viewers;
    // Each read has its own try, so a failed link still leaves the viewers and the other way
    // round.
    try {
        link = co_await std::move(linkRead);
    } catch (...) {
        // No link to show.
    }
    try {
        viewers = co_await std::move(viewersRead);
    } catch (...) {
        // Nor viewers.
    }
    co_return std::pair(std::move(link), std::move(viewers));
}

void TripShareState::apply(std::optional<TripJournalLink> link, QList<TripViewer> viewers)
{
    m_link = std::move(link);
    m_viewers = std::move(viewers);
    emit changed();
}

void TripShareState::dismissPreviousLinkDead()
{
    m_previousDead = false;
    emit changed();
}

void TripShareState::setBusy(bool busy)
{
    // Setting the value it already has emits nothing, so listeners hear changed() from here only
    // when the flag really turns.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

QCoro::Task<void> TripShareState::reload()
{
    // Without a function given through setReload this completes at once and changes nothing.
    if (m_reload)
        co_await m_reload();
}

QCoro::Task<void> TripShareState::mint()
{
    const std::optional<QString> access = token();
    if (!access || m_busy)
        co_return;
    // The object may be deleted while the request runs. The pointer then reads null, and no member
    // may be touched after the await before it has been checked.
    QPointer<TripShareState> self(this);
    setBusy(true);
    try {
        TripJournalLink link = co_await mintTripJournalLink(m_api, *access, m_tripId);
        if (!self)
            co_return;
        m_link = std::move(link);
        m_previousDead = false;
        // Set directly and not through setBusy, so the new link, the cleared note and the free
        // flag reach listeners in one changed().
        m_busy = false;
        emit changed();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        setBusy(false);
        emit message(humanizeApiError(failure));
    }
}

QCoro::Task<void> TripShareState::revoke()
{
    const std::optional<QString> access = token();
    // A second press while the first runs sends nothing: its 404 would read
    // as a server without sharing.
    if (!access || m_busy)
        co_return;
    QPointer<TripShareState> self(this);
    setBusy(true);
    try {
        co_await revokeTripJournalLink(m_api, *access, m_tripId);
        if (!self)
            co_return;
        // The optional stays filled with a default record, which keeps a link that was turned off
        // apart from one that could not be read, where load gives none.
        m_link = TripJournalLink{};
        m_previousDead = true;
        m_busy = false;
        emit changed();
        emit message(UiCopy::t("tripShareRevoked"));
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        setBusy(false);
        emit message(humanizeApiError(failure));
    }
}

QCoro::Task<QList<TripBuddyPick>> TripShareState::acceptedBuddies()
{
    const std::optional<QString> access = token();
    if (!access)
        co_return {};
    QList<TripBuddyPick> picks;
    // A known user id keeps its place and takes the newer name. Links giving u1 "Ana" and u2
    // "Ben", then a card naming u1 "Annie", end as u1 "Annie", u2 "Ben".
    const auto put = [&picks](const QString &userId, const QString &name) {
        for (TripBuddyPick &pick : picks) {
            if (pick.userId == userId) {
                pick.name = name;
                return;
            }
        }
        picks.append({userId, name});
    };
    try {
        const QList<BuddyLinkItem> links = co_await m_api.listBuddyLinks(*access, QStringLiteral("accepted"));
        for (const BuddyLinkItem &link : links) {
            if (!link.peerUserId.isEmpty())
                put(link.peerUserId, link.peerDisplayName);
        }
    } catch (...) {
        // What was gathered stays.
    }
    try {
        const QList<BuddyFiche> cards = co_await m_api.listBuddyFiches(*access, false);
        for (const BuddyFiche &card : cards) {
            if (card.linkedUserId && !card.linkedUserId->isEmpty())
                put(*card.linkedUserId, card.name);
        }
    } catch (...) {
        // Likewise.
    }
    co_return picks;
}

QCoro::Task<QList<TripBuddyPick>> TripShareState::buddiesToAdd()
{
    QPointer<TripShareState> self(this);
    QList<TripBuddyPick> all = co_await acceptedBuddies();
    if (!self)
        co_return {};
    // Collected after the await, so a viewer who was added while the buddies were being read is
    // left out too.
    QSet<QString> viewing;
    for (const TripViewer &viewer : m_viewers)
        viewing.insert(viewer.userId);
    all.removeIf([&viewing](const TripBuddyPick &pick) { return viewing.contains(pick.userId); });
    co_return all;
}

QCoro::Task<void> TripShareState::addViewer(TripBuddyPick pick)
{
    co_await changeViewer(pick.userId, true);
}

QCoro::Task<void> TripShareState::removeViewer(TripViewer viewer)
{
    co_await changeViewer(viewer.userId, false);
}

// Leaves m_viewers alone: the list changes when the reload brings the server's answer. The busy
// flag is neither checked nor set here.
QCoro::Task<void> TripShareState::changeViewer(QString userId, bool add)
{
    const std::optional<QString> access = token();
    if (!access)
        co_return;
    QPointer<TripShareState> self(this);
    try {
        if (add)
            co_await addTripViewer(m_api, *access, m_tripId, userId);
        else
            co_await removeTripViewer(m_api, *access, m_tripId, userId);
        if (!self)
            co_return;
        // Inside the try, so an exception from the reload is reported like one from the request
        // itself.
        co_await reload();
    } catch (const std::exception &failure) {
        if (self)
            emit message(humanizeApiError(failure));
    }
}

QCoro::Task<void> TripShareState::invite(QString email)
{
    const std::optional<QString> access = token();
    const QString address = email.trimmed();
    if (!access || address.isEmpty())
        co_return;
    QPointer<TripShareState> self(this);
    try {
        co_await inviteBuddy(m_api, *access, address);
        if (self)
            emit message(UiCopy::t("inviteSentIfKnown"));
    } catch (const std::exception &failure) {
        if (self)
            emit message(humanizeApiError(failure));
    }
}

QCoro::Task<std::optional<QString>> TripShareState::chatLinkFor(QString userId, std::optional<QString> chatLinkId)
{
    // A link id already at hand is answered as it is, without a request and without needing a
    // token.
    if (chatLinkId && !chatLinkId->isEmpty())
        co_return chatLinkId;
    const std::optional<QString> access = token();
    if (!access)
        co_return std::nullopt;
    try {
        const QList<BuddyLinkItem> links = co_await m_api.listBuddyLinks(*access, QStringLiteral("accepted"));
        for (const BuddyLinkItem &link : links) {
            // A link with the right peer but an empty id is passed over and the search goes on.
            if (link.peerUserId == userId && !link.id.isEmpty())
                co_return link.id;
        }
    } catch (...) {
        // No chat to offer.
    }
    co_return std::nullopt;
}
