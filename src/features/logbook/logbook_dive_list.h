#pragma once

// The logbook's list: a model over the page state's content for the tab in
// view and a delegate that paints each row. The first row is the room under
// the pinned toolbar, so the rows scroll under it and fade out there. On the
// dives tab the rows are the slots of the adoption offers, the run headers of
// trips and categories and the dive rows (site name or "Dive N"; number,
// date, depth and minutes; for own dives the time, the running bottom time
// and the surface interval). On the trips and categories tabs the rows are
// the tab's groups (logbook_catalog_rows.h). Rows are painted, never widgets,
// so thousands of dives cost nothing but their data.

#include "api/dive_records.h"
#include "api/dive_social_records.h"
#include "api/logbook_records.h"
#include "features/logbook/state/logbook_grouping.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class LogbookDiveRows;
class LogbookPhotoBook;
class LogbookState;
class QWidget;

class LogbookDiveModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Group: a row of the trips or categories tab. Entry: a row of the sites,
    // buddies, groups or dive centres tab, whose widget the page puts in it
    // (features/logbook/logbook_tab_rows.h).
    enum class Kind { Spacer, Adopt, Header, Dive, Group, Entry };
    enum Role {
        KeyRole = Qt::UserRole + 1, // "logbook-dive-<id>", "logbook-group-<header key>"
        IdRole,
        TitleRole, // the dive's title, the header's label
        DetailRole, // the dive's details, the text beside a header's label
        ActiveRole,
        KindRole, // Kind as an integer
        SecondLineRole, // own dives: time, running total and surface interval
        CountRole, // a header's number of dives
        AccentRole, // the catalogue accent (ARGB) of a dive's trip or category, or of a header
        OwnRole, // a dive of this diver's own log (with the second line)
        PhotoUrlRole, // the dive's photo address, or an invalid value
        AdoptHeightRole, // the height of an offer's card
        GroupTripRole, // a trips tab row (else a category's)
        GroupActionsRole, // a group's number of icon buttons, -1 without actions
        EntryHeightRole, // the height of an entry row
    };

    // context gives the units (the logbook settings in effect there).
    LogbookDiveModel(LogbookState &state, QWidget *context);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Follows the state: new rows reset the model, the same rows only
    // repaint (the active row, units, language).
    void sync();
    Kind kindAt(int row) const;
    const DiveListItem *diveAt(int row) const;
    // The offer of an offer's row, or none.
    const DiveAdoptInvite *adoptAt(int row) const;
    // The run of a header row, or none.
    const CatalogRun *runAt(int row) const;
    // The trip or category of a row of those tabs, or none.
    const CatalogGroup *groupAt(int row) const;
    int rowOf(const QString &diveId) const;
    // The number of dive rows.
    int diveCount() const;

    // The entry rows after the tab's own rows, by key and height; other
    // keys reset the model, other heights only lay the rows out again.
    void setEntries(const QList<std::pair<QString, int>> &entries);
    const QList<std::pair<QString, int>> &entries() const { return m_entries; }
    // The key of an entry row, or empty; the row of a key, or -1.
    QString entryKeyAt(int row) const;
    int rowOfEntry(const QString &key) const;

    // The texts of one row.
    static QString titleOf(const DiveListItem &dive);
    static QString detailOf(const DiveListItem &dive, bool imperial);
    // The time, "total {time}" and "SI {minutes} min" of an own dive.
    static QString secondLineOf(const DiveListItem &dive, qint64 total, std::optional<int> interval);

private:
    LogbookState &m_state;
    QWidget *m_context;
    QList<LogbookDivesContent::Row> m_rows; // after the spacer
    QList<DiveListItem> m_visible;
    QList<CatalogRun> m_runs;
    QList<CatalogGroup> m_groups; // the trips or categories tab's rows
    QList<std::pair<QString, int>> m_entries;
};

class LogbookDiveDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int spacerHeight = 116;
    static constexpr int headerHeight = 44;
    static constexpr int rowHeight = 64;
    static constexpr int ownRowHeight = 84;

    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows with a photo address draw it behind their texts once it arrives.
    void setPhotos(LogbookPhotoBook *photos) { m_photos = photos; }
    // The dive rows' content and controls; without them a dive row is the
    // plain card of texts.
    void setRows(LogbookDiveRows *rows) { m_rows = rows; }
    // ---- The tip strip ----
    // Room added to the first row (under the toolbar) for the tip strip.
    void setLeadRoom(int px) { m_leadRoom = px; }
    int leadRoom() const { return m_leadRoom; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A row's index widget (an offer's card, a group's buttons) covers the row.
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // One dive row, the one place a dive row is drawn.
    // The row sits in the logbook's photo frame: over its photo (from photos)
    // once that is there, else on the glass card.
    static void paintDiveRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
        LogbookPhotoBook *photos = nullptr);
    // One run header: the label icon in the accent, the label and the text
    // beside it, and the number of dives at the right end.
    static void paintRunHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

private:
    // A dive row as a card under its controls (LogbookDiveRows).
    void paintDiveCard(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    LogbookPhotoBook *m_photos = nullptr;
    LogbookDiveRows *m_rows = nullptr;
    int m_leadRoom = 0; // the tip strip's room
};
