#pragma once

// Choosing items of the account's media library: a sheet with one check row
// per item (the first 80 the library lists) and an Add button that hands
// back the ticked items in the order of the list. The dive editor turns them
// into pending media of the dive, the site editor into photos of the site.

#include "api/media_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class HttpKestrovaneApi;
class QCheckBox;
class QPushButton;

class LibraryMediaPicker : public QWidget
{
    Q_OBJECT
public:
    // At most this many items are offered.
    static constexpr qint64 itemLimit = 80;

    LibraryMediaPicker(QList<LogbookMedia> items, HttpKestrovaneApi &api, std::optional<QString> accessToken,
        QWidget *parent = nullptr);

    // The ticked items in the order of the list.
    QList<LogbookMedia> chosen() const;

private:
    void sync();

    QList<LogbookMedia> m_items;
    QList<QCheckBox *> m_boxes;
    QPushButton *m_add;
};

// Opens the sheet over context's window; the chosen items, or none when it
// was dismissed.
QCoro::Task<std::optional<QList<LogbookMedia>>> showLibraryMediaPicker(
    QWidget *context, HttpKestrovaneApi &api, std::optional<QString> accessToken, QList<LogbookMedia> items);
