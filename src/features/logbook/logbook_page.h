#pragma once

// The logbook pane beside the globe: the page frame around the logbook's
// state (data/logbook_state.h). It holds the pinned toolbar (search, the
// tab's actions, tabs, summary and sort), the busy bar and spinner, and the
// list of the tab in view, a list view that paints only the rows in sight.
// The rows scroll under the toolbar and fade out from the tab bar upwards.
// The toolbar's add actions open the features' pages through the shell's
// destinations and reload the page when they report a change.

#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

#include <optional>

namespace logbook_catalog_actions {
struct Context;
}

class FadeUnderHeaderDelegate;
class GlobeSelectionController;
class HttpKestrovaneApi;
class LogbookDiveActions;
class LogbookDiveDelegate;
class LogbookDiveModel;
class LogbookDiveRows;
class LogbookTipStrip;
class LogbookState;
class LogbookToolbar;
class QLabel;
class QListView;
class QProgressBar;
class QVariantAnimation;
class ShellDestinations;
class SignInClock;

class LogbookPage : public QWidget
{
    Q_OBJECT
public:
    // globe may be none (no globe set up); clock tells the page's age;
    // destinations open the editors and sheets of the toolbar (none: its
    // actions open nothing).
    LogbookPage(HttpKestrovaneApi &api, Session session, GlobeSelectionController *globe, SignInClock &clock,
        ShellDestinations *destinations = nullptr, QWidget *parent = nullptr);
    ~LogbookPage() override;

    LogbookState &state() { return *m_state; }
    LogbookToolbar *toolbar() const { return m_toolbar; }
    QListView *list() const { return m_list; }
    LogbookDiveModel *model() const { return m_model; }
    // The dive rows' controls and what they do (row picking hooks in there).
    LogbookDiveRows *diveRows() const { return m_diveRows; }
    LogbookDiveActions *diveActions() const { return m_diveActions; }
    // The video tips above the rows (tip strip).
    LogbookTipStrip *tipStrip() const { return m_tipStrip; }

    // Animates the list to its top (350 ms); no reload.
    void scrollToTop();
    // After the next layout: brings the entry row of key (a site row) into
    // view with its top at 12 % of the list, or, while the row is not in the
    // list, scrolls to index rows of 72 px (none for an index below 0).
    void scrollToEntry(const QString &key, qsizetype index);

    // ---- The fade under the toolbar ----
    // How far the tab bar lies from the top of the list's viewport.
    double tabBarTop() const { return m_tabBarTop; }
    // Where rows are invisible above, in the list's viewport: no text of a
    // row shows under the header's tabs and summary, and rows fade in over
    // the header's last few pixels.
    double rowsGoneAt() const;
    // Measures the tab bar again and follows it.
    void syncSectionBar();
    // The offset to take over from a measurement, or none: offsets below
    // 8 px are never taken, and one within half a pixel changes nothing.
    static std::optional<double> tabBarOffsetToTake(double current, double measured);

    // ---- The add actions of the toolbar ----
    QCoro::Task<void> addTrip();
    QCoro::Task<void> addCategory();
    QCoro::Task<void> addOperator();
    QCoro::Task<void> addMedia();
    QCoro::Task<void> addGroup();
    QCoro::Task<void> openSmartTrip();
    QCoro::Task<void> openSmartDiveGroup();
    QCoro::Task<void> openBuddiesLinkSection();
    QCoro::Task<void> openSlideshow();
    QCoro::Task<void> openPrint();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void relayout();
    void onStateChanged();
    void syncAdoptCards();
    void syncGroupActions();
    // What the trip and category actions work with.
    logbook_catalog_actions::Context catalogContext();
    void syncEntryRows();
    // Rows as high as their content (the groups overview) take that height.
    void fitEntryHeights();
    void scrollToDive(const QString &diveId, qsizetype index);
    void animateScrollTo(int value, int durationMs, int easing);
    void onRowPressed(int row);
    // ---- The tip strip ----
    // Feeds the strip what the page knows and makes room for it.
    void syncTipStrip();
    // Puts the strip under the toolbar's room, following the list's scroll.
    void placeTipStrip();

    HttpKestrovaneApi &m_api;
    QPointer<GlobeSelectionController> m_globe;
    ShellDestinations *m_destinations;
    LogbookState *m_state;
    LogbookToolbar *m_toolbar;
    LogbookDiveModel *m_model;
    LogbookDiveRows *m_diveRows = nullptr;
    LogbookDiveActions *m_diveActions = nullptr;
    FadeUnderHeaderDelegate *m_fade;
    QListView *m_list;
    QProgressBar *m_busyBar;
    QWidget *m_spinner;
    QLabel *m_message;
    QVariantAnimation *m_scroll;
    double m_tabBarTop = 52;
    std::optional<QString> m_adoptBusyShown; // the busy offer the rows were laid out for
    bool m_compactRows = false; // the layout the entry rows were built for
    // ---- The tip strip ----
    LogbookDiveDelegate *m_rowDelegate = nullptr;
    LogbookTipStrip *m_tipStrip = nullptr;
};
