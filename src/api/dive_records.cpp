/*
 * Reads dive summaries, list answers, previews and media counts from JSON, and writes a summary
 * back. DiveListResult::fromJson parses an answer and fills one item after another through
 * readSummary, passing the same SummaryShape along. The shape remembers key order, repeated lists
 * and text size from earlier records, which saves work on the next one. DiveListItem::fromJson
 * takes the same path with a fresh shape. Because the shape points into the parsed JSON, that JSON
 * has to outlive it.
 */
#include "api/dive_records.h"

#include "api/json.h"
#include "api/party_member_reader.h"
#include "api/record_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bj = boost::json;

namespace {

// An absent value leaves no key at all, not a null. emplace does not replace an existing key, so
// with these helpers the first write of a key wins.
void putText(bj::object &out, std::string_view key, const std::optional<QString> &text)
{
    if (text)
        out.emplace(key, json::toJsonString(*text));
}

void putNumber(bj::object &out, std::string_view key, const std::optional<double> &number)
{
    if (number)
        out.emplace(key, *number);
}

void putInt(bj::object &out, std::string_view key, const std::optional<qint64> &number)
{
    if (number)
        out.emplace(key, std::int64_t(*number));
}

// One value per member that readSummary knows. A new member needs a value here, an entry in
// summaryKeys at its sorted place and a case in the switch of readSummary; without the case it
// would be found and then silently ignored.
enum class SummaryKey : unsigned char {
    BuddyIds,
    BuddyNames,
    CategoryId,
    CategoryName,
    ConfirmedRoles,
    CreatedAt,
    DivemasterId,
    DivemasterName,
    DurationS,
    HasProfile,
    HeartCount,
    Hearted,
    Id,
    InstructorId,
    InstructorName,
    Locked,
    LogLevel,
    MaxDepthM,
    Notes,
    Number,
    OwnerId,
    OwnerName,
    Party,
    Pending,
    PhotoUrl,
    Printable,
    SacMlMin,
    SiteCountryCode,
    SiteId,
    SiteLatitude,
    SiteLongitude,
    SiteName,
    StartedAt,
    TripId,
    TripName,
    Visibility,
};

// Ties the JSON spelling to its enum value. In the table below each name views a string literal,
// so the views stay valid for the whole run.
struct SummaryKeyName
{
    std::string_view name;
    SummaryKey key;
};

// Sorted by name, for the binary search of summaryKeyOf.
constexpr SummaryKeyName summaryKeys[] = {
    {"buddy_ids", SummaryKey::BuddyIds},
    {"buddy_names", SummaryKey::BuddyNames},
    {"category_id", SummaryKey::CategoryId},
    {"category_name", SummaryKey::CategoryName},
    {"confirmed_roles", SummaryKey::ConfirmedRoles},
    {"created_at", SummaryKey::CreatedAt},
    {"divemaster_id", SummaryKey::DivemasterId},
    {"divemaster_name", SummaryKey::DivemasterName},
    {"duration_s", SummaryKey::DurationS},
    {"has_profile", SummaryKey::HasProfile},
    {"heart_count", SummaryKey::HeartCount},
    {"hearted", SummaryKey::Hearted},
    {"id", SummaryKey::Id},
    {"instructor_id", SummaryKey::InstructorId},
    {"instructor_name", SummaryKey::InstructorName},
    {"locked", SummaryKey::Locked},
    {"log_level", SummaryKey::LogLevel},
    {"max_depth_m", SummaryKey::MaxDepthM},
    {"notes", SummaryKey::Notes},
    {"number", SummaryKey::Number},
    {"owner_id", SummaryKey::OwnerId},
    {"owner_name", SummaryKey::OwnerName},
    {"party", SummaryKey::Party},
    {"pending", SummaryKey::Pending},
    {"photo_url", SummaryKey::PhotoUrl},
    {"printable", SummaryKey::Printable},
    {"sac_ml_min", SummaryKey::SacMlMin},
    {"site_country_code", SummaryKey::SiteCountryCode},
    {"site_id", SummaryKey::SiteId},
    {"site_latitude", SummaryKey::SiteLatitude},
    {"site_longitude", SummaryKey::SiteLongitude},
    {"site_name", SummaryKey::SiteName},
    {"started_at", SummaryKey::StartedAt},
    {"trip_id", SummaryKey::TripId},
    {"trip_name", SummaryKey::TripName},
    {"visibility", SummaryKey::Visibility},
};
// A misplaced entry would make the binary search miss keys that are in the table; this turns it
// into a compile error. The order goes by character code: "heart_count" comes before "hearted"
// because '_' sorts before 'e'.
static_assert(std::ranges::is_sorted(summaryKeys, {}, &SummaryKeyName::name));

std::optional<SummaryKey> summaryKeyOf(std::string_view name)
{
    const auto found = std::ranges::lower_bound(summaryKeys, name, {}, &SummaryKeyName::name);
    // lower_bound gives the first name that is not less than the one sought, so the hit still has
    // to be compared: "site" lands on "site_country_code" and is refused. A name sorted after
    // "visibility" lands on the end, which must not be dereferenced.
    if (found == std::ranges::end(summaryKeys) || found->name != name)
        return std::nullopt;
    return found->key;
}

// Member names are short: compared in two overlapping words where they fit,
// without a call to memcmp for each of the 36 members of every record.
bool sameName(std::string_view a, std::string_view b)
{
    const size_t n = a.size();
    if (n != b.size())
        return false;
    // Between 8 and 16 bytes, the first and the last 8 cover the whole name: "site_name" with 9 is
    // compared as bytes 0 to 7 and 1 to 8. Below 8 the copies would read out of bounds, and above
    // 16 the middle would go unchecked, so "site_country_code" with 17 takes the plain comparison.
    if (n >= 8 && n <= 16) {
        std::uint64_t a0, a1, b0, b1;
        // memcpy, because the characters need not be aligned for a 64-bit read. Byte order does
        // not matter, as the words are only tested for equality.
        std::memcpy(&a0, a.data(), 8);
        std::memcpy(&b0, b.data(), 8);
        std::memcpy(&a1, a.data() + n - 8, 8);
        std::memcpy(&b1, b.data() + n - 8, 8);
        return a0 == b0 && a1 == b1;
    }
    return a == b;
}

// The members of the records of one list answer come in the same order, so
// the key found at each position of the last record is tried first: one
// comparison instead of a search per member.
class SummaryShape
{
public:
    // The position gives only a guess: the name is compared before the remembered key is used, so
    // a record with other members or another order still gets the right keys. If a record lacks
    // the member that was third before it, the ones that follow move up by one, miss, are searched
    // by name and replace what was remembered.
    std::optional<SummaryKey> keyAt(size_t position, std::string_view name)
    {
        if (position < m_seen.size() && sameName(m_seen[position].name, name))
            return m_seen[position].key;
        const std::optional<SummaryKey> key = summaryKeyOf(name);
        // readSummary counts positions up from 0 one by one, so this adds a single slot at a time.
        if (position >= m_seen.size())
            m_seen.resize(position + 1);
        // The name is copied because the view belongs to the JSON. A name that is not in the table
        // is stored too, with an empty key, so it also skips the search in the next record.
        m_seen[position] = {std::string(name), key};
        return key;
    }

    // A list member read as the previous record read it when it is the same
    // JSON (the buddies, roles and party of the dives of one trip mostly are):
    // the lists are shared instead of built, one allocation less each.
    template <typename T> struct Previous
    {
        // Not owned: points into the JSON of an earlier record, which must live as long as the
        // shape. nullptr until the first list is read.
        const bj::value *json = nullptr;
        T read;
    };
    // Compares the JSON by content, not by address. On a match the earlier result is returned and
    // read does not run, so read must depend on nothing but this JSON value.
    template <typename T, typename Read> T sameOrRead(Previous<T> &previous, const bj::value &json, Read read)
    {
        if (previous.json && *previous.json == json)
            return previous.read;
        // Runs before previous is touched, so an exception leaves the old pair of JSON and result
        // matching.
        T fresh = read();
        previous = {&json, fresh};
        return fresh;
    }
    // The block for the next record's texts: the room the previous one used
    // and a margin (none yet: the first record is measured).
    std::optional<qsizetype> textRoom;
    // One memory per member, so that a list is compared with the same member of an earlier record
    // and not with another list.
    Previous<QStringList> buddyIds;
    Previous<QStringList> buddyNames;
    Previous<QStringList> confirmedRoles;
    Previous<QList<PartyMember>> party;

private:
    struct Seen
    {
        std::string name;
        // Empty for a name that summaryKeys does not have.
        std::optional<SummaryKey> key;
    };
    std::vector<Seen> m_seen;
};

// The member's list, or nullptr when it is null; JsonTypeError when it is no
// list, as every reader of lists answers.
const bj::array *listOrNone(const bj::value *value, std::string_view key)
{
    // value is dereferenced unchecked, so it must point to a JSON value. For the party, null and
    // [] both end as an empty list.
    if (value->is_null())
        return nullptr;
    if (!value->is_array())
        throw json::JsonTypeError("JSON member '" + std::string(key) + "' is not a list");
    return &value->get_array();
}

// Reads json into dive, a default summary (in place: a summary is large, and a
// list of thousands would otherwise move each one into the list).
void readSummary(const bj::object &json, SummaryShape &shape, DiveListItem &dive);

} // namespace

// The shape starts empty, so a single summary is read without any reuse. As in a list, a missing
// id or start ends in an exception.
DiveListItem DiveListItem::fromJson(const bj::object &json)
{
    SummaryShape shape;
    DiveListItem dive;
    readSummary(json, shape, dive);
    return dive;
}

namespace {

void readSummary(const bj::object &json, SummaryShape &shape, DiveListItem &dive)
{
    // One walk over the members: lists of thousands of dives are read on every
    // logbook page, and looking up each of the 36 keys by name costs more than
    // reading the values.
    // The record's texts share one block: a dozen texts per dive would
    // otherwise be a dozen allocations (and frees) each.
    std::optional<json::RecordTexts> block;
    // The first record has no predecessor, so its block is set up from the JSON itself; later ones
    // use the room noted at the end of the previous call. The optional lets either constructor
    // build the block in place.
    if (shape.textRoom)
        block.emplace(*shape.textRoom);
    else
        block.emplace(json);
    json::RecordTexts &texts = *block;
    bool hasId = false;
    bool hasStart = false;
    size_t position = 0;
    for (const auto &entry : json) {
        // The position also counts unknown members, since the shape remembers them by place.
        // Counting only known ones would shift the guesses.
        const std::optional<SummaryKey> which = shape.keyAt(position++, entry.key());
        if (!which)
            continue;
        const std::string_view key = entry.key();
        const bj::value *v = &entry.value();
        switch (*which) {
        case SummaryKey::Id:
            // hasId is set only when a value was read, so an id without one ends in the exception
            // after the loop.
            if (std::optional<QString> id = texts.optId(v, key)) {
                dive.id = std::move(*id);
                hasId = true;
            }
            break;
        case SummaryKey::StartedAt:
            // Null counts as missing and is reported after the loop. A value that is there but
            // gives no instant is refused at once, with a message of its own.
            if (!v->is_null()) {
                std::optional<QDateTime> start = json::optInstant(v, key);
                if (!start)
                    throw json::JsonTypeError("JSON member 'started_at' is not an ISO-8601 instant");
                dive.startedAt = *start;
                hasStart = true;
            }
            break;
        case SummaryKey::Number:
            dive.number = json::optInt(v, key);
            break;
        case SummaryKey::DurationS:
            dive.durationS = json::optInt(v, key);
            break;
        case SummaryKey::SiteId:
            dive.siteId = texts.optId(v, key);
            break;
        case SummaryKey::SiteName:
            dive.siteName = texts.optString(v, key);
            break;
        case SummaryKey::SiteCountryCode:
            dive.siteCountryCode = texts.optString(v, key);
            break;
        case SummaryKey::SiteLatitude:
            dive.siteLatitude = json::optLatitude(v, key);
            break;
        case SummaryKey::SiteLongitude:
            dive.siteLongitude = json::optLongitude(v, key);
            break;
        case SummaryKey::PhotoUrl:
            dive.photoUrl = texts.optString(v, key);
            break;
        case SummaryKey::MaxDepthM:
            dive.maxDepthM = json::optNumber(v, key);
            break;
        case SummaryKey::HasProfile:
            dive.hasProfile = json::boolOr(v, key);
            break;
        case SummaryKey::LogLevel:
            // Replaced only when a text was read, so the item keeps its default log level
            // otherwise. Visibility works the same way.
            if (std::optional<QString> level = texts.optString(v, key))
                dive.logLevel = std::move(*level);
            break;
        case SummaryKey::Notes:
            dive.notes = texts.optString(v, key);
            break;
        case SummaryKey::SacMlMin:
            dive.sacMlMin = json::optInt(v, key);
            break;
        case SummaryKey::Visibility:
            if (std::optional<QString> visibility = texts.optString(v, key))
                dive.visibility = std::move(*visibility);
            break;
        case SummaryKey::CreatedAt:
            // Unlike started_at, a created_at that gives no instant just stays empty and does not
            // fail the record.
            dive.createdAt = json::optInstant(v, key);
            break;
        case SummaryKey::OwnerName:
            dive.ownerName = texts.optString(v, key);
            break;
        case SummaryKey::BuddyIds:
            // The texts are taken from the block only when the list differs from the remembered
            // one. The same holds for the other three lists read through the shape.
            dive.buddyIds = shape.sameOrRead(shape.buddyIds, *v, [&] { return texts.textFormList(v, key); });
            break;
        case SummaryKey::BuddyNames:
            dive.buddyNames = shape.sameOrRead(shape.buddyNames, *v, [&] { return texts.textFormList(v, key); });
            break;
        case SummaryKey::InstructorId:
            dive.instructorId = texts.textForm(v);
            break;
        case SummaryKey::InstructorName:
            dive.instructorName = texts.optString(v, key);
            break;
        case SummaryKey::DivemasterId:
            dive.divemasterId = texts.textForm(v);
            break;
        case SummaryKey::DivemasterName:
            dive.divemasterName = texts.optString(v, key);
            break;
        case SummaryKey::Locked:
            dive.locked = json::boolOr(v, key);
            break;
        case SummaryKey::Printable:
            // The fallback is true here, so a dive counts as printable unless the answer says
            // otherwise.
            dive.printable = json::boolOr(v, key, true);
            break;
        case SummaryKey::Party:
            dive.party = shape.sameOrRead(shape.party, *v, [&] {
                QList<PartyMember> party;
                // Walked in place: a list of pointers per dive would be one
                // more allocation per record.
                if (const bj::array *members = listOrNone(v, key)) {
                    party.reserve(qsizetype(members->size()));
                    for (const bj::value &member : *members) {
                        // Elements that are no object are skipped, so the party can be shorter
                        // than the room reserved for it.
                        if (member.is_object())
                            party.append(readPartyMember(member.get_object(), texts));
                    }
                }
                return party;
            });
            break;
        case SummaryKey::ConfirmedRoles:
            dive.confirmedRoles
                = shape.sameOrRead(shape.confirmedRoles, *v, [&] { return texts.textFormList(v, key); });
            break;
        case SummaryKey::CategoryId:
            dive.categoryId = texts.textForm(v);
            break;
        case SummaryKey::CategoryName:
            dive.categoryName = texts.optString(v, key);
            break;
        case SummaryKey::TripId:
            dive.tripId = texts.textForm(v);
            break;
        case SummaryKey::TripName:
            dive.tripName = texts.optString(v, key);
            break;
        case SummaryKey::Pending:
            dive.pending = json::boolOr(v, key);
            break;
        case SummaryKey::HeartCount:
            dive.heartCount = json::optInt(v, key).value_or(0);
            break;
        case SummaryKey::Hearted:
            dive.hearted = json::boolOr(v, key);
            break;
        case SummaryKey::OwnerId:
            dive.ownerId = texts.textForm(v);
            break;
        }
    }
    // What this record used plus an eighth and 32: 400 gives 400 + 50 + 32 = 482. The fixed part
    // keeps a margin for records with few texts, where the division gives 0.
    shape.textRoom = texts.used() + texts.used() / 8 + 32;
    // Checked after the walk because members may come in any order. On an exception dive is half
    // filled, so a caller must not go on using it.
    if (!hasId)
        throw json::JsonTypeError("JSON member 'id' is missing");
    if (!hasStart)
        throw json::JsonTypeError("JSON member 'started_at' is missing");
}

} // namespace

// Flags, text lists, log_level, visibility and heart_count are written on every call, even when
// false, empty or 0; optional values only when present. Keys have to match summaryKeys, or
// readSummary would skip them as unknown.
bj::object DiveListItem::toJson() const
{
    bj::object out;
    out.reserve(36);
    out.emplace("id", json::toJsonString(id));
    out.emplace("started_at", json::instantText(startedAt));
    putInt(out, "number", number);
    putInt(out, "duration_s", durationS);
    putText(out, "site_id", siteId);
    putText(out, "site_name", siteName);
    putText(out, "site_country_code", siteCountryCode);
    putNumber(out, "site_latitude", siteLatitude);
    putNumber(out, "site_longitude", siteLongitude);
    putText(out, "photo_url", photoUrl);
    putNumber(out, "max_depth_m", maxDepthM);
    out.emplace("has_profile", hasProfile);
    out.emplace("log_level", json::toJsonString(logLevel));
    putText(out, "notes", notes);
    putInt(out, "sac_ml_min", sacMlMin);
    out.emplace("visibility", json::toJsonString(visibility));
    if (createdAt)
        out.emplace("created_at", json::instantText(*createdAt));
    putText(out, "owner_name", ownerName);
    out.emplace("buddy_ids", json::toJsonTextArray(buddyIds));
    out.emplace("buddy_names", json::toJsonTextArray(buddyNames));
    putText(out, "instructor_id", instructorId);
    putText(out, "instructor_name", instructorName);
    putText(out, "divemaster_id", divemasterId);
    putText(out, "divemaster_name", divemasterName);
    out.emplace("locked", locked);
    out.emplace("printable", printable);
    out.emplace("confirmed_roles", json::toJsonTextArray(confirmedRoles));
    putText(out, "category_id", categoryId);
    putText(out, "category_name", categoryName);
    putText(out, "trip_id", tripId);
    putText(out, "trip_name", tripName);
    out.emplace("pending", pending);
    out.emplace("heart_count", std::int64_t(heartCount));
    out.emplace("hearted", hearted);
    putText(out, "owner_id", ownerId);
    return out;
}

// Changes a copy and leaves this item as it is. Qt strings and lists share their data until one
// side is changed, so the copy does not duplicate the texts.
DiveListItem DiveListItem::withPending(bool isPending) const
{
    DiveListItem copy = *this;
    copy.pending = isPending;
    return copy;
}

// Sets count and flag together. The count is taken as given: the caller has to include its own
// heart in it.
DiveListItem DiveListItem::withHeart(qint64 count, bool isHearted) const
{
    DiveListItem copy = *this;
    copy.heartCount = count;
    copy.hearted = isHearted;
    return copy;
}

// Lays only the present fields over a copy, so a catalog can replace values but not clear them. Id
// and name are tested separately: with only a tripId given, the copy keeps the old tripName.
DiveListItem DiveListItem::withCatalog(const Catalog &catalog) const
{
    DiveListItem copy = *this;
    if (catalog.categoryId)
        copy.categoryId = catalog.categoryId;
    if (catalog.categoryName)
        copy.categoryName = catalog.categoryName;
    if (catalog.tripId)
        copy.tripId = catalog.tripId;
    if (catalog.tripName)
        copy.tripName = catalog.tripName;
    return copy;
}

// Roles named by the answer win, and the party is used only when there are none. Order and
// duplicates are kept: two confirmed buddies and an unconfirmed instructor give "buddy", "buddy".
QStringList DiveListItem::validatedRoles() const
{
    if (!confirmedRoles.isEmpty())
        return confirmedRoles;
    QStringList roles;
    for (const PartyMember &member : party) {
        if (member.isConfirmed())
            roles.append(member.role);
    }
    return roles;
}

DiveListResult DiveListResult::fromJson(const QByteArray &answer)
{
    // The whole answer in one arena that is dropped at once: a long list
    // otherwise spends as much time allocating and freeing its many small
    // values as reading them.
    bj::monotonic_resource arena(size_t(answer.size()) * 2);
    boost::system::error_code ec;
    // value takes its memory from the arena, so the arena must be declared before it and be
    // destroyed after it.
    const bj::value value = bj::parse(bj::string_view(answer.constData(), size_t(answer.size())), ec, &arena);
    if (ec)
        throw json::JsonTypeError("answer is not JSON: " + ec.message());
    // The result is returned after value and arena are gone, so no item may refer to the parsed
    // JSON.
    return fromJson(json::asObject(value));
}

DiveListResult DiveListResult::fromJson(const bj::object &json)
{
    DiveListResult result;
    const std::vector<const bj::object *> items = json::objectList(json, "items");
    // With the room set aside first, adding items does not move those already read.
    result.items.reserve(qsizetype(items.size()));
    // One shape for all items of this answer. It ends with this call, while json is still alive,
    // so its pointers do not dangle.
    SummaryShape shape;
    // emplaceBack adds a default item and readSummary fills it in place. One unreadable item fails
    // the whole list: the exception drops the local result together with its half-filled last
    // item.
    for (const bj::object *item : items)
        readSummary(*item, shape, result.items.emplaceBack());
    // Follows the loop because the fallback is the number of items read. 50 items with a total of
    // 1200 give total 1200 and served 50; without a total both are 50.
    result.total = json::optInt(json, "total").value_or(result.items.size());
    result.served = result.items.size();
    return result;
}

// Only the three counters are required. The other fields are read as optionals, so a preview
// without an earlier or overlapping dive is still readable.
DivePreview DivePreview::fromJson(const bj::object &json)
{
    auto required = [&json](std::string_view key) {
        std::optional<qint64> value = json::optInt(json, key);
        // Tests presence, not the value, so a counter of 0 passes.
        if (!value)
            throw json::JsonTypeError("JSON member '" + std::string(key) + "' is missing");
        return *value;
    };
    DivePreview preview;
    preview.number = required("number");
    preview.dayIndex = required("day_index");
    preview.dayTotal = required("day_total");
    preview.previousEndedAt = json::optInstant(json, "previous_ended_at");
    preview.lastCategoryId = json::optId(json, "last_category_id");
    preview.lastCategoryName = json::optString(json, "last_category_name");
    preview.lastTripId = json::optId(json, "last_trip_id");
    preview.lastTripName = json::optString(json, "last_trip_name");
    preview.lastSiteId = json::optId(json, "last_site_id");
    preview.lastSiteName = json::optString(json, "last_site_name");
    preview.lastSiteLat = json::optLatitude(json, "last_site_lat");
    preview.lastSiteLon = json::optLongitude(json, "last_site_lon");
    preview.lastOperatorId = json::optId(json, "last_operator_id");
    preview.lastOperatorName = json::optString(json, "last_operator_name");
    preview.lastMaxDepthM = json::optNumber(json, "last_max_depth_m");
    preview.lastMeanDepthM = json::optNumber(json, "last_mean_depth_m");
    preview.lastDurationS = json::optTruncatedInt(json, "last_duration_s");
    preview.lastStopTimeS = json::optTruncatedInt(json, "last_stop_time_s");
    preview.lastComputerSource = json::optString(json, "last_computer_source");
    preview.lastComputerModel = json::optString(json, "last_computer_model");
    preview.lastComputerSerial = json::optString(json, "last_computer_serial");
    preview.overlapDiveId = json::optId(json, "overlap_dive_id");
    preview.overlapNumber = json::optInt(json, "overlap_number");
    preview.overlapStartedAt = json::optInstant(json, "overlap_started_at");
    return preview;
}

// The braces fill the struct by position, the number of media first and the bytes second, so its
// member order matters. A missing number reads as 0 and does not fail the answer.
DiveMediaUsage DiveMediaUsage::fromDeletionJson(const bj::object &json)
{
    return {json::optTruncatedInt(json, "deleted_media").value_or(0),
        json::optTruncatedInt(json, "freed_bytes").value_or(0)};
}

// The same pair under other key names: {"count": 3, "bytes": 4096} gives 3 and 4096. Reading a
// deletion answer here would give two zeros, as its keys are not looked up.
DiveMediaUsage DiveMediaUsage::fromUsageJson(const bj::object &json)
{
    return {json::optTruncatedInt(json, "count").value_or(0), json::optTruncatedInt(json, "bytes").value_or(0)};
}
