#pragma once

// The texts of the site detail page's lower sections, kept apart from the
// widgets so they can be checked without a display: the companions and facts
// of a dive tile, the sign-off tooltip, a buddy share's line, the species
// rows and the community board's chips.

#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "api/site_detail.h"
#include "api/site_life.h"
#include "api/taxon_hit.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One companion of a dive: the avatar bytes when the buddy's card has them.
struct SiteDivePerson
{
    QByteArray bytes;
    QString name;

    bool operator==(const SiteDivePerson &) const = default;
};

// The companions of a dive: one per buddy id, named by its buddy card, else
// by the name at the same place, else "Buddy"; a dive without ids but with
// names has one companion per name.
QList<SiteDivePerson> peopleForDive(const DiveListItem &dive, const QList<BuddyFiche> &fiches);
// The local date of a dive ("Mar 4, 2024" in English).
QString formatDiveDate(const QDateTime &instant);
// A depth in metres as "18.0 m": the shortest decimal that reads back, always with a fraction.
QString siteDepthText(double metres);
// Depth, minutes and companions, each only when present, joined by "  ·  ".
QString diveFactsLine(const DiveListItem &dive, const QList<SiteDivePerson> &people);
// The verified badge's tooltip for the roles that confirmed a dive.
QString signOffTooltip(const QStringList &roles);
// The first character of a share's name, or "?" for an empty name.
QString shareInitial(const QString &displayName);
// Dive count, last date and last depth of a buddy's share.
QString shareLine(const SiteShare &share);

// A species row's title: the Dutch name, else the English, else the scientific name.
QString lifeTitle(const TaxonHit &taxon);
// The count line of a species row: its sightings, else its kingdom.
QString lifeCountLine(const SiteLifeItem &item);
// The board's chip texts in order: the anonymous log count, the own share,
// the visibility bands and the water bands in the diver's scale.
QStringList boardChipTexts(const SiteBoard &board, bool fahrenheit);
// Whether the board says its totals are withheld: suppressed without a log count.
bool boardShowsSuppressed(const SiteBoard &board);
