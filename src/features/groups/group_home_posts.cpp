// The news and discussion tabs of the group page: the post cards with their
// reactions and links, the post editor's save and cover steps, and the
// discussion's thread sheet. Every change is one call followed by a whole
// reload; a refusal says why and reloads nothing, and a refused save opens
// the editor again on what the diver wrote.

#include "features/groups/group_home_page.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/format.h"
#include "data/group_links.h"
#include "data/run_detached.h"
#include "features/groups/group_post_sheet.h"
#include "features/groups/group_thread_sheet.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Moves the moment into this computer's time zone before formatting, so a card's own time and its
// last-reply time read on the same clock.
QString postTime(const QDateTime &time)
{
    return formatDateTime(time.toLocalTime(), true);
}

// Plain text cut to a number of lines, the last one ending in an ellipsis
// when the text goes on. text() is always the whole text.
class ClampedPostText : public QLabel
{
public:
    // The full text goes into the label and its accessible name, while paintEvent decides how much
    // is drawn. A screen reader therefore gets the whole post even when the card shows three
    // lines.
    ClampedPostText(const QString &key, const QString &text, int maxLines, int px, QFont::Weight weight, QColor colour,
        QWidget *parent)
        : QLabel(parent)
        , m_lines(maxLines)
        , m_colour(std::move(colour))
    {
        setObjectName(key);
        setTextFormat(Qt::PlainText);
        setWordWrap(maxLines > 1);
        QFont f = font();
        f.setPixelSize(px);
        f.setWeight(weight);
        setFont(f);
        setText(text);
        setAccessibleName(text);
        // Ignored across: a long line must not widen the card through its size hint. The width
        // comes from the layout and the text is cut to fit it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // The size hints and this height share one cap, so the layout reserves no room for text that
    // paintEvent leaves out. A text shorter than the cap keeps QLabel's own smaller height.
    int heightForWidth(int width) const override { return std::min(QLabel::heightForWidth(width), cap()); }
    QSize sizeHint() const override
    {
        return {QLabel::sizeHint().width(), std::min(QLabel::sizeHint().height(), cap())};
    }
    QSize minimumSizeHint() const override { return {0, std::min(QLabel::minimumSizeHint().height(), cap())}; }

protected:
    // Replaces QLabel's drawing altogether, since QLabel would clip a long text without an
    // ellipsis. Lines are laid out one at a time up to m_lines, and the last permitted one is
    // elided if text remains behind it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_colour);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        QString shown = text();
        // QTextLayout does not break at a newline character, but it does at the Unicode line
        // separator. Both are one character long, so positions in shown still match text().
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font());
        layout.beginLayout();
        qreal y = 0;
        for (int i = 0; i < m_lines; ++i) {
            QTextLine line = layout.createLine();
            // An invalid line means the text ran out before the limit, as with an empty text or
            // one line of three.
            if (!line.isValid())
                break;
            line.setLineWidth(width());
            const bool last = i == m_lines - 1;
            const int end = line.textStart() + line.textLength();
            // Checks for text beyond this line. A text that ends exactly on the last permitted
            // line is drawn whole, without an ellipsis.
            if (last && end < shown.size()) {
                // Takes everything from the start of the last line, not just that line's words, so
                // elidedText has something to cut. Separators turn into spaces because this is
                // drawn as a single line: with three lines allowed, "a", "b", "c", "d" on separate
                // lines end in "c d".
                QString rest = shown.mid(line.textStart());
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                // drawText places the baseline, whereas QTextLine::draw places the top of the
                // line. Adding the ascent keeps the elided line level with the others.
                painter.drawText(QPointF(0, y + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, width()));
                break;
            }
            line.setPosition(QPointF(0, y));
            line.draw(&painter, QPointF());
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }

private:
    // The height limit in pixels, with 2 px to spare. At a line spacing of 17 px, three lines may
    // take 3 * 17 + 2 = 53 px.
    int cap() const { return m_lines * QFontMetrics(font()).lineSpacing() + 2; }

    int m_lines;
    QColor m_colour;
};

QLabel *inkLabel(
    const QString &key, const QString &text, int px, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    // The colour is given twice, once to the label helper and once as a style sheet. HexArgb keeps
    // the alpha, so a translucent ink stays translucent.
    QLabel *label = plainTextLabel(key, text, px, weight, colour, parent);
    // A style sheet around the page would override the palette alone.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// A card's frame: the chip fill in 14 px corners.
class PostFrame : public QWidget
{
public:
    PostFrame(QColor fill, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(std::move(fill))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

// The part of a card that takes the tap: header, texts and stats. A card
// that does not react to taps takes no focus and shows no hand.
class PostTap : public QAbstractButton
{
public:
    PostTap(bool tappable, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_tappable(tappable)
    {
        setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The button has no text or icon of its own, so its size is that of the layout postCard puts
    // on it. Without a layout it reports an invalid size and no height for a width.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return layout() ? layout()->totalHeightForWidth(w) : -1; }

protected:
    // Enter opens the card as Space does.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Auto-repeat is left out so that holding Enter does not fire one click after another. The
        // key is accepted and the base class skipped, so one press gives one click.
        if (m_tappable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // The button draws nothing but a focus ring; its child widgets show the content. A card
        // that takes no tap has no ring either.
        if (!m_tappable || !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTeal, 2));
        // The 2 px pen is centred on its path, so the path moves in by 1 px to keep the whole
        // stroke inside the widget. The radius drops from 14 to 13 to stay parallel to the card's
        // corner.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }

private:
    bool m_tappable;
};

// A picture drawn covering its box, or the navy fill without one.
class CoverArea : public QWidget
{
public:
    CoverArea(const QImage &picture, qreal radius, bool topOnly, bool whiteBorder, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
        , m_radius(radius)
        , m_topOnly(topOnly)
        , m_border(whiteBorder)
    {
        // The picture is decoration: mouse events pass through it to the header beneath, and from
        // there to the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With a border the box shrinks by half the 2 px pen, or the widget's edge would cut off
        // the outer half of the white line.
        const QRectF box = m_border ? QRectF(rect()).adjusted(1, 1, -1, -1) : QRectF(rect());
        QPainterPath path;
        // The two shapes added below overlap. Under the default odd-even rule the shared area
        // would count as outside and stay unpainted; the winding rule joins them into one.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(box, m_radius, m_radius);
        // Squares off the lower corners and leaves the upper ones round. For the 96 px band with
        // radius 14, the extra rectangle runs from y = 14 to the bottom and covers the two lower
        // curves.
        if (m_topOnly)
            path.addRect(box.adjusted(0, m_radius, 0, 0));
        painter.save();
        painter.setClipPath(path);
        if (m_picture.isNull())
            painter.fillRect(box, kNavy);
        else
            m_picture.draw(painter, box);
        // The clip must go before the border is drawn. The stroke lies half outside the clip path,
        // and that half would be lost.
        painter.restore();
        if (m_border) {
            painter.setPen(QPen(Qt::white, 2));
            painter.drawPath(path);
        }
    }

private:
    CoverPicture m_picture;
    qreal m_radius;
    bool m_topOnly;
    bool m_border;
};

// The 120 px header: the 96 px band, the 48 px thumbnail over its lower
// edge and the pencil in the top right corner.
class PostHeader : public QWidget
{
public:
    PostHeader(const QString &postId, const QImage &picture, QWidget *parent)
        : QWidget(parent)
    {
        // 120 px is where the thumbnail ends: it starts at 72 and is 48 high.
        setFixedHeight(120);
        // The header must keep receiving the mouse, because the attribute would also shut out its
        // children and the pencil could not be clicked. A press beside the pencil is ignored by a
        // plain QWidget and travels up to the PostTap around it.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // Band and thumbnail are drawn from the same picture. The band has round upper corners
        // only; the thumbnail has four and a white border.
        m_band = new CoverArea(picture, 14, true, false, this);
        m_band->setObjectName(QStringLiteral("group-post-cover-") + postId);
        m_thumb = new CoverArea(picture, 10, false, true, this);
        m_thumb->setObjectName(QStringLiteral("group-post-thumb-") + postId);
    }
    void setPencil(QWidget *pencil)
    {
        // Reparenting hides a widget, so the pencil is set while the card is still being built and
        // then appears together with it. The header places it by hand, as there is no layout here.
        m_pencil = pencil;
        pencil->setParent(this);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        // Fixed places instead of a layout, because the parts overlap: the thumbnail covers the
        // band's lowest 24 px, from 72 to 96. It is raised to lie on top, and the pencil after it.
        // This runs again on each resize, as the band's width and the pencil's right-hand place
        // follow the header.
        m_band->setGeometry(0, 0, width(), 96);
        m_thumb->setGeometry(12, 72, 48, 48);
        m_thumb->raise();
        if (m_pencil) {
            const QSize size = m_pencil->sizeHint();
            m_pencil->setGeometry(width() - size.width() - 4, 4, size.width(), size.height());
            m_pencil->raise();
        }
    }

    QWidget *m_band;
    QWidget *m_thumb;
    // Stays null on the card of a viewer who may not manage the post.
    QWidget *m_pencil = nullptr;
};

// The last reply: a 3 px teal bar along the left edge.
class ReplyBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The bar takes x 0 to 3. The layout postCard puts on the box starts its texts at 11,
        // which leaves 8 px between them.
        path.addRoundedRect(QRectF(0, 0, 3, height()), 1.5, 1.5);
        painter.fillPath(path, kTeal);
    }
};

// The open-link row of a news card: teal at 16 % in a 1.5 px teal outline.
class LinkRow : public QAbstractButton
{
public:
    explicit LinkRow(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kTeal;
        // Hover and keyboard focus share one stronger fill, so the row answers both in the same
        // way.
        fill.setAlphaF(hasFocus() || underMouse() ? 0.26 : 0.16);
        painter.setPen(QPen(kTeal, 1.5));
        painter.setBrush(fill);
        // Moved in by 0.75 px, half the pen's width, so that the outline is not cut at the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // The fill depends on underMouse(), so a repaint is asked for when the pointer enters, and
        // again when it leaves.
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// A thread action's call: nothing when the server took it, else the text to show.
template <typename T> QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<T> call)
{
    // Turns any exception into text, so the thread actions can treat a refusal as a plain value.
    // What a successful call returns is dropped, since those actions reload the page instead. The
    // task is taken by value, which keeps it alive in this coroutine's frame while it is awaited.
    try {
        co_await std::move(call);
    } catch (...) {
        co_return humanizeApiError(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

// Judged against the page's current m_group and the signed-in user, not against the group a card
// was built from.
bool GroupHomePage::canManagePost(const GroupPost &post) const
{
    return groupCanManagePost(m_group, post, m_session.userId);
}

// Returns the decoded cover of a post, or a null image when no bytes are held. Cards are rebuilt
// often, so the decoded image is kept beside the bytes it came from and decoded again only when
// those bytes differ.
QImage GroupHomePage::postPicture(const QString &postId)
{
    const QByteArray bytes = m_postCovers.value(postId);
    if (bytes.isEmpty())
        return {};
    if (m_postPictureBytes.value(postId) != bytes) {
        // The bytes are remembered before decoding and whatever the outcome, so a broken picture
        // is not tried again each time the card is built.
        m_postPictureBytes.insert(postId, bytes);
        // A broken picture decodes to nothing and leaves the navy fill.
        m_postPictures.insert(postId, decodePicture(bytes, {.cover = QSize(960, 192)}));
    }
    return m_postPictures.value(postId);
}

QWidget *GroupHomePage::postsBody(const GroupCard &group, bool news)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *body = new QWidget;
    body->setObjectName(news ? QStringLiteral("group-home-body-news") : QStringLiteral("group-home-body-discussions"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Who may start a post depends on the tab: admins write news, active members open discussions.
    // A frozen group offers neither.
    const bool mayAdd = !group.frozen && (news ? group.isAdmin() : group.isActive());
    if (mayAdd) {
        auto *chip = new SatelliteChip(UiCopy::t(news ? "groupNewNews" : "groupNewDiscussion"), body);
        chip->setObjectName(news ? QStringLiteral("group-news-new") : QStringLiteral("group-discussion-new"));
        chip->setAccessibleName(chip->label());
        chip->setIcon(MaterialIcon::add);
        chip->setSelected(true);
        const QString kind = news ? QStringLiteral("news") : QStringLiteral("discussion");
        // Reads m_group when the chip is tapped, not when it was built, so the editor gets the
        // group as the page holds it then. With no group loaded the tap does nothing.
        chip->setOnTap([this, kind] {
            if (m_group)
                runDetached(editPost(*m_group, kind, std::nullopt));
        });
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    const QList<GroupPost> &posts = news ? m_newsPosts : m_threads;
    // The spinner stands in only while there is nothing to show. During a reload with posts at
    // hand the cards stay in place.
    if (m_loadingLists && posts.isEmpty()) {
        column->addWidget(spinner());
        return body;
    }
    for (const GroupPost &post : posts)
        column->addWidget(postCard(surfaces, group, post, !news));
    return body;
}

QWidget *GroupHomePage::postCard(
    const VelkoSurfaces &surfaces, const GroupCard &group, const GroupPost &post, bool thread)
{
    const bool manage = canManagePost(post);
    auto *card = new PostFrame(surfaces.chipFill);
    card->setObjectName(QStringLiteral("group-post-card-") + post.id);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);

    // A thread can be opened by whoever sees it. A news card reacts only for someone who may
    // manage it, as its tap leads to the editor.
    auto *tap = new PostTap(thread || manage, card);
    tap->setObjectName(QStringLiteral("group-post-") + post.id);
    tap->setAccessibleName(groupLockedTitle(post));
    auto *inner = new QVBoxLayout(tap);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    auto *header = new PostHeader(post.id, postPicture(post.id), tap);
    if (manage) {
        auto *pencil = new IconButton(MaterialIcon::edit, 8);
        pencil->setObjectName(QStringLiteral("group-post-edit-") + post.id);
        pencil->setInk(Qt::white);
        pencil->setToolTip(UiCopy::t("edit"));
        pencil->setAccessibleName(UiCopy::t("edit"));
        const QString kind = post.kind;
        // Group and post are captured by value. The post here is a reference into the page's list,
        // which may have been replaced by the time the pencil is clicked.
        connect(pencil, &QAbstractButton::clicked, this,
            [this, group, kind, post] { runDetached(editPost(group, kind, post)); });
        header->setPencil(pencil);
    }
    inner->addWidget(header);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(12, 0, 12, 0);
    texts->setSpacing(4);
    QLabel *title = inkLabel(
        QStringLiteral("group-post-title-") + post.id, groupLockedTitle(post), 16, QFont::ExtraBold, surfaces.ink, tap);
    texts->addWidget(title);
    QStringList meta;
    // A post without an author name shows the time alone, with no separator in front.
    if (!post.authorName.isEmpty())
        meta << post.authorName;
    meta << postTime(post.createdAt);
    texts->addWidget(inkLabel(QStringLiteral("group-post-meta-") + post.id, meta.join(QStringLiteral(" · ")), 12,
        QFont::Normal, surfaces.mutedInk, tap));
    if (!post.body.isEmpty()) {
        texts->addWidget(new ClampedPostText(
            QStringLiteral("group-post-body-") + post.id, post.body, 3, 14, QFont::Normal, surfaces.ink, tap));
    }
    // Only discussions show the last reply, and only when there is one. Its time is a separate
    // optional and may be missing while the text is there.
    if (thread && !post.lastCommentBody.isEmpty()) {
        auto *box = new ReplyBox(tap);
        box->setObjectName(QStringLiteral("group-post-last-box-") + post.id);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(11, 2, 0, 2);
        lines->setSpacing(2);
        lines->addWidget(new ClampedPostText(QStringLiteral("group-post-last-") + post.id,
            post.lastCommentAuthor + QStringLiteral(": ") + post.lastCommentBody, 2, 13, QFont::Normal, surfaces.ink,
            box));
        if (post.lastCommentAt) {
            lines->addWidget(inkLabel(QStringLiteral("group-post-last-at-") + post.id,
                UiCopy::t("groupLastReply") + QStringLiteral(" · ") + postTime(*post.lastCommentAt), 11, QFont::Normal,
                surfaces.mutedInk, box));
        }
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(16, 2, 0, 2);
        indent->addWidget(box);
        texts->addLayout(indent);
    }
    if (thread) {
        auto *stats = new QWidget(tap);
        stats->setObjectName(QStringLiteral("group-post-stats-") + post.id);
        auto *row = new QHBoxLayout(stats);
        row->setContentsMargins(0, 4, 0, 0);
        row->setSpacing(0);
        // Each count gets the same stretch, so the columns line up from card to card whatever the
        // numbers are. Comments come last, after the reactions.
        for (const GroupReactionKind &reaction : groupReactionKinds())
            row->addWidget(eventStat(surfaces, groupReactionCount(post, reaction.kind), reaction.emoji), 1);
        row->addWidget(eventStat(surfaces, post.commentsCount, QString::fromUtf16(kGroupCommentsMark)), 1);
        texts->addWidget(stats);
    }
    inner->addLayout(texts);
    // The same tap leads to two places: the thread sheet for a discussion, the editor for
    // manageable news. For other news nothing is connected.
    if (thread) {
        connect(tap, &QAbstractButton::clicked, this, [this, group, post] { runDetached(openThread(group, post)); });
    } else if (manage) {
        const QString kind = post.kind;
        connect(tap, &QAbstractButton::clicked, this,
            [this, group, kind, post] { runDetached(editPost(group, kind, post)); });
    }
    column->addWidget(tap);

    // The link row sits beside the tap area, not inside it, so opening the link does not also open
    // the editor.
    if (!thread && !post.linkUrl.isEmpty()) {
        auto *link = new LinkRow(card);
        link->setObjectName(QStringLiteral("group-post-open-url-") + post.id);
        link->setAccessibleName(UiCopy::t("groupOpenUrl"));
        link->setAccessibleDescription(post.linkUrl);
        link->setToolTip(post.linkUrl);
        auto *row = new QHBoxLayout(link);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        QLabel *icon = materialIconLabel(MaterialIcon::openInNew, 20, kTeal, link);
        // Icon and texts let the mouse through, so the whole row behaves as one button.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        QLabel *label = inkLabel(QStringLiteral("group-post-open-url-label-") + post.id, UiCopy::t("groupOpenUrl"), 13,
            QFont::Bold, surfaces.ink, link);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(label);
        auto *address = new ClampedPostText(QStringLiteral("group-post-open-url-text-") + post.id, post.linkUrl, 1, 12,
            QFont::Normal, surfaces.mutedInk, link);
        address->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(address);
        row->addLayout(lines, 1);
        const QString url = post.linkUrl;
        connect(link, &QAbstractButton::clicked, this, [this, url] { openHttpUrl(url); });
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(12, 0, 12, 0);
        indent->addWidget(link);
        column->addLayout(indent);
    }
    // Stricter than the tap: a locked thread, a frozen group or a viewer who is not an active
    // member can still open the sheet, but gets no reaction chips on the card.
    if (thread && group.isActive() && !group.frozen && !post.locked) {
        auto *chips = new QHBoxLayout;
        chips->setContentsMargins(12, 0, 12, 0);
        chips->setSpacing(6);
        for (const GroupReactionKind &reaction : groupReactionKinds())
            chips->addWidget(reactChip(group, post, reaction.kind, reaction.emoji));
        chips->addStretch(1);
        column->addLayout(chips);
    }
    return card;
}

QWidget *GroupHomePage::reactChip(const GroupCard &, const GroupPost &post, const QString &kind, const QString &emoji)
{
    const QString label = emoji + QLatin1Char(' ') + QString::number(groupReactionCount(post, kind));
    auto *chip = new SatelliteChip(label);
    chip->setObjectName(QStringLiteral("group-post-react-") + kind + QLatin1Char('-') + post.id);
    chip->setAccessibleName(label);
    chip->setSelected(post.viewerReaction == kind);
    // No sheet is passed, because the reaction comes from the card itself; finishThreadAction then
    // has nothing to close.
    chip->setOnTap([this, post, kind] { runDetached(reactToPost(post, kind, nullptr)); });
    return chip;
}

void GroupHomePage::openHttpUrl(const QString &url)
{
    // Anything but a web address with a host opens nothing: no script, no
    // file of this computer, no mail program.
    const std::optional<QUrl> address = groupHttpUri(url);
    if (!address)
        return;
    // Asked a second time when the desktop refuses: a first refusal can be
    // a launcher still starting.
    if (QDesktopServices::openUrl(*address) || QDesktopServices::openUrl(*address))
        return;
    toast(UiCopy::t("groupOpenUrlFailed"), QStringLiteral("group-open-url-failed"));
}

// Runs the editor until a save succeeds or the sheet is dismissed, then reloads once. The
// arguments are taken by value, as the card that started this may be rebuilt while the sheet is
// open.
QCoro::Task<void> GroupHomePage::editPost(GroupCard group, QString kind, std::optional<GroupPost> existing)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || group.frozen)
        co_return;
    // The page can be destroyed during any wait below. The pointer is checked after each one
    // before a member is touched, and the token and session are copied up front for the same
    // reason.
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const Session session = m_session;
    std::optional<QByteArray> cover;
    if (existing) {
        // Missing and empty bytes both count as no cover, so the sheet never receives an empty
        // picture.
        const QByteArray held = m_postCovers.value(existing->id);
        if (!held.isEmpty())
            cover = held;
    }
    // A refused save opens the editor again on the draft, as it was, until
    // the diver saves or dismisses it.
    std::optional<GroupPostDraft> retry;
    bool sent = false;
    for (;;) {
        const std::optional<GroupPostDraft> draft
            = co_await showGroupPostSheet(*api, this, cover, existing, kind, session, retry);
        if (!self || !draft)
            break;
        // Set before the call, so leaving the editor after a refused save still ends in a reload.
        // Dismissing the first sheet without saving does not.
        sent = true;
        std::optional<QString> failure;
        QString savedId;
        try {
            if (!existing) {
                const GroupPost created
                    = co_await api->createGroupPost(token, group.id, kind, draft->title, draft->body, draft->linkUrl);
                savedId = created.id;
            } else {
                // Only title, text and link are filled in. The lock state is left out here and is
                // sent by lockThread alone.
                HttpKestrovaneApi::GroupPostChanges changes;
                changes.title = draft->title;
                changes.body = draft->body;
                changes.linkUrl = draft->linkUrl;
                const QString postId = existing->id;
                co_await api->patchGroupPost(token, group.id, postId, changes);
                savedId = postId;
            }
        } catch (...) {
            // Only noted here: C++ allows no co_await inside a catch block, and the page must be
            // checked before it shows a toast.
            failure = humanizeApiError(std::current_exception());
        }
        if (!self)
            co_return;
        if (failure) {
            // Nothing was saved: no cover goes to a post that does not exist.
            toast(*failure, QStringLiteral("group-post-failed"));
            retry = draft;
            continue;
        }
        const GroupPostDraft saved = *draft;
        // The photo needs the id of a saved post, so it goes second. Its failure is reported in
        // applyPostPhoto and does not reopen the editor, where saving again would create a new
        // post twice.
        co_await applyPostPhoto(savedId, saved);
        break;
    }
    if (self && sent)
        co_await load();
}

QCoro::Task<void> GroupHomePage::applyPostPhoto(QString postId, GroupPostDraft draft)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    std::optional<QString> failure;
    try {
        // A picture from the library wins over a file. A file is sent only with bytes, name and
        // content type all present, and a draft with neither makes no call.
        if (draft.libraryMediaId) {
            const QString mediaId = *draft.libraryMediaId;
            co_await api->attachMedia(token, postId, QStringLiteral("group_post"), mediaId, QStringLiteral("hero"));
        } else if (draft.photoBytes && draft.photoFilename && draft.photoContentType) {
            const QByteArray bytes = *draft.photoBytes;
            const QString contentType = *draft.photoContentType;
            const QString filename = *draft.photoFilename;
            co_await api->uploadEntityMedia(
                token, bytes, contentType, postId, QStringLiteral("group_post"), filename, QStringLiteral("hero"));
        }
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (self && failure)
        toast(*failure, QStringLiteral("group-post-cover-failed"));
}

// Fetches the replies first and opens the sheet only when they have arrived, so a refusal leaves a
// toast and no half-filled sheet. The sheet's own actions run separately and end in
// finishThreadAction.
QCoro::Task<void> GroupHomePage::openThread(GroupCard group, GroupPost post)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QString groupId = m_groupId;
    const QString postId = post.id;
    std::optional<QString> failure;
    QList<GroupComment> comments;
    try {
        const GroupPaged<GroupComment> page = co_await api->listGroupComments(token, groupId, postId);
        comments = page.items;
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        toast(*failure, QStringLiteral("group-thread-failed"));
        co_return;
    }
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    // The viewer's rights come from the group copy the card was built with, so the sheet matches
    // the card that was tapped.
    GroupThreadViewer viewer;
    viewer.active = group.isActive();
    viewer.admin = group.isAdmin();
    viewer.frozen = group.frozen;
    viewer.userId = m_session.userId;
    std::optional<QByteArray> cover;
    if (const QByteArray held = m_postCovers.value(post.id); !held.isEmpty())
        cover = held;
    auto *sheet = new GroupThreadSheet(post, comments, cover, viewer);
    // An action can outlast the sheet if the diver closes it during the call. The guard turns null
    // then, and finishThreadAction checks it.
    const QPointer<GroupThreadSheet> guard(sheet);
    // All four requests work alike: mark the sheet busy, then start the action. finishThreadAction
    // clears the mark on a refusal or closes the sheet on success.
    connect(sheet, &GroupThreadSheet::reactRequested, this, [this, post, guard](const QString &kind) {
        guard->setBusy(true);
        runDetached(reactToPost(post, kind, guard));
    });
    connect(sheet, &GroupThreadSheet::replyRequested, this, [this, post, guard](const QString &text) {
        guard->setBusy(true);
        runDetached(replyToThread(post, text, guard));
    });
    connect(sheet, &GroupThreadSheet::deleteRequested, this, [this, post, guard](const QString &commentId) {
        guard->setBusy(true);
        runDetached(deleteThreadComment(post, commentId, guard));
    });
    // The flag is the wanted state, not a toggle: true locks the thread, false opens it again.
    connect(sheet, &GroupThreadSheet::lockRequested, this, [this, post, guard](bool locked) {
        guard->setBusy(true);
        runDetached(lockThread(post, locked, guard));
    });
    auto *body = new KeyboardSheet(sheet, std::nullopt, 0.92);
    const OverlayOptions options = editorSheetOptions(window()->width());
    // The sheet's result is not used. Reloading is left to finishThreadAction, so closing the
    // sheet without an action reloads nothing.
    co_await host->push<bool>(body, options);
}

QCoro::Task<void> GroupHomePage::reactToPost(GroupPost post, QString kind, QPointer<GroupThreadSheet> sheet)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    // The viewer's own reaction taken again takes it away.
    std::optional<QString> sent;
    // A reaction of another kind is sent by name. For the kind the viewer already holds, sent
    // stays empty, which is how the removal is asked for.
    if (post.viewerReaction != kind)
        sent = kind;
    // Token, group id and post id are read before the wait, while the page is certain to exist.
    // Afterwards only the copied arguments and self are used until self has been checked.
    QCoro::Task<std::optional<QString>> reacting
        = failureOf(m_api.reactGroupPost(*m_session.accessToken, m_groupId, post.id, sent));
    const std::optional<QString> failure = co_await std::move(reacting);
    if (self)
        co_await finishThreadAction(failure, sheet);
}

QCoro::Task<void> GroupHomePage::replyToThread(GroupPost post, QString text, QPointer<GroupThreadSheet> sheet)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    QCoro::Task<std::optional<QString>> replying
        = failureOf(m_api.createGroupComment(*m_session.accessToken, m_groupId, post.id, text));
    // A refusal arrives as text and not as an exception, so success and failure take the same path
    // into finishThreadAction.
    const std::optional<QString> failure = co_await std::move(replying);
    if (self)
        co_await finishThreadAction(failure, sheet);
}

QCoro::Task<void> GroupHomePage::deleteThreadComment(
    GroupPost post, QString commentId, QPointer<GroupThreadSheet> sheet)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    QCoro::Task<std::optional<QString>> deleting
        = failureOf(m_api.deleteGroupComment(*m_session.accessToken, m_groupId, post.id, commentId));
    const std::optional<QString> failure = co_await std::move(deleting);
    if (self)
        co_await finishThreadAction(failure, sheet);
}

QCoro::Task<void> GroupHomePage::lockThread(GroupPost post, bool locked, QPointer<GroupThreadSheet> sheet)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi::GroupPostChanges changes;
    // Only the lock is set in the changes; title, text and link are left unfilled, unlike in
    // editPost.
    changes.locked = locked;
    QCoro::Task<std::optional<QString>> locking
        = failureOf(m_api.patchGroupPost(*m_session.accessToken, m_groupId, post.id, changes));
    const std::optional<QString> failure = co_await std::move(locking);
    if (self)
        co_await finishThreadAction(failure, sheet);
}

// The shared end of the four thread actions, called only while the page exists. The sheet may be
// null for two reasons: the reaction came from a card, or the sheet was closed during the call.
QCoro::Task<void> GroupHomePage::finishThreadAction(std::optional<QString> failure, QPointer<GroupThreadSheet> sheet)
{
    if (failure) {
        // The sheet stays as it was, with its reply, and nothing reloads.
        toast(*failure, QStringLiteral("group-post-action-failed"));
        if (sheet)
            sheet->setBusy(false);
        co_return;
    }
    // Closed before the reload, because the sheet still holds the post and replies from before the
    // change. Opening the thread again fetches them anew.
    if (sheet)
        OverlayHost::close(sheet);
    co_await load();
}
