/*
 * Turns the server's JSON for trips, categories, dive schools and buddies into value records, and
 * writes a school back as the body of its form. The records share no state: each reader fills a
 * fresh one, and the copying methods leave the original as it was. A single group and a whole list
 * pass through the same reader, which differs in where it puts the texts. A list is parsed first,
 * then the room for its texts is measured, and then the groups are built. Schools are read and
 * written through one table, which keeps both directions in step.
 */
#include "api/logbook_records.h"

#include "api/answer_arena.h"
#include "api/catalog_group_calls.h"
#include "api/json.h"
#include "api/record_texts.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <boost/json.hpp>

namespace bj = boost::json;

namespace {

// A day ("2023-05-01"); a text that is no day counts as none.
std::optional<QDate> optDay(const bj::object &json, std::string_view key)
{
    // Unlike groupDay, this does not swallow a member of another kind: optString throws and the
    // whole card becomes unreadable.
    const std::optional<QString> text = json::optString(json, key);
    if (!text)
        return std::nullopt;
    // Cutting to ten characters lets a full timestamp count as its day: "2023-05-01T08:30:00"
    // reads as 2023-05-01.
    const QDate day = QDate::fromString(text->left(10), Qt::ISODate);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// A trip's day: its first ten characters as a day. A value that is no
// text, or a text that is no day, gives none rather than failing the group.
std::optional<QDate> groupDay(const bj::object &json, std::string_view key)
{
    const bj::value *value = json::member(json, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QDate day = QDate::fromString(json::toQString(value->get_string()).left(10), Qt::ISODate);
    // The ISO parse also rejects impossible dates: "2023-02-30" gives an invalid day and so none.
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

} // namespace

namespace {

// A group; its texts share texts' block when one is given.
CatalogGroup readGroup(const bj::object &json, const QString &kind, json::RecordTexts *texts)
{
    CatalogGroup group;
    // Both branches must read the same members with the same defaults, or a group would differ by
    // whether it came alone or in a list.
    if (texts) {
        std::optional<QString> id = texts->optId(json::member(json, "id"), "id");
        group.id = id ? std::move(*id) : json::requiredId(json, "id"); // the second fails as a missing id
        group.name = texts->optString(json::member(json, "name"), "name").value_or(QString());
        group.diveIds = texts->textFormList(json::member(json, "dive_ids"), "dive_ids");
    } else {
        group.id = json::requiredId(json, "id");
        group.name = json::stringOr(json, "name");
        group.diveIds = json::textFormList(json, "dive_ids");
    }
    // The kind comes from the caller; a "kind" member in the JSON has no effect.
    group.kind = kind;
    group.locked = json::boolOr(json, "locked", false);
    // These defaults repeat those of the struct, so a group that sends none of the flags has the
    // flags of a fresh CatalogGroup.
    group.printable = json::boolOr(json, "printable", true);
    group.displayed = json::boolOr(json, "displayed", true);
    group.calcStats = json::boolOr(json, "calc_stats", true);
    // A count is an integer: 3.5 makes the group unreadable.
    group.diveCount = json::optInt(json, "dive_count").value_or(0);
    group.startedOn = groupDay(json, "started_on");
    group.endedOn = groupDay(json, "ended_on");
    group.shared = json::boolOr(json, "shared", false);
    return group;
}

} // namespace

CatalogGroup CatalogGroup::fromJson(const bj::object &json, const QString &kind)
{
    return readGroup(json, kind, nullptr);
}

QList<CatalogGroup> readCatalogGroups(const QByteArray &answer, const QString &kind)
{
    // Must outlive items: the pointers collected below point into its parsed value.
    const json::ArenaAnswer parsed(answer);
    const bj::value &value = parsed.value();
    std::vector<const bj::object *> items;
    // The answer may be a bare array or an object with "items". In a bare array an element that is
    // no object is skipped without an error.
    if (const bj::array *list = value.if_array()) {
        items.reserve(list->size());
        for (const bj::value &element : *list) {
            if (const bj::object *object = element.if_object())
                items.push_back(object);
        }
    } else {
        items = json::objectList(json::asObject(value), "items");
    }
    // The texts of every group (its dive ids above all) share one block: a
    // string of its own per text would cost more than the parse. Room for
    // each text and its terminating zero: UTF-8 never has fewer bytes than
    // UTF-16 has units.
    qsizetype room = 0;
    // Dive ids "12" and "345" add 3 + 4 = 7 bytes. Texts of members that readGroup does not read
    // are counted too, so for texts the sum errs on the large side.
    for (const bj::object *item : items) {
        for (const auto &entry : *item) {
            const bj::value &member = entry.value();
            if (member.is_string()) {
                room += qsizetype(member.get_string().size()) + 1;
            } else if (member.is_array()) {
                for (const bj::value &element : member.get_array()) {
                    if (element.is_string())
                        room += qsizetype(element.get_string().size()) + 1;
                }
            }
        }
    }
    json::RecordTexts texts(room);
    QList<CatalogGroup> groups;
    groups.reserve(qsizetype(items.size()));
    for (const bj::object *item : items)
        groups.append(readGroup(*item, kind, &texts));
    return groups;
}

CatalogGroup CatalogGroup::withShared(bool isShared) const
{
    CatalogGroup copy = *this;
    copy.shared = isShared;
    return copy;
}

CatalogGroup CatalogGroup::copyWith(const CatalogGroupChanges &changes) const
{
    CatalogGroup copy = *this;
    // value_or asks whether a value is given, not what it is: locked = false unlocks, and a given
    // empty name replaces the old one.
    copy.name = changes.name.value_or(name);
    copy.locked = changes.locked.value_or(locked);
    copy.printable = changes.printable.value_or(printable);
    copy.displayed = changes.displayed.value_or(displayed);
    copy.calcStats = changes.calcStats.value_or(calcStats);
    if (changes.startedOn)
        copy.startedOn = changes.startedOn;
    if (changes.endedOn)
        copy.endedOn = changes.endedOn;
    copy.shared = changes.shared.value_or(shared);
    return copy;
}

QString jsonDay(const QDate &day)
{
    // Zero padding keeps the width fixed: 7 May 2024 gives "2024-05-07". Needs a valid day, since
    // Qt reports year, month and day 0 for an invalid one.
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

CategoryConvertResult CategoryConvertResult::fromJson(const bj::object &json)
{
    CategoryConvertResult result;
    const bj::object *trip = json::optObject(json, "trip");
    // Without a trip there is no usable result, so this fails the whole answer. A trip that is
    // there follows the rules of a single group, its required id included.
    if (!trip)
        throw json::JsonTypeError("trip is missing");
    result.trip = CatalogGroup::fromJson(*trip, QStringLiteral("trip"));
    result.converted = json::optInt(json, "converted").value_or(0);
    // The results are dropped; the calls count for what they throw. Without them an answer with a
    // member of the wrong kind would be accepted.
    json::optId(json, "category_id");
    json::optString(json, "category_name");
    json::optInt(json, "skipped");
    json::boolOr(json, "clear_category");
    return result;
}

namespace {

// The form members of a school in their fixed order, and their fields.
using SchoolText = std::optional<QString> DiveSchool::*;
// Drives both fromJson and toJson: a new row is read and sent at once, and its place here is its
// place in the output. The null pointer marks rating, whose type does not fit SchoolText; toJson
// would write the rating for any other null row as well.
constexpr std::pair<const char *, SchoolText> kSchoolTexts[] = {
    {"address", &DiveSchool::address},
    {"city", &DiveSchool::city},
    {"country", &DiveSchool::country},
    {"phone", &DiveSchool::phone},
    {"email", &DiveSchool::email},
    {"website", &DiveSchool::website},
    {"notes", &DiveSchool::notes},
    {"rating", nullptr}, // the one integer
    {"agency_number", &DiveSchool::agencyNumber},
    {"parties", &DiveSchool::parties},
    {"video", &DiveSchool::video},
    {"main_language", &DiveSchool::mainLanguage},
    {"shop_type", &DiveSchool::shopType},
    {"tank_filling", &DiveSchool::tankFilling},
    {"camera_rental", &DiveSchool::cameraRental},
    {"second_language", &DiveSchool::secondLanguage},
    {"group_size", &DiveSchool::groupSize},
    {"gear_rental", &DiveSchool::gearRental},
    {"education", &DiveSchool::education},
    {"third_language", &DiveSchool::thirdLanguage},
    {"shop_url", &DiveSchool::shopUrl},
};

} // namespace

DiveSchool DiveSchool::fromJson(const bj::object &json)
{
    DiveSchool school;
    school.id = json::requiredId(json, "id");
    school.name = json::stringOr(json, "name");
    for (const auto &[key, field] : kSchoolTexts) {
        // The rating row has no text field to point at and is read on its own below.
        if (field)
            school.*field = json::optString(json, key);
    }
    school.rating = json::optInt(json, "rating");
    school.lastPriceAmount = json::optNumber(json, "last_price_amount");
    school.lastPriceCurrency = json::optString(json, "last_price_currency");
    school.diveCount = json::optInt(json, "dive_count").value_or(0);
    // "latitude", "longitude", "opening_hours" and "directory" are not kept;
    // a position of any kind is accepted.
    return school;
}

bj::object DiveSchool::toJson() const
{
    bj::object out;
    // One more than the table for the name, which is required in the record and so has no row.
    out.reserve(std::size(kSchoolTexts) + 1);
    out["name"] = json::toJsonString(name);
    for (const auto &[key, field] : kSchoolTexts) {
        // Null is written rather than the key left out, so the set of keys does not depend on the
        // school: one with nothing but a name sends that name and 21 nulls.
        if (!field)
            out[key] = rating ? bj::value(*rating) : bj::value(nullptr);
        else if (const std::optional<QString> &text = this->*field)
            out[key] = json::toJsonString(*text);
        else
            out[key] = nullptr;
    }
    return out;
}

QString DiveSchool::subtitle() const
{
    QStringList parts;
    // Empty parts are skipped to avoid a stray separator: city "Vlissingen", an empty country and
    // 12 dives give "Vlissingen · 12 duiken".
    if (city && !city->isEmpty())
        parts.append(*city);
    if (country && !country->isEmpty())
        parts.append(*country);
    parts.append(diveCountText(diveCount));
    // The amount decides: a price of 0 is still shown, an amount without a currency is formatted
    // with an empty one, and a currency alone adds nothing.
    if (lastPriceAmount)
        parts.append(formatCurrencyAmount(lastPriceCurrency.value_or(QString()), *lastPriceAmount));
    return parts.join(QStringLiteral(" · "));
}

BuddyFiche BuddyFiche::fromJson(const bj::object &json)
{
    BuddyFiche fiche;
    fiche.id = json::requiredId(json, "id");
    fiche.name = json::stringOr(json, "name");
    fiche.email = json::optString(json, "email");
    fiche.phone = json::optString(json, "phone");
    fiche.phoneWork = json::optString(json, "phone_work");
    fiche.certification = json::optString(json, "certification");
    fiche.certNumber = json::optString(json, "cert_number");
    fiche.professionalAgency = json::optString(json, "professional_agency");
    fiche.address = json::optString(json, "address");
    fiche.city = json::optString(json, "city");
    fiche.country = json::optString(json, "country");
    fiche.website = json::optString(json, "website");
    // A text that is no day leaves the birthday unset and keeps the rest of the card.
    fiche.birthday = optDay(json, "birthday");
    fiche.sex = json::optString(json, "sex");
    fiche.linkedUserId = json::optId(json, "linked_user_id");
    fiche.avatarMediaId = json::optId(json, "avatar_media_id");
    return fiche;
}

BuddyFiche BuddyFiche::withAvatar(QByteArray bytes) const
{
    BuddyFiche copy = *this;
    // Moving the by-value argument saves a second copy of the image. Empty bytes still count as a
    // set avatar, since the optional then holds a value.
    copy.avatarBytes = std::move(bytes);
    return copy;
}
