/*
 * Lays a row with a spinner and a text over a push button and swaps that row with the button's own
 * label. setBusy is where the state reaches the widget; setTexts stores new texts and runs it
 * again with the current state, so texts may change while busy. The row is in no layout of the
 * button, so setBusy and resizeEvent fit it to the button by hand.
 */
#include "widgets/busy_save_button.h"

#include "theme/brand_colours.h"
#include "widgets/busy_spinner.h"

#include <QHBoxLayout>
#include <QLabel>

BusySaveButton::BusySaveButton(const QString &objectName, QWidget *parent)
    : QPushButton(parent)
    , m_busy(new QWidget(this))
    , m_busyText(new QLabel(m_busy))
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(40);
    // The focus shows as a white ring: the style's frame around the label
    // would stand as two stray lines inside the pill.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                 "20px; padding: 0 20px; font-weight: 600; outline: none; }"
                                 "QPushButton:focus { border: 2px solid rgba(255,255,255,0.85); }"
                                 "QPushButton:disabled { background: %2; }")
                      .arg(kTeal.name(), kTeal.darker(130).name()));
    auto *row = new QHBoxLayout(m_busy);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new BusySpinner(16, 2, Qt::white, m_busy));
    m_busyText->setObjectName(objectName + QStringLiteral("-busy"));
    m_busyText->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    row->addWidget(m_busyText);
    m_busy->hide();
}

void BusySaveButton::setTexts(const QString &label, const QString &busyText)
{
    m_label = label;
    m_busyText->setText(busyText);
    setAccessibleName(label);
    setBusy(m_isBusy);
}

void BusySaveButton::setBusy(bool busy)
{
    m_isBusy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    // The label is empty while busy and no longer makes room, so the row's size hint holds the
    // width; 0 lifts that floor again.
    setMinimumWidth(busy ? m_busy->sizeHint().width() : 0);
    m_busy->setGeometry(rect());
    m_busy->setVisible(busy);
}

void BusySaveButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_busy->setGeometry(rect());
}
