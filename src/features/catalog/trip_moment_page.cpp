/*
 * Shows one moment of a trip as a page: its text, photos, a peek card for a dive, reactions and
 * comments. The constructor builds the widgets, then starts the media, peek and social loads. Each
 * load writes its answer into members, and the refresh and rebuild methods bring the widgets in
 * line with them. The loads and user actions are coroutines on the page, so they hold a QPointer
 * to it and test that after a wait before touching a member. Edits and deletes that the caller
 * must know about close the overlay with true, while reaction and comment changes are announced
 * through socialChanged.
 */
#include "features/catalog/trip_moment_page.h"

#include "api/dive_detail.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/trip_journal_calls.h"
#include "data/format.h"
#include "data/run_detached.h"
#include "features/catalog/dive_story_peek.h"
#include "features/catalog/state/trip_journal_values.h"
#include "features/catalog/trip_surface_editor.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/busy_spinner.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/editor_sheet.h"
#include "widgets/focus_ring.h"
#include "widgets/icon_button.h"
#include "widgets/library_media_thumb.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/overlay_host.h"
#include "widgets/photo_viewer.h"
#include "widgets/satellite_chip.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kThumb = 72;

// An empty key is allowed: the comment rows use it for labels that nothing looks up by name.
QLabel *momentLabel(const QString &key, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // Titles, notes, names and comments are other people's text: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

BusySpinner *spinner(const QString &key, QWidget *parent)
{
    auto *made = new BusySpinner(24, 3, kTeal, parent);
    made->setObjectName(key);
    return made;
}

void styleMomentAction(QPushButton *button)
{
    AlertDialog::styleAction(button, AlertDialog::ActionStyle::Filled);
    // setStyleSheet replaces the whole sheet, so the disabled colours are appended to what the
    // button carries after styleAction. Setting the rule alone would drop the filled look.
    button->setStyleSheet(button->styleSheet()
        + QStringLiteral("QPushButton:disabled { background: rgba(127,127,127,0.35); color: rgba(255,255,255,0.8); }"));
    button->setCursor(Qt::PointingHandCursor);
}

// One thumbnail of the strip: the media's picture, a play mark on a video.
class MomentThumb : public QAbstractButton
{
public:
    // The index goes into the object name, and nameThumbs finds the button again through that
    // name, so it has to be the item's position in m_media.
    MomentThumb(int index, const DiveMediaItem &item, HttpKestrovaneApi &api, const std::optional<QString> &token,
        QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("trip-moment-thumb-%1").arg(index));
        setFixedSize(kThumb, kThumb);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        LogbookMedia media;
        media.id = item.id;
        media.contentType = item.contentType;
        media.scanStatus = QStringLiteral("pending");
        media.url = item.url;
        media.bytes = item.bytes;
        auto *thumb = new LibraryMediaThumb(media, api, token, kThumb, kThumb, kThumb, QStringLiteral("thumb"), this);
        // The picture covers the whole button. Without this it would receive the mouse presses
        // itself and the button would not emit clicked.
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        // setFixedSize has already resized the button, so rect() is 72 by 72 here even though no
        // layout has run yet. The clip below relies on the same size.
        thumb->setGeometry(rect());
        // Rounded by 10: the thumbnail's own clip.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        thumb->setMask(QRegion(clip.toFillPolygon().toPolygon()));
        installFocusRing(this, 10, kTeal);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required. It draws nothing
    // because the child widgets supply the picture and the play mark.
    void paintEvent(QPaintEvent *) override { }
};

} // namespace

// Takes the session, moment and trip by value and keeps its own copies, while api and destinations
// are borrowed and must outlive the page. destinations may be null: openDive then looks one up
// from the widget.
TripMomentPage::TripMomentPage(HttpKestrovaneApi &api, Session session, TripMoment moment, CatalogGroup trip,
    ShellDestinations *destinations, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_moment(std::move(moment))
    , m_trip(std::move(trip))
    , m_destinations(destinations)
{
    setObjectName(QStringLiteral("trip-moment-page"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The live reaction state starts from the moment's own numbers, so the chips show something
    // before loadSocial answers. Later answers overwrite these three members and not m_moment;
    // shownMoment puts the two together again.
    m_hearts = m_moment.heartCount;
    m_thumbs = m_moment.thumbCount;
    m_reaction = m_moment.viewerReaction;

    QList<QWidget *> actions;
    // Only the trip's owner writes its surface moments; a buddy who was
    // shared the trip reads them.
    if (m_moment.isSurface() && owner()) {
        m_edit = new IconButton(MaterialIcon::edit, 8);
        m_edit->setObjectName(QStringLiteral("trip-moment-edit"));
        m_edit->setCursor(Qt::PointingHandCursor);
        connect(m_edit, &QAbstractButton::clicked, this, [this] { runDetached(editSurface()); });
        actions.append(m_edit);
        m_delete = new IconButton(MaterialIcon::deleteBin, 8);
        m_delete->setObjectName(QStringLiteral("trip-moment-delete"));
        m_delete->setCursor(Qt::PointingHandCursor);
        connect(m_delete, &QAbstractButton::clicked, this, [this] { runDetached(deleteSurface()); });
        actions.append(m_delete);
    }
    const TripPageColumn column
        = tripPageColumn(QStringLiteral("trip-moment-bar-title"), QStringLiteral("trip-moment-scroll"), actions);
    m_barTitle = column.title;
    QWidget *list = column.list;
    QVBoxLayout *rows = column.rows;

    // The moment itself.
    auto *info = new GlassPanel(12, list);
    info->setObjectName(QStringLiteral("trip-moment-info"));
    info->setRadii(CornerRadii::all(18));
    info->setPadding(QMargins(16, 14, 16, 14));
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setSpacing(10);
    m_heading = momentLabel(QStringLiteral("trip-moment-title"), 22, QFont::ExtraBold, info);
    infoColumn->addWidget(m_heading);
    m_when = momentLabel(QStringLiteral("trip-moment-when"), 13, QFont::Normal, info);
    infoColumn->addWidget(m_when);
    // Reserves the peek card's place between the date and the note. rebuildPeek fills it for a
    // dive; for other kinds it stays empty and takes no height of its own.
    m_peekSlot = new QVBoxLayout;
    m_peekSlot->setContentsMargins(0, 0, 0, 0);
    infoColumn->addLayout(m_peekSlot);
    m_note = momentLabel(QStringLiteral("trip-moment-note"), 15, QFont::Normal, info);
    infoColumn->addWidget(m_note);
    m_mediaSpinner = spinner(QStringLiteral("trip-moment-media-loading"), info);
    infoColumn->addWidget(m_mediaSpinner, 0, Qt::AlignHCenter);
    m_thumbStrip = clearScrollArea(Qt::Horizontal, info);
    m_thumbStrip->setObjectName(QStringLiteral("trip-moment-thumbs"));
    m_thumbStrip->setFixedHeight(kThumb);
    m_thumbStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoColumn->addWidget(m_thumbStrip);
    m_mediaErrorLabel = momentLabel(QStringLiteral("trip-moment-media-error"), 13, QFont::Normal, info);
    infoColumn->addWidget(m_mediaErrorLabel);
    m_retry = new SatelliteChip(QString(), info);
    m_retry->setObjectName(QStringLiteral("trip-moment-media-retry"));
    m_retry->setIcon(MaterialIcon::refresh);
    m_retry->setSelected(true);
    m_retry->setOnTap([this] { runDetached(loadMedia()); });
    infoColumn->addWidget(m_retry, 0, Qt::AlignLeft);
    if (m_moment.kind == QLatin1String("dive")) {
        m_openDive = new QPushButton(info);
        m_openDive->setObjectName(QStringLiteral("trip-moment-open-dive"));
        styleMomentAction(m_openDive);
        connect(m_openDive, &QPushButton::clicked, this, [this] { runDetached(openDive()); });
        infoColumn->addWidget(m_openDive, 0, Qt::AlignLeft);
    }
    rows->addWidget(info);

    // Reactions and comments.
    auto *social = new GlassPanel(12, list);
    social->setObjectName(QStringLiteral("trip-moment-social"));
    social->setRadii(CornerRadii::all(18));
    social->setPadding(QMargins(16, 14, 16, 14));
    auto *socialColumn = new QVBoxLayout(social);
    socialColumn->setSpacing(10);
    auto *reactions = new QHBoxLayout;
    reactions->setSpacing(8);
    m_heart = new SatelliteChip(QString(), social);
    m_heart->setObjectName(QStringLiteral("trip-moment-react-heart"));
    m_heart->setOnTap([this] { runDetached(toggleReaction(QStringLiteral("heart"))); });
    m_thumb = new SatelliteChip(QString(), social);
    m_thumb->setObjectName(QStringLiteral("trip-moment-react-thumb"));
    m_thumb->setOnTap([this] { runDetached(toggleReaction(QStringLiteral("thumb"))); });
    reactions->addWidget(m_heart);
    reactions->addWidget(m_thumb);
    reactions->addStretch(1);
    socialColumn->addLayout(reactions);
    m_commentsTitle = momentLabel(QStringLiteral("trip-moment-comments-title"), 15, QFont::Bold, social);
    socialColumn->addWidget(m_commentsTitle);
    m_socialSpinner = spinner(QStringLiteral("trip-moment-social-loading"), social);
    socialColumn->addWidget(m_socialSpinner, 0, Qt::AlignHCenter);
    m_socialErrorLabel = momentLabel(QStringLiteral("trip-moment-social-error"), 13, QFont::Normal, social);
    socialColumn->addWidget(m_socialErrorLabel);
    m_noComments = momentLabel(QStringLiteral("trip-moment-no-comments"), 13, QFont::Normal, social);
    socialColumn->addWidget(m_noComments);
    m_commentRows = new QWidget(social);
    m_commentRows->setObjectName(QStringLiteral("trip-moment-comments"));
    auto *commentColumn = new QVBoxLayout(m_commentRows);
    commentColumn->setContentsMargins(0, 0, 0, 0);
    commentColumn->setSpacing(6);
    socialColumn->addWidget(m_commentRows);
    auto *compose = new QHBoxLayout;
    compose->setSpacing(8);
    m_field = new QPlainTextEdit(social);
    m_field->setObjectName(QStringLiteral("trip-moment-comment-field"));
    m_field->setTabChangesFocus(true);
    // One line to start with, growing with the text to four: the plain
    // text layout counts wrapped lines, which change with the width as well.
    const auto fit = [this] {
        const int lines = std::clamp(m_field->document()->lineCount(), 1, 4);
        m_field->setFixedHeight(lines * m_field->fontMetrics().lineSpacing() + 16);
    };
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // Cuts an overlong text from its end, for instance after a large paste. The length is
        // counted in UTF-16 units, so an emoji can count as two or more.
        const QString text = m_field->toPlainText();
        if (text.size() > kMaxCommentLength) {
            // setPlainText would emit textChanged again from inside its own handler; the blocker
            // prevents that re-entry. It also puts the cursor at the start, hence the move to the
            // end afterwards.
            QSignalBlocker block(m_field);
            m_field->setPlainText(text.left(kMaxCommentLength));
            m_field->moveCursor(QTextCursor::End);
        }
    });
    // Connected after the length check, and Qt calls slots in the order of their connection, so
    // the height is measured on the text that was already cut.
    connect(m_field, &QPlainTextEdit::textChanged, this, fit);
    connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, fit);
    // Sets the height for the empty field, since no text change has happened yet. With a line
    // spacing of 18 pixels one line gives 18 + 16 = 34, and four or more lines give 4 * 18 + 16 =
    // 88.
    fit();
    compose->addWidget(m_field, 1);
    m_send = new QPushButton(social);
    m_send->setObjectName(QStringLiteral("trip-moment-comment-send"));
    styleMomentAction(m_send);
    connect(m_send, &QPushButton::clicked, this, [this] { runDetached(sendComment()); });
    compose->addWidget(m_send, 0, Qt::AlignBottom);
    socialColumn->addLayout(compose);
    rows->addWidget(social);
    finishTripPageColumn(this, column, QStringLiteral("trip-moment-column"));

    // Shows a dive's card at once with the place and coordinates the moment already has; loadPeek
    // replaces it when profiles and rating arrive. Both this and refresh come before the loads,
    // and after the last widget is made, because a load runs straight on until its first wait and
    // may call refresh at once.
    rebuildPeek();
    refresh();
    // The three loads run side by side.
    runDetached(loadMedia());
    runDetached(loadPeek());
    runDetached(loadSocial());
}

// The moment as the page currently shows it, with the live counts laid over the one it was opened
// with. If that one said 5 comments and the load brought 3, the result says 3. showTripMomentPage
// hands it to the caller's callback after socialChanged.
TripMoment TripMomentPage::shownMoment() const
{
    TripMoment shown = m_moment;
    shown.heartCount = m_hearts;
    shown.thumbCount = m_thumbs;
    shown.viewerReaction = m_reaction;
    // Before the comments came (or when they failed) the moment's own count stands.
    if (!m_socialLoading && !m_socialError)
        shown.commentCount = m_comments.size();
    return shown;
}

// Turns an empty token into no token, so callers have one condition to test. The copy they keep in
// a local stays valid through their waits.
std::optional<QString> TripMomentPage::token() const
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

// Meaningful for a moment of kind "dive". loadMedia, loadPeek and openDive use it because a dive's
// media, profiles and editor go by this id and not by the trip moment.
QString TripMomentPage::diveId() const
{
    return tripMomentDiveId(m_moment);
}

QString TripMomentPage::titleText() const
{
    return tripMomentTitle(m_moment);
}

void TripMomentPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts and ink colours are written into the widgets when they are filled, so a new language
    // or palette means filling them again. The comment rows are rebuilt because their colours and
    // delete tooltips are set at creation; thumbnails need just new accessible names, not new
    // pictures.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        refresh();
        rebuildComments();
        nameThumbs();
    }
}

// Writes the whole state into the existing widgets and loads nothing, so it may be called at any
// point after the constructor has built them. It ends with refreshSocial; the thumbnails, peek
// card and comment rows have rebuild methods of their own.
void TripMomentPage::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const QString title = titleText();
    m_barTitle->setText(title);
    setInkStyleSheet(m_barTitle, surfaces.ink);
    m_heading->setText(title);
    setInkStyleSheet(m_heading, surfaces.ink);
    const QString place = m_moment.place.value_or(QString()).trimmed();
    const QString time = formatDateTime(m_moment.occurredAt.toLocalTime());
    // Without a place the time stands alone, so no separator is left hanging in front of it.
    m_when->setText(place.isEmpty() ? time : place + QStringLiteral(" \u00B7 ") + time);
    setInkStyleSheet(m_when, surfaces.mutedInk);
    const QString note = m_moment.body.trimmed();
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    setInkStyleSheet(m_note, surfaces.ink);
    // The edit and delete buttons are created together in the constructor, so testing one covers
    // both. Both are absent for a dive and for a viewer who is not the owner.
    if (m_edit) {
        m_edit->setToolTip(UiCopy::t("edit"));
        m_edit->setAccessibleName(UiCopy::t("edit"));
        m_delete->setToolTip(UiCopy::t("delete"));
        m_delete->setAccessibleName(UiCopy::t("delete"));
    }
    m_mediaSpinner->setVisible(m_mediaLoading);
    // Hidden while loading so that it never stands beside the spinner, and hidden when empty
    // because its fixed height would leave a gap of 72 pixels.
    m_thumbStrip->setVisible(!m_mediaLoading && !m_media.isEmpty());
    m_mediaErrorLabel->setText(m_mediaError.value_or(QString()));
    setInkStyleSheet(m_mediaErrorLabel, errorColour(surfaces));
    // Depends on the error alone, not on the strip: after a failed load the cover fallback can
    // fill the strip while the message and the retry chip stay visible.
    m_mediaErrorLabel->setVisible(m_mediaError.has_value());
    m_retry->setLabel(UiCopy::t("retry"));
    m_retry->setAccessibleName(UiCopy::t("retry"));
    m_retry->setVisible(m_mediaError.has_value());
    if (m_openDive) {
        m_openDive->setText(UiCopy::t("tripOpenDive"));
        m_openDive->setAccessibleName(UiCopy::t("tripOpenDive"));
        m_openDive->setIcon(materialIcon(MaterialIcon::scubaDiving, Qt::white, 18));
    }
    m_commentsTitle->setText(UiCopy::t("tripMomentComments"));
    setInkStyleSheet(m_commentsTitle, surfaces.ink);
    m_field->setPlaceholderText(UiCopy::t("tripMomentCommentHint"));
    m_field->setAccessibleName(UiCopy::t("tripMomentCommentHint"));
    m_send->setText(UiCopy::t("tripMomentCommentSend"));
    m_send->setAccessibleName(UiCopy::t("tripMomentCommentSend"));
    refreshSocial();
}

// Covers the reaction chips, the comment states and the send button. It is separate from refresh
// so that a reaction or a comment does not restyle the rest of the page.
void TripMomentPage::refreshSocial()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const QString hearts = QStringLiteral("\u2665 ") + QString::number(m_hearts);
    const QString thumbs = QStringLiteral("\U0001F44D ") + QString::number(m_thumbs);
    m_heart->setLabel(hearts);
    m_heart->setAccessibleName(hearts);
    // m_reaction is optional, and an empty one equals neither name, so no chip is selected when
    // the diver has not reacted.
    m_heart->setSelected(m_reaction == QStringLiteral("heart"));
    // Both chips are locked during a request, because choosing one reaction also changes the
    // other.
    m_heart->setChipEnabled(!m_reacting);
    m_thumb->setLabel(thumbs);
    m_thumb->setAccessibleName(thumbs);
    m_thumb->setSelected(m_reaction == QStringLiteral("thumb"));
    m_thumb->setChipEnabled(!m_reacting);
    m_socialSpinner->setVisible(m_socialLoading);
    const bool failed = !m_socialLoading && m_socialError.has_value();
    m_socialErrorLabel->setText(m_socialError.value_or(QString()));
    setInkStyleSheet(m_socialErrorLabel, errorColour(surfaces));
    m_socialErrorLabel->setVisible(failed);
    m_noComments->setText(UiCopy::t("tripMomentNoComments"));
    setInkStyleSheet(m_noComments, surfaces.mutedInk);
    // The spinner, the error, the "no comments" line and the rows exclude one another: an empty
    // list counts as "no comments" once loading has ended without an error.
    m_noComments->setVisible(!m_socialLoading && !failed && m_comments.isEmpty());
    m_commentRows->setVisible(!m_socialLoading && !failed && !m_comments.isEmpty());
    m_send->setEnabled(!m_sending);
}

// Replaces the peek card with a new one built from the current members. Deleting the old widget
// also takes it out of the slot's layout, so the slot holds one card at most; on the first call
// there is nothing to delete.
void TripMomentPage::rebuildPeek()
{
    if (m_moment.kind != QLatin1String("dive"))
        return;
    delete m_peek;
    DiveStoryPeekInputs inputs;
    inputs.profiles = m_profiles;
    if (m_rating)
        inputs.rating = int(*m_rating);
    inputs.latitude = m_moment.latitude;
    inputs.longitude = m_moment.longitude;
    inputs.placeName = m_moment.place;
    inputs.mapPreview = tripMapPeekFactory();
    auto *peek = new DiveStoryPeek(std::move(inputs));
    peek->setObjectName(QStringLiteral("trip-moment-peek"));
    m_peek = peek;
    m_peekSlot->addWidget(peek);
}

// Builds a fresh strip from m_media and swaps it in. It has to run whenever m_media is replaced,
// since the buttons open the viewer by list position.
void TripMomentPage::rebuildThumbs()
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const std::optional<QString> access = token();
    for (int i = 0; i < m_media.size(); ++i) {
        const DiveMediaItem &item = m_media[i];
        auto *thumb = new MomentThumb(i, item, m_api, access, strip);
        if (item.contentType.startsWith(QLatin1String("video/"))) {
            // The mark is a child laid over the picture and lets the mouse through, so a press on
            // it still reaches the thumbnail's button.
            QLabel *play = materialIconLabel(MaterialIcon::playArrow, 28, Qt::white, thumb);
            play->setAttribute(Qt::WA_TransparentForMouseEvents);
            play->setGeometry(0, 0, kThumb, kThumb);
            play->setAlignment(Qt::AlignCenter);
        }
        connect(thumb, &QAbstractButton::clicked, this, [this, i] { openViewer(i); });
        row->addWidget(thumb);
    }
    row->addStretch(1);
    // The old strip is taken out and deleted with its thumbnails before the new one goes in.
    // nameThumbs has to come after setWidget because it looks for the buttons inside the scroll
    // area's current widget.
    delete m_thumbStrip->takeWidget();
    m_thumbStrip->setWidget(strip);
    nameThumbs();
}

// Gives the thumbnails spoken names by position: the first of three items gets n = 1 and count =
// 3. It returns quietly while no strip has been built, which is the case when the language changes
// before the media arrive.
void TripMomentPage::nameThumbs()
{
    QWidget *strip = m_thumbStrip->widget();
    if (!strip)
        return;
    const QString count = QString::number(m_media.size());
    for (int i = 0; i < m_media.size(); ++i) {
        auto *thumb = strip->findChild<QAbstractButton *>(QStringLiteral("trip-moment-thumb-%1").arg(i));
        if (!thumb)
            continue;
        const bool video = m_media[i].contentType.startsWith(QLatin1String("video/"));
        thumb->setAccessibleName(UiCopy::t(
            video ? "tripMomentVideoOf" : "tripMomentPhotoOf", {{"n", QString::number(i + 1)}, {"count", count}}));
    }
}

void TripMomentPage::rebuildComments()
{
    auto *column = static_cast<QVBoxLayout *>(m_commentRows->layout());
    // Empties the column from the front until takeAt returns null. A layout item does not own its
    // widget, so the two are deleted separately.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (const TripMomentComment &comment : std::as_const(m_comments)) {
        auto *row = new QWidget(m_commentRows);
        row->setObjectName(QStringLiteral("trip-moment-comment-") + comment.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        const QString name = comment.authorName.trimmed();
        QLabel *author = momentLabel(QString(), 13, QFont::DemiBold, row);
        // An author without a name, or with one of blanks alone, is shown as a dash so the row
        // keeps its two lines.
        author->setText(name.isEmpty() ? QStringLiteral("\u2014") : name);
        setInkStyleSheet(author, surfaces.ink);
        QLabel *body = momentLabel(QString(), 14, QFont::Normal, row);
        body->setText(comment.body);
        setInkStyleSheet(body, surfaces.ink);
        texts->addWidget(author);
        texts->addWidget(body);
        line->addLayout(texts, 1);
        // Their own comments, and every comment on the diver's own trip.
        if (comment.mine || owner()) {
            auto *remove = new IconButton(MaterialIcon::deleteBin, 6, row);
            remove->setObjectName(QStringLiteral("trip-moment-comment-delete-") + comment.id);
            remove->setToolTip(UiCopy::t("delete"));
            remove->setAccessibleName(UiCopy::t("delete"));
            remove->setCursor(Qt::PointingHandCursor);
            // The comment is captured by value: m_comments may be changed or replaced while this
            // button is still on screen, and a reference into the list would then dangle.
            connect(remove, &QAbstractButton::clicked, this, [this, comment] { runDetached(deleteComment(comment)); });
            line->addWidget(remove, 0, Qt::AlignTop);
        }
        column->addWidget(row);
    }
}

// Shows a short message over the page. Without an overlay host above the page the text is dropped.
void TripMomentPage::snack(const QString &text)
{
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = text, .key = QStringLiteral("trip-moment-snack")});
}

// Runs once at the start and again from the retry chip and after an edit. Without a token it just
// ends the loading state: no error is shown and the cover fallback is not tried.
QCoro::Task<void> TripMomentPage::loadMedia()
{
    const std::optional<QString> access = token();
    if (!access) {
        m_mediaLoading = false;
        refresh();
        co_return;
    }
    m_mediaError.reset();
    refresh();
    QPointer<TripMomentPage> self(this);
    const bool dive = m_moment.kind == QLatin1String("dive");
    // A dive's photos are listed under the dive itself; those of any other moment under the
    // moment's own id as "trip_moment".
    const QString entityId = dive ? diveId() : m_moment.id;
    const QString entityType = dive ? QStringLiteral("dive") : QStringLiteral("trip_moment");
    // The result or the error text is carried out of the try block, so both outcomes share one
    // check of the page below. It also lets the fallback be awaited afterwards, which C++ does not
    // allow inside a catch handler.
    std::optional<QList<DiveMediaItem>> media;
    std::optional<QString> failed;
    try {
        media = co_await m_api.listEntityMedia(*access, entityId, entityType);
    } catch (const std::exception &failure) {
        failed = humanizeApiError(failure);
    }
    if (!self)
        co_return;
    m_mediaLoading = false;
    if (media) {
        m_media = std::move(*media);
        rebuildThumbs();
    } else {
        m_mediaError = failed;
    }
    refresh();
    // A moment whose photos did not come (or are not linked) still shows its cover.
    if (m_media.isEmpty())
        co_await fallbackCoverThumb();
}

QCoro::Task<void> TripMomentPage::fallbackCoverThumb()
{
    if (!m_media.isEmpty())
        co_return;
    const QString cover = m_moment.coverUrl.value_or(QString()).trimmed();
    if (cover.isEmpty() && m_moment.photoCount <= 0)
        co_return;
    // Only the API's own content addresses give an id; a query after it does
    // not matter.
    const std::optional<QString> mediaId = cover.isEmpty() ? std::nullopt : logbookPhotoMediaId(cover);
    const std::optional<QString> access = token();
    std::optional<QByteArray> bytes;
    QPointer<TripMomentPage> self(this);
    if (access && mediaId) {
        try {
            bytes = co_await m_api.getMediaBytes(*access, *mediaId, QStringLiteral("thumb"));
        } catch (...) {
            // The thumbnail shows without its picture.
        }
    }
    // The list is tested again because another load may have filled it during the wait, and real
    // photos must not be replaced by the cover.
    if (!self || !m_media.isEmpty())
        co_return;
    DiveMediaItem item;
    // A cover on another host yields no media id, so the item gets a fixed one and relies on its
    // address alone.
    item.id = mediaId.value_or(QStringLiteral("cover"));
    item.contentType = QStringLiteral("image/jpeg");
    item.scanStatus = QStringLiteral("clean");
    if (!cover.isEmpty())
        item.url = cover;
    if (bytes && !bytes->isEmpty())
        item.bytes = bytes;
    m_media = {item};
    rebuildThumbs();
    refresh();
}

// Fetches the profiles and then the rating, and rebuilds the card once with both. If the profiles
// fail, the card from the constructor stays and no message appears; if just the rating fails, the
// new profiles are still shown.
QCoro::Task<void> TripMomentPage::loadPeek()
{
    const std::optional<QString> access = token();
    if (m_moment.kind != QLatin1String("dive") || !access)
        co_return;
    QPointer<TripMomentPage> self(this);
    const QString id = diveId();
    QList<DiveProfile> profiles;
    try {
        profiles = co_await m_api.listDiveProfiles(*access, id);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    std::optional<qint64> rating = m_rating;
    try {
        const DiveDetail dive = co_await m_api.getDive(*access, id);
        rating = dive.rating;
    } catch (...) {
        // The card keeps the rating it has.
    }
    if (!self)
        co_return;
    m_profiles = std::move(profiles);
    m_rating = rating;
    m_peekLoaded = true;
    rebuildPeek();
}

QCoro::Task<void> TripMomentPage::loadSocial()
{
    const std::optional<QString> access = token();
    // Without a token the loading state still has to end, or the spinner would turn forever.
    if (!access) {
        m_socialLoading = false;
        refreshSocial();
        co_return;
    }
    m_socialLoading = true;
    m_socialError.reset();
    refreshSocial();
    QPointer<TripMomentPage> self(this);
    try {
        TripMomentSocial social = co_await getTripMomentSocial(m_api, *access, m_trip.id, m_moment.kind, m_moment.id);
        if (!self)
            co_return;
        m_reaction = social.viewerReaction;
        m_hearts = social.heartCount();
        m_thumbs = social.thumbCount();
        m_comments = std::move(social.comments);
        // Cleared before socialChanged is emitted: shownMoment uses the loaded comment count only
        // when loading is over, so the other order would hand the caller the old count.
        m_socialLoading = false;
        rebuildComments();
        refreshSocial();
        emit socialChanged();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_socialLoading = false;
        m_socialError = humanizeApiError(failure);
        refreshSocial();
    }
}

QCoro::Task<void> TripMomentPage::toggleReaction(QString kind)
{
    const std::optional<QString> access = token();
    // A second tap during a request is ignored, so two answers cannot overwrite each other's
    // result.
    if (!access || m_reacting)
        co_return;
    m_reacting = true;
    refreshSocial();
    // One reaction a diver: the chosen one again takes it back.
    std::optional<QString> next;
    // With "heart" chosen, a tap on the thumb sends "thumb", while a tap on the heart leaves next
    // empty, which withdraws the reaction. With nothing chosen, the tapped kind is sent.
    if (m_reaction != kind)
        next = kind;
    QPointer<TripMomentPage> self(this);
    try {
        TripMomentSocial social
            = co_await putTripMomentReaction(m_api, *access, m_trip.id, m_moment.kind, m_moment.id, next);
        if (!self)
            co_return;
        // The counts come from the server's answer and are not adjusted here, so reactions of
        // other divers since the last load are included and a failed request needs no undoing.
        m_reaction = social.viewerReaction;
        m_hearts = social.heartCount();
        m_thumbs = social.thumbCount();
        // An answer without comments keeps the ones shown.
        if (!social.comments.isEmpty()) {
            m_comments = std::move(social.comments);
            rebuildComments();
        }
        m_reacting = false;
        refreshSocial();
        emit socialChanged();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_reacting = false;
        refreshSocial();
        snack(humanizeApiError(failure));
    }
}

QCoro::Task<void> TripMomentPage::sendComment()
{
    const std::optional<QString> access = token();
    // A comment of blanks alone counts as empty and is not sent. The trimmed text is fixed here,
    // before the wait.
    const QString body = m_field->toPlainText().trimmed();
    if (!access || body.isEmpty() || m_sending)
        co_return;
    // Set before the request and shown by disabling the send button, so a second click cannot post
    // the same text twice. Success and failure both have to clear it.
    m_sending = true;
    refreshSocial();
    QPointer<TripMomentPage> self(this);
    try {
        TripMomentComment comment
            = co_await createTripMomentComment(m_api, *access, m_trip.id, m_moment.kind, m_moment.id, body);
        if (!self)
            co_return;
        // Emptying the field emits textChanged, which also shrinks it back to one line.
        m_field->clear();
        m_comments.append(std::move(comment));
        m_sending = false;
        rebuildComments();
        refreshSocial();
        emit socialChanged();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // The typed text stays for another try.
        m_sending = false;
        refreshSocial();
        snack(humanizeApiError(failure));
    }
}

// Takes the comment by value because the coroutine still needs its id after the wait, when the row
// and its button may be gone. The row is removed after the server has agreed; a failure leaves the
// list as it was.
QCoro::Task<void> TripMomentPage::deleteComment(TripMomentComment comment)
{
    const std::optional<QString> access = token();
    if (!access)
        co_return;
    QPointer<TripMomentPage> self(this);
    try {
        co_await deleteTripMomentComment(m_api, *access, m_trip.id, m_moment.kind, m_moment.id, comment.id);
        if (!self)
            co_return;
        // Deletes may overlap: each takes out its own comment from the list as it is now.
        m_comments.removeIf([&comment](const TripMomentComment &shown) { return shown.id == comment.id; });
        rebuildComments();
        refreshSocial();
        emit socialChanged();
    } catch (const std::exception &failure) {
        if (self)
            snack(humanizeApiError(failure));
    }
}

// Makes one viewer item for each entry of m_media, in the same order, so the thumbnail's index can
// be passed on unchanged.
void TripMomentPage::openViewer(int index)
{
    const std::optional<QString> access = token();
    QList<MediaViewItem> items;
    for (const DiveMediaItem &media : std::as_const(m_media)) {
        MediaViewItem item;
        const bool video = media.contentType.startsWith(QLatin1String("video/"));
        item.headers = mediaAuthHeaders(media.url, access);
        // A picture behind the API's token shows from the bytes the page
        // holds: the viewer loads pictures without headers.
        const bool ownPicture = !video && item.headers.has_value();
        // A video, or a picture that needs no headers, opens by its address. A picture that needs
        // headers, or an item without an address, goes through mediaViewerUrl with the bytes held
        // here.
        item.url = media.url && !ownPicture ? *media.url
                                            : mediaViewerUrl(media.contentType, media.bytes, media.id, media.url);
        item.videoBytes = media.bytes;
        item.isVideo = video;
        item.mediaId = media.id;
        item.contentType = media.contentType;
        items.append(item);
    }
    openMediaViewer(this, index, std::move(items));
}

QCoro::Task<void> TripMomentPage::openDive()
{
    // Destinations given to the constructor take precedence; otherwise they are looked up from the
    // widget. If neither exists, the button does nothing.
    ShellDestinations *destinations = m_destinations ? m_destinations : ShellDestinations::of(this);
    if (!destinations)
        co_return;
    QPointer<TripMomentPage> self(this);
    DiveEditorRequest request;
    request.existingDiveId = diveId();
    // A dive on a buddy's trip is theirs: the server refuses a save, so it
    // opens to be looked at, as the logbook opens a buddy's dives.
    const bool viewOnly = !owner();
    request.readOnly = viewOnly;
    co_await destinations->openDiveEditor(this, m_api, m_session, std::move(request));
    // The dive may have changed: the journal reads it again.
    if (self && !viewOnly)
        OverlayHost::close(this, QVariant(true));
}

// Checks the owner again although the button exists for the owner alone. An editor that returns no
// moment leaves the page untouched.
QCoro::Task<void> TripMomentPage::editSurface()
{
    if (!owner())
        co_return;
    QPointer<TripMomentPage> self(this);
    SurfaceEditorOptions options;
    options.existing = m_moment;
    const std::optional<TripMoment> saved = co_await showTripSurfaceEditor(this, m_api, m_session, m_trip, options);
    if (!self || !saved)
        co_return;
    // Replaces the moment's text, place and time. The live reaction counts are separate members
    // and survive this.
    m_moment = *saved;
    refresh();
    // The media are read again for the saved moment before the page closes, and the page is
    // checked once more because it can disappear during that wait.
    co_await loadMedia();
    if (self)
        OverlayHost::close(this, QVariant(true));
}

QCoro::Task<void> TripMomentPage::deleteSurface()
{
    const std::optional<QString> access = token();
    if (!access || !owner())
        co_return;
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *dialog = new AlertDialog(UiCopy::t("tripDeleteSurfaceQ"), QString());
    dialog->setObjectName(QStringLiteral("trip-moment-delete-dialog"));
    // The title already asks the whole question, so the empty body label is hidden.
    dialog->bodyLabel()->hide();
    dialog->addAction(QStringLiteral("trip-moment-delete-no"), UiCopy::t("cancel"), QVariant(false));
    dialog->addAction(QStringLiteral("trip-moment-delete-yes"), UiCopy::t("delete"), QVariant(true),
        AlertDialog::ActionStyle::Filled);
    QPointer<TripMomentPage> self(this);
    const OverlayOptions placement = OverlayOptions::dialog();
    const std::optional<bool> confirmed = co_await host->push<bool>(dialog, placement);
    // Dismissing the dialog gives no value and cancel gives false; the delete goes ahead on an
    // explicit true alone.
    if (!self || !confirmed || !*confirmed)
        co_return;
    // The ids are copied into locals, which live as long as the coroutine does, even if the page
    // is destroyed during the request.
    const QString tripId = m_trip.id;
    const QString momentId = m_moment.id;
    try {
        co_await deleteSurfaceMoment(m_api, *access, tripId, momentId);
        if (self)
            OverlayHost::close(this, QVariant(true));
    } catch (const std::exception &failure) {
        if (self)
            snack(humanizeApiError(failure));
    }
}

// Opens the page over context and waits for it to close. True means the trip's data may have
// changed and should be read again: a surface moment was edited or deleted, or the owner came back
// from the dive editor. Any other way of closing gives false, as does a context without an overlay
// host.
QCoro::Task<bool> showTripMomentPage(QWidget *context, HttpKestrovaneApi &api, TripMoment moment, Session session,
    CatalogGroup trip, std::function<void(const TripMoment &)> onSocial, ShellDestinations *destinations)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return false;
    auto *page = new TripMomentPage(api, std::move(session), std::move(moment), std::move(trip), destinations);
    if (onSocial) {
        // The page is also the connection's context object, so the callback goes away with it.
        // Whatever onSocial refers to has to stay valid while the page is open.
        QObject::connect(page, &TripMomentPage::socialChanged, page,
            [page, onSocial = std::move(onSocial)] { onSocial(page->shownMoment()); });
    }
    const std::optional<bool> closed = co_await host->push<bool>(page, overlayGlassOptions());
    co_return closed.value_or(false);
}
