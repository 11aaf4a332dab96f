#pragma once

// The dialog that picks dives to file into a trip: one check box a dive, its
// site and day, and the ticked dives in the order they were ticked.

#include "api/dive_records.h"

#include <QCoro/QCoroTask>

#include <QStringList>
#include <QWidget>

#include <optional>

// Opens the picker over context's window; completes with the ticked ids in
// ticking order, or none when it was cancelled or dismissed. Confirming
// needs at least one dive ticked.
QCoro::Task<std::optional<QStringList>> pickTripDives(QWidget *context, QString title, QList<DiveListItem> candidates);
