/*
 * Builds one card widget in two variants, with a calendar or with a time field, and runs it as an
 * awaited overlay. The pick functions find the overlay host of the context widget, push a dialog
 * made by the matching factory and suspend until the overlay closes. OK, Enter and a double click
 * on a day meet in accept(), which closes the overlay with the control's value, while Cancel
 * closes it without one. A factory sets either m_calendar or m_time, and the shared methods branch
 * on which of them is there.
 */
#include "widgets/date_time_picker.h"

#include "l10n/ui_copy.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

// titleKey is kept as a bare pointer and looked up again on each language change, so it must
// outlive the dialog. The factories pass string literals.
DateTimePickerDialog::DateTimePickerDialog(const char *titleKey)
    : m_titleKey(titleKey)
{
    setAttribute(Qt::WA_NoSystemBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    m_title = AlertDialog::makeTitle(QStringLiteral("dialog-title"), this);
    column->addWidget(m_title);
}

DateTimePickerDialog *DateTimePickerDialog::forDate(QDate initial, QDate first, QDate last)
{
    auto *dialog = new DateTimePickerDialog("datePickerTitle");
    dialog->setObjectName(QStringLiteral("date-picker"));
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("date-picker-calendar"));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    // std::clamp needs first to be no later than last. With a range of 1 to 5 May, an initial 10
    // May starts on 5 May.
    calendar->setSelectedDate(std::clamp(initial, first, last));
    // Enter or a double click on a day takes it.
    connect(calendar, &QCalendarWidget::activated, dialog, [dialog] { dialog->accept(); });
    dialog->m_calendar = calendar;
    static_cast<QVBoxLayout *>(dialog->layout())->addWidget(calendar);
    // Comes after the control is in the column, so that the buttons land below it and
    // retranslate() finds the control to name.
    dialog->addActions();
    return dialog;
}

DateTimePickerDialog *DateTimePickerDialog::forTime(QTime initial)
{
    auto *dialog = new DateTimePickerDialog("timePickerTitle");
    dialog->setObjectName(QStringLiteral("time-picker"));
    auto *edit = new QTimeEdit(dialog);
    edit->setObjectName(QStringLiteral("time-picker-edit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Drops seconds and milliseconds. The field shows only HH:mm but would keep the rest, so
    // 14:35:48 would come back with 48 seconds the user never saw.
    edit->setTime(QTime(initial.hour(), initial.minute()));
    edit->setWrapping(true);
    edit->setAlignment(Qt::AlignCenter);
    QFont big = edit->font();
    big.setPixelSize(32);
    edit->setFont(big);
    edit->setMinimumHeight(64);
    dialog->m_time = edit;
    static_cast<QVBoxLayout *>(dialog->layout())->addWidget(edit);
    dialog->addActions();
    return dialog;
}

void DateTimePickerDialog::addActions()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("picker-cancel"));
    // Outside a QDialog a push button is not auto-default by itself. Without this, Enter on the
    // focused Cancel would pass the button by, reach keyPressEvent() and accept the value.
    m_cancel->setAutoDefault(true);
    AlertDialog::styleAction(m_cancel, AlertDialog::ActionStyle::Text);
    connect(m_cancel, &QPushButton::clicked, this, [this] { OverlayHost::close(this); });
    row->addWidget(m_cancel);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("picker-ok"));
    m_ok->setAutoDefault(true);
    AlertDialog::styleAction(m_ok, AlertDialog::ActionStyle::Filled);
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    row->addWidget(m_ok);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    retranslate();
}

// The QVariant holds the type that the matching pick function names in push: a QDate for
// pickDate(), a QTime for pickTime().
void DateTimePickerDialog::accept()
{
    if (m_calendar)
        OverlayHost::close(this, QVariant(m_calendar->selectedDate()));
    else if (m_time)
        OverlayHost::close(this, QVariant(m_time->time()));
}

void DateTimePickerDialog::retranslate()
{
    m_title->setText(UiCopy::t(m_titleKey));
    setAccessibleName(m_title->text());
    if (m_calendar)
        m_calendar->setAccessibleName(m_title->text());
    if (m_time)
        m_time->setAccessibleName(m_title->text());
    // Both buttons are made together in addActions(), so a test of m_cancel covers m_ok too.
    if (m_cancel) {
        m_cancel->setText(UiCopy::t("cancel"));
        m_cancel->setAccessibleName(m_cancel->text());
        m_ok->setText(UiCopy::t("ok"));
        m_ok->setAccessibleName(m_ok->text());
    }
}

void DateTimePickerDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter in the time field reaches the dialog: it takes the time.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // The base class ignores the key, which lets it travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

void DateTimePickerDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void DateTimePickerDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keyboard starts on the control.
    if (m_calendar)
        m_calendar->setFocus();
    else if (m_time)
        m_time->setFocus();
}

void DateTimePickerDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(card, palette().color(QPalette::Window));
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last)
{
    OverlayHost *host = OverlayHost::of(context);
    // Checked before the dialog is built: it has no parent yet, so leaving after that point would
    // leak it.
    if (!host)
        co_return std::nullopt;
    DateTimePickerDialog *dialog = DateTimePickerDialog::forDate(initial, first, last);
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<QDate> picked = co_await host->push<QDate>(dialog, options);
    // The condition is the whole "picked and valid" part, so a dismissed picker and an invalid
    // date both end as no value.
    co_return picked && picked->isValid() ? picked : std::nullopt;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    DateTimePickerDialog *dialog = DateTimePickerDialog::forTime(initial);
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<QTime> picked = co_await host->push<QTime>(dialog, options);
    co_return picked && picked->isValid() ? picked : std::nullopt;
}
