#pragma once

// The samples of one dive profile as an editable table in the logbook's
// units: time, depth, temperature and tank pressure per row. The caller gets
// the edited profile back and keeps it with the dive; nothing is loaded or
// saved here.

#include "api/dive_profile.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QTableView;
class DiveProfileTableModel;

class DiveProfileTableSheet : public QWidget
{
    Q_OBJECT

public:
    DiveProfileTableSheet(DiveProfile profile, bool imperial, bool fahrenheit, QWidget *parent = nullptr);
    ~DiveProfileTableSheet() override;

    // m:ss with whole minutes of any size (3,725 s is "62:05").
    static QString formatTime(qint64 seconds);
    // Seconds as a whole number ("90", "-5"), or "minutes:seconds" where the
    // seconds may pass 59 ("1:75" is 135 s); anything else is no time.
    static std::optional<qint64> parseTime(const QString &text);

    QTableView *rows() const { return m_rows; }
    int rowCount() const;

    // The samples the rows give, sorted by time (equal times keep their row
    // order); rows without a time or a depth are left out.
    QList<DiveProfilePoint> points();
    // Closes the sheet with the edited profile; does nothing while no row
    // holds a time and a depth.
    void apply();
    void addRow();
    void removeRow(int row);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void commitEditor();
    void retranslate();
    void applyColors();

    DiveProfile m_profile;
    DiveProfileTableModel *m_model = nullptr;
    QTableView *m_rows = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_addRow = nullptr;
    QPushButton *m_apply = nullptr;
};

// Opens the table of profile over context's window in an editor sheet 0.92 of
// its height; completes with the edited profile, or nothing when the sheet
// was closed without applying.
QCoro::Task<std::optional<DiveProfile>> showDiveProfileTable(
    QWidget *context, bool fahrenheit, bool imperial, DiveProfile profile);
