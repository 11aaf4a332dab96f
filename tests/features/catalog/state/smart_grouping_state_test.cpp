// Applying smart groupings and their undo against the local API server: what
// goes over the wire and in which order, what a part-way failure leaves and
// what the next apply sends, and what the undo puts back.

#include "api/catalog_group_calls.h"
#include "api/related_record_calls.h"
#include "features/catalog/state/smart_apply.h"
#include "features/catalog/state/smart_grouping_state.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/scoped_time_zone.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <set>

namespace bj = boost::json;

namespace {

using Mode = SmartGroupingState::Mode;

// Turns Qt strings into the UTF-8 std::string that the JSON values, the paths and the SQL here are
// made of.
std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

// Gives each test a signed-in session and helpers that put dives on the server and read back what
// was sent. The usual order is to add dives, build a state from the returned items, clear the
// request log, confirm, and then compare the log and the server's rows.
class SmartGroupingStateTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // Must run first: the lines below use the server and the token that the base class sets
        // up.
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        // The states and the undo take their token from the session; with an empty Session the
        // undo sends nothing.
        session.accessToken = token;
        // The inserted dives need this as their owner, or they would not be the signed-in diver's.
        me = server->userId(demoEmail);
    }

    // A dive of the diver's on the server at a local time, and the list item
    // the logbook would hold for it.
    DiveListItem add(const char *id, const char *local, const char *country = nullptr,
        std::optional<QString> categoryId = std::nullopt)
    {
        DiveListItem dive;
        dive.id = QString::fromLatin1(id);
        // Parsed as local time under the fixture's zone and stored in UTC, so the clusters follow
        // Amsterdam dates.
        dive.startedAt = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate).toUTC();
        // The country goes into the list item alone and not into the server's row. Country
        // clustering therefore works from the list handed to the state, not from anything fetched.
        if (country)
            dive.siteCountryCode = QString::fromLatin1(country);
        dive.categoryId = categoryId;
        // The start is written twice, in the JSON body as text and in started_ms as milliseconds;
        // both come from the same instant and have to agree.
        bj::object body{{"started_at", text(dive.startedAt.toString(Qt::ISODateWithMs))}, {"duration_s", 2400}};
        if (categoryId)
            body["category_id"] = text(*categoryId);
        // Inserted straight into the table, so adding dives leaves no trace in the request log.
        server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, has_profile, created_at) "
                     "VALUES ('"
            + std::string(id) + "', '" + me + "', '" + bj::serialize(body) + "', " + std::to_string(++numbers) + ", "
            + std::to_string(dive.startedAt.toMSecsSinceEpoch()) + ", 2400, 0, 0)");
        return dive;
    }

    // Three clusters of two dives each at gap 3: May, June and July.
    QList<DiveListItem> threeClusters()
    {
        // The items of a braced list are evaluated from left to right, so the dives are numbered 1
        // to 6 in date order.
        return {add("m1", "2026-05-01T10:00"), add("m2", "2026-05-02T10:00"), add("j1", "2026-06-01T10:00"),
            add("j2", "2026-06-02T10:00"), add("y1", "2026-07-01T10:00"), add("y2", "2026-07-02T10:00")};
    }

    // Creates the trip through the real call, which does land in the request log. Tests that count
    // writes clear the log afterwards.
    CatalogGroup makeTrip(const QString &name, QDate first, QDate last)
    {
        return run(
            createCatalogGroup(*api, token, QStringLiteral("trip"), name, {.startedOn = first, .endedOn = last}));
    }

    // The writes the client sent, as "METHOD /path", in order.
    std::vector<std::string> writes() const
    {
        // Reads are dropped, so the expected counts do not depend on how often the client
        // refreshes its lists.
        std::vector<std::string> out;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            if (request.method != "GET")
                out.push_back(request.method + " " + request.path);
        }
        return out;
    }

    // The same filter as writes(), but with whole requests, for tests that look at bodies or path
    // segments. Both keep log order, so an index in one matches the index in the other.
    std::vector<localapi::LoggedRequest> writeRequests() const
    {
        std::vector<localapi::LoggedRequest> out;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            if (request.method != "GET")
                out.push_back(request);
        }
        return out;
    }

    // The dives as the server now has them, by id.
    QHash<QString, DiveListItem> serverDives()
    {
        // Asks for one page of 200, far more than a test here adds, so no second page is needed.
        QHash<QString, DiveListItem> out;
        for (const DiveListItem &dive : run(api->listDives(token, 200, 0)).items)
            out.insert(dive.id, dive);
        return out;
    }

    // Keeps duplicates and leaves out categories, so the size of the list is the number of trips
    // that exist.
    QStringList tripNames()
    {
        QStringList names;
        for (const CatalogGroup &group : run(api->listCatalogGroups(token))) {
            if (group.isTrip())
                names.append(group.name);
        }
        return names;
    }

    // A member, so the zone is in force before SetUp and for the whole test body, including the
    // later calls to add().
    const ScopedTimeZone zone{"Europe/Amsterdam"};
    Session session;
    std::string me;
    // The last dive number handed out; add() raises it before use, so the first dive gets 1.
    int numbers = 0;
};

// In gap mode a trip is created and filled before the next one is started, so a failure leaves at
// most one trip without its dives.
TEST_F(SmartGroupingStateTest, GapModeMakesEachTripThenFillsIt)
{
    SmartTripState state(*api, session, threeClusters(), {});
    ASSERT_EQ(state.clusters().size(), 3);
    // Ticked out of order on purpose: the requests below still follow the order of the clusters in
    // the list.
    for (int i : {2, 0, 1})
        state.setClusterSelected(i, true);
    EXPECT_STREQ(state.confirmLabelKey(), "smartTripCreateSelected");
    server->clearLog();
    EXPECT_EQ(run(state.confirm()), SmartApplyEnd::Applied);

    const auto sent = writeRequests();
    ASSERT_EQ(sent.size(), 6u);
    const char *clusters[][2] = {{"m1", "m2"}, {"j1", "j2"}, {"y1", "y2"}};
    for (size_t k = 0; k < 3; ++k) {
        // Requests come in pairs, so cluster k has its create at 2k and its filing at 2k + 1: for
        // June, k = 1, these are 2 and 3.
        const localapi::LoggedRequest &create = sent[2 * k];
        const localapi::LoggedRequest &assign = sent[2 * k + 1];
        EXPECT_EQ(create.method + " " + create.path, "POST /trips");
        const bj::object body = jsonBodyOf(create);
        EXPECT_TRUE(std::string(body.at("name").as_string()).starts_with("Trip "));
        const std::string month = k == 0 ? "05" : k == 1 ? "06" : "07";
        // The trip takes its dates from the first and last dive of its cluster, as local days.
        EXPECT_EQ(body.at("started_on"), bj::value("2026-" + month + "-01"));
        EXPECT_EQ(body.at("ended_on"), bj::value("2026-" + month + "-02"));
        // An ASSERT, since the path is split into "trips", the id and "dives", and the lines below
        // index all three.
        ASSERT_EQ(assign.segments.size(), 3u);
        EXPECT_EQ(assign.method + " /" + assign.segments[0] + "/:id/" + assign.segments[2], "POST /trips/:id/dives");
        EXPECT_EQ(jsonBodyOf(assign).at("dive_ids"), bj::value(bj::array{clusters[k][0], clusters[k][1]}));
        ASSERT_GT(state.record().trips.size(), k);
        // The id in the filing path is the one the server gave out on create, and the record must
        // hold the same id for the undo to reach that trip.
        EXPECT_EQ(text(state.record().trips[k].tripId), assign.segments[1]);
    }
    // Counts trips, not the six dives that went into them.
    EXPECT_EQ(state.appliedCount(), 3);
    EXPECT_EQ(UiCopy::t("smartTripDone", {{"count", QString::number(state.appliedCount())}}),
        QStringLiteral("Updated 3 trip(s)."));
}

// Assigning to an existing trip sends the dives of all ticked country clusters together, since
// they share one target. The first half checks which trips may be chosen and when confirming is
// possible.
TEST_F(SmartGroupingStateTest, CountryAssignFilesEveryTickedClusterInOneRequest)
{
    const CatalogGroup own = makeTrip(QStringLiteral("Zeeland"), QDate(2026, 1, 1), QDate(2026, 1, 2));
    // A copy of the diver's own trip with another id and the shared flag, so the flag is what
    // keeps it from being offered.
    CatalogGroup shared = own;
    shared.id = QStringLiteral("someone-elses");
    shared.name = QStringLiteral("Komodo with Mara");
    shared.shared = true;
    CatalogGroup category;
    category.id = QStringLiteral("c1");
    category.name = QStringLiteral("Wrecks");
    const QList<DiveListItem> dives = {add("n1", "2026-05-01T10:00", "NL"), add("n2", "2026-05-02T10:00", "nl"),
        add("b1", "2026-05-01T14:00", "BE"), add("b2", "2026-05-02T14:00", "BE")};
    SmartTripState state(*api, session, dives, {shared, own, category});
    ASSERT_EQ(state.trips().size(), 1) << "only the diver's own trips are offered";
    EXPECT_EQ(state.trips()[0].id, own.id);
    // An id that is not among the offered trips is ignored and leaves the choice empty.
    state.chooseTrip(shared.id);
    EXPECT_FALSE(state.chosenTripId()) << "a trip not offered cannot be chosen";

    state.setMode(Mode::Country);
    ASSERT_EQ(state.clusters().size(), 2);
    // NL comes first because its dive at 10:00 is earlier than the BE one at 14:00. "nl" and "NL"
    // count as one country.
    ASSERT_EQ(state.clusters()[0].countryCode, QStringLiteral("NL"));
    state.setCountryAction(SmartTripState::CountryAction::Assign);
    // Ticked as 1 and then 0, so that ticking order and list order differ in the checks below.
    state.setClusterSelected(1, true);
    state.setClusterSelected(0, true);
    EXPECT_FALSE(state.canConfirm()) << "no trip chosen yet";
    state.chooseTrip(own.id);
    EXPECT_TRUE(state.canConfirm());
    EXPECT_STREQ(state.confirmLabelKey(), "smartTripAssignSelected");
    // Switching the action forgets the trip and keeps the ticks.
    state.setCountryAction(SmartTripState::CountryAction::Create);
    EXPECT_FALSE(state.chosenTripId());
    // The list holds positions in the order they were ticked, not sorted, and the body of the
    // request later follows it.
    EXPECT_EQ(state.selectedClusters(), (QList<int>{1, 0}));
    // Going back to Assign does not bring the earlier choice back, so the trip is chosen again.
    state.setCountryAction(SmartTripState::CountryAction::Assign);
    state.chooseTrip(own.id);

    server->clearLog();
    EXPECT_EQ(run(state.confirm()), SmartApplyEnd::Applied);
    const auto sent = writeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/trips/" + text(own.id) + "/dives");
    // In ticking order: BE first.
    EXPECT_EQ(jsonBodyOf(sent[0]).at("dive_ids"), bj::value(bj::array{"b1", "b2", "n1", "n2"}));
    // One trip was updated, although two clusters went into it.
    EXPECT_EQ(state.appliedCount(), 1);
}

// With both boxes ticked, each cluster goes through a fixed run: create the trip, file the dives,
// create the category, then patch the dives one by one. The next cluster starts after that run is
// over.
TEST_F(SmartGroupingStateTest, GroupWithBothBoxesMakesTripThenCategoryPerCluster)
{
    const QList<DiveListItem> dives = threeClusters();
    SmartDiveGroupState state(*api, session, dives);
    state.setClusterSelected(1, true);
    // Making a trip is on from the start and making a category is off; the dash fills the place of
    // the box that is not ticked.
    EXPECT_EQ(state.confirmBody(), QStringLiteral("Apply 1 cluster (Create trip —). You can change this later."));
    state.setClusterSelected(0, true);
    EXPECT_EQ(state.confirmBody(), QStringLiteral("Apply 2 clusters (Create trip —). You can change this later."));
    state.setCreateCategory(true);
    EXPECT_EQ(state.confirmBody(),
        QStringLiteral("Apply 2 clusters (Create trip Create category). You can change this later."));
    state.setCreateTrip(false);
    state.setCreateCategory(false);
    // Ticked clusters are not enough to confirm; at least one of the two boxes must be on.
    EXPECT_FALSE(state.canConfirm()) << "nothing to make";
    state.setCreateTrip(true);
    state.setCreateCategory(true);

    server->clearLog();
    EXPECT_EQ(run(state.confirm()), SmartApplyEnd::Applied);
    const std::vector<std::string> shapes = writes();
    // Two clusters at five writes: one trip, one filing, one category and two patches.
    ASSERT_EQ(shapes.size(), 10u);
    const auto sent = writeRequests();
    // The second cluster's run starts at index 5, so the two filings, whose paths carry the trip
    // ids, sit at 1 and 6.
    const std::string firstTrip = sent[1].segments.at(1);
    const std::string secondTrip = sent[6].segments.at(1);
    EXPECT_EQ(shapes,
        (std::vector<std::string>{"POST /trips", "POST /trips/" + firstTrip + "/dives", "POST /categories",
            "PATCH /dives/m1", "PATCH /dives/m2", "POST /trips", "POST /trips/" + secondTrip + "/dives",
            "POST /categories", "PATCH /dives/j1", "PATCH /dives/j2"}));
    const bj::object createdCategory = jsonBodyOf(sent[2]);
    EXPECT_EQ(createdCategory.at("name"), jsonBodyOf(sent[0]).at("name")) << "the trip and category share a name";
    // A category has no dates, so the dates of the cluster are sent with the trip alone.
    EXPECT_FALSE(createdCategory.contains("started_on"));
    // The new category's id is taken from the first patch; the second dive of the cluster must get
    // the same one, and j1, at index 8, a different one.
    const bj::value firstCategory = jsonBodyOf(sent[3]).at("category_id");
    ASSERT_TRUE(firstCategory.is_string());
    EXPECT_EQ(jsonBodyOf(sent[4]).at("category_id"), firstCategory);
    EXPECT_NE(jsonBodyOf(sent[8]).at("category_id"), firstCategory) << "each cluster its own category";
    const QHash<QString, DiveListItem> onServer = serverDives();
    EXPECT_EQ(onServer.value(QStringLiteral("m1")).categoryId,
        QString::fromStdString(std::string(firstCategory.as_string())));
    EXPECT_FALSE(onServer.value(QStringLiteral("y1")).categoryId) << "an unticked cluster is left alone";
    // Two trips and two categories, counted together as groups.
    EXPECT_EQ(state.appliedCount(), 4);
    EXPECT_EQ(UiCopy::t("smartDiveGroupDone", {{"count", QString::number(state.appliedCount())}}),
        QStringLiteral("Updated 4 groups."));
}

// A failure half-way must not cost the finished work or repeat it. The state remembers both the
// clusters that are done and a trip that was created but never filled.
TEST_F(SmartGroupingStateTest, APartWayFailureKeepsWhatWasDoneAndSendsOnlyTheRest)
{
    SmartTripState state(*api, session, threeClusters(), {});
    for (int i : {0, 1, 2})
        state.setClusterSelected(i, true);
    // The first filing goes through, the second is refused.
    server->script({.method = "POST", .path = "/trips/*", .status = 0, .times = 1});
    // The pattern matches the filing paths below /trips/ but not the plain "/trips" of a create.
    // June's trip therefore exists on the server when its filing is refused.
    server->script({.method = "POST", .path = "/trips/*", .status = 409, .body = R"({"detail":"nope"})", .times = 1});
    server->clearLog();
    EXPECT_EQ(run(state.confirm()), SmartApplyEnd::Failed);
    EXPECT_EQ(state.error(), QStringLiteral("Could not assign dives"));
    EXPECT_FALSE(state.busy());
    // May alone counts: June's trip was made but holds no dives yet.
    EXPECT_EQ(state.appliedCount(), 1);
    ASSERT_EQ(state.record().trips.size(), 1);
    EXPECT_EQ(state.record().trips[0].diveIds, (QStringList{"m1", "m2"}));
    // The finished cluster left the list and the ticks; the others stay ticked.
    ASSERT_EQ(state.clusters().size(), 2);
    EXPECT_EQ(state.clusters()[0].diveIds(), (QStringList{"j1", "j2"}));
    // Positions are renumbered once May has left, so June and July, ticked as 1 and 2, are now 0
    // and 1.
    EXPECT_EQ(state.selectedClusters(), (QList<int>{0, 1}));
    // The apply stops at the refusal; nothing is sent for July.
    EXPECT_EQ(writes().size(), 4u) << "create, file, create, refused file";

    server->clearLog();
    EXPECT_EQ(run(state.confirm()), SmartApplyEnd::Applied);
    const std::vector<std::string> again = writes();
    // Three writes instead of four, because the June trip made by the first attempt is used again.
    ASSERT_EQ(again.size(), 3u) << "the June trip is filed, the July one made and filed";
    EXPECT_TRUE(again[0].starts_with("POST /trips/") && again[0].ends_with("/dives"));
    EXPECT_EQ(again[1], "POST /trips");
    // The count runs on over both attempts: one trip from the first and two from the second.
    EXPECT_EQ(state.appliedCount(), 3);
    EXPECT_EQ(state.record().trips.size(), 3);

    QStringList names = tripNames();
    EXPECT_EQ(names.size(), 3);
    // The three clusters have different dates and so different names; a June trip made twice would
    // show up as a fourth name above or as a duplicate here.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3) << "no trip was made twice";
    const QHash<QString, DiveListItem> onServer = serverDives();
    for (const char *id : {"m1", "m2", "j1", "j2", "y1", "y2"})
        EXPECT_TRUE(onServer.value(QString::fromLatin1(id)).tripId) << id;
}

// Window mode offers dives that lie near an existing trip. A dive may be shown under several
// trips, but it can be filed in just one of them.
TEST_F(SmartGroupingStateTest, WindowModeFilesADiveInTwoWindowsOnce)
{
    const CatalogGroup first = makeTrip(QStringLiteral("Sinai"), QDate(2026, 4, 10), QDate(2026, 4, 12));
    // Widened by a day on each side, the windows are 9 to 13 April and 13 to 17 April, so they
    // meet on the 13th.
    const CatalogGroup second = makeTrip(QStringLiteral("Sinai again"), QDate(2026, 4, 14), QDate(2026, 4, 16));
    // The 13th lies in both windows.
    const QList<DiveListItem> dives = {add("a", "2026-04-09T10:00"), add("both", "2026-04-13T10:00"),
        add("c", "2026-04-17T10:00"), add("far", "2026-05-30T10:00")};
    SmartTripState state(*api, session, dives, {first, second});
    state.setMode(Mode::Window);
    QStringList rows;
    for (const SmartWindowRow &row : state.windowRows())
        rows.append(row.trip.name + u':' + row.dive.id);
    // The shared dive has a row under each trip, and "far" has none.
    EXPECT_EQ(rows, (QStringList{"Sinai:a", "Sinai:both", "Sinai again:both", "Sinai again:c"}));
    // Ticks go by dive id, not by row, so a single tick covers both rows of "both".
    for (const char *id : {"a", "both", "c"})
        state.setWindowDiveSelected(QString::fromLatin1(id), true);

    server->clearLog();
    EXPECT_EQ(run(state.confirm()), SmartApplyEnd::Applied);
    const auto sent = writeRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, "/trips/" + text(first.id) + "/dives");
    // The trip that comes first in the list gets the shared dive; the second request must leave it
    // out, or the dive would move to the other trip.
    EXPECT_EQ(jsonBodyOf(sent[0]).at("dive_ids"), bj::value(bj::array{"a", "both"}));
    EXPECT_EQ(sent[1].path, "/trips/" + text(second.id) + "/dives");
    EXPECT_EQ(jsonBodyOf(sent[1]).at("dive_ids"), bj::value(bj::array{"c"}));
    EXPECT_EQ(state.appliedCount(), 2);
    EXPECT_EQ(serverDives().value(QStringLiteral("both")).tripId, first.id);
}

// Ticks are positions in the current list, so they would point at other clusters once a new mode
// or gap rebuilds it.
TEST_F(SmartGroupingStateTest, ModeAndGapChangesClearTheTicks)
{
    SmartTripState state(*api, session, threeClusters(), {});
    state.setClusterSelected(0, true);
    // A value above the limit is cut down to kMaxGap, and the change still clears the ticks.
    state.setGapDays(SmartGroupingState::kMaxGap + 5);
    EXPECT_EQ(state.gapDays(), SmartGroupingState::kMaxGap);
    EXPECT_TRUE(state.selectedClusters().isEmpty());
    state.setClusterSelected(0, true);
    state.setMode(Mode::Window);
    // Window mode has rows and no clusters, and returning to gap mode does not restore the old
    // ticks.
    EXPECT_TRUE(state.clusters().isEmpty());
    state.setMode(Mode::Gap);
    EXPECT_TRUE(state.selectedClusters().isEmpty());
    EXPECT_FALSE(state.canConfirm());
}

// Undo takes the dives out of the trip first and then gives every dive its former category, which
// the record has to hold because the server's copy was overwritten.
TEST_F(SmartGroupingStateTest, UndoDetachesAndPutsEachCategoryBack)
{
    const CatalogGroup wreck
        = run(createCatalogGroup(*api, token, QStringLiteral("category"), QStringLiteral("Wreck")));
    // One cluster with mixed beginnings: "w" already has a category and the other two have none,
    // so both kinds of restore are covered.
    const QList<DiveListItem> dives
        = {add("w", "2026-05-01T10:00", nullptr, wreck.id), add("p", "2026-05-02T10:00"), add("q", "2026-05-02T14:00")};
    SmartDiveGroupState state(*api, session, dives);
    state.setCreateCategory(true);
    state.setClusterSelected(0, true);
    EXPECT_EQ(run(state.confirm()), SmartApplyEnd::Applied);
    ASSERT_EQ(state.record().trips.size(), 1);
    const QString tripId = state.record().trips[0].tripId;
    QHash<QString, DiveListItem> onServer = serverDives();
    ASSERT_EQ(onServer.value(QStringLiteral("w")).tripId, tripId);
    // Shows that the apply really replaced the old category, so finding it again later is the work
    // of the undo.
    ASSERT_NE(onServer.value(QStringLiteral("w")).categoryId, wreck.id);

    // A dive recorded twice is put back once.
    SmartApplyRecord record = state.record();
    // Appended after the real entry for "p". The first entry wins, so the null patch below is
    // expected and this id is never sent.
    record.categories.append({QStringLiteral("p"), QStringLiteral("not-its-category")});
    server->clearLog();
    run(runSmartApplyUndo(*api, record, session));
    const auto sent = writeRequests();
    // One detach for the whole trip and one patch per dive; the doubled entry for "p" adds none.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].path, "/trips/" + text(tripId) + "/dives/detach");
    EXPECT_EQ(jsonBodyOf(sent[0]).at("dive_ids"), bj::value(bj::array{"w", "p", "q"}));
    EXPECT_EQ(sent[1].method + " " + sent[1].path, "PATCH /dives/w");
    EXPECT_EQ(jsonBodyOf(sent[1]), (bj::object{{"category_id", text(wreck.id)}}));
    // Having had no category is sent as an explicit null, which clears the field; leaving the key
    // out would say nothing about it.
    EXPECT_EQ(jsonBodyOf(sent[2]), (bj::object{{"category_id", nullptr}}));
    EXPECT_EQ(sent[3].path, "/dives/q");

    onServer = serverDives();
    EXPECT_EQ(onServer.value(QStringLiteral("w")).categoryId, wreck.id);
    EXPECT_EQ(onServer.value(QStringLiteral("w")).categoryName, QStringLiteral("Wreck"));
    EXPECT_FALSE(onServer.value(QStringLiteral("p")).categoryId);
    for (const char *id : {"w", "p", "q"})
        EXPECT_FALSE(onServer.value(QString::fromLatin1(id)).tripId) << id;
    // The trip and the category stay, empty.
    EXPECT_EQ(tripNames().size(), 1);
}

// The undo ends at the first refused request and reports it, leaving the later steps unsent.
TEST_F(SmartGroupingStateTest, UndoStopsAtTheFirstFailure)
{
    SmartApplyRecord record;
    record.addTrip(QStringLiteral("t1"), {QStringLiteral("a")});
    record.addTrip(QStringLiteral("t2"), {QStringLiteral("b")});
    // Adding to a trip already in the record joins the dives to its entry, so t1 holds a and c and
    // would need one detach, not two.
    record.addTrip(QStringLiteral("t1"), {QStringLiteral("c")});
    record.categories.append({QStringLiteral("a"), std::nullopt});
    EXPECT_EQ(record.trips.size(), 2);
    EXPECT_EQ(record.trips[0].diveIds, (QStringList{"a", "c"}));
    server->script({.method = "POST", .path = "/trips/*", .status = 403, .times = -1});
    server->clearLog();
    // The error names the step that failed, here the detach.
    EXPECT_EQ(
        failureText(runSmartApplyUndo(*api, record, session)), QStringLiteral("Could not remove dives from the trip"));
    // After t1 is refused, neither t2's detach nor the category patch for "a" goes out.
    EXPECT_EQ(writes().size(), 1u);

    // Without a token nothing is sent.
    server->clearLog();
    // A Session built by default has no token. The undo then finishes without an error, so its end
    // alone does not prove that anything was put back.
    run(runSmartApplyUndo(*api, record, Session{}));
    EXPECT_TRUE(writes().empty());
    // A record with no trips and no categories has nothing to undo.
    EXPECT_FALSE(SmartApplyRecord{}.canUndo());
}
