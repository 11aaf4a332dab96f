/*
 * Sizes, frames and fills the sheets and overlay pages of the window, and builds the parts they
 * share. An editor sheet takes its width and scrim from editorSheetOptions, and its height from
 * KeyboardSheet, which measures its child, the window and the keyboard again on every size query.
 * An overlay page is made in two steps: tripPageColumn builds the top bar and an empty list, the
 * page adds its rows, and finishTripPageColumn then puts the list in its scroll area and the whole
 * in an OverlayGlassFrame. Fills that depend on the theme are looked up again once a widget is
 * shown or its palette changes, because widgets are built before they have a themed parent.
 */
#include "widgets/editor_sheet.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"
#include "widgets/clear_scroll_area.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The least room a sheet is given above the keyboard: a window of 600 with 520 taken leaves 80,
// and 120 is used instead.
constexpr int kMinimumSheetRoom = 120;
} // namespace

// A given maxWidth is returned as it is, without comparing it with the window. Otherwise the limit
// jumps at the breakpoint: 1099 gives 640, 1100 gives 825.
int editorSheetWidthLimit(int windowWidth, std::optional<int> maxWidth)
{
    if (maxWidth)
        return *maxWidth;
    if (windowWidth >= 1100)
        return clampedRound<int>(0.75 * windowWidth);
    return 640;
}

OverlayOptions editorSheetOptions(int windowWidth, std::optional<int> maxWidth)
{
    OverlayOptions options = OverlayOptions::sheet(editorSheetWidthLimit(windowWidth, maxWidth));
    options.scrim = QColor(0, 0, 0, 115); // black at 45 %
    return options;
}

int keyboardInset()
{
    // The height is rounded up, so a keyboard of 300.2 counts as 301 and no part of a pixel row is
    // left under it. A keyboard that is not visible counts as 0, whatever rectangle it reports.
    const QInputMethod *input = QGuiApplication::inputMethod();
    if (!input || !input->isVisible())
        return 0;
    return std::max(0, clampedRound<int>(std::ceil(input->keyboardRectangle().height())));
}

KeyboardSheet::KeyboardSheet(
    QWidget *child, std::optional<double> heightFactor, std::optional<double> maxHeightFactor, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_heightFactor(heightFactor)
    , m_maxHeightFactor(maxHeightFactor)
{
    setObjectName(QStringLiteral("keyboard-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the sheet the child's parent, so the sheet owns it and m_child is only a
    // plain pointer to it.
    layout->addWidget(child);
}

// The factors apply to the whole window height, the cap to what the keyboard leaves, and the inset
// is added back last. With a window of 1000, a factor of 0.92 and an inset of 300, the sheet is
// min(920, 700) + 300 = 1000; without a keyboard it is 920.
std::optional<int> KeyboardSheet::sheetHeight(int windowHeight, int inset, std::optional<double> heightFactor,
    std::optional<double> maxHeightFactor, int childHeight)
{
    const int available = std::max(windowHeight - inset, kMinimumSheetRoom);
    // An exact factor wins over a maximum one when both are set, and the child's height then plays
    // no part.
    if (heightFactor)
        return std::min(clampedRound<int>(windowHeight * *heightFactor), available) + inset;
    // A child of 400 in a window of 900 with a maximum factor of 0.5 stays at 400, since 450 is
    // only the cap; a child of 600 is cut to 450.
    if (maxHeightFactor)
        return std::min({childHeight, clampedRound<int>(windowHeight * *maxHeightFactor), available}) + inset;
    // With no factor there is no fixed height: heightForWidth falls back to the child's own height
    // plus the inset.
    return std::nullopt;
}

int KeyboardSheet::heightForWidth(int width) const
{
    const int inset = keyboardInset();
    // A child whose height depends on its width, such as one with wrapped text, must be asked for
    // this width. A widget without a layout may answer -1, hence the max with 0 below.
    const int childHeight
        = m_child->hasHeightForWidth() ? m_child->heightForWidth(width) : m_child->sizeHint().height();
    const std::optional<int> fixed
        = sheetHeight(window()->height(), inset, m_heightFactor, m_maxHeightFactor, std::max(childHeight, 0));
    return fixed ? *fixed : std::max(childHeight, 0) + inset;
}

// Goes through heightForWidth at the child's preferred width, so both size queries follow the same
// height rules.
QSize KeyboardSheet::sizeHint() const
{
    const int width = m_child->sizeHint().width();
    return {width, heightForWidth(width)};
}

// QWidget's own handler ignores a key, which passes it on to the parent; accepting it ends that.
// The keypad flag is masked out so that the keypad's paging keys count too, while Shift or Ctrl
// with a paging key still goes on to the base class.
void KeyboardSheet::keyPressEvent(QKeyEvent *event)
{
    // Paging keys the content did not use stop here: the screen behind a
    // modal sheet never scrolls.
    if ((event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Nests child in the glass panel and the panel in a plain outer widget. The result has no parent,
// so the caller must place it, and deleting it deletes the panel and child too.
QWidget *editorSheetChrome(QWidget *child, const QString &key, const QString &panelKey)
{
    auto *outer = new QWidget;
    outer->setObjectName(key);
    auto *layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new GlassPanel(12, outer);
    panel->setObjectName(panelKey);
    panel->setRadii({28, 28, 0, 0});
    // Named by its role, not taken as a colour now: the chrome is built before
    // it is under the window's theme, and it follows a theme switch.
    panel->setFillRole(&VelkoSurfaces::bezelFill);
    // The glass blurs the atmosphere, not the page under the sheet: a denser
    // fill keeps the page's rows from reading through the form.
    panel->setDenser(0.9);
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(child);
    layout->addWidget(panel);
    return outer;
}

void paintSheetBody(QWidget *sheet, int minimumAlpha)
{
    QPainter painter(sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = VelkoSurfaces::of(sheet).bezelFill;
    // Only raises the opacity: with a minimum of 244, a fill of alpha 40 becomes 244 and one of
    // 250 stays.
    fill.setAlpha(std::max(fill.alpha(), minimumAlpha));
    painter.setBrush(fill);
    // Rounded corners below the bottom edge leave that edge square.
    painter.drawRoundedRect(sheet->rect().adjusted(0, 0, 0, 28), 28, 28);
}

// Without a theme controller around context the light fill is used. The leading CC in both colours
// is the alpha, 204 of 255 or 80 %.
QColor overlayGlassFill(const QWidget *context)
{
    const ThemeController *theme = ThemeScope::maybeOf(context);
    const bool dark = theme && theme->brightness() == Brightness::Dark;
    return dark ? QColor::fromRgba(0xCC101E2C) : QColor::fromRgba(0xCCF7FBFF);
}

OverlayOptions overlayGlassOptions()
{
    OverlayOptions options = OverlayOptions::page();
    options.scrim = QColor(0, 0, 0, 66); // black at 26 %
    return options;
}

namespace {

// The glass blurs only the backdrop, not the screens lying on it, so a page
// over the globe or a list would let their text show through the glass's own
// 80 %. The page's panel hides them whole: pages open over other pages, and
// even a few per cent of a page's white dark-theme text reads through.
QColor overlayPageFill(const QWidget *context)
{
    QColor fill = overlayGlassFill(context);
    fill.setAlpha(255);
    return fill;
}

} // namespace

OverlayGlassFrame::OverlayGlassFrame(
    QWidget *child, const QString &key, std::optional<QColor> color, qreal sigma, QWidget *parent)
    : QWidget(parent)
    , m_panel(new GlassPanel(sigma, this))
    , m_color(color)
{
    m_panel->setObjectName(key);
    m_panel->setRadii(CornerRadii::all(28));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // A colour given by the caller is used with its own alpha. The default is only a first value,
    // which showEvent replaces once the theme around the frame is known.
    m_panel->setFill(m_color.value_or(overlayPageFill(this)));
}

// Gives 695 for a frame of 719 but 504 for one of 720, so the panel narrows at the breakpoint. A
// frame under 24 wide gives 0, not a negative width.
int OverlayGlassFrame::panelWidth(int frameWidth)
{
    if (frameWidth < 720)
        return std::max(0, frameWidth - 24);
    const int target = std::max(clampedRound<int>(0.7 * frameWidth), 280);
    return std::min(target, frameWidth);
}

// The frame itself has no layout, so the panel is placed by hand here. A frame of 1000 x 600 puts
// it at x 150, y 8, with a size of 700 x 580.
void OverlayGlassFrame::resizeEvent(QResizeEvent *event)
{
    const int w = width();
    const int panelW = panelWidth(w);
    m_panel->setGeometry((w - panelW) / 2, 8, panelW, std::max(0, height() - 8 - 12));
    QWidget::resizeEvent(event);
}

void OverlayGlassFrame::showEvent(QShowEvent *event)
{
    // Built before it was put under the window's theme.
    if (!m_color)
        m_panel->setFill(overlayPageFill(this));
    QWidget::showEvent(event);
}

// The default fill is a resolved colour and not a role, so it has to be worked out again when the
// palette changes; a fixed colour stays.
void OverlayGlassFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && !m_color)
        m_panel->setFill(overlayPageFill(this));
    QWidget::changeEvent(event);
}

TripPageTopBar::TripPageTopBar(QWidget *title, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent)
    , m_back(new IconButton(MaterialIcon::arrowBack, 8, this))
{
    setObjectName(QStringLiteral("trip-page-top-bar"));
    m_back->setObjectName(QStringLiteral("trip-page-back"));
    // Whether the bar sits in an overlay is not known during construction; showEvent decides
    // whether the button appears.
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, [this] { OverlayHost::close(this); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(4);
    row->addWidget(m_back);
    title->setParent(this);
    // The title takes all the spare width, which pushes the actions to the right end.
    row->addWidget(title, 1);
    for (QWidget *action : actions)
        row->addWidget(action);
    setFixedHeight(56);
    retranslate();
}

TripPageColumn tripPageColumn(const QString &titleKey, const QString &scrollKey, QList<QWidget *> actions)
{
    TripPageColumn column;
    column.content = new QWidget;
    auto *layout = new QVBoxLayout(column.content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    column.title = new QLabel;
    column.title->setObjectName(titleKey);
    column.title->setTextFormat(Qt::PlainText);
    QFont font = column.title->font();
    font.setPixelSize(18);
    font.setWeight(QFont::Bold);
    column.title->setFont(font);
    layout->addWidget(new TripPageTopBar(column.title, std::move(actions)));

    column.scroll = clearScrollArea(Qt::Vertical, column.content);
    column.scroll->setObjectName(scrollKey);
    layout->addWidget(column.scroll, 1);
    // The list is only a child of the scroll area for now. It becomes the scrolled widget in
    // finishTripPageColumn, so rows must be added between the two calls.
    column.list = new QWidget(column.scroll);
    column.rows = new QVBoxLayout(column.list);
    column.rows->setContentsMargins(16, 4, 16, 24);
    column.rows->setSpacing(12);
    return column;
}

// Call this once per column, after the last row, on a page that has no layout yet. The stretch
// goes in last so that a short list keeps its rows at the top instead of spreading them out.
void finishTripPageColumn(QWidget *page, const TripPageColumn &column, const QString &frameKey)
{
    column.rows->addStretch(1);
    column.scroll->setWidget(column.list);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OverlayGlassFrame(column.content, frameKey));
}

QSize TripPageTopBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), 56};
}

void TripPageTopBar::showEvent(QShowEvent *event)
{
    // A page can go back only from an overlay; on a screen of its own the bar
    // has nothing to go back to.
    m_back->setVisible(OverlayHost::isInOverlay(this));
    // Showing or hiding the button changes the row, and activating the layout now puts the title
    // in its final place before the bar is painted.
    layout()->activate();
    QWidget::showEvent(event);
}

void TripPageTopBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Covers only the back button; the title's text is left to the page that owns the column.
void TripPageTopBar::retranslate()
{
    m_back->setToolTip(UiCopy::t("back"));
    m_back->setAccessibleName(UiCopy::t("back"));
}

VelkoSheetCloseButton::VelkoSheetCloseButton(const QString &closeKey, std::function<void()> onPressed, QWidget *parent)
    : IconButton(MaterialIcon::close, 8, parent)
    , m_onPressed(std::move(onPressed))
{
    setObjectName(closeKey.isEmpty() ? QStringLiteral("sheet-close") : closeKey);
    // The handler is looked up at each click. When there is one, closing the overlay is left to
    // it.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
        else
            OverlayHost::close(this);
    });
    retranslate();
}

void VelkoSheetCloseButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    IconButton::changeEvent(event);
}

void VelkoSheetCloseButton::retranslate()
{
    setToolTip(UiCopy::t("close"));
    setAccessibleName(UiCopy::t("close"));
}

// The error line is added to column before the scroll area, so it stays in view while the form
// scrolls beneath it.
QVBoxLayout *addEditorSheetForm(QVBoxLayout *column, QLabel *errorLabel, const QString &keyPrefix)
{
    errorLabel->setObjectName(keyPrefix + QStringLiteral("-error"));
    errorLabel->setWordWrap(true);
    // Plain text shows a message holding angle brackets literally instead of reading it as markup.
    errorLabel->setTextFormat(Qt::PlainText);
    QFont errorFont = errorLabel->font();
    errorFont.setPixelSize(13);
    errorLabel->setFont(errorFont);
    errorLabel->setStyleSheet(QStringLiteral("color: #E53935; padding: 0 16px;"));
    errorLabel->hide();
    column->addWidget(errorLabel);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(keyPrefix + QStringLiteral("-scroll"));
    // Lets the body follow the viewport's width and grow with its layout, which is why callers can
    // still add fields after setWidget.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(16, 8, 16, 16);
    list->setSpacing(0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return list;
}
