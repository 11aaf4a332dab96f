#pragma once

// The content of one dive row of the logbook: its texts, its catalogue badge,
// the buddies it shows, its heart, its marks and the actions it offers. The
// row widgets only draw what this gives, so every rule of a row is tested
// without a display. The per-logbook look-ups (catalogue counts, buddy cards
// by id) are made once per data version in a DiveRowIndex; building a row
// never scans the logbook.

#include "api/dive_records.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class CatalogNames;
struct BuddyFiche;

// The counts and look-ups the rows share, made once per data version.
class DiveRowIndex
{
public:
    DiveRowIndex() = default;
    // dives: the own dives (the counts are of the diver's own log).
    DiveRowIndex(const QList<DiveListItem> &dives, const QList<BuddyFiche> &buddies);

    // The number of own dives in the category or in the trip (either given).
    qint64 catalogCount(const std::optional<QString> &categoryId, const std::optional<QString> &tripId) const;
    // The first buddy card with the id, or none.
    const BuddyFiche *buddy(const QString &id) const;

private:
    QHash<QString, qint64> m_byCategory;
    QHash<QString, qint64> m_byTrip;
    QHash<QString, qint64> m_byBoth; // category id + '\n' + trip id
    QHash<QString, const BuddyFiche *> m_buddies;
    QList<BuddyFiche> m_fiches;
};

struct DiveRowBadge
{
    QString label; // the category and trip names joined with " · "
    QString key; // "logbook-dive-trip-<id>" or "logbook-dive-category-<id>"
    qint64 count = 0;
    quint32 colour = 0;
    // The label, with " · " and the count when the count is above 1.
    QString text() const;
};

struct DiveRowBuddy
{
    QByteArray bytes; // empty without a card or picture
    QString name;
};

// An action of the row: an icon button in the wide layout, a menu entry in
// the compact one. value names what it runs ("view", "route", "share",
// "send", "print", "edit", "delete", "locked").
struct DiveRowAction
{
    QString key;
    const char *labelKey = nullptr; // the menu entry's text
    const char *tooltipKey = nullptr; // the icon button's tooltip
    QString value;
    bool enabled = true;
};

struct DiveRowInputs
{
    bool shared = false; // someone else's dive (read-only)
    bool compact = false; // the window is narrower than 720 px
    bool imperial = false;
    qint64 runningSeconds = 0;
    std::optional<int> intervalMinutes;
    bool printLogbook = false; // the session's feature flags
    bool diveValidation = false;
};

struct DiveRowContent
{
    QString title;
    QString firstLine; // number, date, depth, duration (and SAC when wide)
    QString secondLine; // shared-by, time, total and interval
    std::optional<QString> sharedBy;
    // What the tile shows under its title: the first line, then the shared-by
    // label (compact) or the second line (wide), keyed subtitleKey.
    QString subtitle;
    QString subtitleKey;
    bool threeLines = true;
    std::optional<quint32> accent;
    std::optional<DiveRowBadge> badge;
    QList<DiveRowBuddy> buddies; // at most three
    bool heartFilled = false;
    bool heartEnabled = false;
    QString heartTooltip;
    bool pending = false;
    std::optional<QString> sealTooltip; // "Vuriruz: buddy, instructor"
    QList<DiveRowAction> actions; // icon buttons (wide) or menu entries (compact)
    bool locked = false; // an own locked dive: the padlock in the wide layout
};

namespace dive_rows {

// "—" without a duration, else the minutes rounded (halves away from zero).
QString durationText(std::optional<qint64> seconds);
// "Shared by {name}" for a shared dive, else none.
std::optional<QString> sharedByLabel(const DiveListItem &dive, bool shared);
// The category and trip names of the dive joined with " · ", or none.
std::optional<QString> badgeLabel(const DiveListItem &dive, const CatalogNames &names);
// The badge's colour without a trip or category accent.
inline constexpr quint32 kBadgeDefault = 0xFF14B8A6;

DiveRowContent content(
    const DiveListItem &dive, const DiveRowInputs &inputs, const CatalogNames &names, const DiveRowIndex &index);

} // namespace dive_rows
