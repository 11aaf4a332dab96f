#pragma once

// The title an editor gives a photo it uploads for a record: the dive
// editor's photos and new party members' portraits, and the buddy editor's
// portrait.

#include <QString>

// "Blue Hole 3": the trimmed base, a blank and the number; "Foto" for a blank base.
QString mediaSubjectTitle(const QString &base, qint64 number);
