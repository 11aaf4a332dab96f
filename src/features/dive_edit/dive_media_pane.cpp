/*
 * Shows a dive's media as a stage with a strip of tiles below it, or as a flowing group of tiles,
 * and starts the adding, viewing and deleting of items. DiveEditorState holds the data: user
 * actions change it, its changed signal runs refresh, and refresh compares text signatures to
 * decide what has to be built again. One index runs through stage, tiles and viewer, counting
 * attached items first and pending ones after them. The group borrows tiles, signature and pick
 * tasks from the pane, so the pane has to outlive it.
 */
#include "features/dive_edit/dive_media_pane.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/checked_round.h"
#include "features/dive_edit/dive_library_pick.h"
#include "features/dive_edit/state/dive_editor_layout.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/dive_edit/state/dive_media_rules.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "media/stage_drop.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "widgets/alert_dialog.h"
#include "widgets/app_video.h"
#include "widgets/bytes_thumb.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/library_media_thumb.h"
#include "widgets/overlay_host.h"
#include "widgets/photo_viewer.h"
#include "widgets/video_compress_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The add chips: a teal outline pill, greyed while they cannot act.
void styleAddChip(QPushButton *chip)
{
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.6); border-radius: 11px; "
                                       "padding: 4px 12px; background: transparent; }"
                                       "QPushButton:disabled { border-color: rgba(128,128,128,0.35); }"));
}

const QColor kStageFill(0x0B, 0x1C, 0x2C);

// Identity of a byte buffer without reading it: the same shared data, the same length.
QString bytesMark(const QByteArray &bytes)
{
    // A buffer of 2048 bytes at address 0x7f10 gives "7f10:2048". A copy of the same bytes at
    // another address counts as a change, which costs one rebuild but no comparison of large
    // media.
    return QString::number(quintptr(bytes.constData()), 16) + QLatin1Char(':') + QString::number(bytes.size());
}

QString bytesMark(const std::optional<QByteArray> &bytes)
{
    // No buffer gives "-", which differs from an empty buffer, whose mark ends in ":0".
    return bytes ? bytesMark(*bytes) : QStringLiteral("-");
}

PendingMedia pendingFromPick(const PickedImageFile &file)
{
    // The values are positional, so they must keep the order in which PendingMedia takes them.
    return PendingMedia{std::nullopt, file.filename, file.bytes, file.contentType};
}
} // namespace

// ---- the stage ----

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
    // Mouse events pass through the label to the stage beneath it.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    retranslate();
}

// Centres the box that diveStageBox allows for the current size. With a box of 400 x 225 in a
// widget of 500 x 300 it starts at (50, 37.5). Both the painting and the placing of the body start
// from this result, so they stay in step.
QRectF DiveMediaStage::box() const
{
    const QSizeF boxSize = diveStageBox(QSizeF(size()));
    return QRectF(QPointF((width() - boxSize.width()) / 2, (height() - boxSize.height()) / 2), boxSize);
}

// Takes ownership of the body by making it a child. Passing null clears the stage and brings the
// empty label back; passing the present body again does nothing, so it is not deleted by mistake.
// The old body goes through deleteLater and so outlives any event it is still handling.
void DiveMediaStage::setBody(QWidget *body)
{
    if (m_body == body)
        return;
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    if (m_body) {
        m_body->setParent(this);
        // Changing the parent hides a widget, so it has to be shown again.
        m_body->show();
    }
    m_empty->setVisible(!m_body);
    place();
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
    place();
}

void DiveMediaStage::place()
{
    // Rounds outwards to whole pixels, so the body covers the painted box: a box from y 37.5 to
    // 262.5 becomes a rectangle from 37 to 263.
    const QRect rect = box().toAlignedRect();
    m_empty->setGeometry(rect);
    if (m_body) {
        m_body->setGeometry(rect);
        // The box's rounded corners clip what it shows.
        QPainterPath path;
        // A mask is in the body's own coordinates, hence the origin at 0,0. It does not scale with
        // the widget and has to be made anew for each size.
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(rect.size())), 12, 12);
        m_body->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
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
    // The label reads its text as HTML, which is why the translated words are escaped first. One
    // arg call with three values fills the places in a single pass, so a percent sign in a
    // translation is not taken for another place.
    m_empty->setText(QStringLiteral("<div style=\"color: rgba(255,255,255,178);\">"
                                    "<span style=\"font-family: '%1'; font-size: 40px;\">%2</span><br/>"
                                    "<span style=\"font-size: 14px;\">%3</span></div>")
                         .arg(materialIconFont(40).family(), QString(QChar(MaterialIcon::addAPhoto)), text));
    m_empty->setAccessibleName(UiCopy::t("noPhotoYet"));
}

// ---- a tile ----

DiveMediaTile::DiveMediaTile(const QString &key, QSize size, QWidget *content, std::function<void()> onTap,
    std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(key);
    // The content's geometry, the mask and the place of the remove button are all worked out from
    // this size, so it has to be set before them.
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(UiCopy::t("diveMedia"));
    // The tile takes over the content, which must not be null.
    content->setParent(this);
    content->setGeometry(rect());
    // Without this the content could take the release that mouseReleaseEvent waits for.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    content->setMask(QRegion(path.toFillPolygon().toPolygon()));
    if (onDelete) {
        // Made after the content was added, so it lies on top of it. The button handles its own
        // clicks, so removing an item does not also count as a tap on the tile.
        auto *remove = new QPushButton(QString(QChar(MaterialIcon::cancel)), this);
        remove->setObjectName(QStringLiteral("dive-media-remove"));
        remove->setFont(materialIconFont(22));
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(UiCopy::t("delete"));
        remove->setAccessibleName(UiCopy::t("delete"));
        remove->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
        remove->setFixedSize(28, 28);
        // In a tile 120 wide the button starts at 90 and ends at 118, which leaves 2 pixels at the
        // right as at the top.
        remove->move(width() - 30, 2);
        connect(remove, &QPushButton::clicked, this, [onDelete] { onDelete(); });
    }
}

void DiveMediaTile::setSelected(bool selected)
{
    // The pane's refresh calls this for each of its tiles on every state change; the early return
    // spares the unchanged ones a repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void DiveMediaTile::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kTeal, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

void DiveMediaTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release, and only inside the tile, so a press can be called off by dragging away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// ---- the pane ----

DiveMediaPane::DiveMediaPane(DiveEditorState &state, HttpKestrovaneApi &api, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_api(api)
{
    // The state and the api are kept as references and have to outlive the pane.
    setObjectName(QStringLiteral("dive-media-pane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_stage = new DiveMediaStage;
    m_drop = new MediaStageDrop(m_stage, this);
    m_drop->setObjectName(QStringLiteral("dive-media-drop"));
    connect(m_drop, &MediaStageDrop::filesDropped, this, [this](const QList<PickedImageFile> &files) {
        QList<PendingMedia> items;
        for (const PickedImageFile &file : files)
            items << pendingFromPick(file);
        // Dropped files take the same way into the state as files from the picker: both pass
        // through pendingFromPick and appendPickedMedia.
        m_state.appendPickedMedia(items);
    });
    column->addWidget(m_drop, 1);

    // The strip between its arrows; Left and Right step it while it has focus.
    m_stripRow = new QWidget(this);
    m_stripRow->setObjectName(QStringLiteral("dive-media-strip-row"));
    auto *row = new QHBoxLayout(m_stripRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_prev = new IconButton(MaterialIcon::chevronLeft, 4, m_stripRow);
    m_prev->setObjectName(QStringLiteral("dive-media-prev"));
    m_next = new IconButton(MaterialIcon::chevronRight, 4, m_stripRow);
    m_next->setObjectName(QStringLiteral("dive-media-next"));
    connect(m_prev, &QAbstractButton::clicked, this, [this] { m_state.stepStage(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_state.stepStage(1); });
    m_strip = new QScrollArea(m_stripRow);
    m_strip->setObjectName(QStringLiteral("dive-media-strip"));
    m_strip->setFixedHeight(108);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip->setWidgetResizable(false);
    m_strip->viewport()->setAutoFillBackground(false);
    m_stripContent = new QWidget;
    m_stripContent->setAutoFillBackground(false);
    m_tiles = new QHBoxLayout(m_stripContent);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(divemedia::stripGap);
    // The content takes exactly the size its row asks for, so it grows with the tiles. The scroll
    // area is told not to resize it and scrolls whatever does not fit.
    m_tiles->setSizeConstraint(QLayout::SetFixedSize);
    m_strip->setWidget(m_stripContent);
    row->addWidget(m_prev, 0, Qt::AlignVCenter);
    row->addWidget(m_strip, 1);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    column->addWidget(m_stripRow);
    // Lets the pane get focus by Tab and by click; keyPressEvent needs it for the arrow keys.
    setFocusPolicy(Qt::StrongFocus);

    // Both chips are made without a parent. They get one in rebuildStrip, which has to run before
    // the pane is shown.
    m_add = new QPushButton;
    m_add->setObjectName(QStringLiteral("dive-add-media"));
    m_add->setIcon(QIcon());
    // The task is started but not awaited. It runs to its first wait within the click and goes on
    // after this handle is gone, which is why the task itself guards against the pane or the state
    // disappearing.
    connect(m_add, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto pick = pickMedia(); });
    m_library = new QPushButton;
    m_library->setObjectName(QStringLiteral("dive-add-library-media"));
    connect(m_library, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto pick = pickLibrary(); });
    for (QPushButton *chip : {m_add, m_library})
        styleAddChip(chip);

    connect(&m_state, &DiveEditorState::changed, this, &DiveMediaPane::refresh);
    connect(&m_state, &DiveEditorState::stageRevealed, this, [this](int index) {
        // After the strip drew the new selection.
        QPointer<DiveMediaPane> self(this);
        // revealTile reads the scroll bar's range, so it runs only once control is back in the
        // event loop.
        QTimer::singleShot(0, this, [self, index] {
            if (self)
                self->revealTile(index);
        });
    });
    // Both calls need all the widgets above. An editor without media already has the signature
    // "#00", which is not empty, so the first refresh builds the strip and with it places the
    // chips.
    retranslate();
    refresh();
}

// Describes what the tiles are built from; a different text means a new strip. One attached photo
// "m1" of type image/png without bytes, in an editor that is editable and not saving, gives
// "m1|image/png|-;#00". The last two digits are there because tiles carry a remove button only
// while editing is possible. The stage position is left out on purpose, so moving the selection
// keeps the tiles.
QString DiveMediaPane::signature() const
{
    QString out;
    for (const DiveMediaItem &item : m_state.attachedMedia)
        out += item.id + QLatin1Char('|') + item.contentType + QLatin1Char('|') + bytesMark(item.bytes) + u';';
    out += u'#';
    for (const PendingMedia &item : m_state.pendingMedia)
        out += item.fileName + QLatin1Char('|') + item.sourceMediaId.value_or(QString()) + QLatin1Char('|')
            + item.mimeType + QLatin1Char('|') + bytesMark(item.bytes) + u';';
    out += QString::number(m_state.readOnly()) + QString::number(m_state.saving);
    return out;
}

// Describes one item as the stage shows it. The index is part of it because a still remembers its
// index for the viewer: when an earlier item goes, the same photo needs a fresh body. The early
// bytes are part of it because they may stand in for the photo's own.
QString DiveMediaPane::itemSignature(int index) const
{
    QString out = QString::number(index) + u'@' + bytesMark(m_state.earlyHeroBytes);
    const qsizetype a = m_state.attachedMedia.size();
    if (index < a) {
        const DiveMediaItem &item = m_state.attachedMedia.at(index);
        out += item.id + bytesMark(item.bytes) + item.url.value_or(QString());
    } else if (index - a < m_state.pendingMedia.size()) {
        // Pending items follow the attached ones: with 3 attached, index 4 is pending item 1. An
        // index past both lists adds nothing to the text.
        const PendingMedia &item = m_state.pendingMedia.at(index - a);
        out += item.fileName + item.sourceMediaId.value_or(QString()) + bytesMark(item.bytes);
    }
    return out;
}

QString DiveMediaPane::stageSignature() const
{
    return itemSignature(m_state.heroIndex());
}

// Changes when bannerPhoto would draw something else. Both ask bannerIndex with the same arguments
// and have to be changed together. An item's text starts with its number, so it cannot be mistaken
// for the "early@" form.
QString DiveMediaPane::bannerSignature() const
{
    const std::optional<int> index
        = divemedia::bannerIndex(m_state.attachedMedia, m_state.pendingMedia, m_state.heroPinned, m_state.stageIndex);
    return index ? itemSignature(*index) : QStringLiteral("early@") + bytesMark(m_state.earlyHeroBytes);
}

// Runs on every change of the state, so the costly parts are rebuilt only when their signature
// differs. That way a video on the stage is not replaced because some flag has moved. Selection,
// arrows and chips are cheap and are set every time.
void DiveMediaPane::refresh()
{
    const QString strip = signature();
    if (strip != m_builtStrip) {
        m_builtStrip = strip;
        rebuildStrip();
    }
    const QString stage = stageSignature();
    if (stage != m_builtStage) {
        m_builtStage = stage;
        rebuildStage();
    }
    const int total = m_state.totalMedia();
    const int hero = m_state.heroIndex();
    // Has to come after the strip's rebuild, which refills the list with tiles that have not been
    // marked yet.
    for (int i = 0; i < m_tileList.size(); ++i)
        m_tileList.at(i)->setSelected(i == hero);
    const bool editable = !m_state.readOnly() && !m_state.saving;
    m_prev->setVisible(total >= 2);
    m_next->setVisible(total >= 2);
    // With three items, index 0 leaves only the next arrow active, index 1 both, and index 2 only
    // the previous one.
    m_prev->setEnabled(hero > 0);
    m_next->setEnabled(hero < total - 1);
    m_add->setText(divemedia::capLabel(total));
    m_add->setEnabled(editable && !m_state.pickingFiles && divemedia::takesMore(total));
    m_library->setEnabled(editable && !m_state.pickingFiles && !m_state.pickingLibrary && divemedia::takesMore(total));
    m_drop->setTakesFiles(editable);
}

// Tries the sources in order: bytes at hand, then a fetch by media id, then the address. An item
// with a non-empty id therefore never gets as far as viewerUrl.
QWidget *DiveMediaPane::stillFor(
    const std::optional<QString> &mediaId, const QByteArray &bytes, const QString &viewerUrl, QWidget *parent)
{
    if (!bytes.isEmpty())
        return new BytesThumb(bytes, false, 0, std::nullopt, std::nullopt, 0, parent);
    if (mediaId && !mediaId->isEmpty()) {
        LogbookMedia media;
        media.id = *mediaId;
        media.contentType = QStringLiteral("image/jpeg");
        return new LibraryMediaThumb(
            media, m_api, m_state.session().accessToken, 0, std::nullopt, std::nullopt, QStringLiteral("hero"), parent);
    }
    return mediaThumb(viewerUrl, std::nullopt, std::nullopt, parent);
}

// Makes the still for a position in the joint list. The index is not checked here and has to lie
// below totalMedia. With a null parent the caller owns the widget. Whether the item is the first
// image is passed on, since heroBytesFor needs it to choose between the item's own bytes and the
// early ones.
QWidget *DiveMediaPane::imageStillAt(int index, QWidget *parent)
{
    const QList<int> images = m_state.mediaImageIndexes();
    const bool firstImage = !images.isEmpty() && images.first() == index;
    const qsizetype a = m_state.attachedMedia.size();
    if (index < a) {
        const DiveMediaItem &item = m_state.attachedMedia.at(index);
        const std::optional<QByteArray> bytes = divemedia::heroBytesFor(
            item.id, item.bytes, firstImage, m_state.earlyHeroBytes, m_state.earlyHeroMediaId);
        // The content address only when no bytes are at hand: no Base64 here.
        const QString address = item.originalUrl.value_or(item.url.value_or(QString()));
        return stillFor(item.id, bytes.value_or(QByteArray()), address, parent);
    }
    const PendingMedia &item = m_state.pendingMedia.at(index - a);
    // A pending item marks missing bytes with an empty buffer, while heroBytesFor takes an
    // optional, so empty is turned into no value.
    const std::optional<QByteArray> own = item.bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(item.bytes);
    const std::optional<QByteArray> bytes = divemedia::heroBytesFor(
        item.sourceMediaId, own, firstImage, m_state.earlyHeroBytes, m_state.earlyHeroMediaId);
    return stillFor(item.sourceMediaId, bytes.value_or(QByteArray()),
        QStringLiteral("placeholder:") + item.sourceMediaId.value_or(item.fileName), parent);
}

// Returns null when there is neither an item to show nor early bytes, so callers have to check the
// result.
QWidget *DiveMediaPane::bannerPhoto(QWidget *parent)
{
    const std::optional<int> index
        = divemedia::bannerIndex(m_state.attachedMedia, m_state.pendingMedia, m_state.heroPinned, m_state.stageIndex);
    if (index)
        return imageStillAt(*index, parent);
    if (m_state.earlyHeroBytes && !m_state.earlyHeroBytes->isEmpty()) {
        auto *still = new BytesThumb(*m_state.earlyHeroBytes, false, 0, std::nullopt, std::nullopt, 0, parent);
        still->setObjectName(QStringLiteral("dive-hero-early"));
        return still;
    }
    return nullptr;
}

void DiveMediaPane::rebuildStage()
{
    const QList<DiveMediaItem> &attached = m_state.attachedMedia;
    const QList<PendingMedia> &pending = m_state.pendingMedia;
    const int total = m_state.totalMedia();
    if (total == 0) {
        // Before any media is listed, the early bytes can already fill the stage. This still gets
        // no event filter, because the viewer would have no item to open.
        if (m_state.earlyHeroBytes && !m_state.earlyHeroBytes->isEmpty()) {
            auto *still = new BytesThumb(*m_state.earlyHeroBytes, false, 0, std::nullopt, std::nullopt, 0);
            still->setObjectName(QStringLiteral("dive-stage-early"));
            m_stage->setBody(still);
        } else {
            m_stage->setBody(nullptr);
        }
        return;
    }
    const int hero = m_state.heroIndex();
    const qsizetype a = attached.size();
    QWidget *body = nullptr;
    if (hero < a) {
        const DiveMediaItem &item = attached.at(hero);
        if (divemedia::isVideoType(item.contentType)) {
            VideoRequest spec;
            spec.url = divemedia::attachedViewerUrl(item);
            spec.bytes = item.bytes;
            // The headers are worked out from the address, so the address has to be set first.
            spec.headers = mediaAuthHeaders(spec.url, m_state.session().accessToken);
            spec.cacheKey = item.id;
            spec.contentType = item.contentType;
            spec.muted = true;
            body = new AppVideoPlayer(spec);
            body->setObjectName(QStringLiteral("dive-stage-video-") + item.id);
        } else {
            body = imageStillAt(hero, nullptr);
        }
    } else {
        const qsizetype p = hero - a;
        const PendingMedia &item = pending.at(p);
        // Pending items are tested for being an image, attached ones for being a video. A type
        // that is neither is thus a video here but a still among the attached items; makeTiles and
        // openViewer divide them in the same way.
        if (divemedia::isImageType(item.mimeType)) {
            body = imageStillAt(hero, nullptr);
        } else {
            VideoRequest spec;
            spec.url = divemedia::pendingViewerUrl(item);
            if (!item.bytes.isEmpty())
                spec.bytes = item.bytes;
            spec.muted = true;
            body = new AppVideoPlayer(spec);
            body->setObjectName(QStringLiteral("dive-stage-video-pending-") + QString::number(p));
        }
    }
    // The video branches have already named their body, and a name the still brought along is
    // kept.
    if (body->objectName().isEmpty())
        body->setObjectName(QStringLiteral("dive-stage-still"));
    // The name decides whether a tap opens the viewer, so the names given to the players above
    // have to keep this prefix.
    const bool still = !body->objectName().startsWith(QLatin1String("dive-stage-video"));
    if (still) {
        // Tapping the still opens the viewer there.
        body->setCursor(Qt::PointingHandCursor);
        body->installEventFilter(this);
        // eventFilter gets only the object and reads the index back from it, under the same
        // property name.
        body->setProperty("kestrovaneStageIndex", hero);
    }
    m_stage->setBody(body);
}

// Builds the tiles for both the strip and the group, attached items first, then pending ones. The
// parent owns them; the list only points to them. With movesStage a tap also moves the stage to
// the item before the viewer opens.
QList<DiveMediaTile *> DiveMediaPane::makeTiles(QSize size, bool movesStage, QWidget *parent)
{
    QList<DiveMediaTile *> out;
    const bool editable = !m_state.readOnly() && !m_state.saving;
    const int w = size.width();
    const int h = size.height();
    // Each tile gets its own copy of the index. The running counter below has moved on, and is
    // gone, by the time somebody taps.
    const auto tapAt = [this, movesStage](int at) {
        return [this, movesStage, at] {
            if (movesStage)
                m_state.selectStage(at);
            openViewer(at);
        };
    };
    int index = 0;
    for (const DiveMediaItem &item : std::as_const(m_state.attachedMedia)) {
        QWidget *content = nullptr;
        if (divemedia::isVideoType(item.contentType))
            content = new VideoPlaceholder(w, h);
        else if (item.bytes && !item.bytes->isEmpty())
            content = new BytesThumb(*item.bytes, false, w, w, h, 12);
        else
            content = mediaThumb(
                item.originalUrl.value_or(item.url.value_or(QStringLiteral("placeholder:") + item.id)), w, h);
        // The button may be pressed long after this loop, so the handler keeps a copy of the id
        // and no reference into the list.
        const QString id = item.id;
        const bool image = item.isImage();
        std::function<void()> onDelete;
        // An attached item is deleted only after a question; a pending one, further down, is
        // dropped at once.
        if (editable)
            onDelete = [this, id, image] { [[maybe_unused]] auto ask = confirmDelete(id, image); };
        out << new DiveMediaTile(QStringLiteral("dive-media-") + id, size, content, tapAt(index), onDelete, parent);
        ++index;
    }
    for (qsizetype j = 0; j < m_state.pendingMedia.size(); ++j) {
        const PendingMedia &item = m_state.pendingMedia.at(j);
        QWidget *content = nullptr;
        if (!divemedia::isImageType(item.mimeType)) {
            content = new VideoPlaceholder(w, h);
        } else if (!item.bytes.isEmpty()) {
            content = new BytesThumb(item.bytes, false, w, w, h, 12);
        } else if (item.sourceMediaId) {
            // A pending item from the library may have no bytes here, so its thumbnail is loaded
            // by id.
            LogbookMedia media;
            media.id = *item.sourceMediaId;
            media.contentType = QStringLiteral("image/jpeg");
            content = new LibraryMediaThumb(media, m_api, m_state.session().accessToken, w, w, h);
        } else {
            content = mediaThumb(QStringLiteral("placeholder:") + item.fileName, w, h);
        }
        std::function<void()> onDelete;
        // The position is fixed when the tile is built. That holds because a shorter list has
        // another signature: with pending item 0 of 3 removed, the other two get new tiles with
        // positions 0 and 1.
        if (editable)
            onDelete = [this, j] { m_state.removePendingMedia(j); };
        out << new DiveMediaTile(
            QStringLiteral("dive-media-pending-") + QString::number(j), size, content, tapAt(index), onDelete, parent);
        ++index;
    }
    return out;
}

// The old tiles go through deleteLater because a rebuild can start from a tile's own remove
// button; deleting it at once would destroy the button in the middle of its click.
void DiveMediaPane::rebuildStrip()
{
    for (DiveMediaTile *tile : std::as_const(m_tileList))
        tile->deleteLater();
    m_tileList.clear();
    // Deleting a layout item leaves its widget alone, so the compress tile and the two chips
    // survive and are added again below.
    while (QLayoutItem *item = m_tiles->takeAt(0))
        delete item;
    const int w = divemedia::stripTileWidth;
    const int h = divemedia::stripTileHeight;
    m_tileList = makeTiles(QSize(w, h), true, m_stripContent);
    for (DiveMediaTile *tile : std::as_const(m_tileList))
        m_tiles->addWidget(tile);
    // Made on the first build and then kept through all later ones.
    if (!m_compress)
        m_compress = new VideoCompressTile(w, h, m_stripContent);
    m_tiles->addWidget(m_compress);
    m_add->setParent(m_stripContent);
    m_library->setParent(m_stripContent);
    m_tiles->addWidget(m_add, 0, Qt::AlignVCenter);
    m_tiles->addWidget(m_library, 0, Qt::AlignVCenter);
    // The first setParent above leaves the chips hidden, so they have to be shown.
    m_add->show();
    m_library->show();
    m_stripContent->adjustSize();
}

// Scrolls the strip towards the given tile. revealStripOffset chooses the target from the present
// offset, the visible width and the end of the scroll range.
void DiveMediaPane::revealTile(int index)
{
    QScrollBar *bar = m_strip->horizontalScrollBar();
    const qreal offset = bar->value();
    const qreal target
        = divemedia::revealStripOffset(index, offset, m_strip->viewport()->width(), qreal(bar->maximum()));
    // The bar moves in whole pixels, so a smaller step is not worth an animation: from 200 to
    // 200.3 nothing runs, from 200 to 260 it does.
    if (std::abs(target - offset) < 0.5)
        return;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(offset);
    animation->setEndValue(target);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QScrollBar> scroll(bar);
    connect(animation, &QVariantAnimation::valueChanged, this, [scroll](const QVariant &value) {
        if (scroll)
            scroll->setValue(clampedRound<int>(value.toReal()));
    });
    // The animation deletes itself at the end; as a child of the pane it also goes if the pane is
    // destroyed first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Hands the viewer all media, not just the tapped item. Each item must add exactly one entry,
// attached before pending, or the index would point at the wrong one.
void DiveMediaPane::openViewer(int index)
{
    QList<MediaViewItem> items;
    // The addresses are made here, when the viewer opens, not on every redraw.
    for (const DiveMediaItem &item : std::as_const(m_state.attachedMedia)) {
        MediaViewItem view;
        view.url = divemedia::attachedViewerUrl(item);
        const bool video = divemedia::isVideoType(item.contentType);
        // Only videos pass their bytes along; a still is shown from its address.
        if (video)
            view.videoBytes = item.bytes;
        view.headers = mediaAuthHeaders(view.url, m_state.session().accessToken);
        view.isVideo = video;
        view.mediaId = item.id;
        view.contentType = item.contentType;
        items << view;
    }
    for (const PendingMedia &item : std::as_const(m_state.pendingMedia)) {
        MediaViewItem view;
        view.url = divemedia::pendingViewerUrl(item);
        const bool video = !divemedia::isImageType(item.mimeType);
        if (video)
            view.videoBytes = item.bytes;
        view.isVideo = video;
        items << view;
    }
    openMediaViewer(this, index, items);
}

// The id is taken by value because the task waits for the dialog, and a reference could be dead by
// then. Without an overlay host nothing is asked and nothing is deleted.
QCoro::Task<void> DiveMediaPane::confirmDelete(QString mediaId, bool image)
{
    QPointer<DiveMediaPane> self(this);
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *dialog = new AlertDialog(
        UiCopy::t("deleteMediaQ"), image ? UiCopy::t("deletePhotoFromDive") : UiCopy::t("deleteMediaFromDive"));
    dialog->setObjectName(QStringLiteral("dive-media-delete-confirm"));
    dialog->addAction(QStringLiteral("cancel"), UiCopy::t("cancel"), false);
    dialog->addAction(QStringLiteral("delete"), UiCopy::t("delete"), true, AlertDialog::ActionStyle::Filled);
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> answer = co_await host->push<bool>(dialog, options);
    // Closing the dialog without an answer counts as no. The pane is tested first, since m_state
    // is reached through it.
    if (!self || !answer || !*answer || !m_state.mounted())
        co_return;
    co_await m_state.detachAttachedMedia(mediaId);
}

// Raises pickingFiles before the first wait, so a second click returns at the guard while the
// picker is open.
QCoro::Task<void> DiveMediaPane::pickMedia()
{
    QPointer<DiveMediaPane> self(this);
    if (m_state.pickingFiles || m_state.saving)
        co_return;
    // The pane may be gone when the picker returns while the state lives on, so from there on the
    // state is reached through its own pointer.
    QPointer<DiveEditorState> state(&m_state);
    m_state.pickingFiles = true;
    m_state.notify();
    QList<PickedImageFile> files;
    try {
        files = co_await pickImages(this, true, true);
    } catch (...) {
        // A failed pick has to lower the flag too, or no file could be picked again in this
        // editor.
        if (state) {
            state->pickingFiles = false;
            state->notify();
        }
        throw;
    }
    if (!state)
        co_return;
    state->pickingFiles = false;
    QList<PendingMedia> items;
    for (const PickedImageFile &file : std::as_const(files))
        items << pendingFromPick(file);
    state->appendPickedMedia(items);
    // Needed after an empty pick as well: the flag has changed, and the chips become active again
    // only through a refresh.
    state->notify();
}

QCoro::Task<void> DiveMediaPane::pickLibrary()
{
    QPointer<DiveEditorState> state(&m_state);
    try {
        // Failures in loading the list are already reported inside this call. What reaches the
        // handler below includes errors from adding the chosen items, thrown on after the picking
        // flag was lowered.
        co_await pickLibraryMediaForDive(this, m_state, m_api);
    } catch (const std::exception &error) {
        // A card that could not be fetched: nothing was added; say why.
        if (state && state->mounted()) {
            state->sheetMessage = humanizeApiError(error);
            state->notify();
        }
    }
}

void DiveMediaPane::keyPressEvent(QKeyEvent *event)
{
    // With fewer than two items, or with a modifier held, the arrows go to the base class like any
    // other key.
    if (event->modifiers() == Qt::NoModifier && m_state.totalMedia() >= 2) {
        if (event->key() == Qt::Key_Left) {
            m_state.stepStage(-1);
            return;
        }
        if (event->key() == Qt::Key_Right) {
            m_state.stepStage(1);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool DiveMediaPane::eventFilter(QObject *watched, QEvent *event)
{
    // The comparison with the present body leaves out a still that was replaced but is not deleted
    // yet, whose stored index may be out of date.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_stage->body()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            openViewer(watched->property("kestrovaneStageIndex").toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DiveMediaPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void DiveMediaPane::retranslate()
{
    m_prev->setToolTip(UiCopy::t("mediaPrev"));
    m_prev->setAccessibleName(UiCopy::t("mediaPrev"));
    m_next->setToolTip(UiCopy::t("mediaNext"));
    m_next->setAccessibleName(UiCopy::t("mediaNext"));
    m_library->setText(UiCopy::t("fromLogbook"));
    m_library->setAccessibleName(UiCopy::t("fromLogbook"));
    m_add->setAccessibleName(UiCopy::t("diveMedia"));
}

// ---- the narrow layout's group ----

DiveMediaGroup::DiveMediaGroup(DiveMediaPane &pane, QWidget *parent)
    : QWidget(parent)
    , m_pane(pane)
{
    // The group keeps only its own tiles and chips. Picking, deleting and viewing all run in the
    // pane, whose state it also listens to.
    setObjectName(QStringLiteral("dive-media-group"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 8);
    column->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dive-media-group-title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    column->addWidget(m_title);
    m_box = new QWidget(this);
    new FlowLayout(m_box, 8, 8);
    // Works only because the FlowLayout has made itself the layout of m_box on construction.
    m_box->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_box);
    m_add = new QPushButton(m_box);
    m_add->setObjectName(QStringLiteral("dive-add-media"));
    connect(m_add, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto pick = m_pane.pickMedia(); });
    m_library = new QPushButton(m_box);
    m_library->setObjectName(QStringLiteral("dive-add-library-media"));
    connect(m_library, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto pick = m_pane.pickLibrary(); });
    for (QPushButton *chip : {m_add, m_library})
        styleAddChip(chip);
    connect(&m_pane.m_state, &DiveEditorState::changed, this, &DiveMediaGroup::refresh);
    retranslate();
    refresh();
}

void DiveMediaGroup::refresh()
{
    const DiveEditorState &s = m_pane.m_state;
    // The same text the strip uses, but remembered separately, because the group builds its own
    // set of tiles.
    const QString built = m_pane.signature();
    if (built != m_built) {
        m_built = built;
        for (DiveMediaTile *tile : std::as_const(m_tiles))
            tile->deleteLater();
        QLayout *flow = m_box->layout();
        while (QLayoutItem *item = flow->takeAt(0))
            delete item;
        // Here a tap opens the viewer and leaves the stage where it is.
        m_tiles = m_pane.makeTiles(QSize(120, 88), false, m_box);
        for (DiveMediaTile *tile : std::as_const(m_tiles))
            flow->addWidget(tile);
        if (!m_compress)
            m_compress = new VideoCompressTile(136, 100, m_box);
        flow->addWidget(m_compress);
        // The chips are children of the box from the start, so after the flow was emptied they
        // only need to be put back, behind the new tiles.
        flow->addWidget(m_add);
        flow->addWidget(m_library);
    }
    const int total = s.totalMedia();
    m_add->setText(divemedia::capLabel(total));
    m_add->setEnabled(!s.pickingFiles && divemedia::takesMore(total));
    m_library->setEnabled(!s.pickingFiles && !s.pickingLibrary && divemedia::takesMore(total));
}

void DiveMediaGroup::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Runs at construction and again on each language change, because the widgets hold copies of the
// translated text.
void DiveMediaGroup::retranslate()
{
    m_title->setText(UiCopy::t("diveMedia"));
    m_library->setText(UiCopy::t("fromLogbook"));
    m_library->setAccessibleName(UiCopy::t("fromLogbook"));
    m_add->setAccessibleName(UiCopy::t("diveMedia"));
}
