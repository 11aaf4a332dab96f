/*
 * Builds a scrolling sheet: one column in a body widget inside a scroll area, for the labels and
 * buttons that subclasses make with the helpers here. The sheet's height follows the column's:
 * when rows change, the body's layout request reaches eventFilter(), and the sheet's height is
 * worked out anew through heightForWidth(). Labels are listed with their tone when made, and
 * applyColors() goes through that list on each show and palette change. openSignoffSheet() wraps a
 * finished sheet and waits for the value it closes with.
 */
#include "widgets/signoff_sheet.h"

#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SignoffSheet::SignoffSheet(const QString &key, QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_body(new QWidget)
    , m_column(new QVBoxLayout(m_body))
{
    setObjectName(key);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so labels wrap to it and the sideways scroll bar can
    // stay off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column->setContentsMargins(20, 8, 20, 24);
    m_column->setSpacing(10);
    m_scroll->setWidget(m_body);
    // The scroll area turns the content's fill on; the sheet's own fill shows through.
    m_body->setAutoFillBackground(false);
    m_body->installEventFilter(this);
    outer->addWidget(m_scroll);
}

QSize SignoffSheet::sizeHint() const
{
    return {560, heightForWidth(560)};
}

int SignoffSheet::heightForWidth(int width) const
{
    // A column with a word-wrapping label needs a width to know its height; without one its size
    // hint will do. Both include the column's margins, so a column of 300 makes the sheet 308.
    const int column
        = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width) : m_column->totalSizeHint().height();
    return column + 8;
}

bool SignoffSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area keeps its content's changes to itself; the sheet passes
    // them on, so the overlay layer sizes it anew when rows come or go.
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The event is passed on, not taken, so the body still lays out its rows.
    return QWidget::eventFilter(watched, event);
}

void SignoffSheet::setBottomMargin(int margin)
{
    QMargins margins = m_column->contentsMargins();
    margins.setBottom(margin);
    m_column->setContentsMargins(margins);
}

// The caller puts the label into the column. Its colour comes with the next applyColors(), so make
// labels before the sheet is shown, and keep them as long as the sheet lives: the tone list holds
// plain pointers that are not taken out again.
QLabel *SignoffSheet::addLabel(const QString &key, int pixelSize, int weight, Tone tone, Qt::Alignment align)
{
    auto *label = new QLabel(m_body);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setAlignment(align);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    m_toned.append({label, tone});
    return label;
}

// Hiding an empty label frees its place in the column, so the sheet shrinks by it.
void SignoffSheet::setShownText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

void SignoffSheet::setButtonText(QPushButton *button, const QString &text)
{
    button->setText(text);
    button->setAccessibleName(text);
}

QPushButton *SignoffSheet::makeButton(const QString &key, bool filled, char16_t icon)
{
    auto *button = new QPushButton(m_body);
    button->setObjectName(key);
    button->setMinimumHeight(filled ? 48 : 40);
    button->setCursor(Qt::PointingHandCursor);
    if (icon) {
        QPixmap glyph(20, 20);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setFont(materialIconFont(18));
        painter.setPen(filled ? QColor(Qt::white) : kTeal);
        painter.drawText(glyph.rect(), Qt::AlignCenter, QString(QChar(icon)));
        // The painter has to be finished before the pixmap is copied into the icon.
        painter.end();
        button->setIcon(QIcon(glyph));
    }
    if (filled) {
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 12px; padding: 0 16px;"
            " font-weight: 600; }"
            "QPushButton:disabled { background: rgba(20, 184, 166, 0.45); color: rgba(255, 255, 255, 0.8); }"
            "QPushButton:focus { border: 2px solid #0F766E; }"));
    } else {
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; color: #14B8A6; border: 1px solid rgba(20, 184, 166, 0.7);"
            " border-radius: 12px; padding: 0 14px; font-weight: 600; }"
            "QPushButton:disabled { color: rgba(128, 128, 128, 0.8); border-color: rgba(128, 128, 128, 0.5); }"
            "QPushButton:focus { border: 2px solid #14B8A6; }"));
    }
    return button;
}

// Without an overlay host the message is dropped.
void SignoffSheet::toast(const QString &text, const QString &key)
{
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = text, .key = key});
}

void SignoffSheet::paintEvent(QPaintEvent *)
{
    paintSheetBody(this);
}

// A subclass calls retranslate() itself when it is built, since a base constructor cannot reach an
// override.
void SignoffSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void SignoffSheet::showEvent(QShowEvent *event)
{
    applyColors();
    QWidget::showEvent(event);
}

void SignoffSheet::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (const auto &[label, tone] : m_toned) {
        switch (tone) {
        case Tone::Ink:
            setTextColor(label, surfaces.ink);
            break;
        case Tone::Muted:
            setTextColor(label, surfaces.mutedInk);
            break;
        case Tone::Error:
            setTextColor(label, errorColour(surfaces));
            break;
        }
    }
}

// Takes over the sheet: with no overlay host it is deleted and the result is an empty value. The
// context must not be null; it is read only before the wait, so the width limit is that of the
// window as the sheet opens.
QCoro::Task<QVariant> openSignoffSheet(QWidget *context, SignoffSheet *sheet)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        delete sheet;
        co_return QVariant();
    }
    auto *body = new KeyboardSheet(sheet, std::nullopt, 0.92);
    const OverlayOptions options = OverlayOptions::sheet(editorSheetWidthLimit(context->window()->width(), 640));
    co_return co_await host->open(body, options);
}
