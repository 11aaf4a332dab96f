#pragma once

// The dive editor's profile card and dive-computer rows: the card that shows
// the dive's depth curve (in the form, and as a compact inset under the media
// strip of the wide layout) with its viewer, table and delete buttons, and
// the rows that take one dive from a dive computer or a profile file. What
// they do to the editor's state lives in data/dive_editor_profiles.h.

#include "api/dive_profile.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BevelGroup;
class DiveEditorState;
class DiveProfileChart;
class HttpKestrovaneApi;
class LiveComputerScanner;
class QLabel;
class QPushButton;
class QToolButton;
class RowTile;

// Opens the profile table on one profile; the edited profile, or none.
using ProfileTableOpener = std::function<QCoro::Task<std::optional<DiveProfile>>(
    QWidget *context, bool fahrenheit, bool imperial, DiveProfile profile)>;
// Replaces the table sheet the card opens (tests); empty restores the sheet.
void setProfileTableOpener(ProfileTableOpener opener);

// Makes the live link of each computer import the editor opens; empty: the
// platform's own.
using ComputerScannerFactory = std::function<std::unique_ptr<LiveComputerScanner>()>;
void setComputerScannerFactory(ComputerScannerFactory factory);

// The editor's operations on profiles and computer data. Each awaits its
// sheet or call and writes only while the editor is still open.
class DiveProfileActions : public QObject
{
    Q_OBJECT
public:
    DiveProfileActions(DiveEditorState &state, HttpKestrovaneApi &api, QWidget *page);

    QCoro::Task<void> openViewer();
    QCoro::Task<void> openTable();
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> importComputerDump();
    QCoro::Task<void> importProfileFile();

    // Starts one of the above without awaiting it.
    void start(QCoro::Task<void> (DiveProfileActions::*action)());

private:
    bool alive() const;

    DiveEditorState &m_state;
    HttpKestrovaneApi &m_api;
    QWidget *m_page;
};

// The profile card. The form's card (compact false, key "dive-profile-group")
// shows in the narrow layout, the inset (compact true) in the wide one, each
// only while the dive has a profile.
class DiveProfileCard : public QWidget
{
    Q_OBJECT
public:
    DiveProfileCard(DiveEditorState &state, DiveProfileActions &actions, bool compact, QWidget *parent = nullptr);

    void setWide(bool wide);
    void refresh();

    DiveProfileChart *chart() const { return m_chart; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void rebuildSegments(int count);
    void elideTitle();

    DiveEditorState &m_state;
    DiveProfileActions &m_actions;
    bool m_compact;
    bool m_wide = false;
    BevelGroup *m_group;
    QWidget *m_row;
    QLabel *m_icon;
    QLabel *m_title;
    QString m_titleText;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_table = nullptr;
    QToolButton *m_viewer;
    QToolButton *m_delete;
    QWidget *m_segments;
    std::vector<QPushButton *> m_segmentButtons;
    QWidget *m_chartHolder;
    DiveProfileChart *m_chart;
    QList<DiveProfile> m_shownProfiles;
    int m_shownIndex = 0;
    bool m_shownFahrenheit = false;
};

// The rows of the form's depth section: "Import from dive computer" at every
// level, "Profile file" at the professional level.
class DiveComputerRows : public QWidget
{
    Q_OBJECT
public:
    DiveComputerRows(DiveEditorState &state, DiveProfileActions &actions, QWidget *parent = nullptr);

    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    DiveEditorState &m_state;
    RowTile *m_import;
    RowTile *m_file;
};
