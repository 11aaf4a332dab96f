/*
 * Joins a trimmed base text and a caller's number into one title.
 */
#include "editing/media_title.h"

QString mediaSubjectTitle(const QString &base, qint64 number)
{
    const QString trimmed = base.trimmed();
    return (trimmed.isEmpty() ? QStringLiteral("Foto") : trimmed) + u' ' + QString::number(number);
}
