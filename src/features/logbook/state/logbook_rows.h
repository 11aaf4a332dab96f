#pragma once

// What the sites, dive centres, buddies and groups tabs show of their lists:
// which records pass the search, in which order, and the texts of a row.
// Every list sorts by lower-cased name, A to Z when ascending.

#include "api/dive_records.h"
#include "api/group_records.h"
#include "api/logbook_records.h"
#include "api/user_site.h"

#include <QList>
#include <QString>

namespace logbook_rows {

// A site passes when its name or region contains the query (trimmed, any
// case) or its country matches it by name or code.
QList<UserSite> visibleSites(const QList<UserSite> &sites, const QString &query, bool ascending);
// The region (when not empty), then the dive count and " duiken", joined with " · ".
QString siteSubtitle(const UserSite &site);

// Name, city, country, agency number and e-mail contain the lower-cased
// text, or the country read from the country field or the address's last
// line matches it.
bool schoolMatches(const DiveSchool &school, const QString &lowered);
QList<DiveSchool> visibleSchools(const QList<DiveSchool> &schools, const QString &query, bool ascending);
// City and country (when not empty), the dive count with " duiken", and the
// last price in its currency, joined with " · ".
QString schoolSubtitle(const DiveSchool &school);
// "4/5" for a rating above 0, else empty.
QString schoolRating(const DiveSchool &school);

// Name, e-mail, city, country, certification and phone (not the work phone)
// contain the lower-cased text.
bool buddyMatches(const BuddyFiche &buddy, const QString &lowered);
QList<BuddyFiche> visibleBuddies(const QList<BuddyFiche> &buddies, const QString &query, bool ascending);
bool buddyLinked(const BuddyFiche &buddy);
// "Linked account" for a linked card, the certification, the city and the
// e-mail, each when not empty, joined with " · ".
QString buddySubtitle(const BuddyFiche &buddy);

// Name, tagline or region contains the lower-cased text.
QList<GroupCard> visibleGroups(const QList<GroupCard> &groups, const QString &query, bool ascending);

// The lines of the first 8 dives linked to a site: "#" with the number (or
// "—"), a space and the local start date, joined with line breaks.
QString linkedDiveLines(const QList<DiveListItem> &dives);

} // namespace logbook_rows
