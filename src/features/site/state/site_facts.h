#pragma once

// The texts the site detail page derives from a site record: the position in
// degrees and minutes, the stat cards' values and hints, where the record
// comes from, the cut of long catalogue notes, which outside addresses may be
// opened, and the photos to show.

#include "api/site_detail.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// "52° 30.000' N · 4° 15.000' W": whole degrees and minutes with three
// decimals, the letters as given. The minutes are rounded before the degrees
// are split off, so a value just below a whole degree reads as that degree
// with 0.000 minutes, never as 60.000 minutes. Empty when either is no
// position (beyond 90 or 180 degrees, or not a number).
QString formatDms(
    double latitude, double longitude, const QString &e, const QString &n, const QString &s, const QString &w);
// The same with the bound language's compass letters.
QString formatDms(double latitude, double longitude);

// The fixed label of a catalogue scale on the typical chips (the key itself
// for an unknown one), the same in every language.
QString typicalChipLabel(const QString &key);

// The source line of a record in the bound language, or none.
std::optional<QString> catalogSourceLabel(const std::optional<SiteDetail> &detail);
// Whether the record comes from OpenDiveMap.
bool isOpenDiveMap(const SiteDetail &detail);

struct StatText
{
    QString value;
    std::optional<QString> hint;
};
// The depth, visibility and current cards: what divers logged, else the
// catalogue's typical value marked as typical, else "—".
StatText depthStat(const std::optional<SiteDetail> &detail, bool imperial);
StatText visibilityStat(const std::optional<SiteDetail> &detail, bool imperial);
StatText currentStat(const std::optional<SiteDetail> &detail);

// Catalogue notes are shown up to this many UTF-16 code units until "more".
constexpr qsizetype kNotesCut = 2000;
// The first kNotesCut code units of notes, one fewer when the cut would split
// a surrogate pair (an emoji stays whole or goes whole).
QString notesHead(const QString &notes);
bool notesAreCut(const QString &notes);

// An address a source or attribution link may open: http or https only.
std::optional<QUrl> openableWebUrl(const std::optional<QString> &address);

// The OpenDiveMap credit: the trimmed attribution, or "OpenDiveMap contributors".
QString odmAttributionText(const SiteDetail &detail);
QUrl odmHomeUrl();
QUrl odbLicenceUrl();

// The hero photo first, then every gallery address that differs from it.
QStringList sitePhotos(const std::optional<QString> &hero, const QStringList &gallery);
