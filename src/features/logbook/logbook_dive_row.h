#pragma once

// The dive rows of the logbook beyond their painted card: the content of a
// row (texts, badge, buddies, heart, marks, actions; data/logbook_dive_rows.h)
// for the painting delegate, and the row's controls — the profile circle, the
// catalogue badge and the trailing bar (heart, marks, buddy avatars, icon
// buttons or the three-dot menu) — as real widgets over the rows in sight
// only. A list of thousands of dives still holds controls for twenty rows.

#include "features/logbook/state/logbook_dive_rows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class LogbookDiveModel;
class LogbookState;
class QAbstractButton;
class QListView;
class QWidget;

// Where the parts of a dive row lie inside the row's rectangle.
struct DiveRowGeometry
{
    QRect card; // the framed card
    QRect badge; // the badge line, empty without a badge
    QRect tile; // the list tile under it
    QRect circle; // the profile circle
    QRect text; // title and subtitle
    QRect trailing; // the trailing bar

    static constexpr int kTileTwoLines = 64;
    static constexpr int kTileThreeLines = 84;
    static constexpr int kBadgeLine = 26;
    static constexpr int kGapBelow = 8;
    static DiveRowGeometry of(const QRect &row, bool badge, int trailingWidth);
    // The row's height for content.
    static int heightOf(const DiveRowContent &content);
};

class LogbookDiveRows : public QObject
{
    Q_OBJECT
public:
    // What a control of a row asks for: "profile", "badge", "heart" and the
    // values of DiveRowAction ("view", "route", "share", "send", "print",
    // "edit", "delete").
    LogbookDiveRows(QListView *list, LogbookDiveModel *model, LogbookState &state);

    // The content of a dive's row as the list shows it now.
    DiveRowContent contentOf(const DiveListItem &dive) const;
    // The height of a dive's row, without building its content.
    int heightOf(const DiveListItem &dive) const;
    // The width the trailing bar of a dive's row takes (an estimate until
    // its controls exist).
    int trailingWidth(const QString &diveId) const;
    // The painted card's ink under a row, so its controls read on the photo.
    void notePainted(const QString &diveId, const QColor &ink, const QColor &mutedInk);
    QColor inkOf(const QString &diveId) const;

    // Places the controls of the rows in sight (soon; once per event turn).
    void schedule();
    // Places them now.
    void refresh();
    // Controls of rows whose top lies above this line of the viewport are
    // hidden: they are under the pinned toolbar.
    void setHiddenAbove(int y);

signals:
    void actionRequested(const QString &action, const QString &diveId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Controls
    {
        QPointer<QWidget> circle;
        QPointer<QWidget> badge;
        QPointer<QWidget> trailing;
        QString signature;
        bool active = false;
    };
    void build(Controls &controls, const DiveListItem &dive, const DiveRowContent &content, bool active);
    static void drop(Controls &controls);
    const DiveRowIndex &index() const;

    QListView *m_list;
    QObject *m_viewport = nullptr; // compared only, never used: it may be going away
    LogbookDiveModel *m_model;
    LogbookState &m_state;
    QHash<QString, Controls> m_controls;
    QHash<QString, int> m_trailingWidths;
    QHash<QString, std::pair<QColor, QColor>> m_inks;
    mutable DiveRowIndex m_index;
    mutable std::optional<quint64> m_indexVersion;
    std::optional<quint64> m_laidOutVersion;
    bool m_laidOutCompact = false;
    int m_hiddenAbove = 0;
    bool m_scheduled = false;
};
