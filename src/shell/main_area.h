#pragma once

#include "api/session.h"
#include "shell/app_shell.h"
#include "theme/glass_panel.h"

#include <QPointer>

class GlobeSearchBar;
class GlobeSearchController;
class GlobeSelectionController;
class QLabel;
class QTimer;
class QVariantAnimation;

// The measured layout of the shell's main area, apart from widgets so that it
// can be checked by itself.
struct MainAreaGeometry
{
    int headerHeight = 0;
    int searchWidth = 0;
    bool stacked = false;
    bool isShort = false;
    int available = 0; // the width left beside the side panel
};
// headerHeight is the header's share in sizing the search bar; the header
// itself is that high in the overlay form and as high as its content when
// stacked.
MainAreaGeometry mainAreaGeometry(
    ShellBreakpoint breakpoint, int bezelWidth, int bezelHeight, bool hasSelection, bool logMode);
// The globe's height in an area h high, and the side panel's width (0: closed).
int globeSlotHeight(ShellBreakpoint breakpoint, int areaHeight, bool logMode, bool panelOpen);
int sidePanelWidth(ShellBreakpoint breakpoint, bool panelOpen);
// How long the globe and the side panel take to move.
int mainAreaDurationMs(bool animationsOn, bool logMode, bool panelOpen);

// The large glass card of the shell: a header with the heading and the search
// bar, the globe, the logbook below a shrunken globe, and the selection panel
// beside the globe (below it when compact). The logbook page is built the
// first time it is shown, 200 ms after the switch while the globe shrinks, and
// then stays alive behind the globe.
class MainArea : public GlassPanel
{
    Q_OBJECT
public:
    MainArea(ShellDestinations &destinations, HttpKestrovaneApi &api, const Session &session,
        GlobeSelectionController &selection, GlobeSearchController &search, QWidget *parent = nullptr);

    void setBreakpoint(ShellBreakpoint breakpoint);
    void setLogMode(bool logMode);
    void setAnimationsEnabled(bool on);
    void scrollLogbookToTop();
    // The search bar, the globe and the logbook follow the newest sign-in.
    void setSession(const Session &session);
    GlobeSearchBar *searchBar() const { return m_searchBar; }

    QWidget *globeSlot() const { return m_globeSlot; }
    QWidget *logbookPage() const { return m_logbook; }
    QWidget *sideSlot() const { return m_sideSlot; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void applyColors();
    int headerHeight(const MainAreaGeometry &g) const;
    // Sets the targets of the globe and the side slot, and moves there.
    void retarget(bool animate);
    void relayout();
    void armLogbook();

    ShellDestinations &m_destinations;
    HttpKestrovaneApi &m_api;
    Session m_session;
    GlobeSelectionController &m_selection;

    ShellBreakpoint m_breakpoint = ShellBreakpoint::Expanded;
    bool m_logMode = false;
    bool m_animations = true;
    bool m_logbookReady = false;

    QLabel *m_title;
    QLabel *m_tagline;
    GlobeSearchBar *m_searchBar;
    QWidget *m_globeSlot;
    QWidget *m_globe;
    QWidget *m_logbook = nullptr;
    QWidget *m_sideSlot;
    QWidget *m_sidePanel;
    QWidget *m_belowPanel;
    QTimer *m_logbookTimer;
    QVariantAnimation *m_globeAnimation;
    QVariantAnimation *m_sideAnimation;
    double m_globeFraction = 1; // the globe's height as a share of the area, animated
    int m_sideWidth = 0;
};
