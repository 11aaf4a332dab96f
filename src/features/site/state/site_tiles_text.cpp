/*
 * Builds the short display texts for dives, buddy shares, species and the community board from
 * their records. For a dive, peopleForDive first resolves the companions, and diveFactsLine takes
 * a list of that type and joins the names behind depth and duration. Dives and shares both write
 * depths through siteDepthText, which stays in metres, while the board's water bands follow the
 * Fahrenheit flag. The functions keep no state between calls, and missing optional values are left
 * out of the lines.
 */
#include "features/site/state/site_tiles_text.h"

#include "api/query_form.h"
#include "data/checked_round.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <algorithm>
#include <cmath>

QList<SiteDivePerson> peopleForDive(const DiveListItem &dive, const QList<BuddyFiche> &fiches)
{
    QList<SiteDivePerson> people;
    // Ids and names are matched by position. With ids a, b, c, names Ann and Bo, and a card for a
    // alone, the result is the name on a's card, then Bo, then the general buddy word.
    for (qsizetype i = 0; i < dive.buddyIds.size(); ++i) {
        const QString &id = dive.buddyIds[i];
        const auto fiche
            = std::find_if(fiches.begin(), fiches.end(), [&id](const BuddyFiche &f) { return f.id == id; });
        if (fiche != fiches.end()) {
            people.append({fiche->avatarBytes.value_or(QByteArray()), fiche->name});
            continue;
        }
        people.append({QByteArray(), i < dive.buddyNames.size() ? dive.buddyNames[i] : UiCopy::t("buddy")});
    }
    // Each id adds one entry above, so an empty list means the dive has no ids. Names beyond the
    // last id are not used when there are ids.
    if (people.isEmpty()) {
        for (const QString &name : dive.buddyNames)
            people.append({QByteArray(), name});
    }
    return people;
}

QString formatDiveDate(const QDateTime &instant)
{
    // The conversion must come before the date is taken: 23:30 UTC on 4 March is already 5 March
    // in a zone one hour ahead.
    const QDateTime local = instant.toLocalTime();
    const QString text = formatDate(local);
    if (!text.isEmpty())
        return text;
    // When formatDate gives no text, the date is written as numbers with month and day padded to
    // two digits, as in 2024-03-04.
    const QDate day = local.date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString siteDepthText(double metres)
{
    return queryReal(metres) + QStringLiteral(" m");
}

QString diveFactsLine(const DiveListItem &dive, const QList<SiteDivePerson> &people)
{
    QStringList parts;
    if (dive.maxDepthM)
        parts.append(siteDepthText(*dive.maxDepthM));
    // Dividing as double keeps the fraction for the rounding: 2750 seconds goes in as 45.83
    // minutes, where integer division would already have cut it to 45.
    if (dive.durationS)
        parts.append(QString::number(clampedRound<qint64>(double(*dive.durationS) / 60.0)) + QStringLiteral(" min"));
    if (!people.isEmpty()) {
        QStringList names;
        for (const SiteDivePerson &person : people)
            names.append(person.name);
        // All names form one part, so commas separate people and the dot separates facts.
        parts.append(names.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral("  ·  "));
}

QString signOffTooltip(const QStringList &roles)
{
    QStringList shown;
    for (const QString &role : roles) {
        // The two known roles get translated names; any other role is shown as received, in the
        // order given.
        if (role == QLatin1String("instructor"))
            shown.append(UiCopy::t("validationInstructor"));
        else if (role == QLatin1String("divemaster"))
            shown.append(UiCopy::t("validationDm"));
        else
            shown.append(role);
    }
    return UiCopy::t("signOffTooltip", {{"roles", shown.join(QStringLiteral(", "))}});
}

QString shareInitial(const QString &displayName)
{
    // The empty check must come first, because at(0) requires at least one character.
    return displayName.isEmpty() ? QStringLiteral("?") : QString(displayName.at(0));
}

QString shareLine(const SiteShare &share)
{
    // The dive count is the one fixed part; date and depth follow only when the share has them.
    QStringList parts{diveCountText(share.diveCount)};
    if (share.lastStartedAt)
        parts.append(formatDate(share.lastStartedAt->toLocalTime()));
    if (share.lastMaxDepthM)
        parts.append(siteDepthText(*share.lastMaxDepthM));
    return parts.join(QStringLiteral("  ·  "));
}

QString lifeTitle(const TaxonHit &taxon)
{
    // A name that is present but empty is passed over like a missing one, so the next language
    // gets its turn.
    if (taxon.vernacularNl && !taxon.vernacularNl->isEmpty())
        return *taxon.vernacularNl;
    if (taxon.vernacularEn && !taxon.vernacularEn->isEmpty())
        return *taxon.vernacularEn;
    return taxon.scientificName;
}

QString lifeCountLine(const SiteLifeItem &item)
{
    // A score of zero or less shows the kingdom instead of a count.
    if (item.score > 0)
        return UiCopy::t("nSightings", {{"count", QString::number(item.score)}});
    return item.taxon.kingdomLabel();
}

QStringList boardChipTexts(const SiteBoard &board, bool fahrenheit)
{
    QStringList chips;
    // The anonymous count is shown whenever it is present, even at 0, whereas the diver's own
    // count needs at least 1.
    if (board.logCount)
        chips.append(UiCopy::t("nAnonLogs", {{"count", QString::number(*board.logCount)}}));
    if (board.ownLogCount > 0)
        chips.append(UiCopy::t("nOfYours", {{"count", QString::number(board.ownLogCount)}}));
    for (const SiteBoardBand &band : board.visibilityBands)
        chips.append(UiCopy::t("visibilityBand", {{"band", band.band}}));
    for (const SiteBoardBand &band : board.waterTempBands)
        chips.append(UiCopy::t("waterBand", {{"band", formatTempBandLabel(band.band, fahrenheit)}}));
    return chips;
}

bool boardShowsSuppressed(const SiteBoard &board)
{
    return board.suppressed && !board.logCount;
}
