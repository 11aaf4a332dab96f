// Dive profiles, the computer catalogue and logbook imports against the local API server.

#include "api/api_exception.h"
#include "api/milestone_unlocks.h"
#include "l10n/ui_copy.h"
#include "support/computer_dump_gen.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

// The first dive has three samples and the second none, so both kinds pass through the import.
// Temperatures are in kelvin: 297.15 must read back as 24.0 degrees Celsius. The sample at 60
// seconds has no temperature, which must stay empty and not take the value of the one before.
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

// The text must hold a JSON object at its root, or the conversion throws before the record is
// read.
DiveProfile profileOf(const char *text)
{
    return DiveProfile::fromJson(bj::parse(text).as_object());
}

// The content of a part of a logged multipart request, or nothing when it has none.
std::optional<std::string> formField(const localapi::LoggedRequest &request, const std::string &name)
{
    // No value means the part was not sent at all; a part sent empty gives an empty text. The
    // tests on the select field depend on this difference.
    if (const auto *part = request.formPart(name))
        return part->content;
    return std::nullopt;
}

} // namespace

// The logbook starts empty here, so the counts and matches below come from what each test imports
// or creates itself.
class ProfileImportCallsTest : public SignedInServerTest
{
protected:
    // Asks for the candidates anew at each call. Matches are worked out against the logbook as it
    // stands, so an older list does not show the effect of an import.
    QList<ImportCandidate> preview() { return run(api->previewImport(token, uddf, kFile, kKind)); }

    // The name travels with the file part and the kind as a field of its own.
    const QString kFile = QStringLiteral("trip.uddf");
    const QString kKind = QStringLiteral("uddf");
};

TEST_F(ProfileImportCallsTest, PreviewPickImportAndReadTheProfileBack)
{
    QList<ImportCandidate> candidates = preview();
    const localapi::LoggedRequest sent = server->requests("POST", "/imports/preview").at(0);
    EXPECT_EQ(formField(sent, "kind"), "uddf");
    EXPECT_EQ(formField(sent, "select"), std::nullopt) << "a preview sends no picks";
    // The part is dereferenced in the next checks, so the test must stop when the file was not
    // sent.
    ASSERT_NE(sent.formPart("file"), nullptr);
    EXPECT_EQ(sent.formPart("file")->fileName, "trip.uddf");
    EXPECT_EQ(sent.formPart("file")->contentType, "application/octet-stream");
    EXPECT_EQ(sent.formPart("file")->content, uddf.toStdString());
    ASSERT_EQ(candidates.size(), 2);
    // The time in the file has no zone and is taken as UTC.
    EXPECT_EQ(candidates[0].startedAt, QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(candidates[0].sampleCount, 3);
    EXPECT_EQ(candidates[0].maxDepthM, 18.2);
    EXPECT_FALSE(candidates[0].overlaps());

    // A pick names the dive by its index in the file. The second dive is not picked and counts as
    // skipped, so created and skipped add up to the two dives in the file.
    const ImportJob job = run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, false}}));
    EXPECT_EQ(formField(server->requests("POST", "/imports").at(0), "select"), R"([{"index":0,"overwrite":false}])");
    EXPECT_EQ(job.divesCreated(), 1);
    EXPECT_EQ(job.divesSkipped(), 1);

    // The imported dive now matches, and its profile reads back.
    candidates = preview();
    EXPECT_EQ(candidates[0].match, QStringLiteral("identical"));
    EXPECT_FALSE(candidates[1].overlaps());
    // The id is needed for the profile calls that follow, and reading it from an empty optional
    // would be undefined.
    ASSERT_TRUE(candidates[0].existingDiveId.has_value());
    const QList<DiveProfile> profiles = run(api->listDiveProfiles(token, *candidates[0].existingDiveId));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].diveId, *candidates[0].existingDiveId);
    ASSERT_EQ(profiles[0].points.size(), 3);
    // A sample holds the seconds, the depth and two optional values, both left empty here because
    // the file gives neither for this one.
    EXPECT_EQ(profiles[0].points[1], (DiveProfilePoint{60, 12.5, std::nullopt, std::nullopt}));
    // 297.15 kelvin less 273.15 gives the 24.0.
    EXPECT_EQ(profiles[0].points[2].c, 24.0);

    // Overlapping without overwrite is skipped; with overwrite it replaces the dive.
    EXPECT_EQ(run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, false}})).divesSkipped(), 2);
    // A replaced dive counts as created, so this counter says nothing about how many dives the
    // logbook gained; the list at the end of the test still holds one.
    EXPECT_EQ(run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, true}})).divesCreated(), 1);
    // Taking the first profile by value gives an empty one when the list is empty, so a lost
    // profile fails the check and does not crash the test.
    EXPECT_EQ(run(api->listDiveProfiles(token, *candidates[0].existingDiveId)).value(0).points.size(), 3)
        << "the overwritten dive keeps its id and takes the file's profile";
    EXPECT_EQ(run(api->listDives(token, 50)).items.size(), 1);
}

TEST_F(ProfileImportCallsTest, AnEmptyPickListStillSendsSelect)
{
    // No picks means import nothing, and it has to be said with an empty list; a request without
    // the field would look different to the server. The fresh preview at the end confirms that the
    // dive was not stored.
    const ImportJob job = run(api->importLogbook(token, uddf, kFile, kKind, {}));
    EXPECT_EQ(formField(server->requests("POST", "/imports").at(0), "select"), "[]");
    EXPECT_EQ(job.divesCreated(), 0);
    EXPECT_FALSE(preview()[0].overlaps());
}

TEST_F(ProfileImportCallsTest, AfterA401TheWholeUploadIsSentAgainWithTheNewToken)
{
    // The client still holds the old token, so its first upload is refused. It refreshes once and
    // repeats the request by itself; the caller sees a single successful job.
    server->expireAccessTokens();
    const ImportJob job = run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{1, false}}));
    const auto sends = server->requests("POST", "/imports");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    // The test's own copy of the token keeps the old value and identifies the first request. The
    // new one has to be asked of the client.
    EXPECT_EQ(sends[0].header("authorization"), "Bearer " + token.toStdString());
    EXPECT_EQ(sends[1].header("authorization"), "Bearer " + api->accessToken()->toStdString());
    EXPECT_NE(*api->accessToken(), token);
    // Both requests must carry the complete form. A file that was used up by the first send would
    // leave the second one empty.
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
    // Serves just as a unique address under which the handler is registered and later removed; its
    // value plays no part.
    int owner = 0;
    // The handler writes into a local list through a reference, so it must be removed before the
    // test ends, or a later unlock would write into a list that is gone.
    setMilestoneUnlockHandler(&owner, [&](const QList<MilestoneUnlock> &unlocks) { received += unlocks; });
    run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{0, false}}));
    // The second import goes through as well but unlocks nothing new, so one entry is expected in
    // all.
    run(api->importLogbook(token, uddf, kFile, kKind, {ImportPick{1, false}}));
    clearMilestoneUnlockHandler(&owner);
    EXPECT_EQ(received, QList<MilestoneUnlock>({{QStringLiteral("first_import")}}));
}

TEST_F(ProfileImportCallsTest, ImportRefusalsAndUnreadableAnswers)
{
    // Broken XML and an unknown kind give the same text, so the message does not tell the user
    // which of the two it was.
    EXPECT_EQ(failureTextWithoutStatus(api->previewImport(token, "<uddf><dive><broken", kFile, kKind)),
        UiCopy::t("errImportRead"));
    EXPECT_EQ(failureTextWithoutStatus(api->previewImport(token, uddf, kFile, QStringLiteral("udcf"))),
        UiCopy::t("errImportRead"));
    // The body is a readable job, yet the call fails: an import counts as accepted with status
    // 201, not 200.
    server->script({.method = "POST", .path = "/imports", .status = 200, .body = R"({"id":"j"})"});
    EXPECT_EQ(failureTextWithoutStatus(api->importLogbook(token, uddf, kFile, kKind, {})), UiCopy::t("errImport"));

    // With the right status the body is read strictly. A job without an id, one with a number as
    // its id and a list in place of the job each throw a type error, which is a different
    // exception from a refusal with its text.
    const char *unreadable[] = {R"({"status":"done"})", R"({"id":5})", "[]"};
    for (const char *body : unreadable) {
        server->script({.method = "POST", .path = "/imports", .status = 201, .body = body});
        EXPECT_THROW(run(api->importLogbook(token, uddf, kFile, kKind, {})), json::JsonTypeError) << body;
    }
    // The preview expects a list of objects that each have a start time. The three bodies break
    // this one step at a time: no list, an entry that is no object, and an object without the
    // time.
    for (const char *body : {R"({"x":1})", R"([1])", R"([{"index":0}])"}) {
        server->script({.method = "POST", .path = "/imports/preview", .status = 200, .body = body});
        EXPECT_THROW(run(api->previewImport(token, uddf, kFile, kKind)), json::JsonTypeError) << body;
    }
}

TEST_F(ProfileImportCallsTest, ComputerCatalogue)
{
    const QList<DiveComputerVendor> vendors = run(api->listComputerVendors(token));
    // The first vendor is read in the next line, so an empty catalogue must stop the test.
    ASSERT_FALSE(vendors.isEmpty());
    EXPECT_FALSE(vendors[0].models.isEmpty());

    // The list must be the root of the answer; one wrapped in an object is refused as a type
    // error. The next answer has a proper list as its body, but its status decides and gives the
    // error text.
    server->script({.method = "GET", .path = "/imports/computers", .status = 200, .body = R"({"vendors":[]})"});
    EXPECT_THROW(run(api->listComputerVendors(token)), json::JsonTypeError);
    server->script({.method = "GET", .path = "/imports/computers", .status = 503, .body = "[]"});
    EXPECT_EQ(failureTextWithoutStatus(api->listComputerVendors(token)), UiCopy::t("errComputerList"));

    // The brands of the USB table, with the models their computers are sold as.
    QMap<QString, QStringList> models;
    // Keyed by the vendor's id and not its label, so the names looked up below are ids.
    for (const DiveComputerVendor &v : vendors)
        models.insert(v.id, v.models);
    for (const char *brand : {"shearwater", "suunto", "garmin", "mares", "scubapro"})
        EXPECT_TRUE(models.contains(QString::fromLatin1(brand))) << brand;
    EXPECT_TRUE(models.value(QStringLiteral("shearwater")).contains(QStringLiteral("Perdix 2")));
    EXPECT_TRUE(models.value(QStringLiteral("suunto")).contains(QStringLiteral("EON Steel")));

    // Entries of the models list that are no text are turned into text, even null, and are not
    // skipped. The list itself is required: without it the record throws.
    const DiveComputerVendor vendor
        = DiveComputerVendor::fromJson(bj::parse(R"({"id":"x","label":"X","models":["A",2,null]})").as_object());
    EXPECT_EQ(vendor.models, QStringList({"A", "2", "null"}));
    EXPECT_THROW(DiveComputerVendor::fromJson(bj::parse(R"({"id":"x"})").as_object()), json::JsonTypeError);
}

TEST_F(ProfileImportCallsTest, ProfileRefusalsReadAsNone)
{
    // A refusal and an answer that is no list both read as a dive without profiles. Once there is
    // a list, a wrong type inside a sample, here a text as depth, throws.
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
    // The rows are stored directly to reach values an import may not give. The row with position 1
    // goes in first, so a result in the order of insertion would fail the checks below. It holds
    // one point but states 5400 samples, to show that the stored count is passed on and not taken
    // from the points.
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
    // Events stored as NULL read as an empty list, so callers need no separate case for them.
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
    // The text "x" among the points is passed over, which leaves two of three. An event without a
    // type becomes "info".
    const DiveProfile profile = profileOf(
        R"({"points":[{"t":0,"d":0},{"t":20,"d":3.5,"c":24},"x"],"events":[{"t":5},{"t":9,"type":"ascent","name":"fast"}]})");
    ASSERT_EQ(profile.points.size(), 2);
    EXPECT_EQ(profile.points[1], (DiveProfilePoint{20, 3.5, 24.0, std::nullopt}));
    ASSERT_EQ(profile.events.size(), 2);
    EXPECT_EQ(profile.events[0].type, QStringLiteral("info"));
    EXPECT_EQ(profile.events[1].name, QStringLiteral("fast"));
    EXPECT_EQ(profile.position, 0);
    EXPECT_EQ(profile.diveId, QString());
    // Passing over stops at entries that are objects: a time of 1.5 is not a whole second and
    // throws, and so does a points value that is no list.
    EXPECT_THROW(profileOf(R"({"points":[{"t":1.5}]})"), json::JsonTypeError);
    EXPECT_THROW(profileOf(R"({"points":{}})"), json::JsonTypeError);
}

TEST(DiveProfileRecord, KeepsUpTo200000Samples)
{
    // Builds a list with one profile by hand, three samples longer than the limit.
    std::string text = R"([{"sample_count":200003,"points":[)";
    for (int i = 0; i < 200'003; ++i) {
        // Adds a text before samples 0, 50000, 100000, 150000 and 200000. These must not count
        // towards the limit: if they did, four of them would take the place of samples and the
        // last one kept would be 199995, not 199999.
        if (i % 50'000 == 0)
            text += R"("not a sample",)";
        text += R"({"t":)" + std::to_string(i) + R"(,"d":1.5},)";
    }
    // Each entry ends with a comma, so the last comma is overwritten by the closing bracket.
    text.back() = ']';
    text += "}]";
    const QList<DiveProfile> profiles = DiveProfile::listFromJson(QByteArray::fromStdString(text));
    ASSERT_EQ(profiles.size(), 1);
    ASSERT_EQ(profiles[0].points.size(), DiveProfile::maxPoints);
    EXPECT_EQ(profiles[0].points.back().t, 199'999);
    // The count comes from the record and stays at what was sent, even though the points were cut,
    // so it can be higher than the number of points.
    EXPECT_EQ(profiles[0].sampleCount, 200'003);
}

TEST(DiveProfileRecord, CopyWithCountsTheGivenSamples)
{
    DiveProfile profile;
    profile.sampleCount = 4000;
    profile.downsampled = true;
    profile.label = QStringLiteral("Perdix");
    profile.points = QList<DiveProfilePoint>(800);
    // The count follows the samples passed in and drops the stored 4000, while the label and the
    // thinning mark are taken over. A copy of a thinned profile therefore still says it is
    // thinned.
    const DiveProfile copy = profile.copyWith(QList<DiveProfilePoint>(799));
    EXPECT_EQ(copy.sampleCount, 799);
    EXPECT_EQ(copy.points.size(), 799);
    EXPECT_EQ(copy.label, profile.label);
    EXPECT_TRUE(copy.downsampled);
}

TEST(ImportRecords, CandidatesAndJobCounters)
{
    // The second cylinder is a text and is passed over. The match "likely" counts as overlapping,
    // while a record without a match reads as "none" and does not.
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
    // The start time is required and must be a real date, and a flag given as the number 1 is not
    // accepted as true.
    for (const char *bad :
        {R"({})", R"({"started_at":"soon"})", R"({"started_at":"2024-05-01T08:30:00Z","has_events":1})"})
        EXPECT_THROW(ImportCandidate::fromJson(bj::parse(bad).as_object()), json::JsonTypeError) << bad;

    // A whole number written as 1.0 is read as 1, and a counter that is not in the stats gives 0.
    const ImportJob job = ImportJob::fromJson(
        bj::parse(R"({"id":"j","status":"needs_review","stats":{"dives_created":3,"dives_skipped":1.0}})").as_object());
    EXPECT_EQ(job.status, QStringLiteral("needs_review"));
    EXPECT_EQ(job.divesCreated(), 3);
    EXPECT_EQ(job.divesSkipped(), 1);
    EXPECT_EQ(job.divesReview(), 0);
    // Stats that are no object are treated like none at all, so the three counters give 0.
    const ImportJob listStats = ImportJob::fromJson(bj::parse(R"({"id":"j","stats":[1]})").as_object());
    EXPECT_EQ(listStats.divesCreated() + listStats.divesSkipped() + listStats.divesReview(), 0);
    // Counters are read when they are asked for, not while the job is built. Building therefore
    // succeeds with a text as a count, the call for that counter throws, and the others can still
    // be read.
    const ImportJob badStats = ImportJob::fromJson(bj::parse(R"({"id":"j","stats":{"dives_review":"2"}})").as_object());
    EXPECT_THROW(badStats.divesReview(), json::JsonTypeError);
    EXPECT_EQ(badStats.divesCreated(), 0);
}

// The dump of the app's dive-computer tool: candidates with their summaries
// and matches, real numbered dives with profiles and events, overwrites under
// the same id, and a dump attached to a dive.
TEST_F(ProfileImportCallsTest, ComputerDumpsBecomeNumberedDivesWithProfiles)
{
    namespace bj = boost::json;
    // Three dives of 400 samples each. They are edited as JSON before being sent, to add facts to
    // the second and take the start time from the third.
    bj::object dump = bj::parse(computerDump(3, 400).toStdString()).as_object();
    // This is a reference into the dump, so the edits below are part of what is serialised. A copy
    // would leave the upload unchanged.
    bj::array &dives = dump.at("dives").as_array();
    dives[1].as_object()["cylinders"] = bj::array{bj::object{{"start_bar", 200}, {"end_bar", 60}, {"o2_pm", 320}}};
    dives[1].as_object()["stop_time_s"] = 180;
    dives[2].as_object().erase("started_at"); // no candidate
    const QByteArray bytes = QByteArray::fromStdString(bj::serialize(dump));
    const QString name = QStringLiteral("perdix.libdc.json");
    const QString kind = QStringLiteral("libdivecomputer");

    QList<ImportCandidate> candidates = run(api->previewImport(token, bytes, name, kind));
    ASSERT_EQ(candidates.size(), 2);
    // The index is the dive's place in the file, counted from 0, and it is the number the picks
    // below refer to.
    EXPECT_EQ(candidates[1].index, 1);
    EXPECT_EQ(candidates[1].startedAt, QDateTime(QDate(2024, 5, 2), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(candidates[1].sampleCount, 400);
    EXPECT_EQ(candidates[1].durationS, 798);
    // The fallback of 0 makes an absent depth fail the comparison.
    EXPECT_NEAR(candidates[1].maxDepthM.value_or(0), 30.0, 0.01);
    EXPECT_TRUE(candidates[1].meanDepthM.has_value());
    EXPECT_EQ(candidates[1].stopTimeS, 180);
    EXPECT_EQ(candidates[1].computerModel, QStringLiteral("Perdix"));
    ASSERT_EQ(candidates[1].cylinders.size(), 1);
    EXPECT_EQ(candidates[1].cylinders[0].o2Pm, 320);
    EXPECT_EQ(candidates[1].cylinders[0].endBar, 60.0);
    EXPECT_EQ(candidates[0].match, QStringLiteral("none"));

    // A dive of the diver's own, 10 minutes after the second: likely the same.
    DiveDraft own;
    own.startedAt = QDateTime(QDate(2024, 5, 2), QTime(8, 40), Qt::UTC);
    // The length differs from the 798 seconds in the file, and the dive has no samples. The near
    // start time is still enough for a likely match.
    own.durationS = 1800;
    const DiveListItem mine = run(api->createDive(token, own));
    // The preview is repeated because the first one was made before this dive existed.
    candidates = run(api->previewImport(token, bytes, name, kind));
    EXPECT_EQ(candidates[1].match, QStringLiteral("likely"));
    EXPECT_EQ(candidates[1].existingDiveId, mine.id);

    // The file has three dives and the counters cover them all, including the one without a start
    // time that was never offered as a candidate: one created and two skipped.
    const ImportJob job
        = run(api->importLogbook(token, bytes, name, kind, {ImportPick{0, false}, ImportPick{1, false}}));
    EXPECT_EQ(job.divesCreated(), 1);
    EXPECT_EQ(job.divesSkipped(), 2) << "the likely dive without overwrite, and the one not picked";
    DiveListResult list = run(api->listDives(token, 50));
    ASSERT_EQ(list.items.size(), 2);
    // The list need not come in the order of the numbers, so they are sorted before comparing. A
    // dive without a number would show up as 0.
    QList<qint64> numbers;
    for (const DiveListItem &item : list.items)
        numbers.append(item.number.value_or(0));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<qint64>{1, 2}));
    candidates = run(api->previewImport(token, bytes, name, kind));
    ASSERT_EQ(candidates[0].match, QStringLiteral("identical"));
    const QString imported = *candidates[0].existingDiveId;
    const QList<DiveProfile> profiles = run(api->listDiveProfiles(token, imported));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].sampleCount, 400);
    // The pressure starts at 210 and falls by 0.07 from sample to sample, so the sample at index 5
    // has 210 less 0.35, which is 209.65.
    EXPECT_EQ(profiles[0].points[5].p, 210.0 - 5 * 0.07);
    ASSERT_EQ(profiles[0].events.size(), 1);
    EXPECT_EQ(profiles[0].events[0].name, QStringLiteral("Ascent"));

    // Overwrite: the diver's own dive takes the file's start, facts and profile under its id.
    EXPECT_EQ(run(api->importLogbook(token, bytes, name, kind, {ImportPick{1, true}})).divesCreated(), 1);
    list = run(api->listDives(token, 50));
    ASSERT_EQ(list.items.size(), 2);
    // Read by the id the dive had before the import. Its start has moved from 08:40 to the 08:30
    // of the file.
    const DiveDetail overwritten = run(api->getDive(token, mine.id));
    EXPECT_EQ(overwritten.startedAt, QDateTime(QDate(2024, 5, 2), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(run(api->listDiveProfiles(token, mine.id)).value(0).sampleCount, 400);

    // Attaching a dump stores the profile of its dive at index.
    DiveDraft other;
    // A date a month later than the dumped dives: attaching goes by the dive's id and the index,
    // not by a matching start time.
    other.startedAt = QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);
    const DiveListItem plain = run(api->createDive(token, other));
    EXPECT_TRUE(run(api->listDiveProfiles(token, plain.id)).isEmpty());
    // The dump has two dives of 30 samples, and index 1 takes the second. Nothing but the profile
    // is checked on the dive, first present and then gone after the delete.
    run(api->attachDiveImport(token, computerDump(2, 30), plain.id, 1, kind));
    const QList<DiveProfile> attached = run(api->listDiveProfiles(token, plain.id));
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(attached[0].sampleCount, 30);
    run(api->deleteDiveProfile(token, plain.id));
    EXPECT_TRUE(run(api->listDiveProfiles(token, plain.id)).isEmpty());
}
