#pragma once

#include <QHash>
#include <QString>

class QDateTime;

// The times of a chat thread's bubbles, as formatChatTime writes them. Local
// time through the C library looks the zone up again on every call, which a
// thread of thousands of messages cannot afford: the offset from UTC is asked
// once per quarter hour (zones change their offset only on quarter hours) and
// kept for as long as the object lives, one thread's showing.
class ChatTimes
{
public:
    QString text(const QDateTime &instant);

private:
    QHash<qint64, int> m_offsets; // quarter hours since the epoch → seconds east of UTC
};
