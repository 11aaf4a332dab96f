/*
 * Checks the records read for dive lists: the summary of one dive, a page of summaries, the
 * preview for a new dive and the media counts. Most summary cases lay a few members over a minimal
 * valid record, so each outcome can be traced to those members. Reading is strict about the kind
 * of a value, and a mismatch throws json::JsonTypeError, while some absent, null or unreadable
 * optional values fall back to defaults. Other tests write a summary and read it back, or compare
 * items read from a page with the same items read alone.
 */
#include "api/dive_records.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bj = boost::json;

namespace {

// A dive summary: the two required members plus the given ones (which win).
bj::object summary(const char *members = "")
{
    bj::object base = json::parseObject(R"({"id":"d1","started_at":"2024-05-01T09:30:00Z"})");
    // An empty fragment turns into {}, so summary() without an argument returns the bare base.
    const bj::object extra = json::parseObject(QByteArray("{") + members + "}");
    // Assigning through the key replaces a base member or adds a new one, which lets a case
    // override id or started_at without a duplicate key in the text.
    for (const auto &entry : extra)
        base[entry.key()] = entry.value();
    return base;
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *text : list)
        out.append(QString::fromUtf8(text));
    return out;
}

} // namespace

TEST(DiveListItem, ReadsStrictlyByKind)
{
    UiCopy::bind(QStringLiteral("en"));
    using Check = void (*)(const DiveListItem &);
    // Each row pairs a fragment with the check for its result. The lambdas capture nothing, which
    // is what lets them convert to the plain function pointer. The two instants differ in
    // strictness: unreadable text in started_at makes the record unreadable, while in created_at
    // it reads as no value. A number is refused in both.
    const struct
    {
        const char *members;
        Check check; // nullptr: the record is unreadable
    } cases[] = {
        {R"("number": 12)", [](const DiveListItem &d) { EXPECT_EQ(d.number, 12); }},
        {R"("number": 12.0)", nullptr}, // an integer written with a fraction
        {R"("number": "12")", nullptr},
        {R"("heart_count": 1.5)", nullptr},
        {R"("site_latitude": 52)", [](const DiveListItem &d) { EXPECT_EQ(d.siteLatitude, 52.0); }},
        {R"("site_latitude": "52")", nullptr},
        {R"("id": 42)", [](const DiveListItem &d) { EXPECT_EQ(d.id, QStringLiteral("42")); }},
        {R"("id": null)", nullptr},
        {R"("site_id": 9)", [](const DiveListItem &d) { EXPECT_EQ(d.siteId, QStringLiteral("9")); }},
        {R"("category_id": 7, "trip_id": 2.5, "owner_id": true)",
            [](const DiveListItem &d) {
                // Ids take numbers and booleans by their JSON text. A fraction is kept as well:
                // 2.5 gives "2.5", and the row below expects 3.0 to give "3.0", not "3".
                EXPECT_EQ(d.categoryId, QStringLiteral("7"));
                EXPECT_EQ(d.tripId, QStringLiteral("2.5"));
                EXPECT_EQ(d.ownerId, QStringLiteral("true"));
            }},
        {R"("instructor_id": 3.0)", [](const DiveListItem &d) { EXPECT_EQ(d.instructorId, QStringLiteral("3.0")); }},
        {R"("buddy_ids": [3, "x", null])",
            [](const DiveListItem &d) {
                // A null inside the list turns into the text "null", whereas a null for the
                // record's own id is refused.
                EXPECT_EQ(d.buddyIds, texts({"3", "x", "null"}));
            }},
        {R"("buddy_ids": {"a": 1})", nullptr}, // a list member holding an object
        {R"("site_name": 5)", nullptr},
        {R"("has_profile": "true")", nullptr},
        {R"("started_at": "yesterday")", nullptr}, // a start that is no instant
        {R"("started_at": 1714555800)", nullptr}, // a number where an instant belongs
        {R"("started_at": null)", nullptr},
        {R"("created_at": "not a date")", [](const DiveListItem &d) { EXPECT_EQ(d.createdAt, std::nullopt); }},
        {R"("created_at": 1714555800)", nullptr},
        {R"("created_at": "2024-05-01 10:00:00.123456+02:00")",
            [](const DiveListItem &d) {
                // A space instead of T is accepted, the offset is applied and digits beyond
                // milliseconds are cut: 10:00:00.123456+02:00 becomes 08:00:00.123Z.
                EXPECT_EQ(
                    d.createdAt, QDateTime::fromString(QStringLiteral("2024-05-01T08:00:00.123Z"), Qt::ISODateWithMs));
            }},
        {R"("party": [1, {"role": "instructor", "validation_status": "confirmed"}, "x"])",
            [](const DiveListItem &d) {
                // The 1 and the "x" are skipped, so one entry is left. A failed ASSERT returns
                // from this lambda alone, and the loop goes on to the next row.
                ASSERT_EQ(d.party.size(), 1);
                EXPECT_EQ(d.party[0].name, QStringLiteral("Buddy"));
                EXPECT_EQ(d.validatedRoles(), texts({"instructor"}));
            }},
        {R"("party": {"role": "buddy"})", nullptr},
        {R"("party": [{"role": 3}])", nullptr}, // a sub-record of the wrong kind spoils the whole
        {R"("number": null, "printable": null, "log_level": null)",
            [](const DiveListItem &d) {
                // A null member reads like an absent one. For printable that means true, so a
                // plain false for null would be wrong.
                EXPECT_EQ(d.number, std::nullopt);
                EXPECT_TRUE(d.printable);
                EXPECT_EQ(d.logLevel, QStringLiteral("basic"));
            }},
    };
    for (const auto &c : cases) {
        // Adds the fragment to any failure message, since the checks inside the lambdas don't say
        // which row they belong to.
        SCOPED_TRACE(c.members);
        if (!c.check) {
            EXPECT_THROW(DiveListItem::fromJson(summary(c.members)), json::JsonTypeError);
            continue;
        }
        // An unexpected exception here ends the whole test, so the rows after it would not run.
        c.check(DiveListItem::fromJson(summary(c.members)));
    }
}

TEST(DiveListItem, MinimalObjectTakesTheDefaults)
{
    const DiveListItem read = DiveListItem::fromJson(summary());
    DiveListItem built;
    built.id = QStringLiteral("d1");
    built.startedAt = QDateTime::fromString(QStringLiteral("2024-05-01T09:30:00Z"), Qt::ISODate);
    // Compares the whole record, so a default used by the reader that differs from the one in a
    // newly built item shows up for any field the comparison covers.
    EXPECT_EQ(read, built);
    EXPECT_EQ(read.logLevel, QStringLiteral("basic"));
    EXPECT_EQ(read.visibility, QStringLiteral("private"));
    EXPECT_TRUE(read.printable);
    EXPECT_FALSE(read.pending || read.locked || read.hasProfile || read.hearted);
    EXPECT_EQ(read.heartCount, 0);
}

TEST(DiveListItem, WritesKeysInOrderAndReadsBackEqual)
{
    // The party holds a confirmed entry while confirmed_roles is empty. The seal check further
    // down depends on this combination.
    const bj::object full = summary(R"(
        "number": 4, "duration_s": 2700, "site_id": "s1", "site_name": "Reef", "site_country_code": "EG",
        "site_latitude": 27.5, "site_longitude": 34.0, "photo_url": "https://x/p.jpg", "max_depth_m": 18.4,
        "has_profile": true, "log_level": "advanced", "notes": "Turtle \"Bob\"\n", "sac_ml_min": 14000,
        "visibility": "buddies", "created_at": "2024-05-02T10:00:00.250Z", "owner_name": "Ann",
        "buddy_ids": ["b1"], "buddy_names": ["Bo"], "instructor_id": "i1", "instructor_name": "Ina",
        "divemaster_id": "m1", "divemaster_name": "Max", "locked": true, "printable": false,
        "party": [{"buddy_id": "b1", "role": "buddy", "validation_status": "confirmed"}],
        "confirmed_roles": [], "category_id": "c1", "category_name": "Cat", "trip_id": "t1",
        "trip_name": "Trip", "pending": true, "heart_count": 3, "hearted": true, "owner_id": "u1")");
    const DiveListItem item = DiveListItem::fromJson(full);
    const bj::object written = item.toJson();

    QStringList keys;
    for (const auto &entry : written)
        keys.append(json::toQString(entry.key()));
    // The list pins the order as well as the names. It has each member of the input except party.
    EXPECT_EQ(keys,
        texts({"id", "started_at", "number", "duration_s", "site_id", "site_name", "site_country_code", "site_latitude",
            "site_longitude", "photo_url", "max_depth_m", "has_profile", "log_level", "notes", "sac_ml_min",
            "visibility", "created_at", "owner_name", "buddy_ids", "buddy_names", "instructor_id", "instructor_name",
            "divemaster_id", "divemaster_name", "locked", "printable", "confirmed_roles", "category_id",
            "category_name", "trip_id", "trip_name", "pending", "heart_count", "hearted", "owner_id"}));
    // Instants are written with milliseconds even when the input had none: 09:30:00Z becomes
    // 09:30:00.000Z.
    EXPECT_EQ(written.at("started_at"), "2024-05-01T09:30:00.000Z");
    EXPECT_EQ(written.at("created_at"), "2024-05-02T10:00:00.250Z");

    // The party is not written, so the sign-off seal then comes only from the confirmed roles.
    EXPECT_TRUE(item.hasConfirmedSeal());
    DiveListItem expected = item;
    // The written object has no party, so the expected item has to lose its own before the two can
    // be equal.
    expected.party.clear();
    const DiveListItem back = DiveListItem::fromJson(written);
    EXPECT_EQ(back, expected);
    // With the party gone and confirmed_roles empty, nothing is left to support the seal.
    EXPECT_FALSE(back.hasConfirmedSeal());

    // Optional members without a value are left out.
    const bj::object minimal = DiveListItem::fromJson(summary()).toJson();
    EXPECT_FALSE(minimal.contains("number"));
    EXPECT_FALSE(minimal.contains("created_at"));
    // A list is written even when empty, in contrast to the optional members above.
    EXPECT_TRUE(minimal.contains("buddy_ids"));
}

TEST(DiveListItem, CopiesChangeOnlyTheirFields)
{
    DiveListItem item = DiveListItem::fromJson(summary(R"("category_id": "c1", "trip_name": "T")"));
    // The item is not pending to begin with, so setting false must return an equal copy.
    EXPECT_EQ(item.withPending(false), item);
    EXPECT_TRUE(item.withPending(true).pending);
    EXPECT_EQ(item.withCatalog(), item);
    const DiveListItem moved = item.withCatalog({.tripId = QStringLiteral("t2")});
    EXPECT_EQ(moved.categoryId, QStringLiteral("c1")) << "an argument left out keeps the old value";
    EXPECT_EQ(moved.tripId, QStringLiteral("t2"));
    // The name stays "T" although the trip id has changed: the copy does not derive one from the
    // other.
    EXPECT_EQ(moved.tripName, QStringLiteral("T"));
    const DiveListItem hearted = item.withHeart(5, true);
    EXPECT_EQ(hearted.heartCount, 5);
    EXPECT_TRUE(hearted.hearted);
}

TEST(DiveListResult, ReadsItemsAndTotal)
{
    // The 7 is skipped without failing the page. The total is taken from the answer and not
    // counted, so it can be 57 with two items read.
    const DiveListResult page = DiveListResult::fromJson(json::parseObject(
        R"({"items": [{"id": "a", "started_at": "2024-05-01T09:30:00Z"}, 7, {"id": 8, "started_at": "2024-05-02T09:30:00Z"}], "total": 57})"));
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[1].id, QStringLiteral("8"));
    EXPECT_EQ(page.total, 57);
    // A missing total reads as 0.
    EXPECT_EQ(DiveListResult::fromJson(json::parseObject(R"({"items": []})")).total, 0);
    EXPECT_EQ(DiveListResult::fromJson(QByteArray(R"({"items": [{"id": "a", "started_at": "2024-05-01T09:30:00Z"}]})"))
                  .items.first()
                  .id,
        QStringLiteral("a"));
    EXPECT_THROW(DiveListResult::fromJson(QByteArray("[]")), json::JsonTypeError);
    // Text that breaks off early throws the same type as a member of the wrong kind, so a caller
    // has one exception to catch for both.
    EXPECT_THROW(DiveListResult::fromJson(QByteArray("{\"items\": [")), json::JsonTypeError);
    EXPECT_THROW(DiveListResult::fromJson(json::parseObject(R"({"items": {}})")), json::JsonTypeError);
    EXPECT_THROW(DiveListResult::fromJson(json::parseObject(R"({"items": [], "total": 3.0})")), json::JsonTypeError);
}

TEST(DiveListResult, EachItemReadsAsItWouldAloneWhateverTheItemsBeforeItHold)
{
    // A list reader shares lists that repeat the previous item's and sizes
    // each item's text block from the previous one: neither may change what
    // an item reads as.
    const std::string longNote(1500, 'n');
    const char *party
        = R"("party": [{"buddy_id": "b1", "role": "buddy", "name": "Bram", "validation_status": "confirmed"}])";
    // The order matters, as each item is meant to meet what the one before it left behind. Item 1
    // repeats the lists of item 0 while its note grows from 5 to 1500 characters. Item 2 changes
    // the list, item 3 has none. Items 4 and 5 differ in JSON, [7, null] against ["7", "null"],
    // but read as the same ids. Item 6 has empty lists.
    const std::vector<std::string> members = {
        std::string(R"("buddy_ids": ["b1", "b2"], "buddy_names": ["Bram", "Chloé"], "notes": "short", )") + party,
        std::string(R"("buddy_ids": ["b1", "b2"], "buddy_names": ["Bram", "Chloé"], "notes": ")") + longNote + R"(", )"
            + party,
        R"("buddy_ids": ["b3"], "party": null, "confirmed_roles": ["buddy"], "site_name": "Ägypten Süd")",
        R"("notes": "no lists at all")",
        R"("buddy_ids": [7, null], "confirmed_roles": ["buddy"], "party": [{"buddy_id": 4, "role": "guide"}, 3])",
        R"("buddy_ids": ["7", "null"], "confirmed_roles": ["buddy"], "party": [{"buddy_id": 4, "role": "guide"}])",
        R"("buddy_ids": [], "party": [])",
    };
    bj::array items;
    std::vector<bj::object> alone;
    for (size_t i = 0; i < members.size(); ++i) {
        bj::object item = summary(members[i].c_str());
        // Replaces the d1 of the base, so the ids run from d0 to d6 and a mix-up between items
        // would show.
        item["id"] = "d" + std::to_string(i);
        alone.push_back(item);
        items.push_back(item);
    }
    // Serialized to bytes so that the page goes through the reader that takes raw text, while the
    // single items are read from parsed objects.
    const QByteArray answer = json::serialize(bj::object{{"items", items}});
    const DiveListResult page = DiveListResult::fromJson(answer);
    ASSERT_EQ(page.items.size(), qsizetype(alone.size()));
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(page.items[qsizetype(i)], DiveListItem::fromJson(alone[i])) << "item " << i;
    // Compared with the source text and not with another parse, which would miss an error shared
    // by both readers.
    EXPECT_EQ(page.items[1].notes, QString::fromStdString(longNote));
    // Item 2 before it has a buddy list, which must not carry over to an item that names none.
    EXPECT_TRUE(page.items[3].buddyIds.isEmpty());
    EXPECT_TRUE(page.items[3].party.isEmpty());
    EXPECT_EQ(page.items[4].buddyIds, texts({"7", "null"}));

    // A party that is no list fails the answer, after an item with a party too.
    const QByteArray broken
        = json::serialize(bj::object{{"items", bj::array{summary(party), summary(R"("party": 5)")}}});
    EXPECT_THROW(DiveListResult::fromJson(broken), json::JsonTypeError);
}

TEST(DivePreview, RequiresItsCountsAndTruncatesDurations)
{
    const DivePreview preview = DivePreview::fromJson(json::parseObject(R"({
        "number": 12, "day_index": 2, "day_total": 3, "last_duration_s": 40.7, "last_stop_time_s": 180,
        "last_site_id": 5, "overlap_dive_id": "d9", "overlap_started_at": "garbage",
        "previous_ended_at": "2024-05-01T09:30:00Z", "last_site_lat": 12})"));
    EXPECT_EQ(preview.number, 12);
    // This duration accepts a fraction and cuts it, so 40.7 gives 40 and not 41. Counts such as
    // number refuse one.
    EXPECT_EQ(preview.lastDurationS, 40);
    EXPECT_EQ(preview.lastStopTimeS, 180);
    EXPECT_EQ(preview.lastSiteId, QStringLiteral("5"));
    EXPECT_EQ(preview.overlapDiveId, QStringLiteral("d9"));
    EXPECT_EQ(preview.overlapStartedAt, std::nullopt) << "an unreadable optional instant is none";
    EXPECT_TRUE(preview.previousEndedAt.has_value());
    EXPECT_EQ(preview.lastSiteLat, 12.0);

    // The first text lacks day_total, the second writes number with a fraction, and the third has
    // a number where an instant belongs. That last one throws even though unreadable text in such
    // a field is tolerated.
    for (const char *broken : {R"({"number": 1, "day_index": 1})", R"({"number": 1.0, "day_index": 1, "day_total": 1})",
             R"({"number": 1, "day_index": 1, "day_total": 1, "previous_ended_at": 5})"}) {
        EXPECT_THROW(DivePreview::fromJson(json::parseObject(broken)), json::JsonTypeError) << broken;
    }
    // A preview built without JSON starts at 1 for all three counts, although fromJson refuses to
    // fill in a missing one.
    const DivePreview start;
    EXPECT_EQ(start.number, 1);
    EXPECT_EQ(start.dayIndex, 1);
    EXPECT_EQ(start.dayTotal, 1);
}

TEST(DiveMediaUsage, ReadsEitherAnswer)
{
    // An answer without either member is read as zero media and zero bytes.
    EXPECT_EQ(DiveMediaUsage::fromDeletionJson(json::parseObject("{}")), DiveMediaUsage{});
    // The two answers name the same pair differently, deleted_media and freed_bytes here, count
    // and bytes below. A fractional byte count is cut: 1024.9 gives 1024.
    EXPECT_EQ(DiveMediaUsage::fromDeletionJson(json::parseObject(R"({"deleted_media": 3, "freed_bytes": 1024.9})")),
        (DiveMediaUsage{3, 1024}));
    EXPECT_EQ(
        DiveMediaUsage::fromUsageJson(json::parseObject(R"({"count": 2, "bytes": 10})")), (DiveMediaUsage{2, 10}));
    EXPECT_THROW(DiveMediaUsage::fromUsageJson(json::parseObject(R"({"count": "2"})")), json::JsonTypeError);
}
