#pragma once

// The dives tab's list until its rows get their own widgets: a list model
// over the page state's visible dives and a delegate that paints each row
// (site name or "Dive N", then number, date, depth and minutes). Rows are
// painted, never widgets, so thousands of dives cost nothing but their data.

#include "api/dive_records.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class LogbookPhotoBook;
class LogbookState;
class QWidget;

class LogbookDiveModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // "logbook-dive-<id>"
        IdRole,
        TitleRole,
        DetailRole,
        ActiveRole,
        PhotoUrlRole, // the dive's photo address, or an invalid value
    };

    // context gives the units (the logbook settings in effect there).
    LogbookDiveModel(LogbookState &state, QWidget *context);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Follows the state: a new visible list resets the rows, the same list
    // only repaints them (the active row, units, language).
    void sync();
    const DiveListItem *diveAt(int row) const;
    int rowOf(const QString &diveId) const;

    // The texts of one row.
    static QString titleOf(const DiveListItem &dive);
    static QString detailOf(const DiveListItem &dive, bool imperial);

private:
    LogbookState &m_state;
    QWidget *m_context;
    QList<DiveListItem> m_rows;
};

class LogbookDiveDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;

    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows with a photo address draw it behind their texts once it arrives.
    void setPhotos(LogbookPhotoBook *photos) { m_photos = photos; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    LogbookPhotoBook *m_photos = nullptr;
};
