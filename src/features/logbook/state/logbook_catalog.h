#pragma once

// What the trips and categories tabs show of one group: its date range, the
// subtitle lines and the cover photo. The dives of a group and the visible
// groups come from LogbookState (catalogDives, visibleGroups), which indexes
// the dives by group once per data version.

#include "api/dive_records.h"
#include "api/logbook_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace logbook_catalog {

// None without a start day; the start alone without an end day or when both
// are the same day; else start, " – " and end.
std::optional<QString> dateRange(const CatalogGroup &group);
// "{count} dives", then " · " and the date range when there is one.
QString tripSubtitle(const CatalogGroup &group, qint64 count);
// The count with " duiken", the site names of the first four dives ("…" after
// them when there are more), then the locked, not-printed and hidden marks,
// all joined with " · ".
QString categorySubtitle(const CatalogGroup &group, const QList<DiveListItem> &dives, qint64 count);
// The trimmed photo address of the first dive that has one.
std::optional<QString> coverUrl(const QList<DiveListItem> &dives);

} // namespace logbook_catalog
