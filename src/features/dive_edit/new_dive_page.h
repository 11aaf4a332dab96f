#pragma once

// The dive editor: the one entry (showNewDivePage) its openers in
// DiveEditDestinations and its own screens open it with, and NewDivePage,
// the frame that draws a DiveEditorState: header row, loading chrome,
// hearts, the dive number line, the sheet message and the footer with its
// step buttons.

#include "api/dive_records.h"
#include "api/globe_marker.h"
#include "api/session.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "shell/shell_destinations.h"
#include "widgets/editor_step.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class DiveEditorForm;
class DiveLevelSelector;
class DiveMediaPane;
class QScrollArea;
class DiveProfileActions;
class DiveProfileCard;
class DiveSiteRows;
class EditorPinnedFooter;
class HttpKestrovaneApi;
class QLabel;
class QProgressBar;
class CollapsingRecordHeroScroll;
class IconButton;
class QHBoxLayout;
class QVBoxLayout;
class QToolButton;
class SignInClock;
class VelkoSheetCloseButton;

class NewDivePage : public QWidget
{
    Q_OBJECT
public:
    NewDivePage(HttpKestrovaneApi &api, Session session, DiveEditorArgs args, std::function<void(DiveHeart)> onHeart,
        std::optional<EditorStepNav> stepNav, SignInClock &clock, QWidget *parent = nullptr);
    ~NewDivePage() override;

    DiveEditorState &state() { return *m_state; }
    DiveEditorForm *form() const { return m_groups; }
    DiveSiteRows *siteRows() const { return m_siteRows; }
    bool hasOnHeart() const { return bool(m_onHeart); }
    const std::optional<EditorStepNav> &stepNav() const { return m_stepNav; }

    // Steps to the dive above (-1) or below (+1), asking first when the user
    // changed this one.
    void stepTo(int delta);
    // A privacy card's choice: "buddies" without a linked buddy asks first
    // and may open the buddies sheet; the links are reloaded after it.
    QCoro::Task<void> setVisibility(QString value);
    // The date-and-time row: a date from 1 January 1990 to a day from now,
    // then the time; the new start refreshes the preview.
    QCoro::Task<void> pickWhen();

    // Wide from 1100 px of window width: the media pane beside the form;
    // narrow: the form scrolls under the dive's photo header.
    bool isWide() const { return m_wide; }
    CollapsingRecordHeroScroll *heroScroll() const { return m_scroll; }
    DiveMediaPane *mediaPane() const { return m_pane; }

    // Saves the dive (data/dive_save.h) with this page's dialogs: the saved
    // dive's id, or none. keepOpen leaves the editor open (the sign-off
    // request saves a new dive first); otherwise a successful save closes it.
    QCoro::Task<std::optional<QString>> save(bool keepOpen = false);
    // A person's "ask for a sign-off": without a chosen person the sheet
    // message asks for one; a dive without an id is saved first (keeping the
    // editor open); then the road that fits the person (party_signoff.h).
    QCoro::Task<void> requestSign(std::optional<QString> buddyId, QString label, QString role);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void updateLayout();
    // Moves the rows and the close button between the two layouts.
    void applyLayout(bool wide);
    // The narrow layout's photo header: title, location line, kind icon,
    // map pin, chevrons and picture (rebuilt only when it changes).
    void syncHero();
    // The full-screen map of the dive's site, from the header's map pin.
    QCoro::Task<void> openSiteMap();
    void openStoryCard();
    void retranslate();
    QCoro::Task<bool> saveForStep();

    HttpKestrovaneApi &m_api;
    DiveEditorState *m_state;
    std::function<void(DiveHeart)> m_onHeart;
    std::optional<EditorStepNav> m_stepNav;
    bool m_stepRunning = false;
    bool m_started = false;
    QLabel *m_title;
    QWidget *m_spinner;
    QProgressBar *m_loadBar;
    QLabel *m_busy;
    QLabel *m_hearts;
    QLabel *m_number;
    QWidget *m_form;
    DiveLevelSelector *m_levels;
    DiveSiteRows *m_siteRows;
    DiveEditorForm *m_groups;
    EditorPinnedFooter *m_footer;
    VelkoSheetCloseButton *m_close;
    QVBoxLayout *m_column;
    QHBoxLayout *m_headerRow;
    QVBoxLayout *m_formColumn;
    QWidget *m_formBody;
    // The rows above the form: the header row, hearts, loading, levels, number.
    QWidget *m_top;
    IconButton *m_mapPin = nullptr;
    bool m_heroSteps = false;
    QString m_builtBanner;
    QToolButton *m_storyCard;
    QToolButton *m_heart;
    QToolButton *m_copyPrevious;
    QScrollArea *m_paneScroll;
    DiveMediaPane *m_pane;
    // Photos and videos in the narrow layout.
    class DiveMediaGroup *m_mediaGroup = nullptr;
    CollapsingRecordHeroScroll *m_scroll;
    bool m_wide = false;
    // ---- profiles and computer data (dive_profile_card.h) ----
    DiveProfileActions *m_profileActions = nullptr;
    DiveProfileCard *m_profileCard = nullptr;
    DiveProfileCard *m_profileInset = nullptr;
};

// What the shell's opener hands over (DiveEditorRequest), and the clock of
// the loading's waits: the system clock when none.
struct NewDiveOptions : DiveEditorRequest
{
    SignInClock *clock = nullptr;
};

// Opens the dive editor in an editor sheet over context's window. True when
// at least one save happened in the sheet.
QCoro::Task<bool> showNewDivePage(HttpKestrovaneApi &api, QWidget *context, Session session, NewDiveOptions options);
