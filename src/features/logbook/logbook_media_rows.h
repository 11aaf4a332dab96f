#pragma once

// The rows of the logbook's media tab: a glass tile per library item with its
// thumbnail, title, kind and date, and share, edit and delete as three
// buttons (one three-dot menu in the compact layout). A tap opens the item in
// the media editor; media rows are never picked.

#include "api/media_records.h"
#include "features/logbook/logbook_catalog_actions.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace logbook_media_rows {

using Context = logbook_catalog_actions::Context;

QWidget *mediaRow(Context context, const LogbookMedia &media, bool compact);

// Opens the media editor on the item and reloads after a save (the globe is
// not asked to reload).
QCoro::Task<void> editMedia(Context context, LogbookMedia media);
// Shares the item's best bytes through the desktop's share service.
QCoro::Task<void> shareMedia(Context context, LogbookMedia media);
// Asks, deletes and reloads.
QCoro::Task<void> confirmDeleteMedia(Context context, LogbookMedia media);

} // namespace logbook_media_rows
