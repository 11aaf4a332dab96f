/*
 * Shows one media item in a bottom sheet, where a diver names a stored item or picks, uploads and
 * titles a new one, and can share the file. Picking, loading, saving and sharing are coroutines
 * started from buttons or the first show; each changes the member state and then calls refresh(),
 * which writes that state into the widgets and rebuilds the preview if needed. m_existing is the
 * record the page was opened with, m_media the record as now known, m_bytes the file at hand. The
 * page can be closed during any await, so a QPointer to it is tested before members are touched
 * again.
 */
#include "features/media/media_editor_page.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/checked_round.h"
#include "data/media_info.h"
#include "data/run_detached.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "media/share_media.h"
#include "media/upload_status.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/app_video.h"
#include "widgets/busy_save_button.h"
#include "widgets/editor_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/image_decode.h"
#include "widgets/overlay_host.h"
#include "widgets/photo_viewer.h"
#include "widgets/video_compress_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr char16_t kCamera = 0xe3b0;
constexpr int kTitleLimit = 200;
constexpr int kPictureRadius = 16;

// Decides between the player and the picture path. An empty type counts as a picture, so a page
// without a file shows the photo icon.
bool startsWithVideo(const QString &type)
{
    return type.startsWith(QLatin1String("video/"));
}

} // namespace

// ---- The preview box ----

MediaPreviewBox::MediaPreviewBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("media-editor-preview"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout does not ask heightForWidth(), and the box would lose its fixed
    // proportion.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Keeps the box at 16:10: a width of 560 gives 560 / 1.6 = 350.
int MediaPreviewBox::heightForWidth(int width) const
{
    return clampedRound<int>(width / 1.6);
}

QSize MediaPreviewBox::sizeHint() const
{
    return {560, heightForWidth(560)};
}

// showPicture(), showIcon() and showChild() exclude each other: each clears what the other two
// set, so one kind of content is left for paintEvent().
void MediaPreviewBox::showPicture(QImage picture)
{
    delete m_child;
    m_picture = std::move(picture);
    m_glyph = 0;
    update();
}

void MediaPreviewBox::showIcon(char16_t glyph)
{
    delete m_child;
    m_picture = QImage();
    m_glyph = glyph;
    update();
}

// Takes ownership of the child by making itself the parent; the next call of a show method deletes
// it. Passing the child already shown keeps it and only lays it out again.
void MediaPreviewBox::showChild(QWidget *child)
{
    if (m_child != child)
        delete m_child;
    m_picture = QImage();
    m_glyph = 0;
    m_child = child;
    child->setParent(this);
    child->setGeometry(rect());
    child->show();
    update();
}

// The child sits in no layout, so its geometry has to follow the box by hand.
void MediaPreviewBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

// The rounded background is painted in each state. With a child the painting ends there, since the
// child covers the box and draws itself.
void MediaPreviewBox::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath round;
    round.addRoundedRect(QRectF(rect()), kPictureRadius, kPictureRadius);
    painter.fillPath(round, surfaces.chipFill);
    if (m_child)
        return;
    painter.setClipPath(round);
    if (!m_picture.isNull()) {
        // Fits the whole picture into the box and centres it, with the background showing beside
        // it. A 1280 x 640 picture in a 560 x 350 box becomes 560 x 280 and starts at y = (350 -
        // 280) / 2 = 35.
        const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_picture);
        return;
    }
    if (m_glyph) {
        painter.setFont(materialIconFont(48));
        painter.setPen(surfaces.mutedInk);
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    }
}

// ---- The page ----

MediaEditorPage::MediaEditorPage(
    HttpKestrovaneApi &api, Session session, std::optional<LogbookMedia> existing, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_existing(std::move(existing))
    , m_title(new QLabel(this))
    // Without a share service on the desktop, Share saves the file instead and says so.
    , m_share(new IconButton(canShareFiles() ? MaterialIcon::share : MaterialIcon::fileDownload, 8, this))
    , m_save(new BusySaveButton(QStringLiteral("media-editor-save"), this))
    , m_errorLabel(new QLabel(this))
    , m_preview(new MediaPreviewBox)
    , m_titleEdit(new QLineEdit)
    , m_titleLabel(new QLabel)
    , m_infoLabel(new QLabel)
    , m_info(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("media-editor-content"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    // Header: close, title, share, save.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 16, 0);
    header->setSpacing(8);
    header->addWidget(new VelkoSheetCloseButton(QStringLiteral("media-editor-close")));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("media-editor-heading"));
    header->addWidget(m_title, 1);
    m_share->setObjectName(QStringLiteral("media-editor-share"));
    header->addWidget(m_share);
    header->addWidget(m_save);
    column->addLayout(header);

    auto *tileRow = new QHBoxLayout;
    tileRow->setContentsMargins(16, 0, 16, 0);
    tileRow->addWidget(new VideoCompressTile(0, 72));
    column->addLayout(tileRow);

    QVBoxLayout *list = addEditorSheetForm(column, m_errorLabel, QStringLiteral("media-editor"));
    list->addWidget(m_preview);
    // Only a new item gets a pick button. For a stored item m_pick stays unset, so its file cannot
    // be replaced here and refresh() has to test the pointer.
    if (!m_existing) {
        list->addSpacing(12);
        m_pick = new QPushButton;
        m_pick->setObjectName(QStringLiteral("media-editor-pick"));
        m_pick->setCursor(Qt::PointingHandCursor);
        m_pick->setMinimumHeight(40);
        connect(m_pick, &QPushButton::clicked, this, [this] { runDetached(pick()); });
        list->addWidget(m_pick);
    }
    list->addSpacing(12);
    m_titleLabel->setObjectName(QStringLiteral("media-editor-title-label"));
    list->addWidget(m_titleLabel);
    m_titleEdit->setObjectName(QStringLiteral("media-editor-title"));
    m_titleEdit->setMaxLength(kTitleLimit);
    list->addWidget(m_titleEdit);
    list->addSpacing(12);
    m_infoLabel->setObjectName(QStringLiteral("media-editor-exif-label"));
    list->addWidget(m_infoLabel);
    m_info->setObjectName(QStringLiteral("media-editor-exif"));
    m_info->setReadOnly(true);
    // Room for six lines of text plus 12 pixels: with a line spacing of 16 that is 6 * 16 + 12 =
    // 108. Longer text scrolls inside the field.
    m_info->setFixedHeight(QFontMetrics(m_info->font()).lineSpacing() * 6 + 12);
    list->addWidget(m_info);
    list->addStretch(1);

    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    connect(m_share, &QAbstractButton::clicked, this, [this] { runDetached(share()); });
    // A title starts with a capital, as a sentence does.
    connect(m_titleEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Position 1 means that a single character was just typed at the very start: "r" becomes
        // "R". A pasted "reef" leaves the cursor at 4 and stays as it is. setText() does not emit
        // textEdited, so this does not call itself, but it moves the cursor to the end, which is
        // why the position is set again.
        if (!text.isEmpty() && text.at(0).isLower() && m_titleEdit->cursorPosition() == 1) {
            QString fixed = text;
            fixed[0] = fixed.at(0).toUpper();
            m_titleEdit->setText(fixed);
            m_titleEdit->setCursorPosition(1);
        }
    });

    if (m_existing) {
        m_titleEdit->setText(m_existing->title.value_or(QString()));
        // A record's bytes are taken as the file only for a picture. For a video they would
        // otherwise be handed to the player as the clip.
        if (!startsWithVideo(m_existing->contentType))
            m_bytes = m_existing->bytes;
        m_videoUrl = m_existing->url;
        m_media = m_existing;
    }
    // Comes last because it ends in refresh(), which reads the state set above and builds the
    // first preview.
    retranslate();
}

// The newer record wins: m_media is the stored upload or the opened item. On a new page both are
// empty until the upload succeeds, and again after another file is picked.
std::optional<LogbookMedia> MediaEditorPage::shownMedia() const
{
    return m_media ? m_media : m_existing;
}

// An empty token counts as none, so callers have one case to test before a request.
std::optional<QString> MediaEditorPage::token() const
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

void MediaEditorPage::changeEvent(QEvent *event)
{
    // A new language also recolours, as retranslate() ends in refresh(). A new palette needs only
    // refresh(), because the colours are written into the style sheets as fixed values.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void MediaEditorPage::retranslate()
{
    m_title->setText(UiCopy::t(m_existing ? "editMedia" : "moreNewMedia"));
    const char *shareText = canShareFiles() ? "share" : "saveCopy";
    m_share->setToolTip(UiCopy::t(shareText));
    m_share->setAccessibleName(UiCopy::t(shareText));
    m_save->setTexts(UiCopy::t("save"), UiCopy::t("busy"));
    m_titleLabel->setText(UiCopy::t("nameOrDesc"));
    m_titleEdit->setAccessibleName(UiCopy::t("nameOrDesc"));
    m_infoLabel->setText(UiCopy::t("exifInfo"));
    m_info->setAccessibleName(UiCopy::t("exifInfo"));
    // The text comes from the record the page was opened with, so picking a file for a new item
    // leaves the hint in place.
    if (m_existing) {
        const QString exif = formatMediaExif(*m_existing);
        m_info->setPlainText(exif.isEmpty() ? UiCopy::t("noExif") : exif);
    } else {
        m_info->setPlainText(UiCopy::t("pickFileForExif"));
    }
    refresh();
}

// Brings the widgets in line with the members. It may be called after any change and as often as
// needed, since the costly part, the preview, is skipped when nothing in it changed.
void MediaEditorPage::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
    // A new page has nothing to share until a file is picked; a stored item can be shared even
    // before its bytes are loaded, as share() asks for them.
    m_share->setVisible(m_existing.has_value() || m_bytes.has_value());
    m_share->setEnabled(!m_saving && !m_sharing);
    m_save->setBusy(m_saving);
    if (m_pick) {
        m_pick->setEnabled(!m_saving && !m_picking);
        m_pick->setText(UiCopy::t(m_bytes ? "pickOther" : "pickPhotoOrVideo"));
        m_pick->setAccessibleName(m_pick->text());
        m_pick->setIcon(QIcon());
        m_pick->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 20px; color: %2; "
                                             "padding: 0 16px; background: transparent; }")
                                  .arg(surfaces.panelBorder.name(QColor::HexArgb), surfaces.ink.name(QColor::HexArgb)));
    }
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    const QString muted = surfaces.mutedInk.name(QColor::HexArgb);
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(muted));
    m_infoLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(muted));
    refreshPreview();
}

void MediaEditorPage::refreshPreview()
{
    const std::optional<LogbookMedia> medium = shownMedia();
    // The type of a picked file goes before the record's. For an opened item m_contentType is
    // unset, so the record decides.
    const QString kind = m_contentType.value_or(medium ? medium->contentType : QString());
    const bool video = medium ? startsWithVideo(medium->contentType) : startsWithVideo(kind);
    const QString address = m_videoUrl.value_or(medium ? medium->url.value_or(QString()) : QString());
    // The preview is built again only when what it shows changed. The bytes
    // are told by identity and size, never read: a refresh runs on every
    // change of a busy flag or an error, and a video may hold 200 MB. The
    // bytes shown are kept, so their buffer cannot be freed and reused.
    const QString signature
        = QStringList{video ? QStringLiteral("v") : QStringLiteral("p"), kind, address, medium ? medium->id : QString()}
              .join(QLatin1Char('|'));
    // Two missing values count as equal. QByteArray shares its buffer between copies, so an
    // unchanged m_bytes still has the address of m_previewBytes, while a newly loaded file has
    // another one even at the same size.
    const bool sameBytes = m_bytes.has_value() == m_previewBytes.has_value()
        && (!m_bytes
            || (m_bytes->constData() == m_previewBytes->constData() && m_bytes->size() == m_previewBytes->size()));
    // Leaving here also keeps a running player: building it again on each busy change would start
    // the video over.
    if (signature == m_previewSignature && sameBytes)
        return;
    m_previewSignature = signature;
    m_previewBytes = m_bytes;
    if (video) {
        if ((m_bytes && !m_bytes->isEmpty()) || !address.isEmpty()) {
            VideoRequest spec;
            // With bytes alone there is no address, so a plain file name fills the field.
            spec.url = address.isEmpty() ? QStringLiteral("clip.mp4") : address;
            spec.bytes = m_bytes;
            spec.headers = mediaAuthHeaders(address, m_session.accessToken);
            spec.autoplay = false;
            spec.muted = false;
            // The item's id serves as cache key only when the video comes from its address; bytes
            // at hand are passed directly.
            if (!m_bytes && medium)
                spec.cacheKey = medium->id;
            if (medium)
                spec.contentType = medium->contentType;
            auto *player = new AppVideoPlayer(std::move(spec));
            player->setObjectName(QStringLiteral("media-editor-video"));
            m_preview->showChild(player);
        } else {
            m_preview->showIcon(MaterialIcon::videocam);
        }
        return;
    }
    // Bytes that cannot be decoded give a null picture and fall through to the photo icon, as does
    // a type that is not an image.
    if (m_bytes && kind.startsWith(QLatin1String("image/"))) {
        QImage picture = decodePicture(*m_bytes, {.width = 1280});
        if (!picture.isNull()) {
            m_preview->showPicture(std::move(picture));
            return;
        }
    }
    m_preview->showIcon(MaterialIcon::photo);
}

void MediaEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the original is asked for only the first time.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // After the first frame, so the sheet opens with what the record holds.
    QPointer<MediaEditorPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            runDetached(self->loadOriginal());
    });
}

// Replaces the record's preview with the original: an address for a video, the bytes for a
// picture. A new item or a missing token ends it at once, and an empty answer changes nothing.
QCoro::Task<void> MediaEditorPage::loadOriginal()
{
    const std::optional<QString> access = token();
    if (!m_existing || !access)
        co_return;
    QPointer<MediaEditorPage> self(this);
    // A copy in the coroutine's own frame, so it stays valid if the page is deleted during an
    // await.
    const LogbookMedia medium = *m_existing;
    try {
        if (startsWithVideo(medium.contentType)) {
            // A video that already has an address can be played as it is and needs no request.
            if (m_videoUrl && !m_videoUrl->isEmpty())
                co_return;
            const QString variant = QStringLiteral("original");
            const std::optional<QString> url = co_await m_api.getMediaUrl(*access, medium.id, variant);
            if (self && url && !url->isEmpty()) {
                self->m_videoUrl = url;
                self->refresh();
            }
        } else {
            const QString variant = QStringLiteral("original");
            const std::optional<QByteArray> full = co_await m_api.getMediaBytes(*access, medium.id, variant);
            if (self && full && !full->isEmpty()) {
                // The new buffer differs from the one last previewed, so refresh() decodes the
                // picture again. share() then has the original at hand too.
                self->m_bytes = full;
                self->refresh();
            }
        }
    } catch (...) {
        // The record's own preview stays.
    }
}

QCoro::Task<void> MediaEditorPage::pick()
{
    if (m_saving || m_picking)
        co_return;
    m_picking = true;
    refresh();
    QPointer<MediaEditorPage> self(this);
    QList<PickedImageFile> files;
    try {
        files = co_await pickImages(this, true, false);
    } catch (...) {
        // The flag is cleared before the exception goes on; left set, it would keep the button
        // disabled and turn away each later pick.
        if (self) {
            self->m_picking = false;
            self->refresh();
        }
        throw;
    }
    if (!self)
        co_return;
    m_picking = false;
    // An empty list means nothing was chosen, and the file picked before stays. Otherwise only the
    // first file is used.
    if (!files.isEmpty()) {
        const PickedImageFile &file = files.first();
        m_bytes = file.bytes;
        m_filename = file.filename;
        m_contentType = file.contentType;
        m_videoUrl.reset();
        // Forgets an upload of the file before, so save() stores the new file instead of only
        // setting the old item's title.
        m_media.reset();
        m_error.reset();
    }
    refresh();
}

// A new item is stored in two steps, upload and then title; a stored item only gets its title.
// While m_saving is set a second call returns at once.
QCoro::Task<void> MediaEditorPage::save()
{
    const std::optional<QString> access = token();
    if (!access || m_saving)
        co_return;
    m_saving = true;
    m_error.reset();
    refresh();
    QPointer<MediaEditorPage> self(this);
    const QString title = m_titleEdit->text().trimmed();
    try {
        if (!m_existing) {
            // An item already stored by an earlier try is kept: only its
            // title is set again, so a retry never stores it twice.
            if (!m_media) {
                // Nothing has been awaited yet, so the page is still there and its members can be
                // used without testing self.
                if (!m_bytes || !m_filename || !m_contentType) {
                    m_saving = false;
                    m_error = UiCopy::t("pickFileFirst");
                    refresh();
                    co_return;
                }
                // Untitled first: the title goes on by itself below, so a
                // refused title is told and tried again without a second copy.
                const QString untitled;
                LogbookMedia uploaded
                    = co_await m_api.uploadLibraryMedia(*access, *m_bytes, *m_contentType, *m_filename, untitled);
                if (!self)
                    co_return;
                // Kept before the title is sent: if that request fails, the next save() finds
                // m_media set and skips the upload.
                m_media = std::move(uploaded);
                refresh();
            }
            // An empty title needs no second request, nor does one the record already has. With
            // "Reef" stored, typing " Reef " sends nothing, as both sides are trimmed.
            if (!title.isEmpty() && m_media->title.value_or(QString()).trimmed() != title) {
                const LogbookMedia renamed = co_await m_api.patchLibraryMedia(*access, m_media->id, title);
                if (!self)
                    co_return;
                m_media = renamed.copyWith(m_media->bytes);
            }
        } else {
            // For a stored item the title is sent even when it is empty or unchanged.
            co_await m_api.patchLibraryMedia(*access, m_existing->id, title);
        }
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // Cleared before the retry is offered, because save() returns at once while the flag is
        // set.
        m_saving = false;
        m_error = humanizeApiError(failure);
        refresh();
        // The retry runs save() again with the title then in the field. A failed edit only shows
        // its error, and the save button can be pressed again.
        if (!m_existing) {
            showUploadRetry(this, *m_error, [self] {
                if (self)
                    runDetached(self->save());
            });
        }
        co_return;
    }
    if (!self)
        co_return;
    // Closes with true, which showMediaEditorPage() returns to its caller. m_saving is left set,
    // so the page takes no second save while it goes away.
    OverlayHost::close(this, true);
}

// Shares the file, or saves a copy where sharing is not available. Bytes loaded for the record are
// preferred; when none come back, those already on the page are used, which is also the way for a
// picked file not yet uploaded.
QCoro::Task<void> MediaEditorPage::share()
{
    if (m_sharing)
        co_return;
    QPointer<MediaEditorPage> self(this);
    const std::optional<LogbookMedia> medium = m_existing ? m_existing : m_media;
    std::optional<QByteArray> bytes = m_bytes;
    if (const std::optional<QString> access = token(); access && medium) {
        const std::optional<QByteArray> loaded = co_await loadMediaShareBytes(*access, m_api, *medium, m_bytes);
        if (loaded && !loaded->isEmpty())
            bytes = loaded;
    }
    if (!self)
        co_return;
    if (!bytes || bytes->isEmpty()) {
        m_error = UiCopy::t("noFileToShare");
        refresh();
        co_return;
    }
    // Picked type first, then the record's, and JPEG when neither says anything, since the file
    // name is made from the type.
    const QString contentType = m_contentType.value_or(medium ? medium->contentType : QString()).isEmpty()
        ? QStringLiteral("image/jpeg")
        : m_contentType.value_or(medium ? medium->contentType : QString());
    const QString title = m_titleEdit->text().trimmed();
    const QString filename = shareMediaFilename(contentType, title);
    // An untitled item is shared without a subject instead of with an empty one.
    const std::optional<QString> subject = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    m_sharing = true;
    refresh();
    try {
        co_await shareOrSaveMediaBytes(this, *bytes, contentType, filename, subject);
    } catch (const ApiException &failure) {
        if (self)
            self->m_error = failure.message();
    } catch (...) {
        // Whatever the share service threw, the diver reads that the file
        // could not be shared, never a sign-in text.
        if (self)
            self->m_error = UiCopy::t("shareFileFail");
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the share button is enabled again and an error
    // set above is shown.
    m_sharing = false;
    refresh();
}

QCoro::Task<bool> showMediaEditorPage(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<LogbookMedia> existing)
{
    // Read before existing is moved into the page; it chooses the sheet's name.
    const bool editing = existing.has_value();
    auto *page = new MediaEditorPage(api, std::move(session), std::move(existing));
    QWidget *sheet
        = editorSheetChrome(page, editing ? QStringLiteral("edit-media-page") : QStringLiteral("new-media-page"),
            QStringLiteral("media-editor-page"));
    const std::optional<bool> saved = co_await showEditorBottomSheet<bool>(context, sheet, 640);
    // A sheet closed without a result, for example dismissed, counts as not saved.
    co_return saved.value_or(false);
}
