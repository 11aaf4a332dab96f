/*
 * Checks how a dive's full record is read from JSON and how a draft is turned into the two request
 * bodies, one for creating a dive and one for patching it. The reading tests feed small JSON
 * fragments through one wrapper that supplies a valid id and start, so the fragment decides the
 * outcome. The draft tests start from one shared sample and compare key lists as well as values,
 * because the two bodies treat a field without a value differently: the create body drops it, the
 * patch body sends null or an empty value to clear it.
 */
#include "api/dive_detail.h"
#include "api/dive_records.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace bj = boost::json;

namespace {

// Takes bare members without braces. The text before them ends in a comma, so an empty argument
// would not be valid JSON. A fragment may repeat started_at, as one case below does, and then
// relies on the later member winning.
DiveDetail detail(const char *members)
{
    return DiveDetail::fromJson(
        json::parseObject(QByteArray(R"({"id": "d1", "started_at": "2024-05-01T09:30:00Z", )") + members + "}"));
}

// Boost.JSON iterates an object in insertion order, while == on two objects ignores order. Tests
// that pin the order of a body therefore compare this list.
QStringList keysOf(const bj::object &object)
{
    QStringList keys;
    for (const auto &entry : object)
        keys.append(json::toQString(entry.key()));
    return keys;
}

// A draft with some fields set and the "empty" ones left empty.
DiveDraft sampleDraft()
{
    DiveDraft draft;
    // The +02:00 offset makes the conversion to UTC visible: 10:30 here has to appear as 08:30 in
    // the body.
    draft.startedAt = QDateTime::fromString(QStringLiteral("2024-05-01T10:30:00+02:00"), Qt::ISODate);
    draft.number = 17;
    draft.durationS = 2700;
    draft.maxDepthM = 18.0;
    draft.logLevel = QStringLiteral("advanced");
    draft.divemasterId = QString(); // an empty id is sent as it is
    draft.cylinders = {json::parseObject(R"({"position": 0, "size_l": 12.0, "gasmix": {"o2": 0.32}})")};
    // The form says wreck while the stored extras below say reef, so a test can tell which of the
    // two reaches the body.
    draft.diveType = QStringLiteral("wreck");
    draft.extras = json::parseObject(R"({"dive_type": "reef", "camera": "gopro"})");
    return draft;
}

} // namespace

TEST(DiveDetail, ReadsStrictlyAndDerivesFields)
{
    // Bound before anything is parsed, since the party member without a name is expected to read
    // as the English "Buddy".
    UiCopy::bind(QStringLiteral("en"));
    const DiveDetail dive = detail(R"(
        "duration_s": 45, "weights": ["x", {"weight_kg": 4}], "buddy_ids": [12, "b7"],
        "computers": [{"sample_count": 0, "position": 1}, 3, {"sample_count": 12}],
        "cylinders": [{"position": 1, "size_l": 12, "gasmix": {"o2": 0.32, "he": 0}}, "not a tank"],
        "gear_items": [{"key": "fins", "value": "jet"}],
        "party": [{"buddy_id": 5, "role": "buddy"}, {"validation_status": "confirmed_guest", "name": "Ann"}],
        "extras": {"dive_type": "reef"})");
    EXPECT_EQ(dive.durationS, 45);
    // The string in weights is passed over, and the integer 4 in the object after it reads as 4.0.
    EXPECT_EQ(dive.weightKg, 4.0);
    // A numeric id becomes its text, so 12 and "b7" can share one list of strings.
    EXPECT_EQ(dive.buddyIds, (QStringList{QStringLiteral("12"), QStringLiteral("b7")}));
    EXPECT_TRUE(dive.hasProfile) << "a computer with samples means a profile";
    // The bare 3 is dropped, leaving two of the three entries. The size is asserted, as are those
    // below, because an index into a shorter list would be invalid.
    ASSERT_EQ(dive.computers.size(), 2);
    ASSERT_EQ(dive.cylinders.size(), 1);
    EXPECT_EQ(dive.cylinders[0].sizeL, 12.0);
    EXPECT_EQ(dive.cylinders[0].o2, 0.32);
    ASSERT_EQ(dive.gearItems.size(), 1);
    ASSERT_EQ(dive.party.size(), 2);
    EXPECT_EQ(dive.party[0].buddyId, QStringLiteral("5"));
    EXPECT_EQ(dive.party[0].name, QStringLiteral("Buddy"));
    EXPECT_FALSE(dive.party[0].isConfirmed());
    // A party entry without buddy_id gets the text "null", not an empty string, so code testing
    // for a missing buddy can't rely on isEmpty().
    EXPECT_EQ(dive.party[1].buddyId, QStringLiteral("null"));
    // The status "confirmed_guest" counts as confirmed too, while the entry above, which has no
    // status, does not.
    EXPECT_TRUE(dive.party[1].isConfirmed());
    EXPECT_EQ(dive.extras.at("dive_type"), "reef");

    EXPECT_FALSE(detail(R"("computers": [{"sample_count": 0}])").hasProfile);
    // An explicit has_profile wins over the sample counts: false stays false even with 5 samples.
    EXPECT_FALSE(detail(R"("has_profile": false, "computers": [{"sample_count": 5}])").hasProfile);
    // No weights means no value, which differs from a weight of 0.
    EXPECT_EQ(detail(R"("weights": [])").weightKg, std::nullopt);

    // An element of the wrong kind in a list is skipped, but a wrong member inside an object that
    // is read fails the whole dive. Whole-number fields also reject a fraction written out, so
    // 45.0 throws where 45 is read.
    for (const char *broken : {
             R"("duration_s": 45.0)",
             R"("rating": "5")",
             R"("extras": [])",
             R"("cylinders": [{"gasmix": 0.32}])",
             R"("computers": [{"position": 1.5}])",
             R"("gear_items": [{"value": "no key"}])",
             R"("has_profile": 1)",
             R"("started_at": "01/05/2024")",
         }) {
        EXPECT_THROW(detail(broken), json::JsonTypeError) << broken;
    }
}

TEST(DiveDetail, ReadsTheJsonOfAStoredSummary)
{
    DiveListItem item;
    item.id = QStringLiteral("local-1");
    item.startedAt = QDateTime::fromString(QStringLiteral("2024-05-01T09:30:00Z"), Qt::ISODate);
    item.maxDepthM = 21.5;
    item.buddyIds = {QStringLiteral("b1")};
    // A summary carries fewer members than a detail, so this holds as long as the detail reader
    // treats the ones a summary lacks as optional.
    const DiveDetail dive = DiveDetail::fromJson(item.toJson());
    EXPECT_EQ(dive.id, item.id);
    EXPECT_EQ(dive.startedAt, item.startedAt);
    EXPECT_EQ(dive.maxDepthM, 21.5);
    // Absent in the summary, so it stays without a value and does not become 0.
    EXPECT_EQ(dive.meanDepthM, std::nullopt);
    EXPECT_TRUE(dive.cylinders.isEmpty());
    EXPECT_TRUE(dive.extras.empty());
    EXPECT_EQ(dive.logLevel, QStringLiteral("basic"));
}

TEST(DiveDraft, CreateBodyLeavesOutFieldsWithoutValue)
{
    const DiveDraft draft = sampleDraft();
    const bj::object body = draft.toJson();
    EXPECT_EQ(keysOf(body),
        (QStringList{"started_at", "log_level", "visibility", "repetitive", "number", "duration_s", "max_depth_m",
            "divemaster_id", "cylinders", "extras"}));
    EXPECT_EQ(body.at("started_at"), "2024-05-01T08:30:00.000Z");
    EXPECT_EQ(body.at("number"), 17);
    // The optional holds an empty string, which is a value, so the key is sent. An optional
    // holding nothing would drop it.
    EXPECT_EQ(body.at("divemaster_id"), "");
    EXPECT_EQ(body.at("extras"), json::parseObject(R"({"dive_type": "wreck"})"))
        << "the stored extras are for patches only";

    DiveDraft bare;
    bare.startedAt = draft.startedAt;
    // Unlike divemaster_id, an empty suit or weather is left out just as if it had never been set.
    // The number appears although it is not set here, so it has a default.
    bare.suit = QString();
    bare.weather = QString();
    EXPECT_EQ(keysOf(bare.toJson()), (QStringList{"started_at", "log_level", "visibility", "repetitive", "number"}));

    DiveDraft weighted = bare;
    weighted.weightKg = 6.0;
    weighted.ppo2 = 1.4;
    const bj::object weightedBody = weighted.toJson();
    // The single weight is sent as a list with one entry at position 0, the shape the detail
    // reader takes it from.
    EXPECT_EQ(weightedBody.at("weights"), bj::parse(R"([{"position": 0, "weight_kg": 6.0}])"));
    EXPECT_EQ(weightedBody.at("extras"), json::parseObject(R"({"ppo2": 1.4})"));
}

TEST(DiveDraft, PatchBodyClearsWhatHasNoValue)
{
    DiveDraft draft = sampleDraft();
    draft.id = QStringLiteral("0190aaaa-0000-7000-8000-000000000000");
    const bj::object body = draft.toPatchJson();
    EXPECT_EQ(keysOf(body),
        (QStringList{"started_at", "log_level", "visibility", "repetitive", "duration_s", "site_id", "max_depth_m",
            "mean_depth_m", "notes", "rating", "water_temp_c", "air_temp_c", "surface_temp_c", "visibility_hor_m",
            "visibility_ver_m", "current", "weather", "sea_state", "wavesize", "suit", "buddy_ids", "divemaster_id",
            "instructor_id", "category_id", "trip_id", "operator_id", "surface_interval_s", "stop_time_s",
            "price_amount", "price_currency", "tissue_model", "sac_ml_min", "weights", "cylinders", "gear_items",
            "extras"}))
        << "never the id or the number; computers only when there are some";
    // Cleared fields differ by kind: notes become an empty string, suit becomes null and lists
    // become empty arrays.
    EXPECT_EQ(body.at("notes"), "");
    EXPECT_EQ(body.at("suit"), nullptr);
    EXPECT_EQ(body.at("buddy_ids"), bj::array());
    EXPECT_EQ(body.at("weights"), bj::array());
    EXPECT_EQ(body.at("gear_items"), bj::array());
    EXPECT_EQ(body.at("extras"), json::parseObject(R"({"dive_type": "wreck", "camera": "gopro"})"))
        << "stored extras are carried over, the form's dive type replaces the stored one";

    // The names match keys at the top level of the body. "camera" exists just inside extras, so
    // listing it removes nothing.
    draft.omitKeys = {QStringLiteral("mean_depth_m"), QStringLiteral("cylinders"), QStringLiteral("camera")};
    const bj::object omitted = draft.toPatchJson();
    EXPECT_FALSE(omitted.contains("mean_depth_m"));
    EXPECT_FALSE(omitted.contains("cylinders"));
    EXPECT_TRUE(omitted.at("extras").as_object().contains("camera")) << "keys inside extras are not affected";

    DiveDraft plain = sampleDraft();
    plain.diveType.clear();
    plain.extras.reset();
    // With neither a dive type nor stored extras the key is still sent, as an empty object.
    EXPECT_EQ(plain.toPatchJson().at("extras"), bj::object());
    plain.computers = {json::parseObject(R"({"source": "shearwater"})")};
    EXPECT_TRUE(plain.toPatchJson().contains("computers"));
}

TEST(DiveDraft, WithIdStampsTheCreateBody)
{
    DiveDraft draft = sampleDraft();
    draft.id = QStringLiteral("a");
    // Stamping the id the draft already has leaves the create body as it was.
    EXPECT_EQ(draft.withId(QStringLiteral("a")).toJson(), draft.toJson());
    const DiveDraft stamped = draft.withId(QStringLiteral("b"));
    EXPECT_EQ(stamped.toJson().at("id"), "b");
    EXPECT_EQ(keysOf(stamped.toJson()).first(), QStringLiteral("id"));
    // The stamp affects the create body alone; a patch body leaves the id out even when the draft
    // has one.
    EXPECT_FALSE(stamped.toPatchJson().contains("id"));
}
