/*
 * Draws the row of event cards under the globe and the small dialog that proposes a news source.
 * The page hands the strip a fresh set of events and callbacks, and setInputs tears down the old
 * body and builds a card for each event, a spinner or a line of text. A card fixes its texts,
 * colours and buttons while it is built; its photo arrives later and is painted behind them. The
 * dialog hands its draft back through the overlay host, where showSuggestFeedDialog awaits it.
 */
#include "features/globe/timeline_strip.h"

#include "api/http_api.h"
#include "features/globe/state/timeline_loader.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/busy_spinner.h"
#include "widgets/icon_button.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/network_image_loader.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/photo_caption.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr QRgb timelineGold = 0xFFD4A054;
// 24 × 60 × 60 × 1000. In secondLine it is the border below which a time counts as no date.
constexpr qint64 dayMs = 86400000;

// Material Icons glyphs of the kinds.
namespace KindIcon {
constexpr char16_t person = 0xe7ff; // person outline
constexpr char16_t paw = 0xe91d;
constexpr char16_t dashboard = 0xe871;
constexpr char16_t rss = 0xe0e5;
constexpr char16_t addLink = 0xe178;
} // namespace KindIcon

// The table is built once, on the first call. The shared dive has two spellings, with a hyphen and
// with an underscore, and both must stay listed here and in showsAvatar. A kind missing from the
// table falls back to the diving glyph, so a new kind still gets an icon.
char16_t kindIcon(const QString &kind)
{
    static const QHash<QString, char16_t> icons = {
        {QStringLiteral("buddy"), KindIcon::person},
        {QStringLiteral("platform"), MaterialIcon::publicGlobe},
        {QStringLiteral("buddy-dive"), MaterialIcon::group},
        {QStringLiteral("buddy_dive"), MaterialIcon::group},
        {QStringLiteral("seal"), MaterialIcon::verified},
        {QStringLiteral("sighting"), KindIcon::paw},
        {QStringLiteral("site_board"), KindIcon::dashboard},
        {QStringLiteral("site"), MaterialIcon::addLocation},
        {QStringLiteral("wikipedia"), MaterialIcon::book},
        {QStringLiteral("news"), KindIcon::rss},
        {QStringLiteral("message"), MaterialIcon::chatBubbleOutline},
        {QStringLiteral("feed_error"), MaterialIcon::errorOutline},
    };
    return icons.value(kind, MaterialIcon::scubaDiving);
}

// Kinds that stand for a person: the card shows their avatar in the corner where others have the
// glyph of kindIcon.
bool showsAvatar(const QString &kind)
{
    static const QStringList kinds = {QStringLiteral("message"), QStringLiteral("share"), QStringLiteral("buddy"),
        QStringLiteral("buddy-dive"), QStringLiteral("buddy_dive"), QStringLiteral("seal"), QStringLiteral("sighting")};
    return kinds.contains(kind);
}

// The glyph is a character of the icon font, so the label needs materialIconFont; in a text font
// the same code point would show something else or an empty box.
QLabel *kindGlyph(char16_t icon, int px, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(QString(QChar(icon)), parent);
    label->setFont(materialIconFont(px));
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel *stripLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Titles, bodies and names come from other people: never rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setStripInk(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The text cut to fit width in lines lines, with an ellipsis.
QString elided(const QString &text, const QFont &font, int width, int lines)
{
    const QFontMetrics metrics(font);
    // Above one line the result has at most two, whatever the number asked for.
    if (lines <= 1)
        return metrics.elidedText(text, Qt::ElideRight, width);
    // Fill the first line by words, the rest cut.
    const QStringList words = text.split(QLatin1Char(' '));
    // Words are added while the line still fits. If "Blue Hole" fits and "Blue Hole Dahab" does
    // not, first is "Blue Hole" and used is 2, so the second line starts at "Dahab".
    QString first;
    qsizetype used = 0;
    for (; used < words.size(); ++used) {
        const QString next = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (metrics.horizontalAdvance(next) > width)
            break;
        first = next;
    }
    if (used == words.size())
        return first;
    // The very first word is already too wide. There is no place to break, so the text becomes a
    // single cut line.
    if (first.isEmpty())
        return metrics.elidedText(text, Qt::ElideRight, width);
    // The rest is joined again and cut as one piece, so the ellipsis can fall inside a word of the
    // second line.
    return first + QLatin1Char('\n')
        + metrics.elidedText(words.mid(used).join(QLatin1Char(' ')), Qt::ElideRight, width);
}

} // namespace

// ---- Card ----

TimelineCard::TimelineCard(TimelineEvent event, Action onOpen, Action onHeartTap, Action onProfile,
    TimelinePhotoSource photos, QWidget *parent)
    : QWidget(parent)
    , m_event(std::move(event))
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("timeline-item-") + m_event.id);
    setAccessibleName(m_event.title);
    setAttribute(Qt::WA_Hover);
    const bool hasImage = m_event.imageUrl && !m_event.imageUrl->trimmed().isEmpty();
    // News and encyclopedia cards get the dark photo look even without a picture; the gradient of
    // paintEvent is then their background.
    m_photoStyle = hasImage || m_event.kind == u"news" || m_event.kind == u"wikipedia";
    // Set before the texts are made, since their cutting below reads width().
    setFixedWidth(m_photoStyle ? 200 : 176);
    if (m_onOpen) {
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab and opened with Return or Space, like a button.
        setFocusPolicy(Qt::StrongFocus);
    }

    const VelkoSurfaces surfaces = VelkoSurfaces::target(parent);
    // On the photo look the ink is white whatever the theme, because the ground painted there is
    // dark in both.
    const QColor ink = m_photoStyle ? QColor(Qt::white) : surfaces.ink;
    const QColor muted = m_photoStyle ? QColor(255, 255, 255, 235) : surfaces.mutedInk;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 4, 8);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    if (showsAvatar(m_event.kind)) {
        // An event without a person's name takes its title for the avatar, so the avatar has some
        // text to work with when no picture bytes came.
        const QString name = m_event.personName.value_or(m_event.title);
        auto *avatar = new PersonAvatar(name, 9, m_event.avatarBytes.value_or(QByteArray()), this);
        avatar->setObjectName(QStringLiteral("timeline-avatar-") + m_event.id);
        top->addWidget(avatar);
    } else {
        top->addWidget(kindGlyph(
            kindIcon(m_event.kind), 16, m_photoStyle ? QColor(Qt::white) : QColor::fromRgba(timelineGold), this));
    }
    top->addStretch(1);
    if (onProfile) {
        auto *profile = new IconButton(MaterialIcon::showChart, 7, this);
        profile->setObjectName(QStringLiteral("timeline-profile-") + m_event.id);
        profile->setMinimumSize(32, 32);
        profile->setInk(ink);
        profile->setToolTip(UiCopy::t("diveProfile"));
        profile->setAccessibleName(UiCopy::t("diveProfile"));
        connect(profile, &QAbstractButton::clicked, this, [this, onProfile] { onProfile(m_event); });
        top->addWidget(profile);
    }
    // Hearts belong to dives; other events have no heart button at all, not even a disabled one.
    if (timelineEventIsDive(m_event)) {
        // The heart is filled as soon as anybody gave one: with hearted false and a count of 3 it
        // is full and coloured, though this diver has not hearted it.
        const bool full = m_event.hearted || m_event.heartCount > 0;
        auto *heart = new IconButton(full ? MaterialIcon::favorite : MaterialIcon::favoriteBorder, 7, this);
        heart->setObjectName(QStringLiteral("timeline-heart-") + m_event.id);
        heart->setMinimumSize(32, 32);
        heart->setInk(full ? kHeart : ink);
        // Where the diver cannot heart the event, the tooltip tells the number of hearts instead
        // of the action.
        const QString tip = m_event.canHeart ? UiCopy::t("diveHeart")
                                             : UiCopy::t("nHearts", {{"count", QString::number(m_event.heartCount)}});
        heart->setToolTip(tip);
        heart->setAccessibleName(tip);
        // The strip leaves onHeartTap empty when canHeart is false, so such a heart stays as a
        // plain, disabled counter.
        heart->setEnabled(bool(onHeartTap));
        if (onHeartTap)
            connect(heart, &QAbstractButton::clicked, this, [this, onHeartTap] { onHeartTap(m_event); });
        top->addWidget(heart);
    }
    column->addLayout(top);
    column->addSpacing(4);

    QFont titleFont = font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    QFont lineFont = font();
    lineFont.setPointSizeF(11);
    // The 14 are the left and right margins of the column, 10 and 4: a card 200 wide leaves 186
    // for text, one 176 wide leaves 162. Change the margins and this number together, or the cut
    // texts no longer match the room they have.
    const int textWidth = width() - 14;
    // Over a photo the texts carry an outline and soft shadows of their own.
    const auto label = [this](const QString &text) {
        QLabel *made = m_photoStyle ? new PhotoCaption(text, this) : new QLabel(text, this);
        made->setTextFormat(Qt::PlainText);
        return made;
    };
    // The text is cut once, here, with the same font the label gets below. The card's width is
    // fixed, so no later resize asks for a new cut.
    auto *title = label(elided(m_event.title, titleFont, textWidth, 2));
    title->setObjectName(QStringLiteral("timeline-title"));
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ignored across, so a long word in the label cannot ask the layout for more width; expanding
    // downwards, so the title takes the free height and the second line sits at the bottom.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    setStripInk(title, ink);
    auto *second = label(elided(secondLine(), lineFont, textWidth, 1));
    second->setObjectName(QStringLiteral("timeline-second-line"));
    second->setFont(lineFont);
    second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStripInk(second, muted);
    column->addWidget(title, 1);
    column->addWidget(second);

    if (hasImage) {
        const QString url = m_event.imageUrl->trimmed();
        // The token goes out on this branch alone, and it takes both a media id found in the
        // address and an api to ask. Otherwise the address goes to the shared loader, which is
        // handed no token.
        if (const std::optional<QString> media = logbookPhotoMediaId(url); media && photos.api) {
            // The task object is dropped at once; the coroutine runs on without it and checks for
            // itself whether the card still exists.
            [[maybe_unused]] auto loading = loadMediaPhoto(photos.api, photos.accessToken, *media);
        } else {
            // The picture can come after the strip has replaced this card, so the callback goes
            // through a guarded pointer. A null image changes nothing and the gradient remains.
            QPointer<TimelineCard> self(this);
            NetworkImageLoader::shared().load(QUrl(url), 480, this, [self](const QImage &image) {
                if (self && !image.isNull()) {
                    self->m_photo = image;
                    self->update();
                }
            });
        }
    }
}

// Token and id are taken by value: they live in the coroutine's frame, while references could
// point to strings that are gone once it has been suspended.
QCoro::Task<void> TimelineCard::loadMediaPhoto(HttpKestrovaneApi *api, QString token, QString mediaId)
{
    QPointer<TimelineCard> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await api->getMediaBytes(token, mediaId, QStringLiteral("thumb"));
    } catch (...) {
        co_return; // the gradient stays
    }
    // After the wait the card may be deleted. This test must come before any use of a member.
    if (!self || !bytes)
        co_return;
    QImage image;
    // Bytes that are not a readable picture are dropped without a message, as a failed request is.
    if (image.loadFromData(*bytes)) {
        m_photo = image;
        update();
    }
}

QString TimelineCard::secondLine() const
{
    // A time within the first day of the epoch, or before it, stands for a missing date. An event
    // at 0 ms shows its body; one at 1700000000000 ms shows day and time in the diver's own time
    // zone. Messages, news and encyclopedia entries show the body whatever their time, as their
    // text says more than the hour.
    const bool dated = m_event.kind != u"message" && m_event.kind != u"news" && m_event.kind != u"wikipedia"
        && m_event.at.toMSecsSinceEpoch() > dayMs;
    if (dated)
        return QLocale().toString(m_event.at.toLocalTime(), QStringLiteral("d MMM yyyy · HH:mm"));
    return m_event.body;
}

// Painted from back to front: chip fill, gradient, photo, scrim, border, focus ring. The texts and
// buttons are child widgets and come on top of it.
void TimelineCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainterPath shape;
    // Half a pixel inwards, so the border of one pixel lies on whole pixels and is not cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, 16, 16);
    // Needed for the photo, a plain rectangle that would otherwise cover the rounded corners.
    painter.setClipPath(shape);
    painter.fillPath(shape, surfaces.chipFill);
    if (m_photoStyle) {
        QLinearGradient ground(box.topLeft(), box.bottomRight());
        ground.setColorAt(0, QColor::fromRgba(0xFF16384A));
        ground.setColorAt(0.5, QColor::fromRgba(0xFF0B1C2C));
        ground.setColorAt(1, QColor::fromRgba(0xFF123D38));
        painter.fillPath(shape, ground);
        if (!m_photo.isNull()) {
            // Cover: the picture scaled to fill, centred, cut at the edges.
            const QSize scaled = m_photo.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            // A photo of 400 × 300 in a card of 200 × 100 is scaled to 200 × 150 and drawn from y
            // = -25, so 25 pixels are lost at the top and 25 at the bottom.
            const QRect target(
                (width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
            painter.drawImage(target, m_photo);
        }
        // Darkens the ends more than the middle: about 60 % black at the top behind the icons, 20
        // % halfway, 90 % at the bottom behind the second line. White text stays legible on a
        // bright photo.
        QLinearGradient scrim(box.topLeft(), box.bottomLeft());
        scrim.setColorAt(0, QColor::fromRgba(0x99000000));
        scrim.setColorAt(0.5, QColor::fromRgba(0x33000000));
        scrim.setColorAt(1, QColor::fromRgba(0xE6000000));
        painter.fillPath(shape, scrim);
    }
    // The clip runs along the middle of the border, so with it still on the outer half of the line
    // would be missing.
    painter.setClipping(false);
    painter.setPen(QPen(surfaces.panelBorder, 1));
    painter.drawPath(shape);
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 15, 15);
        painter.setPen(QPen(kTeal, 2));
        painter.drawPath(ring);
    }
}

void TimelineCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // With a modifier held the key is not taken: Ctrl+Return goes to the base class, which lets it
    // travel on to the parent.
    if (m_onOpen && event->modifiers() == Qt::NoModifier
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // Event and function are copied to the stack first. The callback may lead to new inputs
        // for the strip and to the end of this card, and the call must not depend on its members
        // then.
        const TimelineEvent copy = m_event;
        const Action open = m_onOpen;
        open(copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The ring is drawn in paintEvent from hasFocus(), so gaining or losing the focus has to bring a
// repaint.
void TimelineCard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TimelineCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TimelineCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The release counts, and it must fall inside the card: whoever presses, drags off and lets go
    // opens nothing. A card without onOpen leaves the event to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen) {
        const TimelineEvent copy = m_event;
        const Action open = m_onOpen;
        open(copy);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- Strip ----

UserTimelineStrip::UserTimelineStrip(QWidget *parent)
    : GlassPanel(12, parent)
{
    setObjectName(QStringLiteral("globe-timeline"));
    setAccessibleName(UiCopy::t("timelineStripTitle"));
    setRadii(CornerRadii::all(20));
    setFixedHeight(stripHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 14, 0);
    header->setSpacing(6);
    header->addWidget(kindGlyph(MaterialIcon::timeline, 16, QColor::fromRgba(timelineGold), this));
    auto *title = stripLabel(UiCopy::t("timelineStripTitle"), this);
    title->setObjectName(QStringLiteral("timeline-strip-title"));
    QFont bold = title->font();
    bold.setPointSizeF(13);
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_suggest = new IconButton(KindIcon::addLink, 4, this);
    m_suggest->setObjectName(QStringLiteral("timeline-suggest"));
    m_suggest->setInk(VelkoSurfaces::target(this).mutedInk);
    m_suggest->setToolTip(UiCopy::t("timelineSuggest"));
    m_suggest->setAccessibleName(UiCopy::t("timelineSuggest"));
    // Reads m_inputs at the moment of the click, so the connection made once here reaches the
    // callback of the latest setInputs. Before the first one it is empty and the click does
    // nothing.
    connect(m_suggest, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onSuggest)
            m_inputs.onSuggest();
    });
    header->addWidget(m_suggest);
    column->addLayout(header);

    // The lasting container for the changing part. setInputs empties and refills its layout, while
    // the header above stays as built.
    m_body = new QWidget(this);
    m_bodyLayout = new QHBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);
}

bool UserTimelineStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // The filter sits on the viewport, whose parent is the scroll area; the cast finds the
        // list without a member that would go stale at the next rebuild.
        if (auto *list = qobject_cast<QScrollArea *>(watched->parent())) {
            const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
            QScrollBar *bar = list->horizontalScrollBar();
            // One notch down on a common wheel gives y = -120, so the value grows by 120 and the
            // row moves on to later cards. A sideways delta, as from a touchpad, wins over the
            // vertical one. The bar itself keeps the value within its range.
            bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
            // Taken, so the scroll area does not handle the same turn a second time.
            return true;
        }
    }
    return GlassPanel::eventFilter(watched, event);
}

QList<TimelineCard *> UserTimelineStrip::cards() const
{
    return findChildren<TimelineCard *>();
}

void UserTimelineStrip::changeEvent(QEvent *event)
{
    GlassPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_suggest->setInk(VelkoSurfaces::target(this).mutedInk);
        // Cards and labels took their colours when they were built, so new ones are made from the
        // kept inputs. The argument is a copy, which lets setInputs assign to m_inputs without
        // harm to what it reads.
        setInputs(m_inputs);
    }
}

// Events win over loading, and loading over the empty text: with three events and loading true the
// cards stay and no spinner shows. Each call makes new cards, so their photos are asked for again
// and the row starts at its beginning.
void UserTimelineStrip::setInputs(Inputs inputs)
{
    m_inputs = inputs;

    // takeAt hands over the layout item but not its widget, so both have to be disposed of. The
    // widget goes by deleteLater because this call may come from a callback of one of its own
    // cards, which is still handling its click.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (!inputs.events.isEmpty()) {
        auto *list = new QScrollArea(m_body);
        list->setObjectName(QStringLiteral("globe-timeline-list"));
        list->setAccessibleName(UiCopy::t("timelineStripTitle"));
        list->setFrameShape(QFrame::NoFrame);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // No bar under the cards: the wheel scrolls the row sideways.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->viewport()->installEventFilter(this);
        list->setWidgetResizable(true);
        list->viewport()->setAutoFillBackground(false);
        list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto *row = new QWidget(list);
        row->setAutoFillBackground(false);
        auto *cards = new QHBoxLayout(row);
        cards->setContentsMargins(12, 8, 12, 10);
        cards->setSpacing(8);
        for (const TimelineEvent &event : std::as_const(inputs.events)) {
            // What a card can do is decided here, by leaving callbacks empty: a feed error cannot
            // be opened, a heart needs canHeart, and the profile button needs both a profile and
            // the id of its dive.
            TimelineCard::Action open = event.kind == u"feed_error" ? TimelineCard::Action() : inputs.onSelect;
            TimelineCard::Action heart = event.canHeart ? inputs.onHeart : TimelineCard::Action();
            TimelineCard::Action profile
                = event.hasProfile && event.diveId ? inputs.onOpenProfile : TimelineCard::Action();
            cards->addWidget(new TimelineCard(event, open, heart, profile, inputs.photos, row));
        }
        // Takes the spare width, so a few cards stay together at the left.
        cards->addStretch(1);
        list->setWidget(row);
        m_bodyLayout->addWidget(list);
    } else if (inputs.loading) {
        auto *spinner = new BusySpinner(24, 2, VelkoSurfaces::target(this).mutedInk, m_body);
        spinner->setObjectName(QStringLiteral("timeline-spinner"));
        m_bodyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        auto *empty = stripLabel(UiCopy::t("timelineEmpty"), m_body);
        empty->setObjectName(QStringLiteral("timeline-empty"));
        QFont small = empty->font();
        small.setPointSizeF(12);
        empty->setFont(small);
        setStripInk(empty, VelkoSurfaces::target(this).mutedInk);
        m_bodyLayout->addWidget(empty, 0, Qt::AlignCenter);
    }
}

// ---- Suggestion dialog ----

SuggestFeedDialog::SuggestFeedDialog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("timeline-suggest-dialog"));
    setAccessibleName(UiCopy::t("proposeSource"));
    setFixedWidth(360);
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    auto *title = stripLabel(UiCopy::t("proposeSource"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(16);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *explain = stripLabel(UiCopy::t("timelineSuggestExplain"), this);
    explain->setWordWrap(true);
    QFont small = explain->font();
    small.setPointSizeF(13);
    explain->setFont(small);
    setStripInk(explain, surfaces.mutedInk);
    column->addWidget(explain);

    // Adds a caption and its field to the column at once, so the order of the calls is the order
    // on screen. A null hintKey leaves the field without a placeholder.
    const auto field = [&](const char *labelKey, const char *key, const char *hintKey) {
        column->addWidget(stripLabel(UiCopy::t(labelKey), this));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(key));
        edit->setAccessibleName(UiCopy::t(labelKey));
        if (hintKey)
            edit->setPlaceholderText(UiCopy::t(hintKey));
        column->addWidget(edit);
        return edit;
    };
    m_url = field("timelineSuggestUrl", "timeline-suggest-url", "timelineSuggestUrlHint");
    // Made between the first and second field to stand right under the address. Hidden, it takes
    // no room until submit has something to say.
    m_error = stripLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("timeline-suggest-error"));
    setStripInk(m_error, QColor::fromRgba(0xFFDC2626));
    m_error->hide();
    column->addWidget(m_error);
    m_name = field("timelineSuggestName", "timeline-suggest-name", nullptr);
    m_country = field("timelineSuggestCountry", "timeline-suggest-country", "timelineSuggestCountryHint");
    // At most two characters, blanks around them aside (they are trimmed).
    m_country->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\S{0,2}\\s*")), m_country));
    // Typed in capitals.
    connect(m_country, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText puts the cursor at the end, so its place is kept and restored: a "d" typed
        // before "E" gives "DE" with the cursor still after the D. textEdited reports typing and
        // not setText, so this does not call itself.
        const int cursor = m_country->cursorPosition();
        m_country->setText(text.toUpper());
        m_country->setCursorPosition(cursor);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(UiCopy::t("cancel"), this);
    cancel->setObjectName(QStringLiteral("timeline-suggest-cancel"));
    cancel->setAccessibleName(UiCopy::t("cancel"));
    // Closes without a value, which reaches the awaiting caller as no draft.
    connect(cancel, &QPushButton::clicked, this, [this] { OverlayHost::close(this); });
    auto *send = new QPushButton(UiCopy::t("send"), this);
    send->setObjectName(QStringLiteral("timeline-suggest-submit"));
    send->setAccessibleName(UiCopy::t("send"));
    send->setDefault(true);
    connect(send, &QPushButton::clicked, this, &SuggestFeedDialog::submit);
    connect(m_url, &QLineEdit::returnPressed, this, &SuggestFeedDialog::submit);
    AlertDialog::styleAction(cancel, AlertDialog::ActionStyle::Text);
    AlertDialog::styleAction(send, AlertDialog::ActionStyle::Filled);
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
}

void SuggestFeedDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(card, palette().color(QPalette::Window));
}

// The address takes the focus when the dialog appears, so typing can start at once.
void SuggestFeedDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_url->setFocus();
}

void SuggestFeedDialog::submit()
{
    // An error keeps the dialog open with what was typed; the text is replaced at the next try.
    if (const std::optional<QString> error = timelineSuggestUrlError(m_url->text())) {
        m_error->setText(*error);
        m_error->show();
        return;
    }
    m_error->hide();
    // The variant must hold the same type that showSuggestFeedDialog names in push; change one and
    // the other has to follow. The raw texts go in, and timelineSuggestDraft does the trimming: "
    // de " as the country becomes "DE", and a blank name becomes none.
    OverlayHost::close(
        this, QVariant::fromValue(timelineSuggestDraft(m_url->text(), m_name->text(), m_country->text())));
}

QCoro::Task<std::optional<TimelineSuggestDraft>> showSuggestFeedDialog(QWidget *context)
{
    // Looked up before the dialog is made, so nothing is left over without a host. The caller gets
    // the same answer as after a cancel.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    co_return co_await host->push<TimelineSuggestDraft>(new SuggestFeedDialog, OverlayOptions::dialog());
}
