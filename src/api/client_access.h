#pragma once

// For the endpoint families written as free functions beside the client
// rather than as members of http_api.h (which most of the program includes):
// the client's authorised request and its thumbnail fetch, which are not part
// of its public surface.

#include "api/certification_media.h"
#include "api/http_api.h"

namespace client_access {

// Publishes the protected members through a subclass; never instantiated.
struct Members : HttpKestrovaneApi
{
    using HttpKestrovaneApi::authedGet;
    using HttpKestrovaneApi::authedPost;
    using HttpKestrovaneApi::authedRequest;
    using HttpKestrovaneApi::decodeJson;
    using HttpKestrovaneApi::hydrateMediaList;
    using HttpKestrovaneApi::thumbBytes;
};

// An authorised request of any verb, refreshing the session once on a 401;
// a JSON body when given.
inline QCoro::Task<HttpResponse> request(HttpKestrovaneApi &api, QByteArray method, const QUrl &url,
    QString accessToken, std::optional<QByteArray> jsonBody = std::nullopt)
{
    const auto send = &Members::authedRequest;
    return (api.*send)(std::move(method), url, std::move(accessToken), std::move(jsonBody));
}

inline QCoro::Task<HttpResponse> request(HttpKestrovaneApi &api, QByteArray method, const QString &path,
    QString accessToken, std::optional<QByteArray> jsonBody = std::nullopt)
{
    return request(api, std::move(method), api.endpoint(path), std::move(accessToken), std::move(jsonBody));
}

// An authorised GET, refreshing the session once on a 401.
inline QCoro::Task<HttpResponse> get(HttpKestrovaneApi &api, const QUrl &url, QString accessToken)
{
    const auto send = &Members::authedGet;
    return (api.*send)(url, std::move(accessToken), true);
}

// An authorised POST, a JSON body when given (none: no content type).
inline QCoro::Task<HttpResponse> post(
    HttpKestrovaneApi &api, const QUrl &url, QString accessToken, std::optional<QByteArray> jsonBody = std::nullopt)
{
    const auto send = &Members::authedPost;
    return (api.*send)(url, std::move(accessToken), std::move(jsonBody));
}

// The "thumb" bytes of a media id through the byte cache; none for an absent
// or empty id and for any failure.
inline QCoro::Task<std::optional<QByteArray>> thumbBytes(
    HttpKestrovaneApi &api, QString accessToken, std::optional<QString> mediaId)
{
    const auto fetch = &Members::thumbBytes;
    return (api.*fetch)(std::move(accessToken), std::move(mediaId));
}

// Copies of the items with their "thumb" bytes, one after the other; a video
// or a failed fetch keeps none.
inline QCoro::Task<QList<CertificationMedia>> hydrateMediaList(
    HttpKestrovaneApi &api, QString accessToken, QList<CertificationMedia> items)
{
    const auto fetch = &Members::hydrateMediaList;
    return (api.*fetch)(std::move(accessToken), std::move(items));
}

// For a 2xx answer, convert(decoded body); any other status throws an
// ApiException with message and no status. A body that is no JSON fails with
// json::JsonTypeError.
template <typename Convert> auto decodeJson(const HttpResponse &response, const QString &message, Convert convert)
{
    return Members::decodeJson(response, message, std::move(convert));
}

} // namespace client_access
