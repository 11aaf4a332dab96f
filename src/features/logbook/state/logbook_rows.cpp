/*
 * Filters, sorts and words the records of four lists: sites, dive centres, buddies and groups. The
 * visible functions share one path: the query is trimmed and lower-cased once, matching records
 * are copied in their given order, and sortByName orders the copy, so the input list stays
 * untouched. The subtitle functions collect the parts that are filled in and join them with kDot.
 * No state is kept between calls.
 */
#include "features/logbook/state/logbook_rows.h"

#include "data/countries.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <algorithm>

namespace logbook_rows {

namespace {

const QString kDot = QStringLiteral(" · ");

QString lowered(const QString &query)
{
    return query.trimmed().toLower();
}

QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// Stricter than a test for empty: text of spaces alone counts as missing.
bool present(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

// By lower-cased name; ties keep the order they came in.
template <typename Record> void sortByName(QList<Record> &records, bool ascending)
{
    // Descending swaps the operands instead of negating the test, which keeps a valid strict
    // ordering, and equal names stay in their incoming order both ways. The comparison goes by
    // character code, not by language rules, so "émile" comes after "zoe".
    std::stable_sort(records.begin(), records.end(), [ascending](const Record &a, const Record &b) {
        const QString left = a.name.toLower();
        const QString right = b.name.toLower();
        return ascending ? left < right : right < left;
    });
}

QString divesText(qint64 count)
{
    return diveCountText(count);
}

} // namespace

QList<UserSite> visibleSites(const QList<UserSite> &sites, const QString &query, bool ascending)
{
    const QString text = lowered(query);
    QList<UserSite> out;
    for (const UserSite &site : sites) {
        // A query that is empty after trimming lets every site through. The country test comes
        // last and runs only when name and region did not match.
        if (text.isEmpty() || site.name.toLower().contains(text) || textOf(site.region).toLower().contains(text)
            || (site.countryCode && countryCodeMatchesQuery(*site.countryCode, text)))
            out.append(site);
    }
    sortByName(out, ascending);
    return out;
}

QString siteSubtitle(const UserSite &site)
{
    QStringList parts;
    if (!textOf(site.region).isEmpty())
        parts.append(*site.region);
    parts.append(divesText(site.diveCount));
    return parts.join(kDot);
}

// The text has to be lower-cased by the caller, because the joined fields are. Joining with spaces
// lets a query run from one field into the next: "reef utrecht" finds a centre named "Blue Reef"
// in Utrecht. An absent field leaves two spaces in a row, and such a query does not match across
// them.
bool schoolMatches(const DiveSchool &school, const QString &text)
{
    const QString joined = QStringList{school.name, textOf(school.city), textOf(school.country),
        textOf(school.agencyNumber), textOf(school.email)}
                               .join(QLatin1Char(' '))
                               .toLower();
    if (joined.contains(text))
        return true;
    // The address takes part only here, as a source for the country; its own words are not
    // searched.
    const std::optional<QString> code = countryCodeFromText(textOf(school.country), textOf(school.address));
    return code && countryCodeMatchesQuery(*code, text);
}

QList<DiveSchool> visibleSchools(const QList<DiveSchool> &schools, const QString &query, bool ascending)
{
    const QString text = lowered(query);
    QList<DiveSchool> out;
    for (const DiveSchool &school : schools) {
        if (text.isEmpty() || schoolMatches(school, text))
            out.append(school);
    }
    sortByName(out, ascending);
    return out;
}

QString schoolSubtitle(const DiveSchool &school)
{
    QStringList parts;
    if (present(school.city))
        parts.append(school.city->trimmed());
    if (present(school.country)) {
        // Centres are saved with the country's code: shown by its name.
        const QString stored = school.country->trimmed();
        // Only text of two characters is tried as a code. An unknown code, or a country written
        // out in full, is shown as stored.
        const WorldCountry *country = stored.size() == 2 ? countryByCode(stored) : nullptr;
        parts.append(country ? country->name() : stored);
    }
    parts.append(divesText(school.diveCount));
    // The price depends on the amount alone; a missing currency is passed on as empty text.
    if (school.lastPriceAmount)
        parts.append(formatCurrencyAmount(textOf(school.lastPriceCurrency), *school.lastPriceAmount));
    return parts.join(kDot);
}

QString schoolRating(const DiveSchool &school)
{
    if (!school.rating || *school.rating <= 0)
        return QString();
    return QString::number(*school.rating) + QStringLiteral("/5");
}

// Phone numbers are compared as plain text, so the spacing has to agree: "0612" does not find "06
// 12". As in schoolMatches, the caller lower-cases the text.
bool buddyMatches(const BuddyFiche &buddy, const QString &text)
{
    return QStringList{buddy.name, textOf(buddy.email), textOf(buddy.city), textOf(buddy.country),
        textOf(buddy.certification), textOf(buddy.phone)}
        .join(QLatin1Char(' '))
        .toLower()
        .contains(text);
}

QList<BuddyFiche> visibleBuddies(const QList<BuddyFiche> &buddies, const QString &query, bool ascending)
{
    const QString text = lowered(query);
    QList<BuddyFiche> out;
    for (const BuddyFiche &buddy : buddies) {
        if (text.isEmpty() || buddyMatches(buddy, text))
            out.append(buddy);
    }
    sortByName(out, ascending);
    return out;
}

// An empty id counts as not linked, the same as an absent one.
bool buddyLinked(const BuddyFiche &buddy)
{
    return buddy.linkedUserId && !buddy.linkedUserId->isEmpty();
}

QString buddySubtitle(const BuddyFiche &buddy)
{
    QStringList parts;
    if (buddyLinked(buddy))
        parts.append(UiCopy::t("linkedAccount"));
    // The list holds pointers so the optionals are not copied; its order is the order in the
    // subtitle. One star gives the optional, two give its text.
    for (const std::optional<QString> *value : {&buddy.certification, &buddy.city, &buddy.email}) {
        if (present(*value))
            parts.append(**value);
    }
    return parts.join(kDot);
}

QList<GroupCard> visibleGroups(const QList<GroupCard> &groups, const QString &query, bool ascending)
{
    const QString text = lowered(query);
    QList<GroupCard> out;
    for (const GroupCard &group : groups) {
        // The group's fields are plain strings, so no step for absent values is needed here.
        if (text.isEmpty() || group.name.toLower().contains(text) || group.tagline.toLower().contains(text)
            || group.region.toLower().contains(text))
            out.append(group);
    }
    sortByName(out, ascending);
    return out;
}

QString linkedDiveLines(const QList<DiveListItem> &dives)
{
    QStringList lines;
    // The type is spelled out because 8 is an int and std::min needs both arguments of one type.
    // Fewer than eight dives give fewer lines, none gives empty text.
    for (qsizetype i = 0; i < std::min<qsizetype>(8, dives.size()); ++i) {
        const DiveListItem &dive = dives[i];
        const QString number = dive.number ? QString::number(*dive.number) : QStringLiteral("—");
        // Without a valid start the date stays empty and the line ends after the space: "#12 ".
        const QString date = dive.startedAt.isValid() ? formatDate(dive.startedAt.toLocalTime()) : QString();
        lines.append(QLatin1Char('#') + number + QLatin1Char(' ') + date);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace logbook_rows
