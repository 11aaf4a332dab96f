/*
 * Searches the dives by free text and returns the matches in order of time. setData stores the
 * lists and marks the index stale; ensureIndex rebuilds it at the next search, with one normalised
 * line of words per dive, the normalised group names and the order by start. A search then goes
 * through prepare, which reads the query once, and matchesPrepared, which tests one dive against
 * it. The index lists are parallel to the stored lists by position, so they are valid only for the
 * data they were built from.
 */
#include "features/logbook/state/logbook_search.h"

#include "data/checked_round.h"
#include "data/countries.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

bool hasSearchText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Minutes of a duration, half away from zero.
qint64 minutesOf(qint64 seconds)
{
    // Used for the indexed words as well as for the minutes test, so both agree on the number: 150
    // s is 2.5 minutes and counts as 3.
    return clampedRound<qint64>(double(seconds) / 60.0);
}

// The indexed words contain translated labels and formatted dates, so a change of either the
// language or the date locale has to make the index stale.
QString languageKey()
{
    return UiCopy::boundLanguage() + QLatin1Char('/') + dateLocaleName();
}

} // namespace

// One query, taken apart once per search so that the work is not repeated for each dive.
struct LogbookSearch::Query
{
    QString raw; // trimmed and lower-cased, as the country rule reads it
    QString folded;
    QSet<QString> groupIds; // trips and categories the query names
    QSet<QString> groupDiveIds;
    // Mutable because matchesPrepared gets the query as const and still stores answers here; dives
    // in the same country then cost one country match together.
    mutable QHash<QString, bool> countries; // per country code, filled as met
    std::optional<int> year;
    // The form flag and the value are separate: the query can look like a depth while its number
    // cannot be read, and then the depth test matches no dive. The minutes pair works the same
    // way.
    bool depthForm = false;
    std::optional<double> depth;
    bool minutesForm = false;
    std::optional<qint64> minutes;
};

// Applied to the query, the group names and the words alike, so that case and spacing do not
// matter: "  Blue   Hole " becomes "blue hole".
QString LogbookSearch::norm(const QString &text)
{
    return text.toLower().simplified();
}

// Only the flag is cleared; the rebuild waits for the next search, so several calls in a row cost
// one rebuild.
void LogbookSearch::setData(QList<DiveListItem> dives, QList<CatalogGroup> catalog, QList<BuddyFiche> buddies)
{
    m_dives = std::move(dives);
    m_catalog = std::move(catalog);
    m_buddies = std::move(buddies);
    m_indexed = false;
}

// Terms follow the order of the dive's buddy ids. An id without a card adds nothing, and cards
// that share an id all add their terms.
QStringList LogbookSearch::buddySearchTerms(const DiveListItem &dive) const
{
    QStringList terms;
    for (const QString &id : dive.buddyIds) {
        for (const BuddyFiche &fiche : m_buddies) {
            if (fiche.id != id)
                continue;
            terms.append(fiche.name);
            if (hasSearchText(fiche.email))
                terms.append(*fiche.email);
            if (hasSearchText(fiche.city))
                terms.append(*fiche.city);
        }
    }
    return terms;
}

// The first group with the id decides, even when its name is empty; the result then holds empty
// text and is not absent.
std::optional<QString> LogbookSearch::tripNameFor(const DiveListItem &dive) const
{
    if (dive.tripName) {
        const QString own = dive.tripName->trimmed();
        if (!own.isEmpty())
            return own;
    }
    if (dive.tripId) {
        for (const CatalogGroup &group : m_catalog) {
            if (group.id == *dive.tripId)
                return group.name;
        }
    }
    return std::nullopt;
}

std::optional<QString> LogbookSearch::categoryNameFor(const DiveListItem &dive) const
{
    if (dive.categoryName) {
        const QString own = dive.categoryName->trimmed();
        if (!own.isEmpty())
            return own;
    }
    if (dive.categoryId) {
        for (const CatalogGroup &group : m_catalog) {
            if (group.id == *dive.categoryId)
                return group.name;
        }
    }
    return std::nullopt;
}

// The words are joined into one line and searched as a substring, so a query may match part of a
// word or run over two neighbouring ones.
QString LogbookSearch::searchWords(const DiveListItem &dive) const
{
    QStringList words;
    words.append(dive.siteName.value_or(QString()));
    if (dive.number) {
        words.append(QString::number(*dive.number));
        words.append(QLatin1Char('#') + QString::number(*dive.number));
    }
    // Local time, as in the year test of matchesPrepared, so a dive near midnight falls on the
    // same date and year in both.
    const QDateTime local = dive.startedAt.toLocalTime();
    words.append(formatDate(local));
    words.append(local.date().toString(QStringLiteral("yyyy-MM-dd")));
    words.append(QString::number(local.date().year()));
    words.append(dive.notes.value_or(QString()));
    const std::optional<QString> category = categoryNameFor(dive);
    const std::optional<QString> trip = tripNameFor(dive);
    words.append(category.value_or(QString()));
    words.append(trip.value_or(QString()));
    // Fixed words that do not follow the language: typing "categorie" or "trip" finds the dives
    // that have one.
    if (category)
        words.append(QStringLiteral("categorie"));
    if (trip)
        words.append(QStringLiteral("trip"));
    words.append(dive.buddyNames);
    words.append(buddySearchTerms(dive));
    words.append(dive.instructorName.value_or(QString()));
    words.append(dive.divemasterName.value_or(QString()));
    if (dive.instructorName)
        words.append(UiCopy::t("validationInstructor"));
    if (dive.divemasterName)
        words.append(UiCopy::t("validationDm"));
    // A depth that is not finite would put text such as "nan" among the words. A depth of 18.4
    // gives "18m" and "18 m", besides the two forms from formatDepth.
    if (dive.maxDepthM && std::isfinite(*dive.maxDepthM)) {
        const QString whole = QString::number(std::round(*dive.maxDepthM), 'f', 0);
        words.append(whole + QLatin1Char('m'));
        words.append(whole + QStringLiteral(" m"));
        words.append(formatDepth(*dive.maxDepthM, false));
        words.append(formatDepth(*dive.maxDepthM, true));
    }
    if (dive.durationS) {
        // 2730 s is 45.5 minutes and gives "46 min" and "46min".
        const QString minutes = QString::number(minutesOf(*dive.durationS));
        words.append(minutes + QStringLiteral(" min"));
        words.append(minutes + QStringLiteral("min"));
    }
    return norm(words.join(QLatin1Char(' ')));
}

// Does nothing while the data and the language are unchanged, so the public searches can call it
// first each time at little cost.
void LogbookSearch::ensureIndex() const
{
    const QString language = languageKey();
    if (m_indexed && language == m_indexLanguage)
        return;
    m_indexLanguage = language;
    m_buddiesById.clear();
    for (qsizetype i = 0; i < m_buddies.size(); ++i)
        m_buddiesById[m_buddies[i].id].append(i);
    m_words.clear();
    m_words.reserve(m_dives.size());
    // Position i here belongs to m_dives[i]; matchEach and visible rely on that.
    for (const DiveListItem &dive : m_dives)
        m_words.append(searchWords(dive));
    m_foldedGroupNames.clear();
    for (const CatalogGroup &group : m_catalog)
        m_foldedGroupNames.append(norm(group.name));

    QList<qint64> starts;
    starts.reserve(m_dives.size());
    for (const DiveListItem &dive : m_dives)
        starts.append(dive.startedAt.isValid() ? dive.startedAt.toMSecsSinceEpoch() : 0);
    m_oldestFirst.resize(m_dives.size());
    for (qsizetype i = 0; i < m_dives.size(); ++i)
        m_oldestFirst[i] = i;
    // Ties go by id, which gives one fixed order for dives that start at the same instant; invalid
    // starts were set to 0 above.
    std::sort(m_oldestFirst.begin(), m_oldestFirst.end(), [&](qsizetype a, qsizetype b) {
        if (starts[a] != starts[b])
            return starts[a] < starts[b];
        return m_dives[a].id < m_dives[b].id;
    });
    // Set at the end, once the lists above are complete.
    m_indexed = true;
}

LogbookSearch::Query LogbookSearch::prepare(const QString &query) const
{
    // Static, so the patterns are built on the first call and reused. They are anchored at both
    // ends: "2023" is a year, "18,5 m" a depth and "45min" a duration, while "dive 2023" is none
    // of them.
    static const QRegularExpression yearForm(QStringLiteral("^(19|20)\\d{2}$"));
    static const QRegularExpression depthForm(QStringLiteral("^(\\d+(?:[.,]\\d+)?)\\s*m(?:eter|eters)?$"));
    static const QRegularExpression minutesForm(QStringLiteral("^(\\d+)\\s*min(?:uut|uten)?$"));

    Query q;
    q.raw = query;
    q.folded = norm(query);
    // Must come before the group loop: every name contains the empty text, so an empty query would
    // otherwise pick up all named groups.
    if (q.folded.isEmpty())
        return q;
    for (qsizetype i = 0; i < m_catalog.size(); ++i) {
        const QString &name = i < m_foldedGroupNames.size() ? m_foldedGroupNames[i] : norm(m_catalog[i].name);
        // Works in both directions: "egypt" finds the group "egypt 2023", and "egypt 2023 wrecks"
        // finds a group called "egypt". Empty names are skipped because every query contains the
        // empty text.
        if (name.isEmpty() || !(name.contains(q.folded) || q.folded.contains(name)))
            continue;
        q.groupIds.insert(m_catalog[i].id);
        // Dives listed by the group itself count too, even when the dive does not carry the
        // group's id.
        for (const QString &id : m_catalog[i].diveIds)
            q.groupDiveIds.insert(id);
    }
    if (yearForm.match(q.folded).hasMatch())
        q.year = q.folded.toInt();
    if (const QRegularExpressionMatch m = depthForm.match(q.folded); m.hasMatch()) {
        q.depthForm = true;
        // One decimal mark, a comma or a full stop, whatever the locale groups with.
        bool ok = false;
        const double value = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && std::isfinite(value))
            q.depth = value;
    }
    if (const QRegularExpressionMatch m = minutesForm.match(q.folded); m.hasMatch()) {
        q.minutesForm = true;
        bool ok = false;
        // Digits beyond the range of a 64-bit number make ok false; the form stays recognised but
        // without a value.
        const qint64 value = m.captured(1).toLongLong(&ok);
        if (ok)
            q.minutes = value;
    }
    return q;
}

// The words have to come from searchWords for this same dive. The tests down to the word search
// can only accept; from the year test on, the query's form decides and its answer is final.
bool LogbookSearch::matchesPrepared(const DiveListItem &dive, const QString &words, const Query &q) const
{
    if (q.folded.isEmpty())
        return true;
    if (!q.groupIds.isEmpty() || !q.groupDiveIds.isEmpty()) {
        if ((dive.categoryId && q.groupIds.contains(*dive.categoryId))
            || (dive.tripId && q.groupIds.contains(*dive.tripId)) || q.groupDiveIds.contains(dive.id))
            return true;
    }
    if (dive.siteCountryCode && !dive.siteCountryCode->isEmpty()) {
        auto found = q.countries.constFind(*dive.siteCountryCode);
        // insert returns an iterator to the new entry, so the answer is read the same way whether
        // it was cached or just worked out.
        if (found == q.countries.cend())
            found = q.countries.insert(*dive.siteCountryCode, countryCodeMatchesQuery(*dive.siteCountryCode, q.raw));
        if (*found)
            return true;
    }
    if (words.contains(q.folded))
        return true;
    if (q.year)
        return dive.startedAt.toLocalTime().date().year() == *q.year;
    // One metre either way, ends included: "18m" accepts depths from 17 to 19. A dive without a
    // depth skips this test and ends at false.
    if (q.depthForm && dive.maxDepthM)
        return q.depth && std::abs(*q.depth - *dive.maxDepthM) <= 1.0;
    if (q.minutesForm && dive.durationS)
        return q.minutes && *q.minutes == minutesOf(*dive.durationS);
    return false;
}

// The words are made afresh because the dive may differ from those in the stored list. The index
// is still needed, as prepare reads the group names from it.
bool LogbookSearch::matches(const DiveListItem &dive, const QString &query) const
{
    ensureIndex();
    return matchesPrepared(dive, searchWords(dive), prepare(query));
}

// One answer per dive in the order given to setData, not in order of time.
QList<bool> LogbookSearch::matchEach(const QString &query) const
{
    ensureIndex();
    const Query q = prepare(query.trimmed().toLower());
    QList<bool> out(m_dives.size());
    for (qsizetype i = 0; i < m_dives.size(); ++i)
        out[i] = matchesPrepared(m_dives[i], m_words[i], q);
    return out;
}

QList<DiveListItem> LogbookSearch::visible(const QString &queryText, bool newestFirst) const
{
    ensureIndex();
    // The country test reads the query without further normalising, so trimming and lower-casing
    // have to happen before prepare.
    const QString query = queryText.trimmed().toLower();
    const Query q = prepare(query);
    QList<DiveListItem> out;
    out.reserve(m_dives.size());
    const auto take = [&](qsizetype index) {
        if (matchesPrepared(m_dives[index], m_words[index], q))
            out.append(m_dives[index]);
    };
    // Newest first walks the same order backwards, so dives with equal starts are reversed as
    // well.
    if (newestFirst) {
        for (auto it = m_oldestFirst.crbegin(); it != m_oldestFirst.crend(); ++it)
            take(*it);
    } else {
        for (const qsizetype index : m_oldestFirst)
            take(index);
    }
    return out;
}
