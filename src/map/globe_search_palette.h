#pragma once

#include "api/globe_search.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the search palette shows, worked out from the hits alone, so that the
// widget only draws it: the rows under their section headers, the suggestion
// strip, the entry texts, and the recent searches it keeps.

// One row of the palette's list: a section header or an entry.
struct PaletteRow
{
    QString header; // the section title; empty for an entry
    std::optional<GlobeSearchHit> hit;

    bool isHeader() const { return !hit; }
};

// The rows of a typed query: own logbook, catalogue, places (first 4), dive
// centres (first 3; directory entries come first in the hit list), other
// divers. A dive centre of a logbook layer shows in both of its sections.
QList<PaletteRow> paletteRows(const QList<GlobeSearchHit> &hits);
// The rows of an empty query by the hits' sections: recent (first 3), last
// dive area, nearby, popular. Other sections give no row.
QList<PaletteRow> discoverRows(const QList<GlobeSearchHit> &hits);
// The suggestion strip: the previews of every hit, then the sites, then,
// while fewer than 4 are taken, popular hits and places with a photo; each
// key once, at most 8.
QList<GlobeSearchHit> suggestionHits(const QList<GlobeSearchHit> &hits);
// What keyboard choice walks through: the strip, then the entries of rows.
QList<GlobeSearchHit> actionableHits(const QList<GlobeSearchHit> &suggestions, const QList<PaletteRow> &rows);

// The entry title: a country's name in the UI language for a country place,
// else the label.
QString searchHitTitle(const GlobeSearchHit &hit);
// Region and country ("Zeeland · Netherlands"); from the subtitle without its
// source words when the hit has neither.
QString searchHitPlaceLine(const GlobeSearchHit &hit);
// The entry's second line.
QString searchHitSubtitle(const GlobeSearchHit &hit);

// Recent searches, newest first, under "globe_search_recent" in QSettings().
inline constexpr int kMaxRecentSearches = 5;
// Same label, kind and site id.
bool isSameSearch(const GlobeSearchHit &a, const GlobeSearchHit &b);
// hit as a recent search: section "recent", no previews, buddy or source.
GlobeSearchHit recentSearchCopy(const GlobeSearchHit &hit);
// recent with hit in front, without an older copy of the same search, at most 5.
QList<GlobeSearchHit> withRecentSearch(const QList<GlobeSearchHit> &recent, const GlobeSearchHit &hit);
// One stored record: 14 fields joined by U+001E. The record and unit
// separators are taken out of every field first, so no text can split or
// shift its record.
QString recentSearchRecord(const GlobeSearchHit &hit);
// Nothing for a record of fewer than 12 fields or with a position that is
// not a number.
std::optional<GlobeSearchHit> recentSearchFromRecord(const QString &record);
// The stored recent searches; an unreadable record is skipped alone.
QList<GlobeSearchHit> loadRecentSearches();
void storeRecentSearches(const QList<GlobeSearchHit> &recent);
// A coordinate as a record writes it: the shortest decimal that reads back,
// with a full stop and at least one fraction digit ("12.0", "-8.123456").
QString recentCoordinateText(double value);
