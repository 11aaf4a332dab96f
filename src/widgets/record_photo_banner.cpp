/*
 * Shows a record's photo with its chevrons inside a scroll view whose header shrinks to a 56 px
 * bar as the content moves. The scroll bar's value is the shrink offset: a spacer at the head of
 * the content is as tall as the part of the header that can collapse. Resizes, scroll steps and
 * setters such as setHeightFactor() run layoutHeader(), which works out the openness, then sizes,
 * fades and stacks the header's children. It also hands the banner its callbacks or empty ones, so
 * the chevrons come and go with the openness.
 */
#include "widgets/record_photo_banner.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "widgets/icon_button.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace record_header {

qreal openHeight(std::optional<qreal> availableHeight, qreal factor)
{
    // A NaN or infinite height counts as none, and the factor is then ignored.
    if (!availableHeight || !std::isfinite(*availableHeight))
        return unboundedHeight;
    // A height of 80 at factor 0.6 gives 48, which is lifted to 56.
    return std::max(closedHeight, *availableHeight * factor);
}

qreal openness(qreal shrinkOffset, qreal openHeight)
{
    // With an open height of 480 the range is 424, so an offset of 106 gives 0.75 and one of 424
    // or more gives 0.
    const qreal range = std::max(closedHeight, openHeight) - closedHeight;
    // An open height of 56 or less leaves nothing to collapse and would divide by zero below.
    if (range <= 0)
        return 0;
    return std::clamp(1.0 - shrinkOffset / range, 0.0, 1.0);
}

bool chevronsActive(qreal openness)
{
    return openness > 0.45;
}

} // namespace record_header

namespace {

const QColor kBackground(0x07, 0x10, 0x18);
// The integer twin of record_header::closedHeight. The two must stay equal, since openness()
// measures from one and layoutHeader() places by the other.
constexpr int kClosed = 56;

QAbstractButton *chevron(char16_t glyph, const QString &key, QWidget *parent)
{
    auto *button = new IconButton(glyph, 8, parent);
    button->setObjectName(key);
    // White on the photo, in both themes.
    button->setInk(QColor(Qt::white));
    button->setCursor(Qt::PointingHandCursor);
    // Hidden explicitly, so that showing the parent does not show it too; setActions() reveals it
    // once it has a callback.
    button->hide();
    return button;
}

void shadowed(QWidget *widget, qreal opacity)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, clampedRound<int>(255 * opacity)));
    widget->setGraphicsEffect(shadow);
}

// The two shade bands over the photo; they take no input.
class HeroShade : public QWidget
{
public:
    explicit HeroShade(QWidget *parent)
        : QWidget(parent)
    {
        // The shade lies above the banner and would otherwise swallow the clicks meant for the
        // chevrons.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Both are set by layoutHeader() before it asks for a repaint: openness drives the top band,
    // eased the bottom one.
    qreal openness = 0;
    qreal eased = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient top(0, 0, 0, kClosed);
        top.setColorAt(0, QColor(0, 0, 0, clampedRound<int>(255 * 0.35 * openness)));
        top.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRect(0, 0, width(), kClosed), top);
        const int bottom = 72;
        // In a header 56 high this band starts at y = -16, and the widget's edge cuts off the
        // rest.
        QLinearGradient foot(0, height() - bottom, 0, height());
        QColor clear = kBackground;
        clear.setAlpha(0);
        QColor solid = kBackground;
        // Alpha runs from 0.15 fully open to 1 when closed; at eased 0.25 it is 0.7875.
        solid.setAlphaF(float((1 - eased) * 0.85 + 0.15));
        foot.setColorAt(0, clear);
        foot.setColorAt(1, solid);
        painter.fillRect(QRect(0, height() - bottom, width(), bottom), foot);
    }
};

} // namespace

// ---- the banner ----

RecordPhotoBanner::RecordPhotoBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("record-photo-banner"));
    m_prev = chevron(MaterialIcon::chevronLeft, QStringLiteral("record-photo-prev"), this);
    m_next = chevron(MaterialIcon::chevronRight, QStringLiteral("record-photo-next"), this);
    // The callback is looked up at click time, so setActions() can swap it without a new
    // connection.
    connect(m_prev, &QAbstractButton::clicked, this, [this] {
        if (m_onPrevious)
            m_onPrevious();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_onNext)
            m_onNext();
    });
    retranslate();
}

void RecordPhotoBanner::setPhoto(QWidget *photo)
{
    // Setting the same photo again must stop here, or it would be deleted while still in use.
    if (photo == m_photo)
        return;
    if (m_photo)
        m_photo->deleteLater();
    m_photo = photo;
    if (m_photo) {
        m_photo->setParent(this);
        m_photo->lower();
        // setParent() hides a widget, so it has to be shown again.
        m_photo->show();
    }
    place();
    update();
}

void RecordPhotoBanner::setActions(std::function<void()> onPrevious, std::function<void()> onNext)
{
    m_onPrevious = std::move(onPrevious);
    m_onNext = std::move(onNext);
    // An empty function tests false and hides its chevron.
    m_prev->setVisible(bool(m_onPrevious));
    m_next->setVisible(bool(m_onNext));
    place();
}

void RecordPhotoBanner::setBottomInset(int inset)
{
    m_bottomInset = inset;
    place();
}

void RecordPhotoBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (m_photo)
        return;
    // The fallback mark: a photo glyph, centred, 88 across.
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(materialIconFont(88));
    painter.setPen(QColor(255, 255, 255, 150));
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(MaterialIcon::image)));
}

void RecordPhotoBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void RecordPhotoBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void RecordPhotoBanner::retranslate()
{
    m_prev->setToolTip(UiCopy::t("previousPhoto"));
    m_prev->setAccessibleName(UiCopy::t("previousPhoto"));
    m_next->setToolTip(UiCopy::t("nextPhoto"));
    m_next->setAccessibleName(UiCopy::t("nextPhoto"));
}

// Fits the photo to the banner and centres the chevrons in the band above the inset. With height
// 480, inset 56 and a button 40 high, y is (480 - 56 - 40) / 2 = 192. A band lower than the button
// would give a negative y, which is held at 0. With no inset the buttons sit on the bottom edge.
void RecordPhotoBanner::place()
{
    if (m_photo)
        m_photo->setGeometry(rect());
    // One hint serves both chevrons, which are built alike.
    const QSize hint = m_prev->sizeHint();
    int y = height() - hint.height();
    if (m_bottomInset != 0)
        y = std::max(0, (height() - m_bottomInset - hint.height()) / 2);
    m_prev->setGeometry(QRect(QPoint(0, y), hint));
    m_next->setGeometry(QRect(QPoint(width() - hint.width(), y), hint));
    m_prev->raise();
    m_next->raise();
}

// ---- the collapsing scroll view ----

CollapsingRecordHeroScroll::CollapsingRecordHeroScroll(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("record-hero-scroll"));
    setFrameShape(QFrame::NoFrame);
    // The inner widget then follows the viewport's size but not below its minimum height, which is
    // how layoutHeader() sets the scroll range.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_inner = new QWidget;
    m_inner->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_spacer = new QWidget(m_inner);
    column->addWidget(m_spacer);
    column->addStretch(1);
    QScrollArea::setWidget(m_inner);
    viewport()->setAutoFillBackground(false);

    // A child of the view rather than of the viewport, so scrolling does not move it.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("record-hero-header"));
    m_header->setAutoFillBackground(true);
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::Window, kBackground);
    m_header->setPalette(palette);
    m_banner = new RecordPhotoBanner(m_header);
    m_banner->setBottomInset(kClosed);
    m_photoOpacity = new QGraphicsOpacityEffect(m_banner);
    m_banner->setGraphicsEffect(m_photoOpacity);
    m_shade = new HeroShade(m_header);
    m_location = new QLabel(m_header);
    m_location->setObjectName(QStringLiteral("record-hero-location"));
    m_location->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_location->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
    m_locationOpacity = new QGraphicsOpacityEffect(m_location);
    m_location->setGraphicsEffect(m_locationOpacity);
    m_location->hide();
    m_kind = new QLabel(m_header);
    m_kind->setObjectName(QStringLiteral("record-hero-kind"));
    m_kind->setFont(materialIconFont(20));
    m_kind->setStyleSheet(QStringLiteral("color: white;"));
    shadowed(m_kind, 0.45);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("record-hero-title"));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    // By default QLabel may take text with tags for rich text; this shows the title as typed.
    m_title->setTextFormat(Qt::PlainText);
    // Comes last because it touches the header's children made above.
    layoutHeader();
}

void CollapsingRecordHeroScroll::setContent(QWidget *content)
{
    auto *column = static_cast<QVBoxLayout *>(m_inner->layout());
    if (m_content) {
        column->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    // Index 1 lies between the spacer and the stretch.
    if (m_content)
        column->insertWidget(1, m_content);
}

void CollapsingRecordHeroScroll::setHeightFactor(qreal factor)
{
    m_factor = factor;
    layoutHeader();
}

void CollapsingRecordHeroScroll::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setAccessibleName(title);
}

QString CollapsingRecordHeroScroll::title() const
{
    return m_title->text();
}

QString CollapsingRecordHeroScroll::topLabel() const
{
    return m_location->text();
}

void CollapsingRecordHeroScroll::setTopLabel(const std::optional<QString> &label)
{
    // A label of blanks trims to empty, and layoutHeader() hides an empty label.
    const QString text = label.value_or(QString()).trimmed();
    m_location->setText(text);
    m_location->setAccessibleName(text);
    layoutHeader();
}

void CollapsingRecordHeroScroll::setKindIcon(char16_t glyph)
{
    m_kind->setText(QString(QChar(glyph)));
}

void CollapsingRecordHeroScroll::setLeading(QWidget *leading)
{
    if (m_leading)
        m_leading->deleteLater();
    m_leading = leading;
    if (m_leading) {
        m_leading->setParent(m_header);
        m_leading->show();
    }
    layoutHeader();
}

QWidget *CollapsingRecordHeroScroll::takeLeading()
{
    QWidget *leading = m_leading;
    // Once forgotten here, the widget is no longer moved by layoutHeader() nor deleted by a later
    // setLeading().
    m_leading = nullptr;
    return leading;
}

void CollapsingRecordHeroScroll::setHeaderShown(bool shown)
{
    if (shown == m_headerShown)
        return;
    m_headerShown = shown;
    m_header->setVisible(shown);
    // Drops the minimum that layoutHeader() set for collapsing; left in place, it would let short
    // content scroll with no header to close.
    if (!shown)
        m_inner->setMinimumHeight(0);
    layoutHeader();
}

void CollapsingRecordHeroScroll::setTrailing(QWidget *trailing)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (m_trailing) {
        m_trailing->setParent(m_header);
        m_trailing->show();
        // A button of it shown or hidden later changes its width.
        m_trailing->installEventFilter(this);
    }
    layoutHeader();
}

bool CollapsingRecordHeroScroll::eventFilter(QObject *watched, QEvent *event)
{
    // The new width is read from sizeHint() in layoutHeader(). The event still goes on to
    // QScrollArea, whose own filter watches the inner widget.
    if (watched == m_trailing && event->type() == QEvent::LayoutRequest)
        layoutHeader();
    return QScrollArea::eventFilter(watched, event);
}

void CollapsingRecordHeroScroll::setPhoto(QWidget *photo)
{
    m_banner->setPhoto(photo);
}

void CollapsingRecordHeroScroll::setPhotoActions(std::function<void()> onPrevious, std::function<void()> onNext)
{
    // Kept here and not given straight to the banner, since layoutHeader() hands them over only
    // while the chevrons are active.
    m_onPrevious = std::move(onPrevious);
    m_onNext = std::move(onNext);
    layoutHeader();
}

void CollapsingRecordHeroScroll::setAvailableHeightOverride(std::optional<qreal> height)
{
    // The outer optional records that an override was set, the inner one holds its value. Passing
    // none therefore still overrides, and gives the unbounded 168.
    m_heightOverride = height;
    layoutHeader();
}

qreal CollapsingRecordHeroScroll::openHeight() const
{
    std::optional<qreal> available;
    if (m_heightOverride)
        available = *m_heightOverride;
    else if (height() > 0)
        available = qreal(height());
    return record_header::openHeight(available, m_factor);
}

qreal CollapsingRecordHeroScroll::openness() const
{
    return record_header::openness(qreal(verticalScrollBar()->value()), openHeight());
}

void CollapsingRecordHeroScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutHeader();
}

void CollapsingRecordHeroScroll::scrollContentsBy(int dx, int dy)
{
    // The base moves the content first, then the header follows the new scroll value.
    QScrollArea::scrollContentsBy(dx, dy);
    layoutHeader();
}

// Brings the whole header in line with the scroll position. For a view 800 high at factor 0.6 the
// open height is 480 and the spacer 424. Scrolled by 106, t is 0.75, e about 0.56 and the header
// 374 high; from 424 on, t and e are 0 and it stays at 56.
void CollapsingRecordHeroScroll::layoutHeader()
{
    if (!m_headerShown) {
        // Changing the margins resizes the viewport, which can lead back here through
        // resizeEvent(); comparing first ends that loop.
        if (viewportMargins() != QMargins())
            setViewportMargins(QMargins());
        if (m_spacer->height() != 0)
            m_spacer->setFixedHeight(0);
        return;
    }
    // The closed bar lies above the viewport, so nothing scrolled into view
    // (by focus or by a caller) ever hides under it; the spacer stands for
    // the rest of the open header.
    if (viewportMargins() != QMargins(0, kClosed, 0, 0))
        setViewportMargins(0, kClosed, 0, 0);
    const qreal open = openHeight();
    const int openPx = clampedRound<int>(open);
    // Never negative, as openHeight() is at least 56.
    if (m_spacer->height() != openPx - kClosed)
        m_spacer->setFixedHeight(openPx - kClosed);
    // The view always scrolls the header closed, even over short content.
    if (m_content)
        m_inner->setMinimumHeight(std::max(0, viewport()->height() + openPx - kClosed));
    const qreal t = openness();
    // The square of t, so the photo and the top label fade early: halfway closed they are at 0.25.
    const qreal e = QEasingCurve(QEasingCurve::InQuad).valueForProgress(t);
    const int shown = std::max(kClosed, clampedRound<int>(open - verticalScrollBar()->value()));
    // The viewport's width leaves the vertical scroll bar uncovered; the view's own width stands
    // in while the viewport has none.
    const int w = viewport()->width() > 0 ? viewport()->width() : width();
    m_header->setGeometry(0, 0, w, shown);
    m_header->raise();
    // The photo keeps its open height, anchored at the top: collapsing cuts it from below.
    m_banner->setGeometry(0, 0, w, openPx);
    m_photoOpacity->setOpacity(e);
    const bool active = record_header::chevronsActive(t);
    // The attribute covers the banner's children too, so neither photo nor chevrons take clicks
    // when inactive.
    m_banner->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    m_banner->setActions(active ? m_onPrevious : nullptr, active ? m_onNext : nullptr);
    // The constructor makes m_shade a HeroShade, which this cast depends on.
    auto *shade = static_cast<HeroShade *>(m_shade);
    shade->openness = t;
    shade->eased = e;
    shade->setGeometry(0, 0, w, shown);
    shade->update();
    if (m_leading) {
        const QSize hint = m_leading->sizeHint();
        // Centred in the top 56 px whatever the openness, while the title row rides on the
        // header's lower edge.
        m_leading->setGeometry(QRect(QPoint(4, (kClosed - hint.height()) / 2), hint));
    }
    // When closed, this label shares its row with the title, but its opacity is then 0.
    m_location->setVisible(!m_location->text().isEmpty());
    m_location->setGeometry(48, 0, std::max(0, w - 96), kClosed);
    m_locationOpacity->setOpacity(e);
    const int trailingWidth = m_trailing ? m_trailing->sizeHint().width() + 8 : 0;
    m_kind->setGeometry(48, shown - kClosed + (kClosed - 24) / 2, 24, 24);
    QFont font = m_title->font();
    font.setPixelSize(clampedRound<int>(16 + 6 * t));
    font.setWeight(QFont::Bold);
    m_title->setFont(font);
    // At width 400 with a trailing widget 72 wide, the title runs from 78 to 308 and the trailing
    // widget from 316 to 388.
    m_title->setGeometry(48 + 24 + 6, shown - kClosed, std::max(0, w - 48 - 30 - 12 - trailingWidth), kClosed);
    if (m_trailing) {
        const QSize hint = m_trailing->sizeHint();
        m_trailing->setGeometry(
            QRect(QPoint(w - 12 - hint.width(), shown - kClosed + (kClosed - hint.height()) / 2), hint));
    }
    // The order matters: the shade goes over the photo, the texts over the shade, and the leading
    // and trailing widgets last so that nothing here covers them.
    for (QWidget *top : {static_cast<QWidget *>(m_shade), static_cast<QWidget *>(m_location),
             static_cast<QWidget *>(m_kind), static_cast<QWidget *>(m_title)})
        top->raise();
    if (m_leading)
        m_leading->raise();
    if (m_trailing)
        m_trailing->raise();
}
