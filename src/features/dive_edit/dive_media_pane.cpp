#include "features/dive_edit/dive_media_pane.h"

#include "data/dive_editor_layout.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr char16_t kAddPhoto = 0xe439;
const QColor kStageFill(0x0B, 0x1C, 0x2C);
} // namespace

DiveMediaStage::DiveMediaStage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dive-media-stage"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(120);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("dive-stage-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setTextFormat(Qt::RichText);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    retranslate();
}

QRectF DiveMediaStage::box() const
{
    const QSizeF boxSize = diveStageBox(QSizeF(size()));
    return QRectF(QPointF((width() - boxSize.width()) / 2, (height() - boxSize.height()) / 2), boxSize);
}

void DiveMediaStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box(), 12, 12);
    painter.fillPath(path, kStageFill);
}

void DiveMediaStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_empty->setGeometry(box().toAlignedRect());
}

void DiveMediaStage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void DiveMediaStage::retranslate()
{
    // White at 70 % on the dark stage, in both themes.
    const QString text = UiCopy::t("noPhotoYet").toHtmlEscaped();
    m_empty->setText(QStringLiteral("<div style=\"color: rgba(255,255,255,178);\">"
                                    "<span style=\"font-family: '%1'; font-size: 40px;\">%2</span><br/>"
                                    "<span style=\"font-size: 14px;\">%3</span></div>")
                         .arg(materialIconFont(40).family(), QString(QChar(kAddPhoto)), text));
    m_empty->setAccessibleName(UiCopy::t("noPhotoYet"));
}

DiveMediaPane::DiveMediaPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dive-media-pane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The media strip and the profile inset come under the stage with the media.
    m_stage = new DiveMediaStage(this);
    column->addWidget(m_stage, 1);
}
