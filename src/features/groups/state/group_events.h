#pragma once

// What the group events and the discovery decide without their widgets: the
// event editor's result, the start after a date and time pick, the typed
// position, the texts of an event card and who may change an event, and the
// second line and button of a discovered group.

#include "api/group_records.h"
#include "api/session.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The event editor's result. Both coordinates or none; at most one cover
// source: the library item, or the three photo fields together. No cover
// source leaves the event's cover as it is.
struct GroupEventDraft
{
    QString title; // trimmed, never empty
    QString body; // trimmed
    QDateTime startsAt; // local time; the caller sends it in UTC
    QString placeText; // trimmed
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> libraryMediaId;
    std::optional<QByteArray> photoBytes;
    std::optional<QString> photoFilename;
    std::optional<QString> photoContentType;

    bool operator==(const GroupEventDraft &) const = default;
};

// The first and last day the editor's calendar offers.
QDate groupEventFirstDay();
QDate groupEventLastDay();

// The start after a pick: the picked day at the picked time, or at the hour
// and minute of the previous start when the time was cancelled; zero seconds.
QDateTime groupEventStartAfterPick(const QDateTime &previous, const QDate &day, const std::optional<QTime> &time);

// A typed position: both fields read with parseLocaleNumber, the latitude
// within -90..90 and the longitude within -180..180 (bounds included); none
// when either does not read or lies outside.
struct GroupEventPosition
{
    double latitude = 0;
    double longitude = 0;
};
std::optional<GroupEventPosition> groupEventTypedPosition(const QString &latText, const QString &lonText);

// A position that may be taken at all, whatever its source.
bool groupEventPositionValid(double latitude, double longitude);

// The text-table key of where a chosen position came from: "geocode",
// "gps", "manual" and "map"; none for "saved" and anything else.
const char *groupCoordSourceKey(const QString &source);

// The start of an event card and of the editor's date card, in local time:
// the locale's day, month and year, then hours and minutes on a 24-hour clock.
QString groupEventStartText(const QDateTime &startsAt);

// The place line of an event card: the place text, and both coordinates with
// four decimals, joined by " · "; empty when neither is there. A single
// coordinate is no position.
QString groupEventPlaceLine(const GroupEvent &event);

// An event's creator or an admin may change it, only as an active member of
// a group that is not frozen.
bool groupCanManageEvent(const std::optional<GroupCard> &group, const Session &session, const GroupEvent &event);

// Whether the viewer answers and sees the RSVP row: an active member of a
// group that is not frozen.
bool groupCanAnswerEvents(const std::optional<GroupCard> &group);

// A discovered group's second line: the tagline and the region when not
// empty, and the member count always, joined by " · ".
QString groupDiscoverLine(const GroupCard &card);

// The text-table key of a discovered group's button: "groupJoin" for an open
// group, "groupRequested" (nothing to press) for one the viewer asked to join
// already, else "groupRequest"; none for a group the viewer is active in,
// which is opened instead.
const char *groupDiscoverActionKey(const GroupCard &card);
