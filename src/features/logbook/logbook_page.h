#pragma once

// The logbook pane beside the globe: the page frame around the logbook's
// state (data/logbook_state.h). It holds the search field, the refresh
// action, the busy bar and spinner, and the dives tab's list, a list view
// that paints only the rows in sight.

#include "api/session.h"

#include <QPointer>
#include <QWidget>

class GlobeSelectionController;
class HttpKestrovaneApi;
class IconButton;
class LogbookDiveModel;
class LogbookState;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QVariantAnimation;
class SignInClock;

class LogbookPage : public QWidget
{
    Q_OBJECT
public:
    // globe may be none (no globe set up); clock tells the page's age.
    LogbookPage(HttpKestrovaneApi &api, Session session, GlobeSelectionController *globe, SignInClock &clock,
        QWidget *parent = nullptr);
    ~LogbookPage() override;

    LogbookState &state() { return *m_state; }
    QListView *list() const { return m_list; }
    LogbookDiveModel *model() const { return m_model; }

    // Animates the list to its top (350 ms); no reload.
    void scrollToTop();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void relayout();
    void onStateChanged();
    void scrollToDive(const QString &diveId, qsizetype index);
    void animateScrollTo(int value, int durationMs, int easing);

    LogbookState *m_state;
    LogbookDiveModel *m_model;
    QLineEdit *m_search;
    IconButton *m_refresh;
    QListView *m_list;
    QProgressBar *m_busyBar;
    QWidget *m_spinner;
    QLabel *m_message;
    QVariantAnimation *m_scroll;
};
