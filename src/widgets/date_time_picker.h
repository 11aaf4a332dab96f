#pragma once

// A date picker and a time picker on the overlay layer. Each is a dialog with
// its control, Cancel and OK; OK (or Enter) hands the value to the awaiting
// coroutine, Cancel, Escape or the scrim hand back nothing.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QTime>
#include <QWidget>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QTimeEdit;

class DateTimePickerDialog : public QWidget
{
    Q_OBJECT
public:
    // A date between first and last (both inclusive), starting on initial.
    static DateTimePickerDialog *forDate(QDate initial, QDate first, QDate last);
    // A time of day in hours and minutes, starting on initial.
    static DateTimePickerDialog *forTime(QTime initial);

    QCalendarWidget *calendar() const { return m_calendar; }
    QTimeEdit *timeEdit() const { return m_time; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit DateTimePickerDialog(const char *titleKey);
    void addActions();
    void retranslate();
    void accept();

    const char *m_titleKey;
    QLabel *m_title;
    QCalendarWidget *m_calendar = nullptr;
    QTimeEdit *m_time = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_ok = nullptr;
};

// Opens the pickers over context's window; none when dismissed or when the
// window has no overlay layer.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last);
QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial);
