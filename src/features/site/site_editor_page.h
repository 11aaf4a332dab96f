#pragma once

// The site editor in the editor sheet: a new dive site of the diver's own or
// a change to one, with the form of SiteEditorState, the small map of the
// chosen position, and from the sites tab the step buttons that move to the
// site above or below without closing the sheet.

#include "features/site/state/site_editor_state.h"
#include "shell/shell_destinations.h"
#include "widgets/editor_step.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class CollapsingRecordHeroScroll;
class EditorPinnedFooter;
class FloatingField;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class IconButton;
class QVBoxLayout;
class SiteMapPreview;
class TripadvisorTextButton;
class BusySpinner;
class FlowLayout;

class SiteEditorPage : public QWidget
{
    Q_OBJECT
public:
    SiteEditorPage(HttpKestrovaneApi &api, Session session, QList<GlobeMarker> markers,
        std::optional<UserSite> existing, std::optional<EditorStepNav> stepNav, SignInClock &clock,
        QWidget *parent = nullptr);
    ~SiteEditorPage() override;

    SiteEditorState &state() { return *m_state; }
    const std::optional<EditorStepNav> &stepNav() const { return m_stepNav; }
    // Steps to the site above (-1) or below (+1), asking first when the user
    // changed this one.
    void stepTo(int delta);
    // The paste button: the clipboard's plain text as a position.
    void pasteFromClipboard();
    // The save button: closes the sheet with true once everything is saved.
    QCoro::Task<void> save();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The save of the unsaved-edits question: true when the step may follow.
    QCoro::Task<bool> saveForStep();
    void refresh();
    void retranslate();
    void refreshNearby();
    void refreshCountryRows();
    void refreshGeocodeRows();
    void refreshCopyRows();
    void refreshPhotos();
    void refreshBanner();
    // The photo strip's actions.
    QCoro::Task<void> pickPhotos();
    QCoro::Task<void> pickLibraryPhotos();
    void openPhotos(int index);
    QCoro::Task<void> openSiteMap();
    // The fields' leading icons, drawn in the theme's muted ink.
    void addLeadingIcon(QLineEdit *edit, char16_t glyph, int pixelSize);
    void recolor();

    HttpKestrovaneApi *m_api;
    std::optional<EditorStepNav> m_stepNav;
    SiteEditorState *m_state;
    bool m_stepRunning = false;

    CollapsingRecordHeroScroll *m_scroll;
    QWidget *m_form;
    QLabel *m_header;
    BusySpinner *m_spinner;
    QProgressBar *m_loadBar;
    QLabel *m_copyHeading;
    QLineEdit *m_copySearch;
    IconButton *m_copyClear;
    QVBoxLayout *m_copyRows;
    QString m_copyRowsShown;
    QLabel *m_copied;
    QLabel *m_copiedCatalog;
    FloatingField *m_name;
    QWidget *m_photoBox;
    FlowLayout *m_photoFlow;
    QString m_photosShown;
    QPushButton *m_photoPick = nullptr;
    QPushButton *m_libraryPick = nullptr;
    IconButton *m_mapPin;
    QString m_bannerShown; // the key of the slide shown
    bool m_bannerSteps = false;
    FloatingField *m_country;
    QVBoxLayout *m_countryRows;
    QString m_countryRowsShown;
    TripadvisorTextButton *m_tripadvisor;
    FloatingField *m_region;
    QLabel *m_waterCaption;
    std::map<QString, QPushButton *> m_waterChips;
    FloatingField *m_water;
    QLabel *m_altitudeCaption;
    std::map<QString, QPushButton *> m_altitudeChips;
    QLabel *m_positionCaption;
    QProgressBar *m_geocoding;
    QVBoxLayout *m_geoRows;
    QString m_geoRowsShown;
    QLabel *m_coords;
    QVBoxLayout *m_mapSlot;
    QPointer<SiteMapPreview> m_map;
    QLabel *m_nearbyTitle;
    QVBoxLayout *m_nearbySlot;
    QPointer<QWidget> m_nearby;
    FloatingField *m_paste;
    IconButton *m_clipboard;
    FloatingField *m_lat;
    FloatingField *m_lon;
    QPushButton *m_gps;
    EditorPinnedFooter *m_footer;
    // A field's leading icon; it is read with the field's name.
    struct LeadingIcon
    {
        QLineEdit *edit;
        QAction *action;
        char16_t glyph;
        int pixelSize;
    };
    std::vector<LeadingIcon> m_leadingIcons;
};

// Opens the site editor in the editor sheet over context's window: one page
// for request.existing (none: a new site) or, when request.steps holds it,
// a step host over those sites. True when something was saved.
QCoro::Task<bool> showSiteEditorPage(HttpKestrovaneApi &api, QWidget *context, Session session,
    QList<GlobeMarker> markers, SiteEditorRequest request, SignInClock &clock);
