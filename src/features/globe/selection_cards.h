#pragma once

// The cards of the globe's selection panel: the statistics chips, the card of
// the selection (a site, a cluster of sites or a place) and the tab bar, with
// a close button above them. The panel follows the selection controller and
// is empty while nothing is selected.

#include "api/globe_marker.h"
#include "api/session.h"
#include "map/globe_selection.h"

#include <QPointer>
#include <QWidget>

class HttpKestrovaneApi;
class QScrollArea;
class QVBoxLayout;
class PanelPickerBase;

// The tabs of the panel.
enum class PanelTab { Timeline, Sites, Buddies };

class SelectionCardsPanel : public QWidget
{
    Q_OBJECT
public:
    SelectionCardsPanel(
        HttpKestrovaneApi &api, Session session, GlobeSelectionController &selection, QWidget *parent = nullptr);

    PanelTab tab() const { return m_tab; }

signals:
    void tabChanged(PanelTab tab);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *buildStats(QWidget *parent);
    QWidget *buildSiteCard(const SiteSelection &site, QWidget *parent);
    QWidget *buildClusterCard(const ClusterSelection &cluster, QWidget *parent);
    QWidget *buildPlaceCard(const RegionSelection &region, QWidget *parent);
    QWidget *buildTabBar(QWidget *parent);

    HttpKestrovaneApi &m_api;
    Session m_session;
    GlobeSelectionController &m_selection;
    PanelTab m_tab = PanelTab::Sites;
    QVBoxLayout *m_column;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    // The member picker keeps its open state and search while its cluster stays picked.
    QPointer<PanelPickerBase> m_picker;
    QString m_pickerCluster;
};
