// The diver's own sites and one site in full.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/query_form.h"
#include "api/site_detail.h"
#include "api/site_life.h"
#include "api/user_site.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"

namespace bj = boost::json;

QCoro::Task<QList<UserSite>> HttpKestrovaneApi::listMySites(QString accessToken)
{
    std::exception_ptr failure;
    QList<UserSite> sites;
    std::vector<bj::object> stored;
    try {
        const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/sites/mine")), accessToken);
        if (response.status != 200)
            throw ApiException(UiCopy::t("errSitesLoad"), response.status);
        sites = UserSite::listFromJson(response.body);
        stored.reserve(size_t(sites.size()));
        for (const UserSite &site : sites)
            stored.push_back(site.toJson());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The offline copy is what the site pickers fall back on without a
        // server. A store that cannot take it does not hide the server's
        // answer: the failure goes to the offline banner instead.
        try {
            co_await m_offline.rememberSites(std::move(stored));
        } catch (...) {
            m_offline.markFailed(humanizeApiError(std::current_exception()));
        }
        co_return sites;
    }
    if (!isConnectivityFailure(failure))
        co_return {};
    m_offline.markWaiting();
    QList<UserSite> kept;
    for (const bj::object &site : m_offline.store().sites())
        kept.append(UserSite::fromJson(site));
    co_return kept;
}

// ---- one site ----

QString HttpKestrovaneApi::siteSegment(const QString &siteId)
{
    // The globe and the search hand out ids of their own for places and
    // screen items; they name no site of the server.
    if (siteId.startsWith(QLatin1String("place:")) || siteId.startsWith(QLatin1String("screen|")))
        throw std::invalid_argument("not the id of a site");
    return pathSegment(siteId);
}

QCoro::Task<SiteDetail> HttpKestrovaneApi::getSite(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/") + siteSegment(siteId));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errSiteLoad"));
    co_return SiteDetail::fromJson(json::parseObject(response.body));
}

// ---- side views: a status never fails them ----

QCoro::Task<SiteLife> HttpKestrovaneApi::getSiteLife(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/") + siteSegment(siteId) + QStringLiteral("/life"));
    const HttpResponse response = co_await authedGet(url, accessToken);
    // A site without a life list (or one the server will not show) has none.
    if (response.status != 200)
        co_return SiteLife::empty();
    co_return SiteLife::fromJson(json::parseObject(response.body));
}

QCoro::Task<SiteBoard> HttpKestrovaneApi::getSiteBoard(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/") + siteSegment(siteId) + QStringLiteral("/board"));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return SiteBoard::empty();
    co_return SiteBoard::fromJson(json::parseObject(response.body));
}

QCoro::Task<SiteSeason> HttpKestrovaneApi::getSiteSeason(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/") + siteSegment(siteId) + QStringLiteral("/season"));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return SiteSeason::empty();
    co_return SiteSeason::fromJson(json::parseObject(response.body));
}

QCoro::Task<SiteSeason> HttpKestrovaneApi::getGlobeSeason(QString accessToken, QString bbox)
{
    const QueryPairs pairs{{QStringLiteral("bbox"), bbox}};
    const QUrl url = withFormQuery(endpoint(QStringLiteral("/globe/season")), pairs);
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return SiteSeason::empty();
    co_return SiteSeason::fromJson(json::parseObject(response.body));
}
