/*
 * Builds a vertical column of hint, QR card and, when a key is given, a toggle row that reveals
 * the key as selectable text. Everything is put together once in the constructor, and Qt's
 * parent-child ownership frees it. Afterwards the only moving part is the toggle's signal, which
 * switches the arrow and the visibility of the key together.
 */
#include "widgets/mfa_qr_panel.h"

#include "widgets/mfa_qr_image.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

MfaQrPanel::MfaQrPanel(
    std::optional<QString> qrPng, QString otpauthUrl, QString manualKey, QString hint, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *hintLabel = new QLabel(hint, this);
    hintLabel->setObjectName(QStringLiteral("mfa-hint"));
    hintLabel->setWordWrap(true);
    hintLabel->setAlignment(Qt::AlignCenter);
    QFont hintFont = hintLabel->font();
    hintFont.setPixelSize(12);
    hintLabel->setFont(hintFont);
    column->addWidget(hintLabel);
    column->addSpacing(12);

    auto *card = new QrCard(this);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    // The side of 196 plus the 12 px margins on both sides makes the card 220 px wide. The drawn
    // code loses its own 10 px quiet zone per side, leaving 176 px for the modules.
    m_image = new MfaQrImage(std::move(qrPng), std::move(otpauthUrl), 196, card);
    m_image->setObjectName(QStringLiteral("mfa-qr"));
    cardLayout->addWidget(m_image);
    column->addWidget(card, 0, Qt::AlignHCenter);

    // Without a key both m_manualToggle and m_manualValue stay null, so code that uses them later
    // must check first; m_image is set in either case.
    if (manualKey.isEmpty())
        return;
    const QString title = QStringLiteral("Sleutel handmatig invoeren");
    m_manualToggle = new QToolButton(this);
    m_manualToggle->setObjectName(QStringLiteral("mfa-secret-manual"));
    m_manualToggle->setText(title);
    m_manualToggle->setAccessibleName(title);
    m_manualToggle->setCheckable(true);
    m_manualToggle->setAutoRaise(true);
    m_manualToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_manualToggle->setArrowType(Qt::RightArrow);
    m_manualToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont toggleFont = m_manualToggle->font();
    toggleFont.setPixelSize(13);
    m_manualToggle->setFont(toggleFont);
    column->addWidget(m_manualToggle);

    m_manualValue = new QLabel(manualKey, this);
    m_manualValue->setObjectName(QStringLiteral("mfa-secret-value"));
    m_manualValue->setAccessibleName(manualKey);
    // Keeps the label from detecting markup, so the key appears character for character.
    m_manualValue->setTextFormat(Qt::PlainText);
    m_manualValue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_manualValue->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_manualValue->setFont(mono);
    // Matches the unchecked toggle and its right arrow; an explicitly hidden child also stays
    // hidden when the panel itself is shown.
    m_manualValue->setVisible(false);
    column->addWidget(m_manualValue);

    connect(m_manualToggle, &QToolButton::toggled, this, [this](bool open) {
        m_manualToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_manualValue->setVisible(open);
    });
}
