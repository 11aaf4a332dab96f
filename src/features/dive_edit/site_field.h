#pragma once

// The dive editor's site rows: the site field with its suggestions and the
// site-info button, and while a new site is entered the amber panel with its
// name, country, region, water type, altitude class and position block
// (CoordPicker). Every control is made once; refresh() shows, hides and
// fills them from the state.

#include "api/globe_marker.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <map>

class DiveEditorState;
class ExtraDetailsPanel;
class FieldTile;
class HttpKestrovaneApi;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SuggestField;

// The position block of the new-site panel: the running place search, its
// hits (radio on for the one at the current position), the chosen position
// with its source, the latitude and longitude fields and the GPS button.
class CoordPicker : public QWidget
{
    Q_OBJECT
public:
    explicit CoordPicker(DiveEditorState &state, QWidget *parent = nullptr);

    void refresh();
    void retranslate();
    QLabel *coordsLabel() const { return m_coords; }

private:
    DiveEditorState &m_state;
    QLabel *m_caption;
    QProgressBar *m_progress;
    QWidget *m_hitBox;
    QVBoxLayout *m_hits;
    QLabel *m_noHits;
    QLabel *m_coords;
    QLineEdit *m_lat;
    QLineEdit *m_lon;
    QLabel *m_latCaption;
    QLabel *m_lonCaption;
    QPushButton *m_gps;
};

class DiveSiteRows : public QWidget
{
    Q_OBJECT
public:
    DiveSiteRows(DiveEditorState &state, HttpKestrovaneApi &api, QWidget *parent = nullptr);

    void refresh();
    void retranslate();
    SuggestField *siteField() const { return m_site; }
    ExtraDetailsPanel *panel() const { return m_panel; }

    // Opens the chosen site's catalogue card or, for an own site, the site editor.
    QCoro::Task<void> openSiteInfo();

protected:
    void changeEvent(QEvent *event) override;

private:
    DiveEditorState &m_state;
    HttpKestrovaneApi &m_api;
    SuggestField *m_site;
    QToolButton *m_info;
    ExtraDetailsPanel *m_panel;
    FieldTile *m_name;
    SuggestField *m_country;
    FieldTile *m_region;
    FieldTile *m_water;
    QLabel *m_altitudeCaption;
    std::map<QString, QPushButton *> m_altitudes;
    CoordPicker *m_coords;
};
