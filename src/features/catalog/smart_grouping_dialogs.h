#pragma once

// The two smart grouping sheets over the logbook, in the editor sheet: the
// smart trip sheet (clusters by gap or country made into new trips or filed
// into one existing trip, or the dives in an existing trip's dates filed
// into it) and the smart group sheet (a trip, a category or both of each
// ticked cluster, after a question). Their state is SmartTripState and
// SmartDiveGroupState; an apply ends in the result toast with its Undo.

#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class HttpKestrovaneApi;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RowCheckBox;
class SmartDiveGroupState;
class SmartGroupingState;
class SmartTripState;

// What both sheets share: the header with close, title, Cancel and the
// confirm button, the error line, the mode segments with their hint, the
// gap stepper and the list of ticked rows, which is built again only when
// the list changes.
class SmartGroupingSheet : public QWidget
{
    Q_OBJECT
public:
    // Whether anything was applied while the sheet was open, also when it
    // was dismissed afterwards.
    std::shared_ptr<bool> appliedFlag() const { return m_applied; }

protected:
    SmartGroupingSheet(HttpKestrovaneApi &api, Session session, QString prefix, const char *titleKey,
        SmartGroupingState *state, QWidget *parent);

    // Adds the mode segments for the modes (SmartGroupingState::Mode values).
    void addModeSegments(const QList<int> &modes);
    void addGapRow();
    void addListArea(int height);

    virtual void retranslate();
    virtual void refresh();
    virtual void rebuildList() = 0;
    virtual void syncTicks() = 0;
    virtual bool canConfirm() const = 0;
    virtual QString confirmText() const = 0;
    virtual void chooseMode(int mode) = 0;
    virtual void confirm() = 0;

    // A list row: a tick box with the title, a muted line under it, the
    // whole row ticking the box.
    RowCheckBox *addRow(QWidget *list, QVBoxLayout *rows, const QString &key, const QString &title,
        const QString &subtitle, bool ticked, std::function<void(bool)> onTick);
    // The centred muted line of an empty list.
    void addEmptyLine(QWidget *list, QVBoxLayout *rows, const QString &text);
    QWidget *newList(QVBoxLayout **rows);
    // Shows the result toast and closes with true, or after a failure shows
    // the toast for what was done (oneKey when that is one group). An Undo
    // pressed while the sheet stays open closes it: the sheet's memory of
    // what it made would have it skip those steps when applied again.
    void announce(const char *oneKey, const char *manyKey, bool closing);
    // An earlier apply's Undo goes when another apply starts: the next toast
    // offers the undo of both.
    void hideUndoToast();
    void closeSheet(bool applied);
    bool narrow() const;

    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    HttpKestrovaneApi &m_api;
    Session m_session;
    QString m_prefix;
    const char *m_titleKey;
    SmartGroupingState *m_stateBase;
    std::shared_ptr<bool> m_applied = std::make_shared<bool>(false);

    QLabel *m_title;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    QLabel *m_errorLabel;
    QVBoxLayout *m_form = nullptr;
    QList<std::pair<int, QPushButton *>> m_modeButtons;
    QLabel *m_hint = nullptr;
    QWidget *m_gapRow = nullptr;
    QLabel *m_gapLabel = nullptr;
    QAbstractButton *m_gapDec = nullptr;
    QLabel *m_gapValue = nullptr;
    QAbstractButton *m_gapInc = nullptr;
    QScrollArea *m_list = nullptr;
    QList<QLabel *> m_mutedLabels;
    bool m_narrow = false;
};

class SmartTripDialog : public SmartGroupingSheet
{
    Q_OBJECT
public:
    SmartTripDialog(HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QList<CatalogGroup> trips,
        QWidget *parent = nullptr);

    SmartTripState &state() const { return *m_state; }

protected:
    void retranslate() override;
    void refresh() override;
    void rebuildList() override;
    void syncTicks() override;
    bool canConfirm() const override;
    QString confirmText() const override;
    void chooseMode(int mode) override;
    void confirm() override;

private:
    QCoro::Task<void> apply();

    SmartTripState *m_state;
    QList<std::pair<int, QPushButton *>> m_actionButtons;
    QWidget *m_actionRow = nullptr;
    QWidget *m_pickerBox = nullptr;
    QLabel *m_pickerLabel = nullptr;
    QComboBox *m_picker = nullptr;
    QList<std::pair<RowCheckBox *, int>> m_clusterBoxes;
    QList<std::pair<RowCheckBox *, QString>> m_diveBoxes;
};

class SmartDiveGroupDialog : public SmartGroupingSheet
{
    Q_OBJECT
public:
    SmartDiveGroupDialog(HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QWidget *parent = nullptr);

    SmartDiveGroupState &state() const { return *m_state; }

protected:
    void retranslate() override;
    void refresh() override;
    void rebuildList() override;
    void syncTicks() override;
    bool canConfirm() const override;
    QString confirmText() const override;
    void chooseMode(int mode) override;
    void confirm() override;

private:
    QCoro::Task<void> askAndApply();

    SmartDiveGroupState *m_state;
    RowCheckBox *m_createTrip;
    RowCheckBox *m_createCategory;
    QList<std::pair<RowCheckBox *, int>> m_clusterBoxes;
};

// Open the sheets over context's window; true when anything was applied.
// Only the diver's own trips of groups are offered.
QCoro::Task<bool> showSmartTripDialog(
    HttpKestrovaneApi &api, QWidget *context, QList<DiveListItem> dives, Session session, QList<CatalogGroup> groups);
QCoro::Task<bool> showSmartDiveGroupDialog(
    HttpKestrovaneApi &api, QWidget *context, QList<DiveListItem> dives, Session session);
