/*
 * Turns a dive record into the finished content of its logbook row. The index is built first from
 * the dives and buddy cards, then passed with the catalogue names and the row inputs to the
 * content function, which fills texts, badge, buddies, heart, seal and actions in one pass. Two
 * inputs steer most choices: whether the dive is someone else's and whether the layout is compact.
 * Running total and surface interval arrive ready-made in the inputs, because a single dive cannot
 * supply them.
 */
#include "features/logbook/state/logbook_dive_rows.h"

#include "api/logbook_records.h"
#include "data/checked_round.h"
#include "data/format.h"
#include "features/logbook/state/logbook_grouping.h"
#include "l10n/ui_copy.h"

#include <cmath>

namespace {

QString bothKey(const QString &categoryId, const QString &tripId)
{
    // The line break keeps the two ids apart: without it, "a" with "bc" and "ab" with "c" would
    // give the same key.
    return categoryId + QLatin1Char('\n') + tripId;
}

bool given(const std::optional<QString> &id)
{
    // An empty id counts as no id, so it cannot pick an accent.
    return id && !id->isEmpty();
}

} // namespace

DiveRowIndex::DiveRowIndex(const QList<DiveListItem> &dives, const QList<BuddyFiche> &buddies)
    : m_fiches(buddies)
{
    // A dive with both ids is counted in all three tables, which is what lets catalogCount
    // subtract the overlap later.
    for (const DiveListItem &dive : dives) {
        if (dive.categoryId)
            ++m_byCategory[*dive.categoryId];
        if (dive.tripId)
            ++m_byTrip[*dive.tripId];
        if (dive.categoryId && dive.tripId)
            ++m_byBoth[bothKey(*dive.categoryId, *dive.tripId)];
    }
    m_buddies.reserve(m_fiches.size());
    // The table stores pointers into m_fiches, not copies of the cards. They hold only while that
    // list keeps its buffer, so it must not be changed or detached after this loop. Reading it
    // through as_const avoids a detach here.
    for (const BuddyFiche &fiche : std::as_const(m_fiches)) {
        // The first card with an id wins; inserting without this check would let a later duplicate
        // replace it.
        if (!m_buddies.contains(fiche.id))
            m_buddies.insert(fiche.id, &fiche);
    }
}

qint64 DiveRowIndex::catalogCount(const std::optional<QString> &categoryId, const std::optional<QString> &tripId) const
{
    // Dives of the category or of the trip: a dive in both counts once.
    qint64 count = 0;
    if (categoryId)
        count += m_byCategory.value(*categoryId, 0);
    if (tripId)
        count += m_byTrip.value(*tripId, 0);
    // With 5 dives in the category, 3 in the trip and 2 in both, the result is 5 + 3 - 2 = 6. An
    // unknown id adds 0, and with neither id given the result is 0.
    if (categoryId && tripId)
        count -= m_byBoth.value(bothKey(*categoryId, *tripId), 0);
    return count;
}

const BuddyFiche *DiveRowIndex::buddy(const QString &id) const
{
    return m_buddies.value(id, nullptr);
}

QString DiveRowBadge::text() const
{
    return count > 1 ? label + QStringLiteral(" · ") + QString::number(count) : label;
}

namespace dive_rows {

QString durationText(std::optional<qint64> seconds)
{
    if (!seconds)
        return QStringLiteral("—");
    // Dividing by 60.0 keeps the fraction for the rounding: 2730 seconds are 45.5 minutes and show
    // as 46. Integer division would cut that to 45.
    return UiCopy::t("logbookMinutes", {{"minutes", QString::number(clampedRound<qint64>(double(*seconds) / 60.0))}});
}

std::optional<QString> sharedByLabel(const DiveListItem &dive, bool shared)
{
    if (!shared)
        return std::nullopt;
    const QString name = dive.ownerName ? dive.ownerName->trimmed() : QString();
    // A missing or blank owner name is replaced by the general word for a diver, so the label
    // still names someone.
    return UiCopy::t("sharedByName", {{"name", name.isEmpty() ? UiCopy::t("diver") : name}});
}

std::optional<QString> badgeLabel(const DiveListItem &dive, const CatalogNames &names)
{
    const std::optional<QString> category = names.categoryNameFor(dive);
    const std::optional<QString> trip = names.tripNameFor(dive);
    QStringList parts;
    if (category && !category->isEmpty())
        parts.append(*category);
    // A trip named exactly like the category is left out, so the badge does not show the same name
    // twice.
    if (trip && !trip->isEmpty() && !parts.contains(*trip))
        parts.append(*trip);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

namespace {

// The order of the calls is the order in which the actions appear. The compact menu puts viewing
// first for a shared dive, while the wide row puts it last. Editing and deleting are offered only
// for an own dive that is not locked; a locked one can be viewed instead.
QList<DiveRowAction> actionsOf(const DiveListItem &dive, const DiveRowInputs &inputs)
{
    const QString &id = dive.id;
    QList<DiveRowAction> actions;
    // The label and tooltip keys are stored as bare pointers, so callers must pass texts that
    // outlive the row, such as the string literals used below. The dive's id makes each key differ
    // from row to row.
    const auto add = [&](const char *prefix, const char *labelKey, const char *tooltipKey, const char *value,
                         bool enabled = true) {
        actions.append({QLatin1String(prefix) + id, labelKey, tooltipKey, QLatin1String(value), enabled});
    };
    // A route needs both coordinates; this tests that they are present, so a latitude or longitude
    // of 0 still counts.
    const bool routable = dive.siteLatitude && dive.siteLongitude;
    const bool printable = inputs.printLogbook && dive.printable;
    if (inputs.compact) {
        if (inputs.shared)
            add("logbook-view-", "viewDive", "viewDive", "view");
        if (routable)
            add("logbook-route-", "directions", "directions", "route");
        add("logbook-story-dive-", "storyCard", "storyCardTooltip", "share");
        if (!inputs.shared)
            add("logbook-send-", "sendToBuddy", "sendToBuddy", "send");
        if (printable)
            add("logbook-print-dive-", "printDive", "printDive", "print");
        if (!inputs.shared && dive.locked) {
            add("logbook-view-", "viewDive", "viewDive", "view");
            // Added disabled: the entry shows the state in the menu but cannot be chosen.
            add("logbook-locked-", "locked", "locked", "locked", false);
        } else if (!inputs.shared) {
            add("logbook-edit-", "edit", "edit", "edit");
            add("logbook-delete-", "delete", "delete", "delete");
        }
        return actions;
    }
    if (routable)
        add("logbook-route-", "directions", "directions", "route");
    add("logbook-story-dive-", "storyCard", "storyCardTooltip", "share");
    if (!inputs.shared)
        add("logbook-send-", "sendToBuddy", "sendToBuddy", "send");
    if (printable)
        add("logbook-print-dive-", "printDive", "printDive", "print");
    if (inputs.shared) {
        add("logbook-view-", "viewDive", "viewDive", "view");
    } else if (dive.locked) {
        add("logbook-view-", "viewDive", "viewDive", "view");
    } else {
        add("logbook-edit-", "edit", "edit", "edit");
        add("logbook-delete-", "delete", "delete", "delete");
    }
    return actions;
}

} // namespace

DiveRowContent content(
    const DiveListItem &dive, const DiveRowInputs &inputs, const CatalogNames &names, const DiveRowIndex &index)
{
    DiveRowContent row;
    const QString sep = QStringLiteral(" · ");

    // Title.
    if (dive.siteName && !dive.siteName->trimmed().isEmpty())
        row.title = dive.siteName->trimmed();
    else
        row.title = UiCopy::t("diveNumberLabel", {{"number", dive.number ? QString::number(*dive.number) : QString()}})
                        .trimmed();

    // First line: number, date, depth, duration, and in the wide layout the air use.
    const QDateTime local = dive.startedAt.isValid() ? dive.startedAt.toLocalTime() : QDateTime();
    QStringList first;
    if (dive.number)
        first.append(QLatin1Char('#') + QString::number(*dive.number));
    first.append(local.isValid() ? formatDate(local) : QString());
    first.append(formatDepth(dive.maxDepthM, inputs.imperial));
    first.append(durationText(dive.durationS));
    // The stored value is in millilitres per minute: 15500 becomes 15.5 l/min, with one decimal
    // kept even for whole litres.
    if (!inputs.compact && dive.sacMlMin)
        first.append(formatDecimal(double(*dive.sacMlMin) / 1000.0, 1, {.grouping = true, .minFractionDigits = 1})
            + QStringLiteral(" l/min"));
    // Parts that came back empty, such as the date of a dive without a valid start, are dropped
    // before joining, or two separators would stand side by side.
    first.removeAll(QString());
    row.firstLine = first.join(sep);

    // Second line: who shared it, the time and, for own dives, the totals.
    row.sharedBy = sharedByLabel(dive, inputs.shared);
    QStringList second;
    if (row.sharedBy)
        second.append(*row.sharedBy);
    if (local.isValid())
        second.append(formatTime(local));
    if (!inputs.shared) {
        second.append(
            UiCopy::t("totalUpToDive", {{"time", logbook_grouping::logDurationLabel(inputs.runningSeconds)}}));
        // An interval of 0 minutes is still shown; only a missing one is left out.
        if (inputs.intervalMinutes)
            second.append(UiCopy::t("siMinutesShort", {{"minutes", QString::number(*inputs.intervalMinutes)}}));
    }
    row.secondLine = second.join(sep);

    // A compact own dive needs just the first line, so the tile shrinks to two lines. A compact
    // shared dive adds only the sharer's name, without the time. The wide layout uses the full
    // second line.
    if (inputs.compact && !row.sharedBy) {
        row.subtitle = row.firstLine;
        row.subtitleKey = QStringLiteral("logbook-dive-when-") + dive.id;
        row.threeLines = false;
    } else if (inputs.compact) {
        row.subtitle = row.firstLine + QLatin1Char('\n') + *row.sharedBy;
        row.subtitleKey = QStringLiteral("logbook-dive-shared-by-") + dive.id;
    } else {
        row.subtitle = row.firstLine + QLatin1Char('\n') + row.secondLine;
        row.subtitleKey = QStringLiteral("logbook-dive-running-") + dive.id;
    }

    // The catalogue badge in the trip's (else the category's) accent.
    if (given(dive.tripId))
        row.accent = logbook_grouping::catalogAccent(*dive.tripId);
    else if (given(dive.categoryId))
        row.accent = logbook_grouping::catalogAccent(*dive.categoryId);
    const std::optional<QString> trip = names.tripNameFor(dive);
    if (std::optional<QString> label = badgeLabel(dive, names)) {
        DiveRowBadge badge;
        badge.label = std::move(*label);
        badge.colour = row.accent.value_or(kBadgeDefault);
        badge.key = (trip && !trip->isEmpty() ? QStringLiteral("logbook-dive-trip-")
                                              : QStringLiteral("logbook-dive-category-"))
            + dive.id;
        badge.count = index.catalogCount(dive.categoryId, dive.tripId);
        row.badge = std::move(badge);
    }

    // At most three buddies: the card's name and picture, else the name the dive holds.
    for (qsizetype i = 0; i < dive.buddyIds.size() && row.buddies.size() < 3; ++i) {
        DiveRowBuddy buddy;
        if (const BuddyFiche *fiche = index.buddy(dive.buddyIds[i])) {
            buddy.name = fiche->name;
            buddy.bytes = fiche->avatarBytes.value_or(QByteArray());
        } else {
            buddy.name = i < dive.buddyNames.size() ? dive.buddyNames[i] : UiCopy::t("buddy");
        }
        row.buddies.append(std::move(buddy));
    }

    // The heart: only someone else's dive can be hearted; an own dive shows its count.
    row.heartFilled = dive.hearted || (!inputs.shared && dive.heartCount > 0);
    row.heartEnabled = inputs.shared;
    row.heartTooltip
        = inputs.shared ? UiCopy::t("diveHeart") : UiCopy::t("nHearts", {{"count", QString::number(dive.heartCount)}});

    row.pending = dive.pending;
    // The seal needs both the feature flag and a confirmed seal; otherwise the tooltip stays
    // unset. Only the instructor role is translated, and other roles appear as stored.
    if (inputs.diveValidation && dive.hasConfirmedSeal()) {
        QStringList roles;
        for (const QString &role : dive.validatedRoles())
            roles.append(role == QLatin1String("instructor") ? UiCopy::t("validationInstructor") : role);
        // The seal's own word, the same in every language.
        row.sealTooltip = QStringLiteral("Vuriruz: ") + roles.join(QStringLiteral(", "));
    }

    // Another diver's locked dive shows no lock mark, since its row is read-only anyway.
    row.locked = !inputs.shared && dive.locked;
    row.actions = actionsOf(dive, inputs);
    return row;
}

} // namespace dive_rows
