#pragma once

#include "api/globe_search.h"
#include "api/session.h"
#include "theme/glass_panel.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>

class GlobeSearchController;
class GlobeSelectionController;
class HttpKestrovaneApi;
class QLabel;
class QLineEdit;
class QTimer;
class SearchPalettePanel;
class BusySpinner;
class GlyphIcon;

// The shell's one global search: a bar in the main area's header and, while
// open, a palette hanging 8 px under it on the window's overlay layer.
//
// An empty query shows discover content (recent searches, the last dive area,
// places nearby, popular destinations); a typed one asks the globe search and
// the dive-centre directory together, 220 ms after the last key, and shows the
// answers in fixed sections. A late answer is dropped by a generation count.
// Choosing an entry selects and frames it on the globe and remembers it among
// the last five searches ("globe_search_recent").
//
// The palette opens when the field is clicked or gains focus, and from
// anywhere in the window through the GlobeSearchController (Ctrl+K), even over
// an open sheet: the field then holds the focus above the sheet.
class GlobeSearchBar : public GlassPanel
{
    Q_OBJECT
public:
    GlobeSearchBar(HttpKestrovaneApi &api, Session session, GlobeSelectionController *selection,
        GlobeSearchController *search, QWidget *parent = nullptr);
    ~GlobeSearchBar() override;

    void setSession(Session session);

    bool isOpen() const;
    void open();
    // Escape, the close button and a click outside keep the query; a choice clears it.
    void close(bool clearQuery = false);

    QLineEdit *field() const { return m_field; }
    int activeIndex() const { return m_active; }
    const QList<GlobeSearchHit> &recent() const { return m_recent; }
    // What the keyboard walks through now: the strip, then the list entries.
    QList<GlobeSearchHit> actionable() const;
    bool busy() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void applyColors();
    void onQuery();
    void onFocusIn();
    void moveActive(int step);
    void chooseActive();
    void choose(const GlobeSearchHit &hit);
    void rememberRecent(const GlobeSearchHit &hit);
    QCoro::Task<void> searchRemote(QString query);
    QCoro::Task<void> loadDiscover();
    QList<GlobeSearchHit> hits() const;
    QString trimmedQuery() const;
    // Recomputes what the palette shows and the bar's end mark.
    void refresh();
    // Only the busy ring or the "Ctrl K" hint at the bar's end.
    void updateEndMark();
    void bindSearch();

    HttpKestrovaneApi &m_api;
    Session m_session;
    QPointer<GlobeSelectionController> m_selection;
    QPointer<GlobeSearchController> m_search;

    GlyphIcon *m_icon;
    QLineEdit *m_field;
    BusySpinner *m_busyRing;
    QLabel *m_shortcut;
    QPointer<SearchPalettePanel> m_panel;
    QTimer *m_debounce;

    int m_active = 0;
    QList<GlobeSearchHit> m_results;
    QList<GlobeSearchHit> m_discover;
    QList<GlobeSearchHit> m_recent;
    bool m_discoverLoading = false;
    bool m_busy = false;
    int m_generation = 0;
    QString m_pendingQuery;
    bool m_closing = false;
};
