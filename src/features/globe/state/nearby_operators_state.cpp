/*
 * Holds the directory's answer for one origin and asks for it once the state is active, has an
 * origin and a token. The setters store their value and call startLoad; load itself decides
 * whether a request is due, so they may come in any order. m_loadedFor ties this together: it is
 * set before the request, blocks a second one for the same place, and is compared again when the
 * answer arrives. Adoption runs beside loading under its own mark, m_adopting, and leaves the list
 * untouched.
 */
#include "features/globe/state/nearby_operators_state.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

#include <QPointer>

QString NearbyOrigin::requestKey() const
{
    // Differences beyond the fourth decimal do not count: latitudes 12.50001 and 12.50004 both
    // give "12.5000".
    return QString::number(latitude, 'f', 4) + u',' + QString::number(longitude, 'f', 4) + u','
        + siteId.value_or(QString());
}

NearbyOperatorsState::NearbyOperatorsState(HttpKestrovaneApi &api, SignInClock &clock, Session session, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_session(std::move(session))
{ }

NearbyOperatorsState::~NearbyOperatorsState() = default;

void NearbyOperatorsState::setOrigin(NearbyOrigin origin)
{
    if (m_origin && m_origin->requestKey() == origin.requestKey())
        return;
    m_origin = std::move(origin);
    m_retries = 0;
    m_retry.reset();
    startLoad();
}

void NearbyOperatorsState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    startLoad();
}

void NearbyOperatorsState::setSession(Session session)
{
    m_session = std::move(session);
    startLoad();
}

bool NearbyOperatorsState::inLogbook(const DirectoryHit &hit) const
{
    // adopt does not update m_schools, so a hit adopted here can still carry a false flag; its id
    // in m_adopted makes up for that.
    return hit.alreadyInLogbook || m_adopted.contains(hit.id);
}

bool NearbyOperatorsState::isCurrent(const QString &key) const
{
    // A list hidden meanwhile keeps its loaded-for key while its place moves on.
    return m_loadedFor == key && m_origin && m_origin->requestKey() == key;
}

void NearbyOperatorsState::startLoad()
{
    [[maybe_unused]] auto task = load();
}

QCoro::Task<void> NearbyOperatorsState::load()
{
    if (!m_active || !m_origin || !m_session.accessToken)
        co_return;
    // Copied, because m_origin may be replaced while the request is awaited.
    const NearbyOrigin origin = *m_origin;
    const QString key = origin.requestKey();
    if (m_loadedFor == key)
        co_return;
    // Taken before the first wait, so a setter called meanwhile finds the key in place and sends
    // nothing. It also stays after a failure: showing the list again does not repeat the request.
    m_loadedFor = key;
    m_loading = true;
    m_disabled = false;
    m_blocked.reset();
    m_error.reset();
    emit changed();

    // Turns null when this object is destroyed during the wait, so it must be tested before any
    // member is touched.
    QPointer self(this);
    const QString token = *m_session.accessToken;
    try {
        const DirectoryListResult result
            = co_await m_api.directoryNearby(token, origin.latitude, origin.longitude, kRadiusMeters, origin.siteId);
        // Gone, or the selection moved on while the directory answered.
        if (!self || !isCurrent(key))
            co_return;
        m_schools = result.showsItems() ? result.items : QList<DirectoryHit>{};
        m_disabled = result.disabled;
        m_blocked = result.blocked;
        m_attribution = result.attribution;
        m_error.reset();
        m_loading = false;
        // The directory is still filling this area: ask once more soon.
        if (m_schools.isEmpty() && result.stale && !result.disabled && !result.blocked && m_retries < 1) {
            ++m_retries;
            // Without this the timer's startLoad would find the place already loaded and return at
            // once.
            m_loadedFor.reset();
            m_retry = m_clock.start(kRetryDelay, [this] { startLoad(); });
        }
        emit changed();
    } catch (...) {
        if (!self || !isCurrent(key))
            co_return;
        m_schools.clear();
        m_attribution.clear();
        m_disabled = false;
        m_blocked.reset();
        m_error = humanizeApiError(std::current_exception());
        m_loading = false;
        emit changed();
    }
}

QCoro::Task<void> NearbyOperatorsState::adopt(DirectoryHit hit)
{
    if (!m_session.accessToken || m_adopting)
        co_return;
    m_adopting = hit.id;
    emit changed();
    QPointer self(this);
    const QString token = *m_session.accessToken;
    try {
        co_await m_api.adoptOperator(token, hit.id);
        if (!self)
            co_return;
        m_adopted.insert(hit.id);
        // Cleared before the signal, so that listeners reading adopting() see the adoption as
        // over.
        m_adopting.reset();
        emit changed();
        emit notice(hit.name + QStringLiteral(" · ") + UiCopy::t("inLogbook"));
    } catch (...) {
        if (!self)
            co_return;
        m_adopting.reset();
        emit changed();
        emit notice(humanizeApiError(std::current_exception()));
    }
}
