// The lists the logbook shows beside the dives: dive schools, trips and
// categories, trips shared with the diver, the buddy address book and groups.

#include "api/api_exception.h"
#include "api/catalog_group_calls.h"
#include "api/client_access.h"
#include "api/http_api.h"
#include "api/logbook_records.h"
#include "auth/browser_sign_in.h"
#include "auth/sign_in_clock.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// The objects of a list answer: a JSON list, or an object with "items".
// Non-object elements are skipped; any other body is unreadable.
std::vector<const bj::object *> listObjects(const bj::value &value)
{
    std::vector<const bj::object *> out;
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list) {
            if (const bj::object *object = element.if_object())
                out.push_back(object);
        }
        return out;
    }
    return json::objectList(json::asObject(value), "items");
}

QList<CatalogGroup> groupsOf(const QByteArray &body, const QString &kind, bool shared)
{
    QList<CatalogGroup> groups = readCatalogGroups(body, kind);
    if (shared) {
        for (CatalogGroup &group : groups)
            group.shared = true;
    }
    return groups;
}

// "?q=": the key travels with an empty value, so the server lists without a
// filter rather than reading a missing parameter.
QUrl unfiltered(QUrl url)
{
    url.setQuery(QStringLiteral("q="), QUrl::StrictMode);
    return url;
}

} // namespace

QCoro::Task<QList<DiveSchool>> HttpKestrovaneApi::listDiveSchools(QString accessToken)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), QString());
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/operators"), query), accessToken);
    // The text says nothing of the status, so the failure keeps none.
    if (response.status != 200)
        throw ApiException(UiCopy::t("errSchoolsLoad"));
    const bj::value value = json::parse(response.body);
    QList<DiveSchool> schools;
    for (const bj::object *item : listObjects(value))
        schools.append(DiveSchool::fromJson(*item));
    co_return schools;
}

QCoro::Task<DiveSchool> HttpKestrovaneApi::createDiveSchool(QString accessToken, DiveSchool school)
{
    const QByteArray body = json::serialize(school.toJson());
    const HttpResponse response = co_await authedPost(endpoint(QStringLiteral("/operators")), accessToken, body);
    if (response.status != 201)
        throw ApiException(UiCopy::t("errSchoolAdd"));
    co_return DiveSchool::fromJson(json::parseObject(response.body));
}

QCoro::Task<DiveSchool> HttpKestrovaneApi::patchDiveSchool(QString accessToken, DiveSchool school)
{
    const QUrl url = endpoint(QStringLiteral("/operators/") + pathSegment(school.id));
    const QByteArray body = json::serialize(school.toJson());
    const HttpResponse response = co_await authedRequest("PATCH", url, accessToken, body);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errSchoolEdit"));
    co_return DiveSchool::fromJson(json::parseObject(response.body));
}

QCoro::Task<QList<CatalogGroup>> HttpKestrovaneApi::listCatalogGroups(QString accessToken)
{
    QList<CatalogGroup> groups;
    const HttpResponse categories
        = co_await authedGet(unfiltered(endpoint(QStringLiteral("/categories"))), accessToken);
    if (categories.status == 200)
        groups = groupsOf(categories.body, QStringLiteral("category"), false);
    const HttpResponse trips = co_await authedGet(unfiltered(endpoint(QStringLiteral("/trips"))), accessToken);
    if (trips.status == 200)
        groups.append(groupsOf(trips.body, QStringLiteral("trip"), false));
    co_return groups;
}

QCoro::Task<QList<CatalogGroup>> HttpKestrovaneApi::listSharedTrips(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/trips/shared")), accessToken);
    if (response.status != 200)
        co_return QList<CatalogGroup>{};
    co_return groupsOf(response.body, QStringLiteral("trip"), true);
}

QCoro::Task<void> HttpKestrovaneApi::deleteCatalogGroup(QString accessToken, bool cascade, CatalogGroup group)
{
    const bool trip = group.isTrip();
    QUrlQuery query;
    if (cascade)
        query.addQueryItem(QStringLiteral("cascade"), QStringLiteral("1"));
    const QString path = (trip ? QStringLiteral("/trips/") : QStringLiteral("/categories/")) + pathSegment(group.id);
    const HttpResponse response = co_await authedRequest("DELETE", endpoint(path, query), accessToken);
    if (response.status == 204)
        co_return;
    if (response.status == 409)
        throw ApiException(UiCopy::t(trip ? "errTripHasDives" : "errCatHasDives"));
    throw ApiException(UiCopy::t(trip ? "errTripDelete" : "errCatDelete"));
}

QCoro::Task<CategoryConvertResult> HttpKestrovaneApi::convertCategoryToTrip(
    QString accessToken, QString categoryId, bool clearCategory)
{
    bj::object body;
    body["clear_category"] = clearCategory;
    const QUrl url = endpoint(QStringLiteral("/categories/%1/convert-to-trip").arg(pathSegment(categoryId)));
    const QByteArray payload = json::serialize(body);
    const HttpResponse response = co_await authedPost(url, accessToken, payload);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errCatEdit"), response.status);
    co_return CategoryConvertResult::fromJson(json::parseObject(response.body));
}

namespace {

// POST of dive ids to a trip's path: the answer's "updated". A refusal
// fails with the text of refusedKey, a literal, since the coroutine may
// run on after its caller's statement.
QCoro::Task<qint64> tripDiveIds(
    HttpKestrovaneApi &api, QString accessToken, QStringList diveIds, QString path, const char *refusedKey)
{
    bj::array ids;
    ids.reserve(diveIds.size());
    for (const QString &id : diveIds)
        ids.emplace_back(json::toJsonString(id));
    const QByteArray payload = json::serialize(bj::object{{"dive_ids", std::move(ids)}});
    const HttpResponse response = co_await client_access::post(api, api.endpoint(path), accessToken, payload);
    if (response.status != 200)
        throw ApiException(UiCopy::t(refusedKey), response.status);
    co_return json::optInt(json::parseObject(response.body), "updated").value_or(0);
}

} // namespace

QCoro::Task<CatalogGroup> patchCatalogGroup(HttpKestrovaneApi &api, QString accessToken, CatalogGroup group)
{
    const bool trip = group.isTrip();
    bj::object body;
    body["name"] = json::toJsonString(group.name);
    body["locked"] = group.locked;
    body["printable"] = group.printable;
    body["displayed"] = group.displayed;
    body["calc_stats"] = group.calcStats;
    if (trip) {
        // Both days always: a day the record no longer has is cleared.
        body["started_on"] = group.startedOn ? bj::value(json::toJsonString(jsonDay(*group.startedOn))) : nullptr;
        body["ended_on"] = group.endedOn ? bj::value(json::toJsonString(jsonDay(*group.endedOn))) : nullptr;
    }
    const QString path = (trip ? QStringLiteral("/trips/") : QStringLiteral("/categories/"))
        + HttpKestrovaneApi::pathSegment(group.id);
    const QByteArray payload = json::serialize(body);
    const HttpResponse response = co_await client_access::request(api, "PATCH", path, accessToken, payload);
    if (response.status != 200)
        throw ApiException(UiCopy::t(trip ? "errTripSave" : "errCatEdit"));
    co_return CatalogGroup::fromJson(json::parseObject(response.body), group.kind);
}

QCoro::Task<qint64> assignDivesToTrip(HttpKestrovaneApi &api, QString accessToken, QStringList diveIds, QString tripId)
{
    const QString path = QStringLiteral("/trips/") + HttpKestrovaneApi::pathSegment(tripId) + QStringLiteral("/dives");
    co_return co_await tripDiveIds(api, std::move(accessToken), std::move(diveIds), path, "errTripAssign");
}

QCoro::Task<qint64> detachDivesFromTrip(
    HttpKestrovaneApi &api, QString accessToken, QStringList diveIds, QString tripId)
{
    const QString path
        = QStringLiteral("/trips/") + HttpKestrovaneApi::pathSegment(tripId) + QStringLiteral("/dives/detach");
    co_return co_await tripDiveIds(api, std::move(accessToken), std::move(diveIds), path, "errTripDetach");
}

namespace {

// Each avatar fetch is bounded by its own limit, counted from its start.
constexpr std::chrono::seconds avatarLimit{4};
// At most this many avatar fetches at once: as many as the client's
// connections, so none waits in a queue while its limit runs.
constexpr qsizetype avatarFetchesAtOnce = 6;

// The first non-empty bytes of the avatar's "thumb", "card" and "original",
// tried one at a time; a failed try goes on to the next. None without an id.
QCoro::Task<std::optional<QByteArray>> avatarBytes(
    HttpKestrovaneApi &api, QString accessToken, std::optional<QString> mediaId)
{
    if (!mediaId || mediaId->isEmpty())
        co_return std::nullopt;
    static const char *const variants[] = {"thumb", "card", "original"};
    for (const char *variant : variants) {
        try {
            std::optional<QByteArray> bytes
                = co_await api.getMediaBytes(accessToken, *mediaId, QString::fromLatin1(variant));
            if (bytes && !bytes->isEmpty())
                co_return bytes;
        } catch (...) {
            // The next variant may still come.
        }
    }
    co_return std::nullopt;
}

// The fiches whose avatars are still to fetch, shared by the workers.
struct AvatarQueue
{
    QList<BuddyFiche> fiches;
    qsizetype next = 0;
};

// Takes the next fiche until none is left. A fetch past its limit leaves the
// fiche bare; its late bytes are dropped.
QCoro::Task<void> avatarWorker(
    HttpKestrovaneApi &api, QString accessToken, std::shared_ptr<AvatarQueue> queue, SignInClock &clock)
{
    while (queue->next < queue->fiches.size()) {
        const qsizetype index = queue->next++;
        const std::optional<QString> mediaId = queue->fiches.at(index).avatarMediaId;
        if (!mediaId || mediaId->isEmpty())
            continue;
        try {
            std::optional<QByteArray> bytes
                = co_await limitedStep(avatarBytes(api, accessToken, mediaId), clock, avatarLimit, nullptr);
            if (bytes && !bytes->isEmpty())
                queue->fiches[index] = queue->fiches.at(index).withAvatar(std::move(*bytes));
        } catch (const SignInTimeout &) {
            // Shown without its picture.
        }
    }
}

} // namespace

QCoro::Task<QList<BuddyFiche>> HttpKestrovaneApi::listBuddyFiches(QString accessToken, bool hydrateAvatars)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/buddies")), accessToken);
    QList<BuddyFiche> fiches;
    if (response.status != 200)
        co_return fiches;
    const bj::object answer = json::parseObject(response.body);
    for (const bj::object *item : json::objectList(answer, "items"))
        fiches.append(BuddyFiche::fromJson(*item));
    if (!hydrateAvatars || fiches.isEmpty())
        co_return fiches;
    auto queue = std::make_shared<AvatarQueue>();
    queue->fiches = std::move(fiches);
    SignInClock &clock = *browserSignInEnvironment().clock;
    std::vector<QCoro::Task<void>> workers;
    for (qsizetype i = 0; i < std::min(avatarFetchesAtOnce, queue->fiches.size()); ++i)
        workers.push_back(avatarWorker(*this, accessToken, queue, clock));
    for (QCoro::Task<void> &worker : workers)
        co_await std::move(worker);
    co_return std::move(queue->fiches);
}
