/*
 * Offers video tips to a diver whose logbook is still empty and plays the chosen one in a dialog.
 * LogbookTipStrip::sync() takes the page's counts and user, reads the tour marker when the user
 * changes, asks logbookTips() which tips apply and hands them to rebuild(), which replaces the
 * cards when their ids differ and emits heightChanged(). A card paints itself, and a click or key
 * on it starts openLogbookTipVideo(), a coroutine that waits on the overlay host until the
 * TipVideoDialog closes. The strip's layout and stripHeight() rest on the same card height and
 * gap.
 */
#include "features/logbook/logbook_tip_cards.h"

#include "api/deployment.h"
#include "data/onboarding_stores.h"
#include "data/run_detached.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/app_video.h"
#include "widgets/icon_button.h"
#include "widgets/network_image_loader.h"
#include "widgets/overlay_host.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The plate under the poster shows while no picture has arrived. The scrim is the same colour at a
// third of full opacity (0x55 of 0xFF) and goes over the picture, so the play mark stands out on
// bright posters too.
const QColor kPosterDark(0x0B, 0x1C, 0x2C);
const QColor kPosterScrim(0x0B, 0x1C, 0x2C, 0x55);
// LogbookTipCard::sizeHint() in the header repeats this 76, so the two have to change together.
constexpr int kCardHeight = 76;
constexpr int kCardGap = 8;

// The content of the video dialog: title and close, the player (16:9,
// rounded), and the way out to the browser.
class TipVideoDialog : public QWidget
{
public:
    // The address comes in already trimmed, while tip.videoUrl may still carry spaces; the player
    // and the browser button both use the trimmed one.
    explicit TipVideoDialog(const LogbookTipSpec &tip, const QString &address)
        : m_tip(tip)
        , m_address(address)
        , m_title(new QLabel(this))
        , m_close(new IconButton(MaterialIcon::close, 8, this))
        , m_external(new QPushButton(this))
    {
        setObjectName(QStringLiteral("logbook-tip-video-") + tip.id);
        setMaximumSize(560, 420);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 8);
        column->setSpacing(8);
        auto *header = new QHBoxLayout;
        QFont titleFont = m_title->font();
        titleFont.setPixelSize(16);
        titleFont.setBold(true);
        m_title->setFont(titleFont);
        m_title->setWordWrap(true);
        header->addWidget(m_title, 1);
        m_close->setObjectName(QStringLiteral("logbook-tip-video-close"));
        // Closing goes through the host, which ends the wait in openLogbookTipVideo(); hiding the
        // widget alone would not.
        connect(m_close, &QAbstractButton::clicked, this, [this] { OverlayHost::close(this); });
        header->addWidget(m_close);
        column->addLayout(header);
        VideoRequest spec;
        spec.url = address;
        spec.posterUrl = tip.thumbUrl.trimmed();
        spec.autoplay = true;
        spec.muted = false;
        m_player = new AppVideoPlayer(std::move(spec), this);
        m_player->setObjectName(QStringLiteral("logbook-tip-video-player"));
        m_player->setMinimumSize(320, 180);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        m_player->setSizePolicy(policy);
        column->addWidget(m_player, 1);
        m_external->setObjectName(QStringLiteral("logbook-tip-video-external"));
        m_external->setFlat(true);
        m_external->setCursor(Qt::PointingHandCursor);
        connect(m_external, &QPushButton::clicked, this, [this] {
            // Only an address that parses goes out; the dialog stays open.
            const QUrl url(m_address, QUrl::StrictMode);
            // An address such as "example/clip" parses as a relative URL and is valid, but it has
            // no scheme, so it is not handed to the desktop.
            if (url.isValid() && !url.scheme().isEmpty())
                QDesktopServices::openUrl(url);
        });
        column->addWidget(m_external, 0, Qt::AlignLeft);
        retranslate();
    }

    QSize sizeHint() const override { return {560, 420}; }

protected:
    // The dialog draws its own rounded panel; the corners outside the path stay unpainted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(path, VelkoSurfaces::of(this).panelFill);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The player keeps 16:9 within the room the dialog has.
        const int width = m_player->width();
        // For example, a dialog 560 wide leaves the player 536 between the margins, and 536 * 9 /
        // 16 gives 301. The floor of 180 matches the minimum height set in the constructor, so the
        // maximum does not fall below the minimum.
        m_player->setMaximumHeight(std::max(180, width * 9 / 16));
    }
    void changeEvent(QEvent *event) override
    {
        // A palette change takes the same way as a language change because the style sheets
        // written in retranslate() hold fixed colour values.
        if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate()
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        m_title->setText(UiCopy::t(m_tip.titleKey));
        // HexArgb keeps the ink's alpha, which the plain #rrggbb form would drop.
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
        m_close->setToolTip(UiCopy::t("close"));
        m_close->setAccessibleName(UiCopy::t("close"));
        m_external->setText(UiCopy::t("spotlightWatchExternal"));
        m_external->setAccessibleName(m_external->text());
        m_external->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; "
                                                 "font-weight: 600; background: transparent; }")
                                      .arg(kTeal.name()));
    }

    LogbookTipSpec m_tip;
    QString m_address;
    QLabel *m_title;
    IconButton *m_close;
    AppVideoPlayer *m_player = nullptr;
    QPushButton *m_external;
};

} // namespace

// The two counts are judged apart: 0 dives and 3 sites give just "first-dive", 0 and 0 give both
// with the dive first, and a diver with both gets an empty list. The ids matter beyond naming, as
// rebuild() compares them to see whether the cards changed.
QList<LogbookTipSpec> logbookTips(qsizetype diveCount, qsizetype siteCount)
{
    QList<LogbookTipSpec> tips;
    if (diveCount == 0)
        tips.append({.id = QStringLiteral("first-dive"),
            .titleKey = "logbookTipFirstDiveTitle",
            .videoUrl = firstDiveVideoUrl(),
            .thumbUrl = firstDiveVideoThumbUrl(),
            .icon = MaterialIcon::timer});
    if (siteCount == 0)
        tips.append({.id = QStringLiteral("add-site"),
            .titleKey = "logbookTipAddSiteTitle",
            .videoUrl = addSiteVideoUrl(),
            .thumbUrl = addSiteVideoThumbUrl(),
            .icon = MaterialIcon::addLocation});
    return tips;
}

// The tip is taken by value so that the coroutine owns its copy: the card that started it may be
// deleted by rebuild() while the dialog is open. For the same reason context is not touched after
// the co_await.
QCoro::Task<void> openLogbookTipVideo(QWidget *context, LogbookTipSpec tip)
{
    const QString address = tip.videoUrl.trimmed();
    if (address.isEmpty())
        co_return;
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    if (!host)
        co_return;
    // The dialog is made after both checks, so an early return leaves no widget without an owner.
    auto *dialog = new TipVideoDialog(tip, address);
    OverlayOptions options = OverlayOptions::dialog();
    // The same 560 as the dialog's own maximum width.
    options.maxWidth = 560;
    const QVariant closed = co_await host->open(dialog, options);
    Q_UNUSED(closed);
}

// ---- The card ----

LogbookTipCard::LogbookTipCard(LogbookTipSpec tip, QWidget *parent)
    : QWidget(parent)
    , m_tip(std::move(tip))
{
    // The parameter has been moved from by now, so everything below reads m_tip.
    setObjectName(QStringLiteral("logbook-tip-card-") + m_tip.id);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kCardHeight);
    setAccessibleName(UiCopy::t(m_tip.titleKey));
    const QUrl poster(m_tip.thumbUrl.trimmed());
    if (!m_tip.thumbUrl.trimmed().isEmpty()) {
        // The picture can arrive after rebuild() has removed this card, hence the guarded pointer.
        // A null image is dropped, and the card keeps its dark plate.
        QPointer<LogbookTipCard> self(this);
        NetworkImageLoader::shared().load(poster, 176, this, [self](const QImage &image) {
            if (self && !image.isNull()) {
                self->m_poster = image;
                self->update();
            }
        });
    }
}

void LogbookTipCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The accessible name is stored in the widget and has to be set again, while the painted
        // texts are looked up in paintEvent() and need just a repaint.
        setAccessibleName(UiCopy::t(m_tip.titleKey));
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void LogbookTipCard::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath card;
    // Half a pixel inwards, so the 1 px border lies on whole pixels and is not cut at the widget's
    // edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(card, surfaces.panelFill);
    // The border colour is the card's sign of keyboard focus.
    painter.setPen(QPen(hasFocus() ? kTeal : surfaces.panelBorder, 1));
    painter.drawPath(card);

    // The poster, 88 × 56, rounded 10, with its scrim and play mark.
    const QRectF poster(10, (height() - 56) / 2.0, 88, 56);
    QPainterPath posterPath;
    posterPath.addRoundedRect(poster, 10, 10);
    // The clip must end with the poster; without the restore below, the icon and the texts would
    // be cut away by it.
    painter.save();
    painter.setClipPath(posterPath);
    painter.fillRect(poster, kPosterDark);
    if (!m_poster.isNull()) {
        // The picture covers the box and its overhang is clipped. A 320 × 180 picture becomes 99 ×
        // 56 in the 88 × 56 box: centred on x = 54 it runs from 4.5 to 103.5, and the clip keeps
        // 10 to 98.
        const QSize covered = m_poster.size().scaled(poster.size().toSize(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(poster.center().x() - covered.width() / 2.0, poster.center().y() - covered.height() / 2.0,
            covered.width(), covered.height());
        painter.drawImage(target, m_poster);
    }
    painter.fillRect(poster, kPosterScrim);
    painter.restore();
    painter.setFont(materialIconFont(28));
    painter.setPen(kTeal);
    painter.drawText(poster, Qt::AlignCenter, QString(QChar(MaterialIcon::playCircleFilled)));

    // The tip's icon at the end, and the texts between.
    const QRectF icon(width() - 12 - 22, (height() - 22) / 2.0, 22, 22);
    painter.setFont(materialIconFont(22));
    painter.drawText(icon, Qt::AlignCenter, QString(QChar(m_tip.icon)));
    const qreal left = poster.right() + 12;
    // On a card 320 wide the icon starts at 286 and the poster ends at 98, so the texts get 110 to
    // 278, which is 168 px. On a very narrow card the width stops at 0 instead of going negative.
    const QRectF texts(left, 10, std::max<qreal>(0, icon.left() - 8 - left), height() - 20);
    QFont title = font();
    title.setPixelSize(14);
    title.setBold(true);
    QFont watch = font();
    watch.setPixelSize(12);
    watch.setWeight(QFont::DemiBold);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF watchMetrics(watch);
    const QString titleText = UiCopy::t(m_tip.titleKey);
    const bool twoLines = titleMetrics.horizontalAdvance(titleText) > texts.width();
    const qreal titleHeight = titleMetrics.height() * 1.25 * (twoLines ? 2 : 1);
    const qreal blockHeight = titleHeight + 4 + watchMetrics.height();
    // The title, the 4 px gap and the watch line are centred as one block; a block taller than the
    // space starts at its top.
    qreal y = texts.top() + std::max<qreal>(0, (texts.height() - blockHeight) / 2);
    painter.setFont(title);
    painter.setPen(surfaces.ink);
    if (twoLines) {
        // At most two lines, the second cut with an ellipsis.
        QString first = titleText;
        // Steps back from space to space until the first line fits: "Pin your own dive site" tries
        // 22 characters, then 17, then 12. The loop's cut > 0 also keeps cut - 1 from reaching -1,
        // which lastIndexOf() would take as a search from the end.
        int cut = int(titleText.size());
        while (cut > 0 && titleMetrics.horizontalAdvance(titleText.left(cut)) > texts.width())
            cut = int(titleText.lastIndexOf(QLatin1Char(' '), cut - 1));
        // With no space left to break at, lastIndexOf() has returned -1, so the title is split in
        // the middle by characters: one of 30 is cut after 15.
        if (cut <= 0)
            cut = int(titleText.size()) / 2;
        first = titleText.left(cut);
        const QString second = titleMetrics.elidedText(titleText.mid(cut).trimmed(), Qt::ElideRight, texts.width());
        painter.drawText(QRectF(texts.left(), y, texts.width(), titleMetrics.height() * 1.25),
            Qt::AlignLeft | Qt::AlignVCenter, first);
        y += titleMetrics.height() * 1.25;
        painter.drawText(QRectF(texts.left(), y, texts.width(), titleMetrics.height() * 1.25),
            Qt::AlignLeft | Qt::AlignVCenter, second);
        y += titleMetrics.height() * 1.25;
    } else {
        painter.drawText(
            QRectF(texts.left(), y, texts.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, titleText);
        y += titleHeight;
    }
    y += 4;
    painter.setFont(watch);
    painter.setPen(kTeal);
    painter.drawText(QRectF(texts.left(), y, texts.width(), watchMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        watchMetrics.elidedText(UiCopy::t("logbookTipWatch"), Qt::ElideRight, texts.width()));
}

void LogbookTipCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the card counts as a change of mind and opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QWidget::mouseReleaseEvent(event);
}

void LogbookTipCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        // Returning without the base class keeps the key accepted, so it does not travel on to the
        // parent; other keys do.
        return;
    }
    QWidget::keyPressEvent(event);
}

void LogbookTipCard::open()
{
    // Nobody waits for the dialog here, so the coroutine runs on by itself with its own copy of
    // the tip.
    runDetached(openLogbookTipVideo(this, m_tip));
}

// ---- The strip ----

LogbookTipStrip::LogbookTipStrip(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("logbook-tip-strip"));
    m_column->setContentsMargins(8, 4, 8, 4);
    m_column->setSpacing(kCardGap);
    // Starts hidden to agree with the empty m_shown: a first rebuild() without tips sees no
    // difference, returns early and would not hide it.
    hide();
}

int LogbookTipStrip::stripHeight() const
{
    if (m_shown.isEmpty())
        return 0;
    // Cards, the gaps between them, the layout's 4 px above and below, and one more gap towards
    // the rows. One card gives 76 + 0 + 8 + 8 = 92, two give 152 + 8 + 8 + 8 = 176.
    return int(m_shown.size()) * kCardHeight + int(m_shown.size() - 1) * kCardGap + 8 + kCardGap;
}

void LogbookTipStrip::resolve(const std::optional<QString> &userId)
{
    ++m_lookups;
    const SpotlightStore store(userId);
    // What counts is whether the user's store holds an entry at all, not what the entry says.
    m_tourSeen = store.load().has_value();
    m_resolved = true;
}

void LogbookTipStrip::sync(qsizetype diveCount, qsizetype siteCount, const std::optional<QString> &userId, bool ready)
{
    // The marker once per user id.
    if (!m_started || userId != m_userId) {
        // A missing user id is a valid value and equals the initial m_userId, so m_started is
        // needed to make the first call look the marker up.
        m_started = true;
        m_userId = userId;
        resolve(userId);
    }
    QList<LogbookTipSpec> tips;
    // While the page is not ready the list stays empty, which also takes away cards shown before.
    if (ready && m_resolved && m_tourSeen)
        tips = logbookTips(diveCount, siteCount);
    rebuild(tips);
}

void LogbookTipStrip::rebuild(const QList<LogbookTipSpec> &tips)
{
    QStringList ids;
    for (const LogbookTipSpec &tip : tips)
        ids.append(tip.id);
    // Equal ids keep the present cards, with their loaded posters and focus, and send no
    // heightChanged().
    if (ids == m_shown)
        return;
    // Set before the signal below, since stripHeight() counts m_shown and a receiver may ask for
    // it at once.
    m_shown = ids;
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // The layout item does not own its card, so the card is released separately, and later, in
        // case one of its events is still running.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const LogbookTipSpec &tip : tips)
        m_column->addWidget(new LogbookTipCard(tip, this));
    setVisible(!m_shown.isEmpty());
    emit heightChanged();
}
