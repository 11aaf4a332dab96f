// The diver's own sites.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/site_detail.h"
#include "api/user_site.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"

namespace bj = boost::json;

QCoro::Task<QList<UserSite>> HttpKestrovaneApi::listMySites(QString accessToken)
{
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/sites/mine")), accessToken);
        if (response.status != 200)
            throw ApiException(UiCopy::t("errSitesLoad"), response.status);
        const bj::object body = json::parseObject(response.body);
        QList<UserSite> sites;
        std::vector<bj::object> stored;
        for (const bj::object *item : json::objectList(body, "items")) {
            sites.append(UserSite::fromJson(*item));
            stored.push_back(sites.back().toJson());
        }
        // The offline copy is what the site pickers fall back on without a server.
        co_await m_offline.rememberSites(std::move(stored));
        co_return sites;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isConnectivityFailure(failure))
        co_return {};
    m_offline.markWaiting();
    QList<UserSite> stored;
    for (const bj::object &site : m_offline.store().sites())
        stored.append(UserSite::fromJson(site));
    co_return stored;
}

// ---- the dive editor's site look-ups ----

QCoro::Task<SiteDetail> HttpKestrovaneApi::getSite(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/") + pathSegment(siteId));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errSitesLoad"), response.status);
    co_return SiteDetail::fromJson(json::parseObject(response.body));
}

QCoro::Task<SiteLife> HttpKestrovaneApi::getSiteLife(QString accessToken, QString siteId)
{
    const QUrl url = endpoint(QStringLiteral("/sites/") + pathSegment(siteId) + QStringLiteral("/life"));
    const HttpResponse response = co_await authedGet(url, accessToken);
    // A site without a life list (or one the server will not show) has none.
    if (response.status != 200)
        co_return SiteLife{};
    co_return SiteLife::fromJson(json::parseObject(response.body));
}
