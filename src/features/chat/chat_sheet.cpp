/*
 * Shows one chat as a sheet over the window and turns what the diver does into calls on
 * ChatSheetState. The state's two change signals both lead to refresh(), which reads the state
 * afresh instead of tracking what changed. Whether there is a thread is asked once while building:
 * without one the menu, the input row and the emoji panel are not made, and the other methods test
 * their pointers before use. The sheet can be destroyed while a coroutine waits, so those that
 * touch it afterwards hold a QPointer and check it first.
 */
#include "features/chat/chat_sheet.h"

#include "features/chat/chat_share_card.h"
#include "features/chat/chat_thread_view.h"
#include "features/chat/dive_icons.h"
#include "features/chat/state/chat_sheet_state.h"
#include "features/chat/state/chat_thread.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/buddy_questions.h"
#include "widgets/busy_spinner.h"
#include "widgets/editor_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/photo_viewer.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// One cell of the emoji panel: an emoji at 22 px, or a painted creature.
class EmojiCell : public QAbstractButton
{
public:
    // A glyph, when given, is painted in place of the emoji; callers pass an empty emoji with it.
    EmojiCell(QString emoji, std::optional<QString> glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_emoji(std::move(emoji))
        , m_glyph(std::move(glyph))
    {
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the cell but a click does not focus it, so the input field keeps the focus
        // while emojis are picked with the pointer.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover); // repainted as the pointer comes and goes
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown() || hasFocus()) {
            QColor layer = kTeal;
            layer.setAlphaF(isDown() ? 0.25 : 0.14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        if (m_glyph) {
            // Centres a 26 px box: in a cell 40 px wide it runs from 7 to 33.
            const QRectF box(QPointF(width() / 2.0 - 13, height() / 2.0 - 13), QSizeF(26, 26));
            paintDiveGlyph(painter, box, *m_glyph, QColor::fromRgba(kDiveGlyphTeal));
            return;
        }
        QFont font = painter.font();
        // The colour emoji first: the text font has outline forms of many of
        // them, which would stand black beside the coloured ones.
        font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(VelkoSurfaces::of(this).ink);
        painter.drawText(rect(), Qt::AlignCenter, m_emoji);
    }

private:
    QString m_emoji;
    std::optional<QString> m_glyph;
};

// The emoji grid: 8 square cells a row, 2 px apart.
class EmojiGrid : public QWidget
{
public:
    using QWidget::QWidget;

    // Merely records the cell; resizeEvent() places it. The cells therefore have to be in before
    // the grid gets its size, or they wait for the next resize.
    void add(QWidget *cell) { m_cells.append(cell); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int side = cellSide(width);
        // Adding 7 rounds a part-filled row up: 20 cells make 27 / 8 = 3 rows. At width 320 a cell
        // is 38 px, so the height is 3 * 38 plus two gaps of 2, or 118. No cells give no rows and
        // height 0, the max() keeping the gaps from going negative.
        const int rows = int((m_cells.size() + 7) / 8);
        return rows * side + std::max(0, rows - 1) * 2;
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Its scroll area sizes it by its minimum: all rows of cells.
        setMinimumHeight(heightForWidth(width()));
        const int side = cellSide(width());
        // Cells fill the rows from the left: at 38 px a side, cell 10 is in column 2 of row 1, at
        // x 80 and y 40.
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells[i]->setGeometry((i % 8) * (side + 2), (i / 8) * (side + 2), side, side);
    }

private:
    // Eight cells share what the seven gaps of 2 px leave, rounded down: 320 gives 306 / 8 = 38
    // and leaves 2 px free at the right. The floor of 16 takes hold below 142 px, where the last
    // cells run past the edge.
    static int cellSide(int width) { return std::max(16, (width - 7 * 2) / 8); }
    QList<QWidget *> m_cells;
};

} // namespace

ChatSheet::ChatSheet(HttpKestrovaneApi &api, Session session, ChatSheetRequest request, QWidget *parent)
    : QWidget(parent)
    , m_state(new ChatSheetState(api, std::move(session),
          ChatPeer{request.linkId, request.peerUserId, request.disclosureId}, request.peerName, request.peerAvatar,
          request.peerAvatarMediaId, this))
{
    setObjectName(QStringLiteral("chat-sheet-page"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new GlassPanel(12, this);
    m_panel->setObjectName(QStringLiteral("chat-sheet"));
    m_panel->setRadii({28, 28, 0, 0});
    m_panel->setFillRole(&VelkoSurfaces::bezelFill);
    // It lies over the buddies sheet it is often opened from, which its blur
    // does not reach (only the backdrop is blurred): the rows there must not
    // read through the thread, so the fill hides them whole.
    m_panel->setDenser(1.0);
    outer->addWidget(m_panel);

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 14, 12, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    m_avatar = new PersonAvatar(m_state->peerName(), 18, m_state->avatar().value_or(QByteArray()), m_panel);
    m_avatar->setObjectName(QStringLiteral("chat-peer-avatar"));
    m_avatar->setAccessibleName(m_state->peerName());
    header->addWidget(m_avatar);
    header->addSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_name = plainTextLabel(QStringLiteral("chat-peer-name"), m_state->peerName(), 16, QFont::Bold, QColor(), m_panel);
    m_name->setWordWrap(false);
    // Made without text or colour: retranslate() sets the one and applyColours() the other, at the
    // end of the constructor and again whenever the language or the palette changes.
    m_subtitle = plainTextLabel(QStringLiteral("chat-subtitle"), QString(), 11, QFont::Normal, QColor(), m_panel);
    titles->addWidget(m_name);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    // Asked here and again for the input row below. The widgets are not added or removed later, so
    // the answer has to hold for the sheet's lifetime.
    if (m_state->hasThread()) {
        m_menu = new IconButton(MaterialIcon::moreVert, 8, m_panel);
        m_menu->setObjectName(QStringLiteral("chat-menu"));
        connect(m_menu, &QAbstractButton::clicked, this, &ChatSheet::openMenu);
        header->addWidget(m_menu);
    }
    header->addWidget(new VelkoSheetCloseButton(QStringLiteral("chat-close"), {}, m_panel));
    column->addLayout(header);

    m_error = plainTextLabel(QStringLiteral("chat-error"), QString(), 13, QFont::Normal, QColor(), m_panel);
    column->addWidget(m_error);

    auto *area = new QWidget(m_panel);
    m_area = new QStackedLayout(area);
    auto *spinnerBox = new QWidget(area);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    m_spinner = new BusySpinner(28, 2, kTeal, spinnerBox);
    m_spinner->setObjectName(QStringLiteral("chat-busy"));
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_thread = new ChatThreadView(*m_state, area);
    m_empty = plainTextLabel(QStringLiteral("chat-empty"), QString(), 14, QFont::Normal, QColor(), area);
    m_empty->setAlignment(Qt::AlignCenter);
    // The spinner has to be added first: refresh() selects it by index 0, the other two pages by
    // their widgets.
    m_area->addWidget(spinnerBox);
    m_area->addWidget(m_thread);
    m_area->addWidget(m_empty);
    column->addWidget(area, 1);
    connect(m_thread, &ChatThreadView::seenPressed, this, [this](const QString &id) { markSeen(id); });
    connect(m_thread, &ChatThreadView::photoPressed, this,
        [this](const QString &id, int certification, int index) { openShareMedia(id, certification, index); });

    if (m_state->hasThread()) {
        m_emojiPanel = buildEmojiPanel();
        column->addWidget(m_emojiPanel);

        m_inputRow = new QWidget(m_panel);
        auto *row = new QHBoxLayout(m_inputRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_emojiToggle = new IconButton(MaterialIcon::mood, 8, m_inputRow);
        m_emojiToggle->setObjectName(QStringLiteral("chat-emoji"));
        connect(
            m_emojiToggle, &QAbstractButton::clicked, this, [this] { m_state->setEmojiOpen(!m_state->emojiOpen()); });
        m_input = new QPlainTextEdit(m_inputRow);
        m_input->setObjectName(QStringLiteral("chat-input"));
        // Tab moves on instead of typing a tab character, which keeps the buttons and the emoji
        // cells within reach of the keyboard.
        m_input->setTabChangesFocus(true);
        m_input->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Keys arrive at the field itself but mouse presses at its viewport, so eventFilter() has
        // to watch both.
        m_input->installEventFilter(this);
        m_input->viewport()->installEventFilter(this);
        // One to four lines, growing with the text.
        const auto fit = [this] {
            // Blocks are the lines the diver broke, to which each block adds its wrapped lines
            // beyond the first. Two blocks, one of them wrapped onto three lines, make 2 + 2 = 4.
            // A block not laid out yet reports no lines, hence the max(). From the fifth line on
            // the field keeps its height and scrolls.
            const int lines = std::clamp(
                m_input->document()->blockCount() +
                    [&] {
                        int wrapped = 0;
                        for (QTextBlock block = m_input->document()->begin(); block.isValid(); block = block.next())
                            wrapped += std::max(0, block.layout()->lineCount() - 1);
                        return wrapped;
                    }(),
                1, 4);
            const int line = m_input->fontMetrics().lineSpacing();
            // The lines, the document's margin above and below, and 6 px more: three lines of 18
            // px with a margin of 4 give 54 + 8 + 6 = 68.
            m_input->setFixedHeight(lines * line + 2 * int(m_input->document()->documentMargin()) + 6);
        };
        connect(m_input, &QPlainTextEdit::textChanged, this, fit);
        // An empty field has not signalled any change yet, so the first height is set by hand.
        fit();
        m_send = new IconButton(MaterialIcon::send, 8, m_inputRow);
        m_send->setObjectName(QStringLiteral("chat-send"));
        m_send->setInk(kTeal);
        connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
        row->addWidget(m_emojiToggle, 0, Qt::AlignBottom);
        row->addWidget(m_input, 1);
        row->addSpacing(4);
        row->addWidget(m_send, 0, Qt::AlignBottom);
        column->addWidget(m_inputRow);
    }

    // Connected before load() starts: a QCoro task runs at once up to its first wait, and a change
    // signalled in that stretch must already reach refresh().
    connect(m_state, &ChatSheetState::changed, this, &ChatSheet::refresh);
    connect(m_state, &ChatSheetState::threadChanged, this, &ChatSheet::refresh);
    retranslate();
    applyColours();
    refresh();
    // Once per opening: nothing reloads the thread while it is open.
    [[maybe_unused]] QCoro::Task<void> loading = m_state->load();
}

// Builds a fixed row of dive icons above a scrolling grid of emojis. The caller puts the panel
// into its layout; it starts hidden, and from then on refresh() shows or hides it by the state's
// emojiOpen().
QWidget *ChatSheet::buildEmojiPanel()
{
    auto *panel = new QWidget(m_panel);
    panel->setObjectName(QStringLiteral("chat-emoji-block"));
    panel->setFixedHeight(196);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *icons = new QHBoxLayout;
    icons->setSpacing(2);
    for (const DiveChatIcon &icon : diveChatIcons()) {
        // An icon with an emoji is drawn as text, one without is painted from its id. An empty
        // glyph is what selects the text.
        auto *cell = new EmojiCell(
            icon.emoji.value_or(QString()), icon.emoji ? std::nullopt : std::optional<QString>(icon.id), panel);
        cell->setObjectName(QStringLiteral("chat-dive-") + icon.id);
        cell->setFixedHeight(36);
        cell->setToolTip(icon.label());
        cell->setAccessibleName(icon.label());
        const QString token = icon.token;
        // A press inserts the icon's token, however the cell is drawn. The handler holds its own
        // copy, as it outlives this loop.
        connect(cell, &QAbstractButton::clicked, this, [this, token] { insertEmoji(token); });
        icons->addWidget(cell, 1);
    }
    column->addLayout(icons);
    auto *scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("chat-emoji-panel"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *grid = new EmojiGrid;
    grid->setAutoFillBackground(false);
    const QStringList &emoji = chatEmojis();
    for (int i = 0; i < emoji.size(); ++i) {
        auto *cell = new EmojiCell(emoji[i], std::nullopt, grid);
        cell->setObjectName(QStringLiteral("chat-emoji-%1").arg(i));
        cell->setAccessibleName(emoji[i]);
        const QString text = emoji[i];
        connect(cell, &QAbstractButton::clicked, this, [this, text] { insertEmoji(text); });
        grid->add(cell);
    }
    // Handed over once it holds all its cells; the scroll area becomes the grid's parent and
    // deletes it.
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
    panel->hide();
    return panel;
}

void ChatSheet::retranslate()
{
    m_subtitle->setText(UiCopy::t(m_state->hasThread() ? "onlyYouTwoSee" : "sharedItemInChat"));
    m_empty->setText(UiCopy::t(m_state->hasThread() ? "noMessages" : "noOpenShares"));
    // The menu is missing in a sheet without a thread, as is the field below. The field stands for
    // its two buttons as well, since the three are made together. A button that shows just an icon
    // has no text to read out, so its tooltip doubles as its accessible name.
    if (m_menu) {
        m_menu->setToolTip(UiCopy::t("globeLayerMore"));
        m_menu->setAccessibleName(m_menu->toolTip());
    }
    if (m_input) {
        m_input->setPlaceholderText(UiCopy::t("messageOrEmoji"));
        m_input->setAccessibleName(m_input->placeholderText());
        m_emojiToggle->setToolTip(UiCopy::t("emoji"));
        m_emojiToggle->setAccessibleName(m_emojiToggle->toolTip());
        m_send->setToolTip(UiCopy::t("chatSendTooltip"));
        m_send->setAccessibleName(m_send->toolTip());
    }
}

void ChatSheet::applyColours()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_name, surfaces.ink);
    setTextColor(m_subtitle, surfaces.mutedInk);
    setTextColor(m_error, errorColour(surfaces));
    setTextColor(m_empty, surfaces.mutedInk);
    // The ink depends on the state as well as the theme: teal while the panel is open. That is why
    // refresh() ends by calling this method.
    if (m_emojiToggle)
        m_emojiToggle->setInk(m_state->emojiOpen() ? kTeal : surfaces.mutedInk);
}

void ChatSheet::refresh()
{
    const ChatSheetState &state = *m_state;
    m_avatar->setBytes(state.avatar().value_or(QByteArray()));
    m_error->setText(state.error().value_or(QString()));
    m_error->setAccessibleName(m_error->text());
    m_error->setVisible(state.error().has_value());
    const bool empty = state.messages().isEmpty() && state.shares().isEmpty();
    // The spinner has the area to itself just while there is nothing to show. With three messages
    // there, a running write leaves the thread in view; an idle sheet with an empty thread gets
    // the text instead.
    if (state.busy() && empty)
        m_area->setCurrentIndex(0);
    else if (!state.thread().isEmpty())
        m_area->setCurrentWidget(m_thread);
    else
        m_area->setCurrentWidget(m_empty);
    // The panel stands for the whole input part: the toggle and the send button exist exactly when
    // it does.
    if (m_emojiPanel) {
        m_emojiPanel->setVisible(state.emojiOpen());
        m_emojiToggle->setIcon(state.emojiOpen() ? MaterialIcon::keyboard : MaterialIcon::mood);
        m_send->setEnabled(!state.busy());
    }
    applyColours();
}

void ChatSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

bool ChatSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The caret counts once the diver put it somewhere: a click in the field
    // or a key typed into it.
    if (m_input && watched == m_input->viewport() && event->type() == QEvent::MouseButtonPress)
        m_caretPlaced = true;
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        // Any key counts, arrows included, and has to be noted before the Return test, which may
        // leave the method.
        m_caretPlaced = true;
        auto *key = static_cast<QKeyEvent *>(event);
        // Return sends, as the field's submit action; Shift+Return breaks the line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            // The coroutine carries on by itself once it waits; its task is not kept. Returning
            // true then swallows the key, or the field would also break the line.
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works out the new text from the whole field and puts it back, for the dive icons and the emojis
// alike. Does nothing in a sheet without an input field.
void ChatSheet::insertEmoji(const QString &text)
{
    if (!m_input)
        return;
    QTextCursor cursor = m_input->textCursor();
    // A field the diver never put the caret in takes it at the end.
    const bool placed = m_caretPlaced || cursor.hasSelection();
    // A bare caret at 3 is passed as 3 and 3, a selection from 2 to 5 as 2 and 5. The pair of -1
    // stands for no caret, since a field never clicked still reports position 0, which would put
    // the emoji in front of the text.
    const qsizetype start = placed ? cursor.selectionStart() : -1;
    const qsizetype end = placed ? cursor.selectionEnd() : -1;
    const ChatFieldEdit edit = insertIntoField(m_input->toPlainText(), start, end, text);
    m_input->setPlainText(edit.text);
    // Setting the text moves the caret to the start, so the cursor is fetched anew and set to
    // where the edit ended.
    cursor = m_input->textCursor();
    cursor.setPosition(int(edit.caret));
    m_input->setTextCursor(cursor);
    // From now on the position is a real one: the next emoji goes in at the caret this one left.
    m_caretPlaced = true;
}

// The menu is made anew at each opening and deletes itself on closing, so it takes the current
// language and need not be handled in retranslate().
void ChatSheet::openMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("chat-menu-popup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px 0 16px; }"));
    // Revoking is offered just when the state knows the peer's id; unlinking is in the menu either
    // way.
    if (m_state->peerId()) {
        QAction *revoke = menu->addAction(UiCopy::t("revoke"));
        revoke->setObjectName(QStringLiteral("chat-revoke"));
        revoke->setData(QStringLiteral("revoke"));
        connect(revoke, &QAction::triggered, this, [this] { revokeShares(); });
    }
    QAction *unlinkAction = menu->addAction(UiCopy::t("unlink"));
    unlinkAction->setObjectName(QStringLiteral("chat-unlink"));
    unlinkAction->setData(QStringLiteral("unlink"));
    connect(unlinkAction, &QAction::triggered, this, [this] { unlink(); });
    // popup() returns at once, and the choice arrives later through the triggered signals. The
    // menu opens at the button's lower left corner.
    menu->popup(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
}

QCoro::Task<void> ChatSheet::send()
{
    if (!m_input)
        co_return;
    QPointer<ChatSheet> self(this);
    const QString text = m_input->toPlainText();
    const bool sent = co_await m_state->send(text);
    // The field is cleared after a successful send and not before, so a failed one leaves the text
    // there to be sent again. The pointer is tested first, as m_input is gone with the sheet.
    if (!self || !sent)
        co_return;
    m_input->clear();
}

QCoro::Task<void> ChatSheet::unlink()
{
    // Tested before the question, so the diver is not asked to confirm something that cannot run
    // now.
    if (!m_state->canUnlink())
        co_return;
    QPointer<ChatSheet> self(this);
    const bool yes = co_await confirmUnlinkBuddy(this, m_state->peerName());
    // The question can stay open for any length of time, so the sheet is checked here and once
    // more after the request.
    if (!self || !yes)
        co_return;
    const bool gone = co_await m_state->unlink();
    if (!self || !gone)
        co_return;
    // Comes last, with nothing of the sheet used after it. An unlink that did not go through
    // returns above and leaves the sheet open.
    OverlayHost::close(this);
}

QCoro::Task<void> ChatSheet::revokeShares()
{
    if (!m_state->canRevoke())
        co_return;
    QPointer<ChatSheet> self(this);
    const bool yes = co_await confirmRevokeShares(this, m_state->peerName());
    if (!self || !yes)
        co_return;
    const std::optional<int> revoked = co_await m_state->revokeShares();
    // No value means that the revoke did not go through, and no toast appears. Zero is a success
    // with its own text: 0 shows nothingToRevoke, 3 shows sharesRevoked. The sheet stays open in
    // each case.
    if (!self || !revoked)
        co_return;
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = UiCopy::t(*revoked > 0 ? "sharesRevoked" : "nothingToRevoke"),
            .key = QStringLiteral("chat-revoke-toast")});
}

// Takes the id by value, because a reference from the signal may be dead once the coroutine has
// waited. Nothing of the sheet is used after the wait, so it needs no QPointer.
QCoro::Task<void> ChatSheet::markSeen(QString shareId)
{
    co_await m_state->markSeen(std::move(shareId));
}

QCoro::Task<void> ChatSheet::openShareMedia(QString shareId, int certification, int index)
{
    // The view reports just an id and a position, so the certification is looked up in the state's
    // present shares. If the share has gone or the position is out of range, nothing opens. The
    // item is a copy, since the list may change during the wait below.
    std::optional<CertificationItem> item;
    for (const PersonalDisclosure &share : m_state->shares()) {
        if (share.id == shareId && certification >= 0 && certification < share.certifications.size())
            item = share.certifications.at(certification);
    }
    if (!item)
        co_return;
    QPointer<ChatSheet> self(this);
    const QList<CertificationMedia> photos = co_await m_state->cardPhotos(*item);
    // An empty list has to end here: the clamp below would otherwise get an upper bound of -1,
    // under its lower one.
    if (!self || photos.isEmpty())
        co_return;
    QStringList addresses;
    for (const CertificationMedia &photo : photos)
        addresses.append(mediaViewerUrl(photo.contentType, photo.bytes, photo.id));
    // Fewer photos may come back than the card showed: index 1 with a single photo becomes 0.
    openPhotoViewer(this, addresses, std::clamp(index, 0, int(addresses.size()) - 1));
}

QCoro::Task<void> showChatSheet(QWidget *context, HttpKestrovaneApi &api, Session session, ChatSheetRequest request)
{
    // Without a context or a host around it the task completes at once and no sheet is made; the
    // caller gets no sign of it.
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    if (!host)
        co_return;
    auto *sheet = new ChatSheet(api, std::move(session), std::move(request));
    auto *body = new KeyboardSheet(sheet, 0.82);
    // Not draggable: it closes by its button, the scrim, Escape or an unlink.
    OverlayOptions options = OverlayOptions::sheet(editorSheetWidthLimit(context->window()->width(), 640));
    // Black at 115 of 255, about 45 % opaque.
    options.scrim = QColor(0, 0, 0, 115);
    co_await host->open(body, options);
}
