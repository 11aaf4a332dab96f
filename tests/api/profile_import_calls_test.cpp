// Dive profiles, the computer catalogue and logbook imports against the local API server.

#include "api/api_exception.h"
#include "api/milestone_unlocks.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

const QByteArray uddf = R"(<?xml version="1.0" encoding="utf-8"?>
<uddf version="3.2.0"><profiledata><repetitiongroup>
<dive id="d1"><informationbeforedive><datetime>2024-05-01T08:30:00</datetime></informationbeforedive>
<samples>
<waypoint><divetime>0</divetime><depth>0.0</depth><temperature>299.15</temperature></waypoint>
<waypoint><divetime>60</divetime><depth>12.5</depth></waypoint>
<waypoint><divetime>120</divetime><depth>18.2</depth><temperature>297.15</temperature></waypoint>
</samples>
<informationafterdive><greatestdepth>18.2</greatestdepth><diveduration>2700</diveduration></informationafterdive>
</dive>
<dive id="d2"><informationbeforedive><datetime>2024-05-01T14:00:00</datetime></informationbeforedive>
<informationafterdive><greatestdepth>9.0</greatestdepth><diveduration>1800</diveduration></informationafterdive>
</dive>
</repetitiongroup></profiledata></uddf>
)";

DiveProfile profileOf(const char *text)
{
    return DiveProfile::fromJson(bj::parse(text).as_object());
}

// The content of a part of a logged multipart request, or nothing when it has none.
std::optional<std::string> formField(const localapi::LoggedRequest &request, const std::string &name)
{
    if (const auto *part = request.formPart(name))
        return part->content;
    return std::nullopt;
}

} // namespace

class ProfileImportCallsTest : public SignedInServerTest
{
protected:
    QList<ImportCandidate> preview() { return run(api->previewImport(token, uddf, kFile, kKind)); }

    const QString kFile = QStringLiteral("trip.uddf");
    const QString kKind = QStringLiteral("uddf");
};

TEST_F(ProfileImportCallsTest, PreviewPickImportAndReadTheProfileBack)
{
    QList<ImportCandidate> candidates = preview();
    const localapi::LoggedRequest sent = server->requests("POST", "/imports/preview").at(0);
    EXPECT_EQ(formField(sent, "kind"), "uddf");
    EXPECT_EQ(formField(sent, "select"), std::nullopt) << "a preview sends no picks";
    ASSERT_NE(sent.formPart("file"), nullptr);
    EXPECT_EQ(sent.formPart("file")->fileName, "trip.uddf");
    EXPECT_EQ(sent.formPart("file")->contentType, "application/octet-stream");
    EXPECT_EQ(sent.formPart("file")->content, uddf.toStdString());
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].startedAt, QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(candidates[0].sampleCount, 3);
    EXPECT_EQ(candidates[0].maxDepthM, 18.2);
    EXPECT_FALSE(candidates[0].overlaps());

    const ImportJob job = run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, false}}));
    EXPECT_EQ(formField(server->requests("POST", "/imports").at(0), "select"), R"([{"index":0,"overwrite":false}])");
    EXPECT_EQ(job.divesCreated(), 1);
    EXPECT_EQ(job.divesSkipped(), 1);

    // The imported dive now matches, and its profile reads back.
    candidates = preview();
    EXPECT_EQ(candidates[0].match, QStringLiteral("identical"));
    EXPECT_FALSE(candidates[1].overlaps());
    ASSERT_TRUE(candidates[0].existingDiveId.has_value());
    const QList<DiveProfile> profiles = run(api->listDiveProfiles(token, *candidates[0].existingDiveId));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].diveId, *candidates[0].existingDiveId);
    ASSERT_EQ(profiles[0].points.size(), 3);
    EXPECT_EQ(profiles[0].points[1], (DiveProfilePoint{60, 12.5, std::nullopt, std::nullopt}));
    EXPECT_EQ(profiles[0].points[2].c, 24.0);

    // Overlapping without overwrite is skipped; with overwrite it replaces the dive.
    EXPECT_EQ(run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, false}})).divesSkipped(), 2);
    EXPECT_EQ(run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, true}})).divesCreated(), 1);
    EXPECT_TRUE(run(api->listDiveProfiles(token, *candidates[0].existingDiveId)).isEmpty());
}

TEST_F(ProfileImportCallsTest, AnEmptyPickListStillSendsSelect)
{
    const ImportJob job = run(api->importLogbook(token, uddf, kFile, kKind, {}));
    EXPECT_EQ(formField(server->requests("POST", "/imports").at(0), "select"), "[]");
    EXPECT_EQ(job.divesCreated(), 0);
    EXPECT_FALSE(preview()[0].overlaps());
}

TEST_F(ProfileImportCallsTest, AfterA401TheWholeUploadIsSentAgainWithTheNewToken)
{
    server->expireAccessTokens();
    const ImportJob job = run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{1, false}}));
    const auto sends = server->requests("POST", "/imports");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    EXPECT_EQ(sends[0].header("authorization"), "Bearer " + token.toStdString());
    EXPECT_EQ(sends[1].header("authorization"), "Bearer " + api->accessToken()->toStdString());
    EXPECT_NE(*api->accessToken(), token);
    for (const auto &send : sends) {
        EXPECT_EQ(formField(send, "file"), uddf.toStdString());
        EXPECT_EQ(formField(send, "select"), R"([{"index":1,"overwrite":false}])");
        EXPECT_EQ(formField(send, "kind"), "uddf");
    }
    EXPECT_EQ(job.divesCreated(), 1);
}

TEST_F(ProfileImportCallsTest, UnlockedMilestonesReachTheHandler)
{
    QList<MilestoneUnlock> received;
    int owner = 0;
    setMilestoneUnlockHandler(&owner, [&](const QList<MilestoneUnlock> &unlocks) { received += unlocks; });
    run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, false}}));
    run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{1, false}}));
    clearMilestoneUnlockHandler(&owner);
    EXPECT_EQ(received, QList<MilestoneUnlock>({{QStringLiteral("first_import")}}));
}

TEST_F(ProfileImportCallsTest, ImportRefusalsAndUnreadableAnswers)
{
    EXPECT_EQ(failureTextWithoutStatus(api->previewImport(token, "<uddf><dive><broken", kFile, kKind)),
        UiCopy::t("errImportRead"));
    EXPECT_EQ(failureTextWithoutStatus(api->previewImport(token, uddf, kFile, QStringLiteral("udcf"))),
        UiCopy::t("errImportRead"));
    server->script({.method = "POST", .path = "/imports", .status = 200, .body = R"({"id":"j"})"});
    EXPECT_EQ(failureTextWithoutStatus(api->importLogbook(token, uddf, kFile, kKind, {})), UiCopy::t("errImport"));

    const char *unreadable[] = {R"({"status":"done"})", R"({"id":5})", "[]"};
    for (const char *body : unreadable) {
        server->script({.method = "POST", .path = "/imports", .status = 201, .body = body});
        EXPECT_THROW(run(api->importLogbook(token, uddf, kFile, kKind, {})), json::JsonTypeError) << body;
    }
    for (const char *body : {R"({"x":1})", R"([1])", R"([{"index":0}])"}) {
        server->script({.method = "POST", .path = "/imports/preview", .status = 200, .body = body});
        EXPECT_THROW(run(api->previewImport(token, uddf, kFile, kKind)), json::JsonTypeError) << body;
    }
}

TEST_F(ProfileImportCallsTest, ComputerCatalogue)
{
    const QList<DiveComputerVendor> vendors = run(api->listComputerVendors(token));
    ASSERT_FALSE(vendors.isEmpty());
    EXPECT_FALSE(vendors[0].models.isEmpty());

    server->script({.method = "GET", .path = "/imports/computers", .status = 200, .body = R"({"vendors":[]})"});
    EXPECT_THROW(run(api->listComputerVendors(token)), json::JsonTypeError);
    server->script({.method = "GET", .path = "/imports/computers", .status = 503, .body = "[]"});
    EXPECT_EQ(failureTextWithoutStatus(api->listComputerVendors(token)), UiCopy::t("errComputerList"));

    const DiveComputerVendor vendor
        = DiveComputerVendor::fromJson(bj::parse(R"({"id":"x","label":"X","models":["A",2,null]})").as_object());
    EXPECT_EQ(vendor.models, QStringList({"A", "2", "null"}));
    EXPECT_THROW(DiveComputerVendor::fromJson(bj::parse(R"({"id":"x"})").as_object()), json::JsonTypeError);
}

TEST_F(ProfileImportCallsTest, ProfileRefusalsReadAsNone)
{
    server->script({.method = "GET", .path = "/dives/d/profiles", .status = 403, .body = "[]"});
    EXPECT_TRUE(run(api->listDiveProfiles(token, QStringLiteral("d"))).isEmpty());
    server->script({.method = "GET", .path = "/dives/d/profiles", .status = 200, .body = R"({"points":[]})"});
    EXPECT_TRUE(run(api->listDiveProfiles(token, QStringLiteral("d"))).isEmpty());
    server->script(
        {.method = "GET", .path = "/dives/d/profiles", .status = 200, .body = R"([{"points":[{"d":"deep"}]}])"});
    EXPECT_THROW(run(api->listDiveProfiles(token, QStringLiteral("d"))), json::JsonTypeError);
}

TEST_F(ProfileImportCallsTest, StoredLabelsPositionsEventsAndThinningReadBack)
{
    const std::string user = server->userId(demoEmail);
    server->exec("INSERT INTO dive_profiles(dive_id, user_id, computer_id, label, position, sample_count, points, "
                 "downsampled, events) VALUES "
                 "('dv', '"
        + user
        + "', 'teric', 'Teric', 1, 5400, '[{\"t\":0,\"d\":0}]', 1, "
          "'[{\"t\":40,\"type\":\"gaschange\",\"name\":\"EAN32\"}]'), "
          "('dv', '"
        + user + "', 'perdix', NULL, 0, 2, '[{\"t\":0,\"d\":0},{\"t\":10,\"d\":3}]', 0, NULL)");
    const QList<DiveProfile> profiles = run(api->listDiveProfiles(token, QStringLiteral("dv")));
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].computerId, u"perdix");
    EXPECT_EQ(profiles[0].label, std::nullopt);
    EXPECT_FALSE(profiles[0].downsampled);
    EXPECT_TRUE(profiles[0].events.isEmpty());
    EXPECT_EQ(profiles[1].label, u"Teric");
    EXPECT_EQ(profiles[1].position, 1);
    EXPECT_EQ(profiles[1].sampleCount, 5400);
    EXPECT_TRUE(profiles[1].downsampled);
    ASSERT_EQ(profiles[1].events.size(), 1);
    EXPECT_EQ(profiles[1].events[0].type, u"gaschange");
    EXPECT_EQ(profiles[1].events[0].name, u"EAN32");
}

TEST(DiveProfileRecord, ReadsSamplesEventsAndDefaults)
{
    const DiveProfile profile = profileOf(
        R"({"points":[{"t":0,"d":0},{"t":20,"d":3.5,"c":24},"x"],"events":[{"t":5},{"t":9,"type":"ascent","name":"fast"}]})");
    ASSERT_EQ(profile.points.size(), 2);
    EXPECT_EQ(profile.points[1], (DiveProfilePoint{20, 3.5, 24.0, std::nullopt}));
    ASSERT_EQ(profile.events.size(), 2);
    EXPECT_EQ(profile.events[0].type, QStringLiteral("info"));
    EXPECT_EQ(profile.events[1].name, QStringLiteral("fast"));
    EXPECT_EQ(profile.position, 0);
    EXPECT_EQ(profile.diveId, QString());
    EXPECT_THROW(profileOf(R"({"points":[{"t":1.5}]})"), json::JsonTypeError);
    EXPECT_THROW(profileOf(R"({"points":{}})"), json::JsonTypeError);
}

TEST(DiveProfileRecord, KeepsUpTo200000Samples)
{
    std::string text = R"([{"sample_count":200003,"points":[)";
    for (int i = 0; i < 200'003; ++i) {
        if (i % 50'000 == 0)
            text += R"("not a sample",)";
        text += R"({"t":)" + std::to_string(i) + R"(,"d":1.5},)";
    }
    text.back() = ']';
    text += "}]";
    const QList<DiveProfile> profiles = DiveProfile::listFromJson(QByteArray::fromStdString(text));
    ASSERT_EQ(profiles.size(), 1);
    ASSERT_EQ(profiles[0].points.size(), DiveProfile::maxPoints);
    EXPECT_EQ(profiles[0].points.back().t, 199'999);
    EXPECT_EQ(profiles[0].sampleCount, 200'003);
}

TEST(DiveProfileRecord, CopyWithCountsTheGivenSamples)
{
    DiveProfile profile;
    profile.sampleCount = 4000;
    profile.downsampled = true;
    profile.label = QStringLiteral("Perdix");
    profile.points = QList<DiveProfilePoint>(800);
    const DiveProfile copy = profile.copyWith(QList<DiveProfilePoint>(799));
    EXPECT_EQ(copy.sampleCount, 799);
    EXPECT_EQ(copy.points.size(), 799);
    EXPECT_EQ(copy.label, profile.label);
    EXPECT_TRUE(copy.downsampled);
}

TEST(ImportRecords, CandidatesAndJobCounters)
{
    const ImportCandidate likely = ImportCandidate::fromJson(
        bj::parse(R"({"started_at":"2024-05-01T08:30:00Z","match":"likely","cylinders":[{"o2_pm":210},"x"]})")
            .as_object());
    EXPECT_TRUE(likely.overlaps());
    ASSERT_EQ(likely.cylinders.size(), 1);
    EXPECT_EQ(likely.cylinders[0].o2Pm, 210);
    const ImportCandidate plain
        = ImportCandidate::fromJson(bj::parse(R"({"started_at":"2024-05-01T08:30:00Z"})").as_object());
    EXPECT_EQ(plain.match, QStringLiteral("none"));
    EXPECT_FALSE(plain.overlaps());
    for (const char *bad :
        {R"({})", R"({"started_at":"soon"})", R"({"started_at":"2024-05-01T08:30:00Z","has_events":1})"})
        EXPECT_THROW(ImportCandidate::fromJson(bj::parse(bad).as_object()), json::JsonTypeError) << bad;

    const ImportJob job = ImportJob::fromJson(
        bj::parse(R"({"id":"j","status":"needs_review","stats":{"dives_created":3,"dives_skipped":1.0}})").as_object());
    EXPECT_EQ(job.status, QStringLiteral("needs_review"));
    EXPECT_EQ(job.divesCreated(), 3);
    EXPECT_EQ(job.divesSkipped(), 1);
    EXPECT_EQ(job.divesReview(), 0);
    const ImportJob listStats = ImportJob::fromJson(bj::parse(R"({"id":"j","stats":[1]})").as_object());
    EXPECT_EQ(listStats.divesCreated() + listStats.divesSkipped() + listStats.divesReview(), 0);
    const ImportJob badStats = ImportJob::fromJson(bj::parse(R"({"id":"j","stats":{"dives_review":"2"}})").as_object());
    EXPECT_THROW(badStats.divesReview(), json::JsonTypeError);
    EXPECT_EQ(badStats.divesCreated(), 0);
}
