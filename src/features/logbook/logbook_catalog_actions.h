#pragma once

// What the trips and categories tabs do with a group: edit it, delete it
// after saying what happens to its dives, turn a category into a trip, and
// open a slideshow (which the site and buddy rows and the toolbar use too).
// Each runs from the page, opens its dialog on the window's overlay layer,
// shows a failure as a toast and reloads the page's state after a change.

#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "data/run_detached.h"
#include "shell/shell_destinations.h"

#include <QCoro/QCoroTask>

#include <optional>

class GlobeSelectionController;
class HttpKestrovaneApi;
class LogbookState;
class QWidget;

namespace logbook_catalog_actions {

// What the page works with; the pointers may be null (no shell, no globe).
struct Context
{
    QWidget *from = nullptr;
    HttpKestrovaneApi *api = nullptr;
    LogbookState *state = nullptr;
    ShellDestinations *destinations = nullptr;
    GlobeSelectionController *globe = nullptr;
};

struct SlideshowArgs
{
    std::optional<QString> buddyId;
    QStringList diveIds;
    std::optional<CatalogGroup> group;
    std::optional<QString> siteId;
    std::optional<QString> title;
};

// What every row action of the page shares: the page's toast and the
// session's access token (none when signed out or empty). An action runs on
// by itself through runDetached and checks the page after every await.
void toast(QWidget *from, const QString &text);
std::optional<QString> accessToken(const Context &context);

// The selection a slideshow opens with: a group gives its id as trip or
// category, its listed dives and, without a title, its name.
SlideshowSelection slideshowSelection(const SlideshowArgs &args);

QCoro::Task<void> openSlideshow(Context context, SlideshowArgs args);
QCoro::Task<void> editGroup(Context context, CatalogGroup group);
QCoro::Task<void> confirmDelete(Context context, CatalogGroup group);
QCoro::Task<void> convertCategory(Context context, CatalogGroup category);
QCoro::Task<void> openDossier(Context context, CatalogGroup trip);

} // namespace logbook_catalog_actions
