/*
 * Lists one chat thread: messages are painted as bubbles and shares appear as real widgets laid
 * over their rows. When the state reports a changed thread, the model compares the row keys and
 * announces the smallest change it can; the view then puts a card on each share row and hands it
 * to the delegate, which takes the row's height from it. That order matters, and it rests on the
 * model connecting to the state before the view does. The delegate measures a message once per
 * width and paints it from that measurement, so sizeHint and paint have to agree on width, fonts
 * and layout.
 */
#include "features/chat/chat_thread_view.h"

#include "data/chat_body.h"
#include "data/checked_round.h"
#include "data/format.h"
#include "features/chat/chat_share_card.h"
#include "features/chat/dive_icons.h"
#include "features/chat/state/chat_sheet_state.h"
#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"
#include "widgets/person_avatar.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Includes the padding on both sides, so the text itself gets at most 260 - 2 * 12 = 236 px.
constexpr int kBubbleMax = 260;
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kTimeGap = 4;
constexpr int kThreadRowGap = 8;
constexpr int kAvatar = 24; // radius 12
constexpr int kAvatarGap = 6;
constexpr qreal kLineHeight = 1.25;

// Both measuring and painting take their font from here; a size set in just one of them would make
// the text outgrow its bubble.
QFont bodyFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}

QFont timeFont()
{
    QFont font;
    font.setPixelSize(10);
    return font;
}

// The prefix keeps a share and a message with the same id apart. item.index points into the shares
// or the messages depending on isShare, so it must never be used on the other list.
QString keyOf(const ChatSheetState &state, const ChatThreadItem &item)
{
    return item.isShare ? QStringLiteral("chat-share-") + state.shares().at(item.index).id
                        : QStringLiteral("chat-msg-") + state.messages().at(item.index).id;
}

constexpr qreal kRowGlyphSize = 22;
constexpr qreal kRowGlyphMargin = 1;
// A no-break space: a line may not end in it, so a creature after the last
// word never hangs past the line's end, outside the width that sizes the
// bubble. The spaces typed around a creature still break.
const QChar kGlyphStandIn(0x00A0);

// A body as one text for a QTextLayout: each creature stands as a space,
// widened by letter spacing to the room its picture takes (22 px and 1 px
// each side), so that the layout breaks and measures its lines with it. Line
// breaks become line separators.
struct BodyText
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<std::pair<int, QString>> glyphs; // position in text, creature
};

// Positions are counted in UTF-16 units of the built text, not of the body, since a creature
// shrinks to a single character here.
BodyText bodyText(const QString &body, const QFont &font)
{
    BodyText out;
    const QList<ChatBodyPiece> pieces = splitChatBody(body);
    QTextCharFormat wide;
    for (const ChatBodyPiece &piece : pieces) {
        if (!piece.isGlyph()) {
            out.text += piece.text;
            continue;
        }
        // The spacing is worked out at the first creature only, so plain text costs no font
        // metrics. Letter spacing is added to the character's own advance: with an advance of 4 px
        // it is 22 + 2 - 4 = 20, which makes 24 px in all.
        if (out.glyphs.isEmpty()) {
            const qreal advance = QFontMetricsF(font).horizontalAdvance(QString(kGlyphStandIn));
            wide.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            wide.setFontLetterSpacing(kRowGlyphSize + 2 * kRowGlyphMargin - advance);
        }
        out.glyphs.append({int(out.text.size()), piece.glyph});
        out.formats.append({int(out.text.size()), 1, wide});
        out.text += kGlyphStandIn;
    }
    // One character replaces one character, so the positions stored above still hold. QTextLayout
    // does not break a line at a plain newline.
    out.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// The end is exclusive, so a creature that opens a line counts for that line and not for the one
// before it.
bool holdsGlyph(const QTextLine &line, const BodyText &body)
{
    const int begin = line.textStart();
    const int end = begin + line.textLength();
    return std::any_of(body.glyphs.cbegin(), body.glyphs.cend(),
        [&](const std::pair<int, QString> &glyph) { return glyph.first >= begin && glyph.first < end; });
}

// Lays out a body in lines of width at 1.25 times their height; a line that
// holds a creature is as high as the creature at least, its text centred on
// it. The same layout measures and paints the body.
qreal layoutBody(QTextLayout &layout, const BodyText &body, qreal width, qreal *naturalWidth)
{
    QTextOption option;
    // A word longer than the line, such as a web address, is broken inside instead of running out
    // of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(body.formats);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const qreal height
            = body.glyphs.isEmpty() || !holdsGlyph(line, body) ? line.height() : std::max(line.height(), kRowGlyphSize);
        line.setPosition(QPointF(0, y + (height * kLineHeight - line.height()) / 2));
        y += height * kLineHeight;
        // The widest line as really filled, which lets the bubble of a short message shrink to its
        // text.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    if (naturalWidth)
        *naturalWidth = widest;
    return y;
}

// The creatures of a laid-out body, each centred on its line.
void paintGlyphs(QPainter &painter, const QTextLayout &layout, const BodyText &body, QPointF at)
{
    // The point must be the one given to layout.draw, or the pictures drift away from the gaps
    // left for them.
    for (const auto &[position, kind] : body.glyphs) {
        const QTextLine line = layout.lineForTextPosition(position);
        if (!line.isValid())
            continue;
        const qreal x = at.x() + line.cursorToX(position) + kRowGlyphMargin;
        // line.y() already holds the offset that layoutBody added, so half the text height from
        // there is also the middle of the taller line.
        const qreal middle = at.y() + line.y() + line.height() / 2;
        paintDiveGlyph(painter, QRectF(x, middle - kRowGlyphSize / 2, kRowGlyphSize, kRowGlyphSize), kind,
            QColor::fromRgba(kDiveGlyphTeal));
    }
}

// The width a row has: the list's viewport, whatever the option says (a
// list view asks for sizes with an empty rectangle).
int rowWidth(const QStyleOptionViewItem &option)
{
    // Both sizeHint and paint ask here; different answers would empty the cache of measured rows
    // on every switch between them. 300 is the last resort when neither the viewport nor the
    // option has a width.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        view && view->viewport()->width() > 0)
        return view->viewport()->width();
    return option.rect.width() > 0 ? option.rect.width() : 300;
}

} // namespace

// ---- Model -----------------------------------------------------------------

ChatThreadModel::ChatThreadModel(const ChatSheetState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    connect(&state, &ChatSheetState::threadChanged, this, &ChatThreadModel::sync);
    sync();
}

void ChatThreadModel::sync()
{
    QStringList keys;
    keys.reserve(m_state.thread().size());
    for (const ChatThreadItem &item : m_state.thread())
        keys.append(keyOf(m_state, item));
    // One row more or fewer with the rest in order: insert or remove it
    // alone, so the rows in sight stay where they are.
    if (keys.size() == m_keys.size() + 1 || keys.size() + 1 == m_keys.size()) {
        // From [a, b, c] to [a, c] the common start ends at 1, and the rest matches once b is
        // skipped, so row 1 is removed. For a message added at the end, the common start is the
        // whole shorter list and the second loop has nothing to compare.
        const bool grew = keys.size() > m_keys.size();
        const QStringList &longer = grew ? keys : m_keys;
        const QStringList &shorter = grew ? m_keys : keys;
        qsizetype at = 0;
        while (at < shorter.size() && shorter[at] == longer[at])
            ++at;
        bool same = true;
        for (qsizetype i = at; i < shorter.size() && same; ++i)
            same = shorter[i] == longer[i + 1];
        if (same) {
            if (grew) {
                beginInsertRows({}, int(at), int(at));
                // The keys must change between the begin and end calls, because rowCount reads
                // them. The references longer and shorter are not to be read after this move.
                m_keys = std::move(keys);
                endInsertRows();
            } else {
                beginRemoveRows({}, int(at), int(at));
                m_keys = std::move(keys);
                endRemoveRows();
            }
            return;
        }
    }
    if (keys == m_keys)
        return;
    // Everything else, such as several rows arriving at once, resets the model; the view drops its
    // cards with it and syncCards builds them again.
    beginResetModel();
    m_keys = std::move(keys);
    endResetModel();
}

// Counts the stored keys and not the state's thread: the thread may already have changed while the
// view has not yet been told, and a view needs the count that was last announced.
int ChatThreadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int ChatThreadModel::rowOf(const QString &key) const
{
    return int(m_keys.indexOf(key));
}

QVariant ChatThreadModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against both lists, as the keys catch up with the thread only when sync
    // runs.
    if (!index.isValid() || index.row() >= m_keys.size() || index.row() >= m_state.thread().size())
        return {};
    const ChatThreadItem &item = m_state.thread().at(index.row());
    switch (role) {
    case KeyRole:
        return m_keys.at(index.row());
    case IsShareRole:
        return item.isShare;
    // For a share row this is an index into the shares, so the delegate looks at IsShareRole
    // before using it on the messages.
    case MessageIndexRole:
        return qlonglong(item.index);
    // A share has no text of its own, so it reads as its owner's name, or as the peer's name where
    // the owner's is absent.
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
        if (item.isShare)
            return m_state.shares().at(item.index).ownerName.value_or(m_state.peerName());
        return m_state.messages().at(item.index).body;
    default:
        return {};
    }
}

// ---- Delegate --------------------------------------------------------------

struct ChatThreadDelegate::Measured
{
    QSizeF body;
    QString time;
    qreal timeWidth = 0;
    qreal timeHeight = 0;

    // Rounds up so that no fraction of a pixel is cut off. A body of 100.3 x 22.5 with a time of
    // 26 x 12 gives 101 + 24 = 125 wide and 39 + 16 = 55 high. A short body is widened to fit its
    // time.
    QSize bubble() const
    {
        return {clampedRound<int>(std::ceil(std::max(body.width(), timeWidth))) + 2 * kPadX,
            clampedRound<int>(std::ceil(body.height() + kTimeGap + timeHeight)) + 2 * kPadY};
    }
};

ChatThreadDelegate::ChatThreadDelegate(const ChatSheetState &state, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
{ }

ChatThreadDelegate::~ChatThreadDelegate() = default;

// The cards are held weakly: the view owns and deletes them, after which an entry reads as null
// and its row gets height 0.
void ChatThreadDelegate::setCard(const QString &key, ChatShareCard *card)
{
    if (card)
        m_cards.insert(key, card);
    else
        m_cards.remove(key);
}

void ChatThreadDelegate::invalidate()
{
    m_measured.clear();
    // No row is -1 wide, so the next measurement starts with a fresh cache.
    m_measuredWidth = -1;
    m_times = {};
    m_avatar = QPixmap();
}

// Keeps the results for one width at a time, by message id. The returned reference survives a
// growing hash, since the hash holds pointers, but not a call to invalidate or a measurement at
// another width.
const ChatThreadDelegate::Measured &ChatThreadDelegate::measure(const ChatMessage &message, int width) const
{
    if (width != m_measuredWidth) {
        m_measured.clear();
        m_measuredWidth = width;
    }
    const QString key = message.id;
    if (auto found = m_measured.constFind(key); found != m_measured.cend())
        return **found;
    auto measured = std::make_shared<Measured>();
    // The other diver's messages give up 24 + 6 px to the avatar. In a row 200 px wide that leaves
    // 170 px for the bubble and 146 px for its text; in very narrow rows the text keeps 40 px.
    const int room = message.mine ? width : width - kAvatar - kAvatarGap;
    const qreal textWidth = std::max(40, std::min(kBubbleMax, room) - 2 * kPadX);
    const BodyText body = bodyText(message.body, bodyFont());
    QTextLayout layout(body.text, bodyFont());
    qreal natural = 0;
    const qreal height = layoutBody(layout, body, textWidth, &natural);
    measured->body = {std::min(natural, textWidth), height};
    measured->time = m_times.text(message.createdAt);
    const QFontMetricsF metrics(timeFont());
    measured->timeWidth = metrics.horizontalAdvance(measured->time);
    measured->timeHeight = metrics.height();
    return **m_measured.insert(key, std::move(measured));
}

QSize ChatThreadDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = rowWidth(option);
    if (index.data(ChatThreadModel::IsShareRole).toBool()) {
        const QPointer<ChatShareCard> card = m_cards.value(index.data(ChatThreadModel::KeyRole).toString());
        return {width, card ? card->heightForWidth(width) : 0};
    }
    const qsizetype at = index.data(ChatThreadModel::MessageIndexRole).toLongLong();
    if (at < 0 || at >= m_state.messages().size())
        return {width, 0};
    // The bubble is painted at the top of its row, so the gap falls below it.
    return {width, measure(m_state.messages().at(at), width).bubble().height() + kThreadRowGap};
}

void ChatThreadDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(ChatThreadModel::IsShareRole).toBool())
        return; // its card lies over the row
    const qsizetype at = index.data(ChatThreadModel::MessageIndexRole).toLongLong();
    if (at < 0 || at >= m_state.messages().size())
        return;
    const ChatMessage &message = m_state.messages().at(at);
    const int width = rowWidth(option);
    const Measured &measured = measure(message, width);
    const QSize bubble = measured.bubble();
    const VelkoSurfaces surfaces = VelkoSurfaces::of(option.widget);
    // Own bubbles end at the row's right edge: in a row 400 px wide, a bubble of 125 px starts at
    // 275.
    const int left
        = message.mine ? option.rect.left() + width - bubble.width() : option.rect.left() + kAvatar + kAvatarGap;
    const QRect box(QPoint(left, option.rect.top()), bubble);

    // The list paints its rows with one painter, so pen, brush and font must be put back before
    // the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = kTeal;
    fill.setAlphaF(0.22);
    painter->setPen(Qt::NoPen);
    painter->setBrush(message.mine ? fill : chatPeerFill(surfaces));
    painter->drawRoundedRect(box, 14, 14);
    if (!message.mine) {
        // The other diver's avatar, bottom-aligned with the bubble.
        if (m_avatar.isNull()) {
            // A temporary widget is rendered into a pixmap that all later bubbles reuse, until
            // invalidate or forgetAvatar clears it.
            PersonAvatar avatar(m_state.peerName(), 12, m_state.avatar().value_or(QByteArray()));
            avatar.resize(kAvatar, kAvatar);
            // Without the widget's background: only the round picture.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            // Sized in device pixels to stay sharp: at a ratio of 2 the pixmap is 48 x 48 and
            // still covers 24 x 24 in the row.
            m_avatar = QPixmap(QSize(kAvatar, kAvatar) * ratio);
            m_avatar.setDevicePixelRatio(ratio);
            m_avatar.fill(Qt::transparent);
            avatar.render(&m_avatar, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        // QRect::bottom() is the last row of pixels inside the box, hence the + 1 to reach its
        // edge.
        painter->drawPixmap(QPoint(option.rect.left(), box.bottom() + 1 - kAvatar), m_avatar);
    }
    const QPointF textAt(box.left() + kPadX, box.top() + kPadY);
    const BodyText body = bodyText(message.body, bodyFont());
    QTextLayout layout(body.text, bodyFont());
    // Laid out again at the measured width, with 1 px to spare: without it, rounding could push a
    // last word onto a new line for which the bubble has no height.
    layoutBody(layout, body, measured.body.width() + 1, nullptr);
    painter->setPen(surfaces.ink);
    layout.draw(painter, textAt);
    paintGlyphs(*painter, layout, body, textAt);
    painter->setFont(timeFont());
    painter->setPen(surfaces.mutedInk);
    // Text drawn at a point stands on its baseline, so the ascent is added to place the top of the
    // time kTimeGap below the body.
    painter->drawText(
        QPointF(textAt.x(), textAt.y() + measured.body.height() + kTimeGap + QFontMetricsF(timeFont()).ascent()),
        measured.time);
    painter->restore();
}

// ---- View ------------------------------------------------------------------

ChatThreadView::ChatThreadView(ChatSheetState &state, QWidget *parent)
    : QListView(parent)
    , m_state(state)
    , m_model(new ChatThreadModel(state, this))
    , m_delegate(new ChatThreadDelegate(state, this))
{
    setObjectName(QStringLiteral("chat-messages"));
    setAccessibleName(QStringLiteral("chat-messages"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows can be much taller than a line. The step of 24 and the 4 px tolerance below are pixels
    // only in this mode.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Heights depend on where the text wraps, so a new width needs a new layout.
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // A thread opens at its newest message and stays there as messages come,
    // until the reader scrolls up to older ones.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) { m_followNewest = value >= verticalScrollBar()->maximum() - 4; });
    // A range that grows leaves the value where it was, so m_followNewest still tells whether the
    // reader was at the end. At 500 of 500, a new row of 63 px moves the maximum to 563 and the
    // value follows; at 300 it stays.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_followNewest)
            verticalScrollBar()->setValue(maximum);
    });
    // After the model has followed the thread.
    connect(&state, &ChatSheetState::threadChanged, this, &ChatThreadView::syncCards);
    // Reaches the cards already in place; new ones get their busy state in syncCards.
    connect(&state, &ChatSheetState::changed, this, [this] {
        for (ChatShareCard *card : cards())
            card->setBusy(m_state.busy());
    });
    // The avatar comes with the load, after the first rows may have shown.
    connect(&state, &ChatSheetState::threadChanged, this, [this] { m_delegate->forgetAvatar(); });
    // The state may already hold shares that no signal will announce again.
    syncCards();
}

ChatShareCard *ChatThreadView::card(const QString &shareId) const
{
    return m_cards.value(shareId);
}

// Comes in the order of the hash, not of the thread, and leaves out cards that have been deleted.
QList<ChatShareCard *> ChatThreadView::cards() const
{
    QList<ChatShareCard *> out;
    for (const QPointer<ChatShareCard> &card : m_cards) {
        if (card)
            out.append(card);
    }
    return out;
}

// Needs the model to be in step with the state, since rows are looked up by key. A card still on
// its row is kept as built and only has its busy state refreshed.
void ChatThreadView::syncCards()
{
    // The view releases a row's card with its row (and all of them on a
    // reset), so a share without a card on its row gets a new one.
    QHash<QString, QPointer<ChatShareCard>> cards;
    for (const PersonalDisclosure &share : m_state.shares()) {
        const QString key = QStringLiteral("chat-share-") + share.id;
        const int row = m_model->rowOf(key);
        if (row < 0)
            continue;
        auto *card = qobject_cast<ChatShareCard *>(indexWidget(m_model->index(row)));
        if (!card) {
            card = new ChatShareCard(share, m_state.peerName(), m_state.avatar().value_or(QByteArray()));
            // Copied for the lambda below, which outlives this loop's reference; photoPressed on a
            // card does not carry the share's id.
            const QString id = share.id;
            connect(card, &ChatShareCard::seenPressed, this, &ChatThreadView::seenPressed);
            connect(card, &ChatShareCard::photoPressed, this,
                [this, id](int certification, int index) { emit photoPressed(id, certification, index); });
            // The view takes ownership of the card here.
            setIndexWidget(m_model->index(row), card);
        }
        card->setBusy(m_state.busy());
        cards.insert(share.id, card);
        m_delegate->setCard(key, card);
    }
    m_cards = std::move(cards);
    // The model announced the rows before their cards were registered, when sizeHint could only
    // answer 0 for a new share.
    scheduleDelayedItemsLayout();
}

void ChatThreadView::resizeEvent(QResizeEvent *event)
{
    // Must come before the base class, which may lay out the rows and ask for their sizes.
    m_delegate->invalidate();
    QListView::resizeEvent(event);
}

void ChatThreadView::changeEvent(QEvent *event)
{
    // The avatar picture and the time texts are cached as drawn or formatted, so a new theme or
    // language has to clear them.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) {
        m_delegate->invalidate();
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}
