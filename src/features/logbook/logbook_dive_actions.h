#pragma once

// What a dive row of the logbook does: open the dive in the editor (or
// read-only), follow the editor's steps, heart someone else's dive, route to
// its site, open its story card, print it, send it to buddies and delete it.
// Every action starts from a tap and runs on by itself; after each await it
// checks that the page is still there before it changes anything.

#include "api/dive_records.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class GlobeSelectionController;
class HttpKestrovaneApi;
class LogbookState;
class ShellDestinations;

class LogbookDiveActions : public QObject
{
    Q_OBJECT
public:
    // page: the logbook page (the overlays open over its window; the actions
    // stop when it is gone). destinations open the dive editor, the delete
    // dialog, the profile viewer, directions, story card and print wizard
    // (none: those open nothing).
    LogbookDiveActions(QWidget *page, HttpKestrovaneApi &api, LogbookState &state, GlobeSelectionController *globe,
        ShellDestinations *destinations);

    // A control of a row asked for action (LogbookDiveRows::actionRequested).
    void run(const QString &action, const QString &diveId);
    // The row itself was tapped.
    void tapRow(const QString &diveId);

    QCoro::Task<void> openDive(DiveListItem dive);
    QCoro::Task<void> edit(DiveListItem dive);
    QCoro::Task<void> viewShared(DiveListItem dive);
    void followStep(const DiveListItem &dive);
    QCoro::Task<void> toggleHeart(DiveListItem dive);
    QCoro::Task<void> routeDive(DiveListItem dive);
    QCoro::Task<void> shareDive(DiveListItem dive);
    QCoro::Task<void> printDive(DiveListItem dive);
    QCoro::Task<void> openProfile(DiveListItem dive);
    QCoro::Task<void> sendDiveToBuddy(DiveListItem dive);
    QCoro::Task<void> confirmDelete(DiveListItem dive);

private:
    std::optional<DiveListItem> find(const QString &diveId) const;
    QCoro::Task<void> openEditor(DiveListItem dive, bool readOnly);
    void snack(const QString &text, const QString &key);

    QPointer<QWidget> m_page;
    HttpKestrovaneApi &m_api;
    LogbookState &m_state;
    QPointer<GlobeSelectionController> m_globe;
    ShellDestinations *m_destinations;
};
