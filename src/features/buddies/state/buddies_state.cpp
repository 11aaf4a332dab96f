/*
 * Holds the lists behind the buddies page, the diver's picks and the write actions on them. reload
 * fetches the lists one after another; share, stopDive, stopSite and invite wrap their request in
 * an Action for run, which guards it with m_busy, records the error or notice and then reloads.
 * Listeners follow the changed signal and read the state back. Coroutines that touch members after
 * a wait first check a QPointer, since the object can be deleted meanwhile.
 */
#include "features/buddies/state/buddies_state.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/social_calls.h"
#include "l10n/ui_copy.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

// The tab limit is read from m_session, not from the parameter already moved from, so m_session
// has to be initialised before m_tab.
BuddiesState::BuddiesState(HttpKestrovaneApi &api, Session session, int initialTab, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_tab(std::clamp(initialTab, 0, highestTab(m_session.groups)))
{ }

std::optional<QString> BuddiesState::token() const
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

void BuddiesState::setTab(int tab)
{
    tab = std::clamp(tab, 0, highestTab(m_session.groups));
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit changed();
}

void BuddiesState::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    emit changed();
}

// A pending link is in either inbound or outbound, never both. Links with a status other than
// pending or accepted are in none of the three lists.
QList<BuddyLinkItem> BuddiesState::inbound() const
{
    QList<BuddyLinkItem> out;
    for (const BuddyLinkItem &link : m_links) {
        if (link.status == QLatin1String("pending") && link.isInbound())
            out.append(link);
    }
    return out;
}

QList<BuddyLinkItem> BuddiesState::outbound() const
{
    QList<BuddyLinkItem> out;
    for (const BuddyLinkItem &link : m_links) {
        if (link.status == QLatin1String("pending") && !link.isInbound())
            out.append(link);
    }
    return out;
}

// A link without a peer id is left out, because picked buddies are matched by that id.
QList<BuddyLinkItem> BuddiesState::accepted() const
{
    QList<BuddyLinkItem> out;
    for (const BuddyLinkItem &link : m_links) {
        if (link.status == QLatin1String("accepted") && !link.peerUserId.isEmpty())
            out.append(link);
    }
    return out;
}

qint64 BuddiesState::unreadFor(const QString &linkId) const
{
    for (const ChatSummary &chat : m_chats) {
        if (chat.linkId == linkId)
            return chat.unread;
    }
    return 0;
}

// Starts even while m_busy is set, which run relies on: it calls this with the flag still raised.
// If load 1 is waiting when load 2 raises the counter to 2, load 1 finds 2 instead of 1 at its
// next check and ends without touching m_busy, which is left to load 2.
QCoro::Task<void> BuddiesState::reload()
{
    const std::optional<QString> accessToken = token();
    if (!accessToken)
        co_return;
    const QString token = *accessToken;
    QPointer<BuddiesState> self(this);
    const quint64 generation = ++m_loadGeneration;
    // Only the newest load may store: an older answer arriving last would
    // bring back what a later write removed.
    const auto current = [&] { return self && m_loadGeneration == generation; };
    m_busy = true;
    emit changed();
    try {
        QList<BuddyLinkItem> links = co_await m_api.listBuddyLinks(token);
        if (!current())
            co_return;
        // The link tab fills before the rest arrives.
        m_links = std::move(links);
        dropUnlinkedBuddies();
        emit changed();

        // From here the lists wait in locals until the last one has arrived. A failure before that
        // keeps the old chats, shares, dives, sites and groups, though the links are already new.
        QList<ChatSummary> chats = co_await m_api.listChats(token);
        if (!current())
            co_return;
        QList<ShareBuddyGroup> shares = co_await listShares(m_api, token);
        if (!current())
            co_return;
        DiveListResult dives = co_await m_api.listDives(token, 100);
        if (!current())
            co_return;
        QList<UserSite> sites = co_await m_api.listMySites(token);
        if (!current())
            co_return;
        QList<GroupCard> groups;
        if (m_session.groups) {
            try {
                groups = (co_await m_api.listMyGroups(token)).items;
            } catch (...) {
                // A failed group list leaves the groups tab empty, silently.
                groups.clear();
            }
            if (!current())
                co_return;
        }
        m_chats = std::move(chats);
        m_shares = std::move(shares);
        m_dives = std::move(dives.items);
        m_sites = std::move(sites);
        m_groups = std::move(groups);
        m_busy = false;
        m_tab = std::min(m_tab, highestTab(m_session.groups));
        emit changed();
    } catch (...) {
        // The failure of an outdated load must not overwrite the state of a newer one.
        if (!current())
            co_return;
        m_busy = false;
        m_error = humanizeApiError(std::current_exception());
        emit changed();
    }
}

// Without a token, or while m_busy is set, the action is dropped silently. ok is the notice for
// success; when it is empty, a notice set by the action itself stays.
QCoro::Task<void> BuddiesState::run(Action action, std::optional<QString> ok)
{
    const std::optional<QString> accessToken = token();
    if (!accessToken || m_busy)
        co_return;
    QPointer<BuddiesState> self(this);
    m_busy = true;
    m_error.reset();
    m_notice.reset();
    emit changed();
    try {
        // action is held by value in this coroutine, so the closure and its captures live until
        // the awaited task has finished.
        co_await action(*accessToken);
    } catch (...) {
        if (!self)
            co_return;
        m_busy = false;
        m_error = humanizeApiError(std::current_exception());
        emit changed();
        co_return;
    }
    if (!self)
        co_return;
    if (ok)
        m_notice = std::move(ok);
    emit changed();
    // Success does not clear m_busy here; that is left to the reload.
    co_await reload();
}

// Emits nothing itself; the callers' next signal covers it. With picks a and b and an accepted
// link to b only, b remains.
void BuddiesState::dropUnlinkedBuddies()
{
    const QList<BuddyLinkItem> linked = accepted();
    m_pickedBuddies.removeIf([&linked](const QString &id) {
        return std::none_of(
            linked.cbegin(), linked.cend(), [&id](const BuddyLinkItem &link) { return link.peerUserId == id; });
    });
}

QCoro::Task<void> BuddiesState::share(bool all)
{
    // Only buddies still linked: one whose link went since they were picked
    // must not receive anything.
    dropUnlinkedBuddies();
    if (!token() || m_pickedBuddies.isEmpty()) {
        setError(UiCopy::t("pickAtLeastOneBuddy"));
        co_return;
    }
    if (!all && m_pickedDives.isEmpty() && m_pickedSites.isEmpty()) {
        setError(UiCopy::t("pickDivesOrSitesOrAll"));
        co_return;
    }
    // Copies, since the picks may change while the request runs. With all set, the dive and site
    // lists go out empty and the flag stands for them.
    const QStringList buddies = m_pickedBuddies;
    const QStringList dives = all ? QStringList() : m_pickedDives;
    const QStringList sites = all ? QStringList() : m_pickedSites;
    Action action = [this, buddies, dives, sites, all](QString accessToken) -> QCoro::Task<void> {
        QPointer<BuddiesState> self(this);
        const qint64 granted = co_await m_api.createShares(accessToken, dives, buddies, sites, all);
        if (!self)
            co_return;
        // Set here because the text depends on the count, which is why run gets no ok below. Dive
        // and site picks are cleared only on success; the picked buddies stay.
        m_notice = granted > 0 ? QString::number(granted) + UiCopy::t("sharesGranted") : UiCopy::t("alreadyShared");
        m_pickedDives.clear();
        m_pickedSites.clear();
    };
    co_await run(std::move(action));
}

QCoro::Task<void> BuddiesState::stopDive(QString diveId, QString userId)
{
    HttpKestrovaneApi &api = m_api;
    Action action = [&api, diveId, userId](
                        QString accessToken) { return revokeDiveShare(api, std::move(accessToken), diveId, userId); };
    co_await run(std::move(action), UiCopy::t("sharingStopped"));
}

// The user comes first here but second in stopDive. Both ids are plain strings, so the compiler
// does not catch a swap.
QCoro::Task<void> BuddiesState::stopSite(QString userId, QString siteId)
{
    HttpKestrovaneApi &api = m_api;
    Action action = [&api, userId, siteId](
                        QString accessToken) { return revokeSiteShare(api, std::move(accessToken), userId, siteId); };
    co_await run(std::move(action), UiCopy::t("siteNoLongerShared"));
}

QCoro::Task<void> BuddiesState::invite(QString email)
{
    const QString address = email.trimmed();
    // m_busy is checked here as well as in run, so that an invitation during a running action does
    // not raise the verification error.
    if (!token() || address.isEmpty() || m_busy)
        co_return;
    if (!m_session.emailVerified) {
        m_error = UiCopy::t("moreInviteBuddyNeedEmail");
        emit changed();
        co_return;
    }
    // The field empties as soon as the server took the address; the notice
    // follows with the reload. The action is a named local: a closure made
    // inside the co_await expression was destroyed twice by this compiler.
    Action send = [this, address](QString accessToken) -> QCoro::Task<void> {
        QPointer<BuddiesState> self(this);
        // If this throws, inviteSent is not emitted and run stores the error.
        co_await inviteBuddy(m_api, accessToken, address);
        if (self)
            emit inviteSent();
    };
    co_await run(std::move(send), UiCopy::t("inviteSentIfKnown"));
}
