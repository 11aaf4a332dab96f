#pragma once

// The rows of the trips and categories tabs. A row is painted like a dive
// row: a trip in the logbook's photo frame over the cover of its first dive
// photo, a category on the glass card, each with its icon, name and
// subtitle. Its actions are real buttons, laid over the row's right end as
// the row's index widget (masked to the buttons, so a press anywhere else
// still lands on the row): icon buttons in the wide layout, one three-dot
// menu in the compact one. A trip shared with the diver has none.

#include "api/logbook_records.h"
#include "features/logbook/logbook_catalog_actions.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class LogbookDiveModel;
class LogbookPhotoBook;
class LogbookState;
class QAbstractButton;
class QListView;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace logbook_catalog_rows {

// The height of a row: the card and 8 px under it.
inline constexpr int rowHeight = 72;

// One action of a row: its key prefix (the group id follows), icon, label
// key and the value the menu hands over.
struct Action
{
    const char *keyPrefix;
    char16_t icon; // 0: only in the menu
    const char *labelKey;
    const char *value;
};

// The actions of a group in their order: none for a shared trip; the delete
// action only when the group is not locked. The trip's "dossier" entry is
// only in the compact menu (the row's tap opens the dossier anyway).
QList<Action> actionsOf(const CatalogGroup &group);
// The number of icon buttons of the wide layout.
int iconButtonCount(const CatalogGroup &group);

// The centred text of a tab without rows: none while it loads without groups
// (an empty filler) and none when rows show.
QString fillMessage(const LogbookState &state, bool trips);

// The model's data of a group's row (keys, name, subtitle, cover).
QVariant data(const LogbookState &state, const CatalogGroup &group, int role);

// Paints one row; photos give the trip's cover once it is there.
void paintRow(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, LogbookPhotoBook *photos);

// What a chosen action value does with the group.
QCoro::Task<void> run(logbook_catalog_actions::Context context, CatalogGroup group, QString value);
// A tap on the row: a trip opens its dossier; a category shows the dives tab
// searched for its name.
void open(const logbook_catalog_actions::Context &context, const CatalogGroup &group);

// The buttons of one row, the row's index widget.
class RowActions : public QWidget
{
    Q_OBJECT
public:
    using Runner = std::function<void(const CatalogGroup &group, const QString &value)>;

    RowActions(CatalogGroup group, bool compact, Runner runner, QWidget *parent = nullptr);

    const CatalogGroup &group() const { return m_group; }
    bool compact() const { return m_compact; }
    QList<QAbstractButton *> buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void retranslate();

    CatalogGroup m_group;
    bool m_compact;
    QList<QAbstractButton *> m_buttons;
};

// Puts the actions on every group row of the list that lacks its own (a
// model reset drops them, and a change between the wide and the compact
// layout builds them again); rows without actions get none.
void syncActions(QListView &list, const LogbookDiveModel &model, bool compact, const RowActions::Runner &runner);

} // namespace logbook_catalog_rows
