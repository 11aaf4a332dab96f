/*
 * Turns one catalogue group and the dives handed in with it into the text and cover address its
 * card shows. The functions keep no state and read only their arguments. The dive count arrives
 * separately from the dive list, so the number shown does not depend on the list's length. The
 * trip line builds on the date range, while the category line leaves dates out and names dive
 * sites instead.
 */
#include "features/logbook/state/logbook_catalog.h"

#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QStringList>

namespace logbook_catalog {

std::optional<QString> dateRange(const CatalogGroup &group)
{
    if (!group.startedOn)
        return std::nullopt;
    const QString start = formatDate(*group.startedOn);
    if (!group.endedOn || *group.endedOn == *group.startedOn)
        return start;
    return start + QStringLiteral(" – ") + formatDate(*group.endedOn);
}

QString tripSubtitle(const CatalogGroup &group, qint64 count)
{
    QString text = diveCountText(count);
    if (const std::optional<QString> range = dateRange(group))
        text += QStringLiteral(" · ") + *range;
    return text;
}

QString categorySubtitle(const CatalogGroup &group, const QList<DiveListItem> &dives, qint64 count)
{
    QStringList parts{diveCountText(count)};
    if (!dives.isEmpty()) {
        QStringList sites;
        // Six dives give "A, B, C, D · …": the ellipsis is a part of its own, so it follows the
        // separator, not a comma.
        for (qsizetype i = 0; i < dives.size() && i < 4; ++i) {
            const DiveListItem &dive = dives[i];
            // Without a number the label is filled with an empty text, and trimming removes any
            // space left at its ends.
            sites.append(dive.siteName ? *dive.siteName
                                       : UiCopy::t("diveNumberLabel",
                                           {{"number", dive.number ? QString::number(*dive.number) : QString()}})
                                             .trimmed());
        }
        parts.append(sites.join(QStringLiteral(", ")));
        if (dives.size() > 4)
            parts.append(QStringLiteral("…"));
    }
    if (group.locked)
        parts.append(UiCopy::t("locked"));
    if (!group.printable)
        parts.append(UiCopy::t("doNotPrint"));
    if (!group.displayed)
        parts.append(UiCopy::t("catalogHidden"));
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> coverUrl(const QList<DiveListItem> &dives)
{
    for (const DiveListItem &dive : dives) {
        // An address of only spaces counts as missing, so the search goes on to the next dive.
        if (dive.photoUrl && !dive.photoUrl->trimmed().isEmpty())
            return dive.photoUrl->trimmed();
    }
    return std::nullopt;
}

} // namespace logbook_catalog
