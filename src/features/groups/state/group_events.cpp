/*
 * Derives what the event and discovery widgets show and allow from plain values: a start time from
 * a pick, a checked position from typed text, card lines from records, and permissions from the
 * viewer's group card. Nothing here keeps state, so the functions can be called in any order. The
 * right to manage an event builds on the right to answer one, so a change to the latter reaches
 * both.
 */
#include "features/groups/state/group_events.h"

#include "data/format.h"

#include <QStringList>

QDate groupEventFirstDay()
{
    return QDate(2020, 1, 1);
}

QDate groupEventLastDay()
{
    return QDate(2100, 1, 1);
}

QDateTime groupEventStartAfterPick(const QDateTime &previous, const QDate &day, const std::optional<QTime> &time)
{
    // Converted first because the previous start may be held in UTC: 07:30 UTC in a zone two hours
    // ahead must keep 09:30, not 07:30.
    const QTime before = previous.toLocalTime().time();
    // Rebuilding from hour and minute alone drops the seconds, so 09:30:45 becomes 09:30:00.
    const QTime chosen = time ? QTime(time->hour(), time->minute()) : QTime(before.hour(), before.minute());
    return QDateTime(day, chosen, Qt::LocalTime);
}

bool groupEventPositionValid(double latitude, double longitude)
{
    // NaN compares false everywhere, so it is never taken either.
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

std::optional<GroupEventPosition> groupEventTypedPosition(const QString &latText, const QString &lonText)
{
    const std::optional<double> latitude = parseLocaleNumber(latText);
    const std::optional<double> longitude = parseLocaleNumber(lonText);
    // Both presence tests must stay ahead of the range check, which dereferences the two values.
    if (!latitude || !longitude || !groupEventPositionValid(*latitude, *longitude))
        return std::nullopt;
    return GroupEventPosition{*latitude, *longitude};
}

const char *groupCoordSourceKey(const QString &source)
{
    if (source == QLatin1String("geocode"))
        return "coordSourceGeocode";
    if (source == QLatin1String("gps"))
        return "gps";
    if (source == QLatin1String("manual"))
        return "coordSourceManual";
    if (source == QLatin1String("map"))
        return "position";
    // Callers must test for null before looking the key up as text.
    return nullptr;
}

QString groupEventStartText(const QDateTime &startsAt)
{
    // Converted before it is split, since the day can change too: 23:30 UTC on 1 May is 01:30 on 2
    // May two hours ahead.
    const QDateTime local = startsAt.toLocalTime();
    return formatDate(local.date()) + u' ' + formatTime(local.time(), true);
}

QString groupEventPlaceLine(const GroupEvent &event)
{
    QStringList parts;
    if (!event.placeText.isEmpty())
        parts << event.placeText;
    // Tests presence, not value, so a position on the equator or the zero meridian still shows.
    if (event.latitude && event.longitude)
        parts << formatCoord(*event.latitude, 4) + QStringLiteral(", ") + formatCoord(*event.longitude, 4);
    return parts.join(QStringLiteral(" · "));
}

bool groupCanAnswerEvents(const std::optional<GroupCard> &group)
{
    return group && group->isActive() && !group->frozen;
}

bool groupCanManageEvent(const std::optional<GroupCard> &group, const Session &session, const GroupEvent &event)
{
    // Also guarantees that the group is present for the dereference that follows.
    if (!groupCanAnswerEvents(group))
        return false;
    if (group->isAdmin())
        return true;
    // An empty user id is refused, or it would match an event whose creator is empty as well.
    return session.userId && !session.userId->isEmpty() && event.createdBy == session.userId;
}

QString groupDiscoverLine(const GroupCard &card)
{
    QStringList parts;
    if (!card.tagline.isEmpty())
        parts << card.tagline;
    if (!card.region.isEmpty())
        parts << card.region;
    parts << QString::number(card.membersCount);
    return parts.join(QStringLiteral(" · "));
}

const char *groupDiscoverActionKey(const GroupCard &card)
{
    // The order decides: active membership wins over the join mode, and an open group offers
    // joining even to a viewer whose status is "requested".
    if (card.viewerStatus == QLatin1String("active"))
        return nullptr;
    if (card.joinMode == QLatin1String("open"))
        return "groupJoin";
    return card.viewerStatus == QLatin1String("requested") ? "groupRequested" : "groupRequest";
}
