/*
 * Lets the diver choose a group picture and shows the choice as a banner. Both sheets are
 * coroutines: a callback builds the rows, a tapped row closes the sheet with an answer, and the
 * awaiting function turns that into a result or nothing. GroupCoverChoice runs the sheets in turn,
 * records either a library item or a file's bytes, repaints and announces the choice. Picture
 * loads run beside this, so a new choice raises m_coverSeq and a load drops its result once the
 * number has moved on. The widget may be deleted during a wait, so a QPointer is checked before
 * members are used again.
 */
#include "features/groups/group_cover_sheet.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "features/groups/state/group_home.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"
#include "widgets/library_media_thumb.h"
#include "widgets/overlay_host.h"
#include "widgets/root_modal_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A tappable row of a sheet. It shows where the keyboard is (a tinted
// fill, also under the mouse) and Enter or Space picks it.
class TapRow : public QPushButton
{
public:
    explicit TapRow(QWidget *parent)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // A Qt push button clicks on Space by itself, but on Enter only when it is auto-default.
        setAutoDefault(true);
        setFocusPolicy(Qt::StrongFocus);
        // The fill depends on the mouse, so entering and leaving the row must cause a repaint.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Replaces the button's own painting altogether. An idle row draws nothing and lets the sheet
    // body show through; the labels are child widgets and paint themselves on top.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus() && !underMouse() && !isDown())
            return;
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(surfaces.chipFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 10, 10);
        if (hasFocus()) {
            painter.setPen(QPen(surfaces.accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The ring lies half its 1.5 pen further in than the fill, so both share an outer
            // edge: 4 + 0.75 = 4.75 at the sides and 1 + 0.75 = 1.75 above and below.
            painter.drawRoundedRect(QRectF(rect()).adjusted(4.75, 1.75, -4.75, -1.75), 10, 10);
        }
    }
};

// A row of a sheet: an icon, a title and an optional second line; a tap
// closes the sheet with answer.
class SheetRow : public TapRow
{
public:
    // Keeps the two text keys as bare pointers for later retranslation, so they must outlive the
    // row; the callers here pass string literals. A null subtitleKey gives a row with a title
    // only.
    SheetRow(char16_t icon, const char *titleKey, const char *subtitleKey, const QString &key, QVariant answer,
        QWidget *parent)
        : TapRow(parent)
        , m_glyph(icon)
        , m_titleKey(titleKey)
        , m_subtitleKey(subtitleKey)
    {
        setObjectName(key);
        setMinimumHeight(56);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(20, 8, 20, 8);
        layout->setSpacing(16);
        m_icon = new QLabel(this);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(this);
        m_subtitle = new QLabel(this);
        for (QLabel *label : {m_title, m_subtitle}) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        // A hidden label takes no room in the layout.
        m_subtitle->setVisible(subtitleKey != nullptr);
        QFont title = m_title->font();
        title.setPixelSize(15);
        title.setWeight(QFont::DemiBold);
        m_title->setFont(title);
        QFont small = m_subtitle->font();
        small.setPixelSize(13);
        m_subtitle->setFont(small);
        layout->addLayout(texts, 1);
        retranslate();
        recolour();
        connect(this, &QPushButton::clicked, this, [this, answer] { OverlayHost::close(this, answer); });
    }

    // The button's own hint measures its own text and icon, which stay unset here; the layout's
    // hint measures the labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void changeEvent(QEvent *event) override
    {
        TapRow::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            recolour();
    }
    void showEvent(QShowEvent *event) override
    {
        TapRow::showEvent(event);
        // Picks up a colour change that came between construction and showing.
        recolour();
    }

private:
    void retranslate()
    {
        m_title->setText(UiCopy::t(m_titleKey));
        if (m_subtitleKey)
            m_subtitle->setText(UiCopy::t(m_subtitleKey));
        // Read back from the labels, so this has to follow their new texts.
        setAccessibleName(m_title->text());
        setAccessibleDescription(m_subtitleKey ? m_subtitle->text() : QString());
    }
    // Sets style sheets on the labels and not on the row itself: that would send the row a
    // StyleChange, which changeEvent() answers by calling this again.
    void recolour()
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        m_icon->setPixmap(materialIcon(m_glyph, surfaces.ink, 24).pixmap(24, 24));
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
        m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb)));
    }

    char16_t m_glyph;
    const char *m_titleKey;
    const char *m_subtitleKey;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
};

// The body of a cover sheet: opaque, so the page below never reads through.
class SheetBody : public QWidget
{
public:
    explicit SheetBody(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override { paintSheetBody(this, 255); }
};

// role points to the colour member to use, such as &VelkoSurfaces::ink. The colour is looked up
// once, from the parent's surfaces, so the parent must not be null.
QLabel *inkedLabel(
    const QString &text, QColor VelkoSurfaces::*role, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Titles of media come through here, so markup in them is shown as typed and not rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg((surfaces.*role).name(QColor::HexArgb)));
    return label;
}

} // namespace

QCoro::Task<std::optional<QString>> showGroupCoverSourceSheet(QWidget *context)
{
    // Held in a named local, the builder stays alive in the coroutine's frame until the sheet has
    // answered.
    const std::function<QWidget *(QWidget *)> builder = [](QWidget *sheet) -> QWidget * {
        auto *rows = new SheetBody(sheet);
        rows->setObjectName(QStringLiteral("group-cover-source"));
        auto *layout = new QVBoxLayout(rows);
        layout->setContentsMargins(0, 8, 0, 16);
        layout->setSpacing(0);
        layout->addWidget(new SheetRow(MaterialIcon::photoLibrary, "fromLogbook", nullptr,
            QStringLiteral("group-cover-logbook"), QStringLiteral("logbook"), rows));
        layout->addWidget(new SheetRow(MaterialIcon::photoCamera, "gallery", "takePhotoDevice",
            QStringLiteral("group-cover-device"), QStringLiteral("device"), rows));
        return rows;
    };
    const QVariant answer = co_await showRootModalSheet(context, builder);
    const QString source = answer.toString();
    // Only the two known answers get through; a dismissed sheet, or any other answer, ends as
    // nothing.
    if (source == QLatin1String("logbook") || source == QLatin1String("device"))
        co_return source;
    co_return std::nullopt;
}

// The parameters taken by value live in the coroutine's frame for the whole wait. api is only a
// reference, so the client must outlive the sheet.
QCoro::Task<std::optional<LogbookMedia>> showGroupLibraryCoverSheet(
    QString accessToken, HttpKestrovaneApi &api, QWidget *context, QList<LogbookMedia> items)
{
    HttpKestrovaneApi *client = &api;
    const std::optional<QString> token = accessToken;
    const std::function<QWidget *(QWidget *)> builder = [client, token, items](QWidget *sheet) -> QWidget * {
        auto *body = new SheetBody(sheet);
        body->setObjectName(QStringLiteral("group-library-sheet"));
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(16, 12, 16, 16);
        column->setSpacing(8);
        column->addWidget(inkedLabel(UiCopy::t("fromLogbook"), &VelkoSurfaces::ink, 17, QFont::Bold, body));
        // Half the window's height, or 400 when there is no sheet to ask.
        const int half = sheet && sheet->window() ? sheet->window()->height() / 2 : 400;
        // Without rows nothing in the body can answer, so the caller gets nothing once this sheet
        // is closed.
        if (items.isEmpty()) {
            QLabel *none = inkedLabel(UiCopy::t("logbookNoMedia"), &VelkoSurfaces::mutedInk, 14, QFont::Normal, body);
            none->setObjectName(QStringLiteral("group-library-empty"));
            column->addWidget(none);
            return body;
        }
        auto *scroll = new QScrollArea(body);
        scroll->setObjectName(QStringLiteral("group-library-scroll"));
        // The rows take the keyboard, not the area around them.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The area, its viewport (qt_scrollarea_viewport is Qt's own object name for it) and the
        // list must all be see-through, or they would cover the body painted by SheetBody.
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, "
                                             "QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
        // Made without a parent; setWidget() below hands it to the scroll area, which then owns
        // it.
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        for (const LogbookMedia &item : items) {
            auto *row = new TapRow(list);
            row->setObjectName(QStringLiteral("group-library-media-") + item.id);
            row->setAccessibleName(item.displayTitle());
            row->setMinimumHeight(52);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(10, 4, 10, 4);
            line->setSpacing(12);
            auto *thumb = new LibraryMediaThumb(item, *client, token, 44, 44, 44, QStringLiteral("thumb"), row);
            thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(thumb);
            QLabel *title = inkedLabel(item.displayTitle(), &VelkoSurfaces::ink, 14, QFont::Normal, row);
            title->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(title, 1);
            const QString id = item.id;
            // The handler keeps its own copy of the id, since item is only a reference into the
            // list being walked.
            QObject::connect(row, &QPushButton::clicked, row, [row, id] { OverlayHost::close(row, id); });
            rows->addWidget(row);
        }
        // Takes up spare height, so a few rows stay together at the top instead of spreading out.
        rows->addStretch(1);
        scroll->setWidget(list);
        scroll->setMaximumHeight(std::max(120, half));
        // Each row counts as 56, its minimum height of 52 plus the spacing of 4. With a window 900
        // high the cap is 450: 3 items ask for 168, while 20 items would need 1120 and are held to
        // 450, the rest scrolling. With a window 200 high the cap is 120, not 100.
        scroll->setMinimumHeight(std::min(std::max(120, half), int(items.size()) * 56));
        column->addWidget(scroll);
        return body;
    };
    const QVariant answer = co_await showRootModalSheet(context, builder);
    // A tapped row answers with its id as a string; an answer of another type, or an empty
    // variant, counts as no choice.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString chosen = answer.toString();
    // Turns the id back into the full record, with any bytes it already carries. Should an id
    // occur twice, the first item wins.
    for (const LogbookMedia &item : items) {
        if (item.id == chosen)
            co_return item;
    }
    co_return std::nullopt;
}

// Tries the variants one after another, so a picture with no usable variant costs three requests
// before the answer is nothing.
QCoro::Task<std::optional<QByteArray>> loadGroupMediaBytes(QString accessToken, HttpKestrovaneApi &api, QString mediaId)
{
    for (const char *variant : {"card", "original", "thumb"}) {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await api.getMediaBytes(accessToken, mediaId, QString::fromLatin1(variant));
        } catch (...) {
            // The error is dropped on purpose: the loop goes on, and callers see only bytes or
            // nothing.
            bytes.reset();
        }
        if (bytes && !bytes->isEmpty()) {
            std::optional<QByteArray> found = bytes;
            co_return found;
        }
    }
    co_return std::nullopt;
}

GroupCoverChoice::GroupCoverChoice(HttpKestrovaneApi &api, Session session, GroupCoverBannerKeys keys,
    std::optional<QByteArray> bannerBytes, std::optional<QString> coverMediaId, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_keys(std::move(keys))
    , m_bannerBytes(std::move(bannerBytes))
    , m_coverMediaId(std::move(coverMediaId))
{
    setObjectName(m_keys.cardKey);
    setFixedHeight(148);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(UiCopy::t(m_keys.captionKey));
    m_preview = new QWidget(this);
    // The preview child lies over the banner, so it must let clicks through to it.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    showPreview();
    // Empty bytes count as none, so the cover is still fetched by its id.
    const bool noBytes = !m_bannerBytes || m_bannerBytes->isEmpty();
    if (noBytes && m_coverMediaId) {
        // The task is let go, not cancelled: a QCoro coroutine starts at once and runs on after
        // its Task object is gone. The banner shows plain navy until the picture arrives.
        [[maybe_unused]] QCoro::Task<void> loading = loadExistingCover(*m_coverMediaId);
    }
}

// A library pick without bytes falls through to m_bannerBytes, which loadPickedCover() fills
// later; until then the previous picture stays up.
std::optional<QByteArray> GroupCoverChoice::previewBytes() const
{
    if (m_pickedBytes && !m_pickedBytes->isEmpty())
        return m_pickedBytes;
    if (m_libraryPick && m_libraryPick->bytes && !m_libraryPick->bytes->isEmpty())
        return m_libraryPick->bytes;
    return m_bannerBytes;
}

// Must run after each change to the bytes or the cover id, because paintEvent() draws only the
// decoded m_picture.
void GroupCoverChoice::showPreview()
{
    m_preview->setObjectName(m_keys.previewKeyPrefix + m_coverMediaId.value_or(QStringLiteral("none")));
    const std::optional<QByteArray> bytes = previewBytes();
    // The target of 640 by 240 is twice the picture area at the hinted width, 320 by 120. Without
    // bytes the picture is null and the navy fill is painted instead.
    m_picture
        = bytes && !bytes->isEmpty() ? CoverPicture(decodePicture(*bytes, {.cover = QSize(640, 240)})) : CoverPicture();
    update();
}

// The flag keeps a second pick from starting; the repaint swaps the badge's glyph.
void GroupCoverChoice::setBusy(bool busy)
{
    m_photoBusy = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QCoro::Task<void> GroupCoverChoice::loadExistingCover(QString mediaId)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupCoverChoice> self(this);
    // Taking a number here also outdates any load still running.
    const quint64 seq = ++m_coverSeq;
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const std::optional<QByteArray> bytes = co_await loadGroupMediaBytes(token, *api, mediaId);
    // self is tested first, since m_coverSeq may be read only while the widget lives. If this load
    // took 1 and a pick has since taken 2, its bytes are dropped.
    if (!self || m_coverSeq != seq || !bytes || bytes->isEmpty())
        co_return;
    m_bannerBytes = bytes;
    // An id that is already set is kept; only a banner without one takes the id of the loaded
    // picture.
    if (!m_coverMediaId)
        m_coverMediaId = mediaId;
    showPreview();
}

// Takes the number its caller drew when the pick was made, unlike loadExistingCover(), which draws
// its own.
QCoro::Task<void> GroupCoverChoice::loadPickedCover(quint64 seq, QString mediaId)
{
    QPointer<GroupCoverChoice> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = m_session.accessToken.value_or(QString());
    const std::optional<QByteArray> bytes = co_await loadGroupMediaBytes(token, *api, mediaId);
    if (!self || m_coverSeq != seq || !bytes || bytes->isEmpty())
        co_return;
    // Bytes and id change together, so the preview's object name goes on naming the old cover
    // until the new picture is there.
    m_bannerBytes = bytes;
    m_coverMediaId = mediaId;
    showPreview();
}

// A non-empty library id wins over a file. A file counts only with bytes, name and type all given;
// otherwise nothing changes and no signal is sent.
void GroupCoverChoice::restoreChoice(std::optional<QString> libraryMediaId, std::optional<QByteArray> fileBytes,
    std::optional<QString> filename, std::optional<QString> contentType)
{
    if (libraryMediaId && !libraryMediaId->isEmpty()) {
        const quint64 seq = ++m_coverSeq;
        LogbookMedia item;
        // Only the id is known here, so libraryPick() returns a record without title or bytes, and
        // the picture is loaded again.
        item.id = *libraryMediaId;
        m_libraryPick = item;
        m_pickedBytes.reset();
        m_pickedFilename.reset();
        m_pickedContentType.reset();
        showPreview();
        [[maybe_unused]] QCoro::Task<void> loading = loadPickedCover(seq, item.id);
    } else if (fileBytes && filename && contentType) {
        // No load follows, but the new number still shuts out one that is running.
        ++m_coverSeq;
        m_libraryPick.reset();
        m_pickedBytes = std::move(fileBytes);
        m_pickedFilename = std::move(filename);
        m_pickedContentType = std::move(contentType);
        // Copied from the member, because fileBytes has just been moved from.
        m_bannerBytes = m_pickedBytes;
        // A marker in place of a media id: the picture came from a file.
        m_coverMediaId = QStringLiteral("device");
        showPreview();
    } else {
        return;
    }
    emit choiceChanged();
}

// Stays busy from the source sheet to the end of the choice. Dismissing a sheet leaves the earlier
// choice untouched and sends no signal.
QCoro::Task<void> GroupCoverChoice::pickPhoto()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || m_photoBusy)
        co_return;
    setBusy(true);
    QPointer<GroupCoverChoice> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    std::optional<QString> failure;
    try {
        const std::optional<QString> source = co_await showGroupCoverSourceSheet(this);
        // An empty optional equals no string, so a dismissed source sheet skips both branches.
        if (self && source == QStringLiteral("logbook")) {
            const LogbookMediaList library = co_await api->listLibraryMedia(token, 80);
            if (!self)
                co_return;
            // The sheet shows whatever it is given, so what may be offered is settled here.
            const QList<LogbookMedia> offered = groupCoverCandidates(library.items);
            const std::optional<LogbookMedia> chosen = co_await showGroupLibraryCoverSheet(token, *api, this, offered);
            if (self && chosen) {
                const quint64 seq = ++m_coverSeq;
                m_libraryPick = chosen;
                // A library pick and a file exclude each other; clearing the file also matters for
                // previewBytes(), which would prefer it.
                m_pickedBytes.reset();
                m_pickedFilename.reset();
                m_pickedContentType.reset();
                // When the record brings its own bytes, picture and id can change at once and no
                // load is needed.
                const bool held = chosen->bytes && !chosen->bytes->isEmpty();
                if (held) {
                    m_bannerBytes = chosen->bytes;
                    m_coverMediaId = chosen->id;
                }
                showPreview();
                emit choiceChanged();
                // Not awaited: the choice is made, and another pick may follow
                // before the picture arrives.
                if (!held) {
                    [[maybe_unused]] QCoro::Task<void> loading = loadPickedCover(seq, chosen->id);
                }
            }
        } else if (self && source) {
            const QList<PickedImageFile> files = co_await pickImages(this);
            if (self && !files.isEmpty()) {
                // The banner holds one picture, so further files are ignored; an empty list keeps
                // the earlier choice.
                const PickedImageFile &file = files.first();
                ++m_coverSeq;
                m_libraryPick.reset();
                m_pickedBytes = file.bytes;
                m_pickedFilename = file.filename;
                m_pickedContentType = file.contentType;
                m_bannerBytes = file.bytes;
                m_coverMediaId = QStringLiteral("device");
                showPreview();
                emit choiceChanged();
            }
        }
    } catch (...) {
        // Only stored here; the toast waits until the widget is known to be alive.
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        if (OverlayHost *host = OverlayHost::of(this)) {
            Toast toast;
            toast.text = *failure;
            toast.key = QStringLiteral("group-cover-failed");
            host->showToast(std::move(toast));
        }
    }
    // Reached after a pick, a dismissal and a failure alike, so the banner can be tapped again.
    setBusy(false);
}

void GroupCoverChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect();
    QPainterPath clip;
    clip.addRoundedRect(card, 16, 16);
    painter.setClipPath(clip);
    const QRectF picture(0, 0, width(), 120);
    // This plain child draws nothing; it carries the object name and follows the picture's area,
    // the top 120 of the 148. The caption has the remaining 28.
    m_preview->setGeometry(picture.toRect());
    painter.fillRect(card, kNavy.darker(140));
    if (m_picture.isNull())
        painter.fillRect(picture, kNavy);
    else
        m_picture.draw(painter, picture);
    // Darkens from top to bottom so the white caption stands out. The badge and thumbnail come
    // later and are not dimmed.
    QLinearGradient shade(card.topLeft(), card.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 40));
    shade.setColorAt(1, QColor(0, 0, 0, 170));
    painter.fillRect(card, shade);
    // The badge: add a photo, or an hourglass while a choice runs.
    const QRectF badge(width() - 44, 10, 34, 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawEllipse(badge);
    const char16_t glyph = m_photoBusy ? MaterialIcon::hourglassEmpty : MaterialIcon::addAPhoto;
    painter.drawPixmap(badge.center() - QPointF(10, 10), materialIcon(glyph, Qt::white, 20).pixmap(20, 20));
    // The small thumbnail over the picture's lower edge.
    const QRectF thumb(12, 120 - 40, 56, 56);
    QPainterPath thumbPath;
    thumbPath.addRoundedRect(thumb, 12, 12);
    painter.save();
    painter.setClipPath(thumbPath);
    if (m_picture.isNull())
        painter.fillRect(thumb, kNavy);
    else
        m_picture.draw(painter, thumb);
    // Back to the card's clip before the outline is drawn; inside the thumbnail's own clip the
    // outer half of the 2 px pen would be cut off.
    painter.restore();
    painter.setClipPath(clip);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(thumbPath);
    QFont caption = font();
    caption.setPixelSize(14);
    caption.setBold(true);
    painter.setFont(caption);
    painter.setPen(Qt::white);
    // The text starts 12 right of the thumbnail (12 + 56 + 12 = 80) and ends 12 before the right
    // edge, hence width minus 92.
    painter.drawText(QRectF(80, 120, width() - 92, 28), Qt::AlignVCenter | Qt::AlignLeft, UiCopy::t(m_keys.captionKey));
    if (hasFocus()) {
        painter.setPen(QPen(VelkoSurfaces::of(this).accent, 2));
        // Inset by half the 2 px pen so the ring isn't clipped; the radius shrinks with it, from
        // 16 to 15.
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 15, 15);
    }
}

// Acts on release and only inside the banner, so a press can be called off by sliding away.
// pickPhoto() sets busy before its first wait, so a quick second tap starts nothing.
void GroupCoverChoice::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !m_photoBusy) {
        [[maybe_unused]] QCoro::Task<void> picking = pickPhoto();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void GroupCoverChoice::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the keypad. A held key repeats, but the busy
    // flag lets only the first press through.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !m_photoBusy) {
        [[maybe_unused]] QCoro::Task<void> picking = pickPhoto();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GroupCoverChoice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The accessible name is a stored text and must be set anew; the caption is looked up at
        // each painting, so a repaint is enough.
        setAccessibleName(UiCopy::t(m_keys.captionKey));
        update();
    }
}
