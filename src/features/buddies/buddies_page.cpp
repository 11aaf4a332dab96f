/*
 * Shows the buddies sheet: a header, a row of tabs, message lines and a scrolling body that is
 * built anew when BuddiesState reports a change. The rows read the state, their buttons start
 * coroutines, and the state's changed signal leads back through rebuild and fillBody. The current
 * tab and the share picks live in the state, so they outlast the rows. Coroutines that use the
 * page after a question or a chat sheet hold a QPointer to it, as the page may be gone by then.
 * The functions at the end open the page in an overlay.
 */
#include "features/buddies/buddies_page.h"

#include "api/http_api.h"
#include "api/social_calls.h"
#include "data/format.h"
#include "features/buddies/join_qr_sheet.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/buddy_questions.h"
#include "widgets/busy_spinner.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/plain_button_text.h"
#include "widgets/row_check_box.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The groups overview's reload: the sheet's, while the sheet lives.
QCoro::Task<void> reloadBuddies(QPointer<BuddiesState> state)
{
    // The callback can come after the sheet has closed and taken its state along. The pointer is
    // null then and the task ends at once.
    if (state)
        co_await state->reload();
}

// Common maker of the page's labels. The key becomes the object name, while text and colour are
// left to the caller because they follow the language and the theme. A null parent is fine as long
// as the label is then added to a layout, which gives it one.
QLabel *buddyLabel(const QString &key, int pixelSize, int weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // Names and addresses come from other people: never read as markup.
    label->setTextFormat(Qt::PlainText);
    // Wrapping lets long names and translated sentences grow downwards instead of asking for more
    // width.
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

// An unset and an empty text both hide the label, so it takes no room in its column. The old words
// are cleared as well, so that no stale message stays behind in the hidden label.
void setShown(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setAccessibleName(text.value_or(QString()));
    label->setVisible(text && !text->isEmpty());
}

// Draws one character of the icon font into a pixmap, since a button wants a QIcon. The pixmap is
// 4 pixels larger than the font: size 18 gives 22 by 22, which leaves about 2 pixels on each side
// so that strokes at the edge are not cut.
QIcon buddyGlyphIcon(char16_t icon, int size, const QColor &colour)
{
    QPixmap glyph(size + 4, size + 4);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setFont(materialIconFont(size));
    painter.setPen(colour);
    painter.drawText(glyph.rect(), Qt::AlignCenter, QString(QChar(icon)));
    // Painting has to be over before the pixmap is copied into the icon.
    painter.end();
    return QIcon(glyph);
}

// The look of the main action buttons. Its colours are fixed for both themes, so applyColors has
// nothing to do for these buttons.
void styleFilled(QPushButton *button)
{
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 10px; padding: 6px 14px;"
        " font-weight: 600; }"
        "QPushButton:disabled { background: rgba(20, 184, 166, 0.45); color: rgba(255, 255, 255, 0.8); }"
        "QPushButton:focus { border: 2px solid #0F766E; }"));
}

// The chat button of a linked buddy with its unread count in a badge.
class ChatBadgeButton : public IconButton
{
public:
    // The count is fixed for the life of the button. A new number comes with a new button, as
    // fillBody builds the rows again when the state has changed.
    ChatBadgeButton(qint64 unread, QWidget *parent, char16_t icon = MaterialIcon::chatBubbleOutline,
        const QString &badgeKey = QStringLiteral("buddy-chat-badge"))
        : IconButton(icon, 8, parent)
        , m_badge(new QLabel(this))
    {
        m_badge->setObjectName(badgeKey);
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setText(QString::number(unread));
        QFont font = m_badge->font();
        font.setPixelSize(10);
        font.setBold(true);
        m_badge->setFont(font);
        m_badge->setStyleSheet(
            QStringLiteral("QLabel { background: #D32F2F; color: white; border-radius: 8px; padding: 0 4px; }"));
        m_badge->setMinimumSize(16, 16);
        // No layout manages the badge, so it has to take its size from its text here: at least 16
        // by 16, wider for a long number.
        m_badge->adjustSize();
        m_badge->setVisible(unread > 0);
        // The badge lies on top of the button, so the pointer has to pass through it to the button
        // below.
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        IconButton::resizeEvent(event);
        // Keeps the badge in the top right corner, 2 pixels from either edge: in a button 40 wide,
        // a badge of 16 stands at x = 22.
        m_badge->move(width() - m_badge->width() - 2, 2);
    }

private:
    QLabel *m_badge;
};

// A label that shows one line, cut with an ellipsis.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(QString text, QWidget *parent)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        // The minimum of 1 and the Ignored policy let the layout give the label whatever width is
        // left. With the usual size hint a long message would ask for its full width and push the
        // row apart.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The spoken name and the tooltip carry the whole text, as the visible line may be cut.
        setAccessibleName(m_full);
        setToolTip(m_full);
        QLabel::setText(m_full);
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the full text and not from the line in sight, so a label that grows wider gets
        // its words back. Line breaks become blanks first: a message with "See you" on one line
        // and "at 9" on the next reads "See you at 9".
        QString line = m_full;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QLabel::setText(fontMetrics().elidedText(line, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

// A conversation of the chat tab: the whole row opens it, also while busy.
class ChatSummaryRow : public QAbstractButton
{
public:
    explicit ChatSummaryRow(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setAttribute(Qt::WA_Hover); // repainted as the pointer comes and goes
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest the row paints nothing itself and its children show the content. The pointer, a
        // press or the keyboard focus adds a teal layer behind them.
        if (!underMouse() && !isDown() && !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor layer = kTeal;
        // A press is twice as strong as hover or focus, 0.2 against 0.1, and decides when several
        // of them hold.
        layer.setAlphaF(isDown() ? 0.2 : 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }
};

// A chat summary stands for a personal-data share rather than a conversation.
bool isShareRow(const ChatSummary &chat)
{
    // A filled disclosure id is enough by itself: a summary of some other kind with the disclosure
    // id "d7" counts as a share. With neither of the two kinds and an unset or empty id it is a
    // conversation.
    return chat.kind == QLatin1String("certification_share") || chat.kind == QLatin1String("medical_share")
        || (chat.disclosureId && !chat.disclosureId->isEmpty());
}

// The link id names the row if there is one. Otherwise the disclosure id does, or the peer's user
// id when no disclosure id is set: no link and the disclosure "d7" give "chat-share-row-d7".
QString chatRowKey(const ChatSummary &chat)
{
    if (!chat.linkId.isEmpty())
        return QStringLiteral("buddy-chat-row-") + chat.linkId;
    return QStringLiteral("chat-share-row-") + chat.disclosureId.value_or(chat.peerUserId);
}

// "Dive 12", or the word alone for a dive without number.
QString diveNumberTitle(std::optional<qint64> number)
{
    // An unset number goes in as an empty text, and trimming takes off the blank that this leaves
    // at the edge.
    return UiCopy::t("diveNumberLabel", {{"number", number ? QString::number(*number) : QString()}}).trimmed();
}

} // namespace

// Builds the lasting widgets once; later changes replace the body of the list. The state is a
// child of the page and dies with it, which is why callbacks hold it by QPointer. The order
// counts: tabs and invite block must exist before the first rebuild, and the signals must be
// connected before the first load starts, or its early changes would not reach the page.
BuddiesPage::BuddiesPage(HttpKestrovaneApi &api, Session session, int initialTab, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_state(new BuddiesState(api, std::move(session), initialTab, this))
{
    setObjectName(QStringLiteral("buddies-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 8, 0);
    auto *headings = new QVBoxLayout;
    headings->setSpacing(2);
    m_title = buddyLabel(QStringLiteral("buddies-title"), 20, 700, this);
    m_subtitle = buddyLabel(QStringLiteral("buddies-subtitle"), 12, 400, this);
    headings->addWidget(m_title);
    headings->addWidget(m_subtitle);
    header->addLayout(headings, 1);
    header->addWidget(new VelkoSheetCloseButton(QStringLiteral("buddies-close"), {}, this), 0, Qt::AlignTop);
    outer->addLayout(header);

    // The segments scroll sideways when they do not fit.
    auto *tabScroll = new QScrollArea(this);
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setWidgetResizable(true);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabScroll->viewport()->setAutoFillBackground(false);
    m_tabs = new QWidget;
    m_tabs->setObjectName(QStringLiteral("buddies-tabs"));
    m_tabs->setAccessibleName(QStringLiteral("buddies-tabs"));
    m_tabs->setAutoFillBackground(false);
    m_tabGroup = new QButtonGroup(this);
    m_tabGroup->setExclusive(true);
    buildTabs();
    tabScroll->setWidget(m_tabs);
    // The height is taken from the finished tab row, so buildTabs has to run before this. The
    // width stays free for scrolling sideways.
    tabScroll->setFixedHeight(m_tabs->sizeHint().height() + 4);
    outer->addWidget(tabScroll);

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(16, 0, 16, 0);
    m_error = buddyLabel(QStringLiteral("buddies-error"), 13, 400, this);
    m_notice = buddyLabel(QStringLiteral("buddies-notice"), 13, 400, this);
    lines->addWidget(m_error);
    lines->addWidget(m_notice);
    outer->addLayout(lines);

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("buddies-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_list, 1);

    // The invite block of the link tab.
    m_inviteBlock = new QWidget(this);
    // Made once and kept over rebuilds, so a half typed address survives a reload. addLinkSection
    // borrows the block for the link tab.
    m_inviteBlock->setObjectName(QStringLiteral("buddy-invite-block"));
    auto *inviteColumn = new QVBoxLayout(m_inviteBlock);
    inviteColumn->setContentsMargins(0, 0, 0, 0);
    inviteColumn->setSpacing(0);
    m_inviteHeading = buddyLabel(QStringLiteral("buddy-invite-heading"), 15, 700, m_inviteBlock);
    m_inviteText = buddyLabel(QStringLiteral("buddy-invite-text"), 12, 400, m_inviteBlock);
    m_showQr = new QPushButton(m_inviteBlock);
    m_showQr->setObjectName(QStringLiteral("buddy-show-qr"));
    m_showQr->setIcon(buddyGlyphIcon(MaterialIcon::qrCode, 18, Qt::white));
    m_showQr->setCursor(Qt::PointingHandCursor);
    styleFilled(m_showQr);
    connect(m_showQr, &QPushButton::clicked, this, [this] { showQr(); });
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_email = new QLineEdit(m_inviteBlock);
    m_email->setObjectName(QStringLiteral("buddy-invite-email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(m_email, &QLineEdit::returnPressed, this, [this] { invite(); });
    m_inviteSend = new QPushButton(m_inviteBlock);
    m_inviteSend->setObjectName(QStringLiteral("buddy-invite-send"));
    m_inviteSend->setCursor(Qt::PointingHandCursor);
    styleFilled(m_inviteSend);
    connect(m_inviteSend, &QPushButton::clicked, this, [this] { invite(); });
    row->addWidget(m_email, 1);
    row->addWidget(m_inviteSend);
    inviteColumn->addWidget(m_inviteHeading);
    inviteColumn->addSpacing(6);
    inviteColumn->addWidget(m_inviteText);
    inviteColumn->addSpacing(8);
    inviteColumn->addWidget(m_showQr, 0, Qt::AlignLeft);
    inviteColumn->addSpacing(12);
    inviteColumn->addLayout(row);
    inviteColumn->addSpacing(20);
    // Stays hidden until addLinkSection puts it into a body. On the other tabs it remains a hidden
    // child of the page.
    m_inviteBlock->hide();

    connect(m_state, &BuddiesState::changed, this, &BuddiesPage::rebuild);
    // The click leaves the address in the field; it is this signal that empties it.
    connect(m_state, &BuddiesState::inviteSent, m_email, &QLineEdit::clear);

    // Puts the words on the lasting widgets, which rebuild does not do. The rebuild after it gives
    // the list a body before there is data.
    retranslate();
    rebuild();
    // The sheet opens busy, with the spinner, while the first load runs.
    [[maybe_unused]] QCoro::Task<void> loading = m_state->reload();
}

QSize BuddiesPage::sizeHint() const
{
    // As tall as the sheet lets it be.
    return {560, 2000};
}

void BuddiesPage::paintEvent(QPaintEvent *)
{
    paintSheetBody(this);
}

void BuddiesPage::changeEvent(QEvent *event)
{
    // A language change needs both steps: retranslate reaches the lasting widgets, and rebuild
    // makes the rows anew with their words in the new language.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuild();
    } else if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

void BuddiesPage::retranslate()
{
    m_title->setText(UiCopy::t("buddies"));
    m_subtitle->setText(UiCopy::t("inviteChatShare"));
    // In the order of the keys in buildTabs, by tab index. The loop goes by the buttons that
    // exist: with three of them it ends at "share", and "groupsTab" goes unused.
    const char *labels[] = {"link", "chat", "share", "groupsTab"};
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        m_tabButtons[i]->setText(UiCopy::t(labels[i]));
        m_tabButtons[i]->setAccessibleName(m_tabButtons[i]->text());
    }
    m_inviteHeading->setText(UiCopy::t("inviteDiver"));
    m_inviteText->setText(UiCopy::t("knowSomeoneOnBoat"));
    m_showQr->setText(UiCopy::t("buddyShowQr"));
    m_showQr->setAccessibleName(m_showQr->text());
    m_email->setPlaceholderText(UiCopy::t("accountEmail"));
    m_email->setAccessibleName(UiCopy::t("accountEmail"));
    m_inviteSend->setText(UiCopy::t("invite"));
    m_inviteSend->setAccessibleName(m_inviteSend->text());
}

void BuddiesPage::buildTabs()
{
    auto *row = new QHBoxLayout(m_tabs);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    // The session's groups value decides how far the tabs go. A highest tab of 2 gives three
    // buttons, for link, chat and share; the four keys below allow a highest tab of 3 and no more.
    const int count = BuddiesState::highestTab(m_state->session().groups) + 1;
    const QStringList keys
        = {QStringLiteral("link"), QStringLiteral("chat"), QStringLiteral("share"), QStringLiteral("groups")};
    for (int i = 0; i < count; ++i) {
        auto *button = new QPushButton(m_tabs);
        button->setObjectName(QStringLiteral("buddies-tab-") + keys[i]);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        if (i == BuddiesState::Groups)
            button->setIcon(buddyGlyphIcon(MaterialIcon::groups, 16, kTeal));
        // The first and the last button round their outer corners, so the row reads as one bar.
        // With three tabs these are the indexes 0 and 2, and index 1 stays square.
        const QString corner = i == 0 ? QStringLiteral("border-top-left-radius: 16px; border-bottom-left-radius: 16px;")
            : i == count - 1 ? QStringLiteral("border-top-right-radius: 16px; border-bottom-right-radius: 16px;")
                             : QString();
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 12px; border: 1px solid rgba(128,128,128,0.5);"
                                             " background: transparent; %1 }"
                                             "QPushButton:checked { background: rgba(20,184,166,0.22); }")
                                  .arg(corner));
        // The index serves as the id in the group and, through that, as the argument of setTab.
        // The keys, the labels in retranslate and the tab values of BuddiesState therefore have to
        // keep the same order.
        m_tabGroup->addButton(button, i);
        m_tabButtons.append(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    // Checked by a click, a key or a screen reader's toggle: the tab opens.
    connect(m_tabGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // The group is exclusive, so a switch reports twice: once for the button that is let go,
        // which is skipped, and once for the new one. rebuild lands here too when it checks a
        // button, so setTab can be called with the tab that is already current.
        if (checked)
            m_state->setTab(id);
    });
}

void BuddiesPage::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_subtitle, surfaces.mutedInk);
    setTextColor(m_error, errorColour(surfaces));
    setTextColor(m_notice, kTeal);
    setTextColor(m_inviteHeading, surfaces.ink);
    setTextColor(m_inviteText, surfaces.mutedInk);
    for (QPushButton *button : std::as_const(m_tabButtons)) {
        // The tabs' style sheet names no text colour, so the palette decides it and has to follow
        // the theme.
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, surfaces.ink);
        button->setPalette(palette);
    }
    const QString accent = surfaces.accent.name();
    // Looked up by name because the button is made again with the share tab's body. This must
    // therefore run after fillBody has put the new body into the list. The old body has been taken
    // out from under the page by then, so its button is not found. On the other tabs the loop has
    // nothing to do.
    for (QPushButton *button : findChildren<QPushButton *>(QStringLiteral("share-all-dives"))) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(20,184,166,0.2); color: %1; border: none;"
                                             " border-radius: 10px; padding: 6px 14px; font-weight: 600; }"
                                             "QPushButton:disabled { color: rgba(128,128,128,0.8); }"
                                             "QPushButton:focus { border: 2px solid %1; }")
                                  .arg(accent));
    }
}

void BuddiesPage::rebuild()
{
    const BuddiesState &state = *m_state;
    // A tab without a button, such as groups when the row was built without it, leaves the checks
    // as they are. setChecked marks the button before it signals, so if setTab leads back into
    // rebuild, the inner pass finds the button checked and no further signal follows.
    if (QAbstractButton *current = m_tabGroup->button(state.tab()))
        current->setChecked(true);
    setShown(m_error, state.error());
    setShown(m_notice, state.notice());
    fillBody();
    applyColors();
    // The sheet around the page measures it again, now that it sits in the window.
    updateGeometry();
}

// The first rebuild runs in the constructor, before the page has its place in a window, so the
// layout is told once more when the page appears.
void BuddiesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateGeometry();
}

// Builds a whole new body for the current tab and swaps it in. As this happens on each rebuild,
// nothing that has to last may be kept in a row: picks belong in the state, and the typed address
// in the invite block.
void BuddiesPage::fillBody()
{
    // The invite block survives: it leaves the old body before that goes.
    m_inviteBlock->setParent(this);
    m_inviteBlock->hide();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("buddies-list-body"));
    body->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 8, 16, 24);
    rows->setSpacing(0);
    const BuddiesState &state = *m_state;
    // The first load: a spinner until links or shares are there. The list
    // itself stays, so the sheet keeps its height.
    const bool firstLoad = state.busy() && state.links().isEmpty() && state.shares().isEmpty();
    if (firstLoad) {
        auto *spinner = new BusySpinner(28, 2, kTeal, body);
        spinner->setObjectName(QStringLiteral("buddies-busy"));
        // Together with the stretch added after the switch, this holds the spinner in the middle
        // of the list.
        rows->addStretch(1);
        rows->addWidget(spinner, 0, Qt::AlignCenter);
    }
    // No case matches -1, so the first load shows the spinner alone. It also differs from the real
    // tab numbers, so the list starts at the top once the rows arrive.
    const int tab = firstLoad ? -1 : m_state->tab();
    switch (tab) {
    case BuddiesState::Link:
        addLinkSection(rows);
        break;
    case BuddiesState::Groups:
        if (ShellDestinations *destinations = ShellDestinations::of(this)) {
            // The overview gets a weak pointer for its callback, as it may report a change when
            // this page has already gone. Captured by value, the pointer also outlives this
            // method.
            QPointer<BuddiesState> state(m_state);
            GroupsOverviewRequest request{.groups = m_state->groups(),
                .acceptedLinks = m_state->accepted(),
                .busy = m_state->busy(),
                .onChanged = [state] { return reloadBuddies(state); },
                .compact = false,
                .fadeTop = 52};
            rows->addWidget(destinations->createGroupsOverview(m_api, m_state->session(), std::move(request)));
        }
        break;
    case BuddiesState::Chat:
        addChatSection(rows);
        break;
    case BuddiesState::Share:
        addShareSection(rows);
        break;
    default:
        break;
    }
    rows->addStretch(1);
    // A reload of the tab in sight keeps the list where the diver left it:
    // after stopping a share far down, the next one is still in reach.
    if (tab != m_listTab)
        m_listOffset = 0;
    else if (!m_offsetPending)
        m_listOffset = m_list->verticalScrollBar()->value();
    // takeWidget hands the old body back alive. setWidget alone would delete it on the spot,
    // possibly together with the button whose click led here.
    QWidget *old = m_list->takeWidget();
    m_list->setWidget(body);
    m_listBody = body;
    m_listTab = tab;
    // The bar of a body that is not laid out yet does not tell where the diver was. With the list
    // at 300 and two rebuilds in a row, the first stores 300 and starts a timer; the second sees
    // the pending flag, leaves the bar unread and keeps 300. If the tab changes in between, the
    // offset becomes 0 and the timer applies that.
    if (m_listOffset > 0 && !m_offsetPending) {
        // The new rows have their heights once they are laid out.
        m_offsetPending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared first, so that the next rebuild reads the bar again. The bar keeps the value
            // within its range: if the list has become shorter than the stored offset, it ends up
            // at the bottom.
            m_offsetPending = false;
            m_list->verticalScrollBar()->setValue(m_listOffset);
        });
    }
    // The rows may be in the middle of a click of theirs.
    if (old)
        old->deleteLater();
}

// Returns the button without a parent. The caller has to pass it on to linkRow or sharedRow, which
// take it into their row; left out of a row it would have no owner.
QPushButton *BuddiesPage::textButton(const QString &key, const QString &text, bool enabled)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(enabled);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #14B8A6; border: none; padding: 6px 8px;"
                                         " font-weight: 600; background: transparent; }"
                                         "QPushButton:disabled { color: rgba(128, 128, 128, 0.8); }"
                                         "QPushButton:focus { border: 1px solid #14B8A6; border-radius: 6px; }"));
    return button;
}

// One person's row, shared by the three lists of the link tab. The trailing widgets arrive without
// a parent; the row adopts them and lines them up in the order of the list. Colours are fixed
// while the row is built.
QWidget *BuddiesPage::linkRow(const BuddyLinkItem &link, const QString &key, const QString &subtitle,
    bool mutedSubtitle, QList<QWidget *> trailing)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    auto *avatar = new PersonAvatar(link.peerDisplayName, 18, link.avatarBytes.value_or(QByteArray()), row);
    layout->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = buddyLabel(QStringLiteral("buddy-link-name-") + link.id, 14, 500, row);
    title->setText(link.peerDisplayName);
    setTextColor(title, surfaces.ink);
    QLabel *sub = buddyLabel(QStringLiteral("buddy-link-subtitle-") + link.id, 12, 400, row);
    sub->setText(subtitle);
    setTextColor(sub, mutedSubtitle ? surfaces.mutedInk : surfaces.ink);
    texts->addWidget(title);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    for (QWidget *widget : trailing) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    row->setAccessibleName(link.peerDisplayName);
    return row;
}

// The order is the invite block, requests to answer, invitations sent, and linked divers. The two
// middle parts drop out with their headings when they are empty. The last heading stays, followed
// by the privacy text when nobody is linked.
void BuddiesPage::addLinkSection(QVBoxLayout *rows)
{
    const BuddiesState &state = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool busy = state.busy();
    // The block outlives the rebuilds, so its buttons are brought up to date here. The QR button
    // needs a verified email as well as an idle state; the invite button needs the idle state
    // alone.
    m_showQr->setEnabled(!busy && state.session().emailVerified);
    m_inviteSend->setEnabled(!busy);
    rows->addWidget(m_inviteBlock);
    // fillBody has hidden the block, so it has to be shown again once it sits in the new body.
    m_inviteBlock->show();

    const auto heading = [&](const QString &key, const QString &text) {
        QLabel *label = buddyLabel(key, 15, 700, nullptr);
        label->setText(text);
        setTextColor(label, surfaces.ink);
        rows->addWidget(label);
    };

    const QList<BuddyLinkItem> inbound = state.inbound();
    if (!inbound.isEmpty()) {
        heading(QStringLiteral("buddy-inbound-heading"), UiCopy::t("buddyToAccept"));
        for (const BuddyLinkItem &link : inbound) {
            QPushButton *accept = textButton(QStringLiteral("buddy-accept-") + link.id, UiCopy::t("accept"), !busy);
            // The link is captured by value, because the local list is gone by the time of the
            // click. The same holds for the other handlers in this method.
            connect(accept, &QPushButton::clicked, this, [this, link] { runAccept(link); });
            QPushButton *reject
                = textButton(QStringLiteral("buddy-reject-") + link.id, UiCopy::t("buddyReject"), !busy);
            connect(reject, &QPushButton::clicked, this, [this, link] { runReject(link); });
            rows->addWidget(linkRow(link, QStringLiteral("buddy-inbound-") + link.id,
                link.peerEmailMasked.value_or(UiCopy::t("invitation")), true, {accept, reject}));
        }
        rows->addSpacing(12);
    }

    const QList<BuddyLinkItem> outbound = state.outbound();
    if (!outbound.isEmpty()) {
        heading(QStringLiteral("buddy-sent-heading"), UiCopy::t("sent"));
        for (const BuddyLinkItem &link : outbound) {
            QPushButton *revoke
                = textButton(QStringLiteral("buddy-invite-revoke-") + link.id, UiCopy::t("revoke"), !busy);
            // Withdrawing an invitation asks first, whereas accept and reject go out with the
            // click.
            connect(revoke, &QPushButton::clicked, this, [this, link] { withdraw(link); });
            rows->addWidget(linkRow(link, QString(), UiCopy::t("waitingAccept"), false, {revoke}));
        }
        rows->addSpacing(12);
    }

    heading(QStringLiteral("buddy-linked-heading"), UiCopy::t("accountLinked"));
    const QList<BuddyLinkItem> accepted = state.accepted();
    if (accepted.isEmpty()) {
        QLabel *privacy = buddyLabel(QStringLiteral("buddy-empty-privacy"), 13, 400, nullptr);
        privacy->setText(UiCopy::t("noLinkedDivers") + QStringLiteral("\n\n") + UiCopy::t("nameNotALink")
            + QLatin1Char(' ') + UiCopy::t("privacyUntilLinked") + QLatin1Char(' ') + UiCopy::t("platformVisibleAll"));
        privacy->setContentsMargins(0, 8, 0, 0);
        setTextColor(privacy, surfaces.mutedInk);
        rows->addWidget(privacy);
        return;
    }
    for (const BuddyLinkItem &link : accepted) {
        auto *chat = new ChatBadgeButton(state.unreadFor(link.id), nullptr);
        chat->setObjectName(QStringLiteral("buddy-chat-") + link.id);
        chat->setToolTip(UiCopy::t("chat"));
        chat->setAccessibleName(UiCopy::t("chat"));
        // The chat opens while busy too.
        connect(chat, &QAbstractButton::clicked, this, [this, link] { openChat(link); });
        QPushButton *unlinkButton = textButton(QStringLiteral("buddy-unlink-") + link.id, UiCopy::t("unlink"), !busy);
        connect(unlinkButton, &QPushButton::clicked, this, [this, link] { unlink(link); });
        rows->addWidget(linkRow(link, QStringLiteral("buddy-accepted-") + link.id,
            link.peerEmailMasked.value_or(QString()), true, {chat, unlinkButton}));
    }
}

// Sets text, spoken name and theme ink in one go. The label has no parent yet; adding it to the
// layout of the rows gives it one.
QLabel *BuddiesPage::sectionText(const QString &key, const QString &text, int pixelSize, int weight, bool muted)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    QLabel *label = buddyLabel(key, pixelSize, weight, nullptr);
    label->setText(text);
    label->setAccessibleName(text);
    setTextColor(label, muted ? surfaces.mutedInk : surfaces.ink);
    return label;
}

void BuddiesPage::addChatSection(QVBoxLayout *rows)
{
    const BuddiesState &state = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // An empty inbox shows two paragraphs of explanation in place of the heading and the rows.
    if (state.chats().isEmpty()) {
        QLabel *empty = sectionText(QStringLiteral("chat-inbox-empty"),
            UiCopy::t("noChatsOrShares") + QStringLiteral("\n\n") + UiCopy::t("certsIncoming") + QLatin1Char(' ')
                + UiCopy::t("personalStaysYours"),
            13, 400, true);
        empty->setContentsMargins(0, 8, 0, 0);
        rows->addWidget(empty);
        return;
    }
    rows->addWidget(sectionText(QStringLiteral("chat-inbox-heading"), UiCopy::t("messages"), 15, 700, false));
    rows->addSpacing(4);
    rows->addWidget(sectionText(QStringLiteral("chat-inbox-text"), UiCopy::t("chatsWithLinked"), 12, 400, true));
    rows->addSpacing(8);
    for (const ChatSummary &chat : state.chats()) {
        const bool share = isShareRow(chat);
        auto *row = new ChatSummaryRow;
        row->setObjectName(chatRowKey(chat));
        row->setCursor(Qt::PointingHandCursor);
        row->setAccessibleName(chat.peerDisplayName);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(12);
        auto *avatar = new PersonAvatar(chat.peerDisplayName, 18, chat.avatarBytes.value_or(QByteArray()), row);
        layout->addWidget(avatar);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = buddyLabel(QStringLiteral("chat-row-title"), 14, 500, row);
        title->setText(chat.peerDisplayName);
        setTextColor(title, surfaces.ink);
        // The last message is shown if there is one. Without it a word stands for the type of row,
        // from the key "certsShared" for a share and "chat" for a conversation.
        const QString subtitle = chat.lastBody.value_or(UiCopy::t(share ? "certsShared" : "chat"));
        // One cut line rather than a wrapping label, as a long last message would otherwise
        // stretch its row over many lines.
        auto *sub = new ElidedLabel(subtitle, row);
        sub->setObjectName(QStringLiteral("chat-row-subtitle"));
        QFont font = sub->font();
        font.setPixelSize(12);
        sub->setFont(font);
        setTextColor(sub, surfaces.mutedInk);
        texts->addWidget(title);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        // Here the badge button is a picture and not a control. It takes no focus and lets the
        // pointer through, so the Tab key and clicks meet the row as one target. A share gets the
        // verified glyph, a conversation the bubble.
        auto *icon = new ChatBadgeButton(chat.unread, row,
            share ? MaterialIcon::verified : MaterialIcon::chatBubbleOutline, QStringLiteral("chat-row-badge"));
        icon->setObjectName(QStringLiteral("chat-row-icon"));
        icon->setAccessibleName(subtitle);
        icon->setFocusPolicy(Qt::NoFocus);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(icon);
        // Has to run after the last child is in place, as a widget added later would not be
        // covered. findChildren searches all levels, so the badge inside the icon button is
        // included.
        for (QWidget *child : row->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(row, &QAbstractButton::clicked, this, [this, chat] { openChatSummary(chat); });
        rows->addWidget(row);
    }
}

// The upper half picks buddies, dives and sites and sends them; the lower half lists what is
// shared now, with stop buttons. Ticks go into the state at once and are sent by one of the share
// buttons. Without an accepted link a hint is the whole tab.
void BuddiesPage::addShareSection(QVBoxLayout *rows)
{
    BuddiesState &state = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool busy = state.busy();
    const QList<BuddyLinkItem> accepted = state.accepted();
    if (accepted.isEmpty()) {
        rows->addWidget(
            sectionText(QStringLiteral("share-link-first"), UiCopy::t("linkFirstThenShare"), 13, 400, true));
        return;
    }
    // The handlers below get a copy of this weak pointer and test it before use, so they do not
    // rely on the state being alive.
    QPointer<BuddiesState> guard(m_state);
    rows->addWidget(sectionText(QStringLiteral("share-who-heading"), UiCopy::t("whoWith"), 15, 700, false));
    rows->addSpacing(6);
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("share-buddies"));
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const BuddyLinkItem &link : accepted) {
        auto *chip = new QPushButton(plainButtonText(link.peerDisplayName), chips);
        chip->setObjectName(QStringLiteral("share-buddy-") + link.peerUserId);
        chip->setAccessibleName(link.peerDisplayName);
        chip->setCheckable(true);
        // The chip is new on each rebuild, so its tick is read back from the state. This happens
        // before the handler is connected, so restoring a tick does not write to the picks.
        chip->setChecked(state.pickedBuddies().contains(link.peerUserId));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { padding: 6px 12px; border: 1px solid rgba(128,128,128,0.5); border-radius: 8px;"
            " background: transparent; }"
            "QPushButton:checked { background: rgba(20,184,166,0.22); border-color: #14B8A6; }"));
        QPalette palette = chip->palette();
        palette.setColor(QPalette::ButtonText, surfaces.ink);
        chip->setPalette(palette);
        // Buddies are picked by the peer's user id and not by the link id, so the two must not be
        // mixed in this list.
        const QString id = link.peerUserId;
        connect(chip, &QPushButton::toggled, this, [guard, id](bool on) {
            if (!guard)
                return;
            // This is a reference into the state. The pick is stored without a signal and so
            // without a rebuild, and the chip under the pointer stays in place.
            QStringList &picked = guard->pickedBuddies();
            // Removing first in either case keeps an id from being listed twice: with a and b
            // picked, ticking b again still gives a and b, and unticking it leaves a.
            picked.removeAll(id);
            if (on)
                picked.append(id);
        });
        flow->addWidget(chip);
    }
    rows->addWidget(chips);
    rows->addSpacing(16);
    rows->addWidget(sectionText(QStringLiteral("share-what-heading"), UiCopy::t("whatShare"), 15, 700, false));
    rows->addSpacing(6);
    auto *all = new QPushButton(UiCopy::t("shareAllDivesWithSel"));
    all->setObjectName(QStringLiteral("share-all-dives"));
    all->setAccessibleName(all->text());
    all->setEnabled(!busy);
    all->setCursor(Qt::PointingHandCursor);
    // Its ink follows the theme (applyColors): the light theme's dark teal
    // is nearly lost on the dark sheet.
    connect(all, &QPushButton::clicked, this, [guard] {
        // This handler passes true to share and the one of the selection button below passes
        // false. That flag is the whole difference between them.
        if (guard) [[maybe_unused]]
            QCoro::Task<void> sharing = guard->share(true);
    });
    rows->addWidget(all, 0, Qt::AlignLeft);
    rows->addSpacing(12);
    rows->addWidget(sectionText(QStringLiteral("share-dives-heading"), UiCopy::t("specificDives"), 12, 400, true));

    // Builds a check box with a second line, for dives and sites alike. The argument set points to
    // the state's accessor for the list that the tick belongs to, pickedDives or pickedSites, so
    // that one handler serves both. As with the chips, the tick is restored before the handler is
    // connected.
    const auto tickRow = [&](const QString &key, const QString &title, const QString &subtitle, bool ticked,
                             QStringList &(BuddiesState::*set)(), const QString &id) {
        auto *row = new QWidget;
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(0);
        auto *box = new RowCheckBox(plainButtonText(title), row);
        box->setObjectName(key);
        box->setAccessibleName(title);
        box->setChecked(ticked);
        box->setCursor(Qt::PointingHandCursor);
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, surfaces.ink);
        box->setPalette(palette);
        QLabel *sub = buddyLabel(key + QStringLiteral("-date"), 11, 400, row);
        sub->setText(subtitle);
        sub->setContentsMargins(26, 0, 0, 0);
        setTextColor(sub, surfaces.mutedInk);
        connect(box, &QCheckBox::toggled, this, [guard, set, id](bool on) {
            if (!guard)
                return;
            // The accessor is called at the moment of the click, through the guard. No reference
            // into the state is held between clicks.
            QStringList &picked = ((*guard).*set)();
            picked.removeAll(id);
            if (on)
                picked.append(id);
        });
        layout->addWidget(box);
        layout->addWidget(sub);
        rows->addWidget(row);
    };
    const QList<DiveListItem> &dives = state.dives();
    // Limits the tab to 40 boxes, taken from the front of the state's list: of 55 dives, the
    // indexes 0 to 39 get one. The type is spelled out for min because size() and the literal
    // differ in type.
    for (qsizetype i = 0; i < std::min<qsizetype>(dives.size(), 40); ++i) {
        const DiveListItem &dive = dives[i];
        // A site name made up of blanks counts as missing, and the number title steps in. A real
        // name is shown as stored, without trimming.
        const QString title
            = dive.siteName && !dive.siteName->trimmed().isEmpty() ? *dive.siteName : diveNumberTitle(dive.number);
        tickRow(QStringLiteral("share-dive-") + dive.id, title, formatDate(dive.startedAt.toLocalTime()),
            state.pickedDives().contains(dive.id), &BuddiesState::pickedDives, dive.id);
    }
    QList<UserSite> busySites;
    for (const UserSite &site : state.sites()) {
        // A site box stands for several dives at once, so it starts at two: of sites with 1, 2 and
        // 5 dives, the last two are offered.
        if (site.diveCount > 1)
            busySites.append(site);
    }
    // Tested after the filter, so the heading does not stand over an empty list when the sites
    // have one dive at most.
    if (!busySites.isEmpty()) {
        rows->addSpacing(8);
        rows->addWidget(
            sectionText(QStringLiteral("share-sites-heading"), UiCopy::t("sitesAllYourDives"), 12, 400, true));
        for (const UserSite &site : busySites)
            tickRow(QStringLiteral("share-site-") + site.id, site.name,
                QString::number(site.diveCount) + QLatin1Char(' ') + UiCopy::t("shareDivesWord"),
                state.pickedSites().contains(site.id), &BuddiesState::pickedSites, site.id);
    }
    rows->addSpacing(8);
    auto *selected = new QPushButton(UiCopy::t("shareSelection"));
    selected->setObjectName(QStringLiteral("share-selected"));
    selected->setAccessibleName(selected->text());
    selected->setEnabled(!busy);
    selected->setCursor(Qt::PointingHandCursor);
    styleFilled(selected);
    connect(selected, &QPushButton::clicked, this, [guard] {
        if (guard) [[maybe_unused]]
            QCoro::Task<void> sharing = guard->share(false);
    });
    rows->addWidget(selected, 0, Qt::AlignLeft);
    rows->addSpacing(24);

    rows->addWidget(sectionText(QStringLiteral("share-now-heading"), UiCopy::t("nowShared"), 15, 700, false));
    if (state.shares().isEmpty()) {
        QLabel *nothing = sectionText(QStringLiteral("share-nothing"), UiCopy::t("nothingSharedYet"), 13, 400, true);
        nothing->setContentsMargins(0, 8, 0, 0);
        rows->addWidget(nothing);
        return;
    }
    // Lays out one shared dive or site with its stop button, which comes without a parent and is
    // adopted here. The key names the row and, with a suffix, its two labels.
    const auto sharedRow = [&](const QString &key, const QString &title, const QString &subtitle, QPushButton *stop) {
        auto *row = new QWidget;
        row->setObjectName(key);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel *name = buddyLabel(key + QStringLiteral("-title"), 13, 400, row);
        name->setText(title);
        setTextColor(name, surfaces.ink);
        QLabel *sub = buddyLabel(key + QStringLiteral("-subtitle"), 12, 400, row);
        sub->setText(subtitle);
        setTextColor(sub, surfaces.mutedInk);
        texts->addWidget(name);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        stop->setParent(row);
        layout->addWidget(stop);
        rows->addWidget(row);
    };
    for (const ShareBuddyGroup &group : state.shares()) {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("share-group-") + group.userId);
        auto *layout = new QHBoxLayout(header);
        layout->setContentsMargins(0, 8, 0, 4);
        layout->setSpacing(12);
        layout->addWidget(new PersonAvatar(group.name, 16, {}, header));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel *name = buddyLabel(QStringLiteral("share-group-name-") + group.userId, 14, 600, header);
        name->setText(group.name);
        setTextColor(name, surfaces.ink);
        // Counts the dives of the group and not its sites. The singular word is for exactly 1;
        // both 0 and 2 take "shareDivesWord".
        const qsizetype n = group.dives.size();
        QLabel *count = buddyLabel(QStringLiteral("share-group-count-") + group.userId, 12, 400, header);
        count->setText(QString::number(n) + QLatin1Char(' ') + UiCopy::t(n == 1 ? "shareDiveWord" : "shareDivesWord"));
        setTextColor(count, surfaces.mutedInk);
        texts->addWidget(name);
        texts->addWidget(count);
        layout->addLayout(texts, 1);
        rows->addWidget(header);
        for (const ShareDiveRef &dive : group.dives) {
            // Number and date are both optional. With both the line reads "#12 · " and the date;
            // one of them stands alone without the dot, and with neither the line is empty.
            QStringList parts;
            if (dive.number)
                parts.append(QLatin1Char('#') + QString::number(*dive.number));
            if (dive.startedAt)
                parts.append(formatDate(dive.startedAt->toLocalTime()));
            // The same dive can appear under several buddies, so its id alone would not tell the
            // rows apart. Dive "d1" for user "u2" gives "d1-u2".
            const QString suffix = dive.id + QLatin1Char('-') + group.userId;
            // The stop buttons stay enabled while the state is busy, unlike the two share buttons
            // above.
            QPushButton *stop = textButton(QStringLiteral("unshare-dive-") + suffix, UiCopy::t("stop"), true);
            // Copies for the handler: dive and group refer to entries of the state's list, which
            // need not be there any more when the button is clicked.
            const QString diveId = dive.id;
            const QString userId = group.userId;
            connect(stop, &QPushButton::clicked, this, [guard, diveId, userId] {
                if (guard) [[maybe_unused]]
                    QCoro::Task<void> stopping = guard->stopDive(diveId, userId);
            });
            sharedRow(QStringLiteral("shared-dive-") + suffix,
                dive.siteName && !dive.siteName->trimmed().isEmpty() ? *dive.siteName : diveNumberTitle(dive.number),
                parts.join(QStringLiteral(" · ")), stop);
        }
        for (const ShareSiteRef &site : group.sites) {
            // The same limit as for the site boxes above: a site gets a row of its own from two
            // dives on.
            if (site.diveCount <= 1)
                continue;
            const QString suffix = site.id + QLatin1Char('-') + group.userId;
            QPushButton *stop = textButton(QStringLiteral("unshare-site-") + suffix, UiCopy::t("stop"), true);
            const QString siteId = site.id;
            const QString userId = group.userId;
            // stopSite takes the user first and the site second, the reverse of stopDive's dive
            // and user. Both arguments are strings, so the compiler would not notice a swap.
            connect(stop, &QPushButton::clicked, this, [guard, siteId, userId] {
                if (guard) [[maybe_unused]]
                    QCoro::Task<void> stopping = guard->stopSite(userId, siteId);
            });
            // No blank is put between the copy text and the name or number here, unlike in the
            // count of the group header, so the copy strings themselves decide the spacing.
            sharedRow(QStringLiteral("shared-site-") + suffix, UiCopy::t("shareAllDivesAt") + site.name,
                QString::number(site.diveCount) + UiCopy::t("shareStopAllAtOnce"), stop);
        }
    }
}

// Wraps the api call in an action that still lacks its token. The state's run receives the action,
// together with the text for the diver, and is what supplies the token.
void BuddiesPage::runAccept(const BuddyLinkItem &link)
{
    // The lambda captures this reference by reference, which binds it to the api object itself and
    // not to the local name. It stays valid after the method has returned, as long as the api
    // lives. The page is not captured, so the action does not depend on it.
    HttpKestrovaneApi &api = m_api;
    const QString id = link.id;
    // Letting go of the task does not cancel it: a QCoro task starts at once and runs on by
    // itself. The attribute merely quiets the warning about an unused variable.
    [[maybe_unused]] QCoro::Task<void> running = m_state->run(
        [&api, id](QString token) { return acceptBuddyLink(api, std::move(token), id); }, UiCopy::t("linkAccepted"));
}

// Goes the same way as runAccept, with the rejecting call and its own message.
void BuddiesPage::runReject(const BuddyLinkItem &link)
{
    HttpKestrovaneApi &api = m_api;
    const QString id = link.id;
    [[maybe_unused]] QCoro::Task<void> running = m_state->run(
        [&api, id](QString token) { return rejectBuddyLink(api, std::move(token), id); }, UiCopy::t("inviteDeclined"));
}

// The link is taken by value so that the coroutine owns it. The row and the handler that held it
// may be replaced while the question is open.
QCoro::Task<void> BuddiesPage::withdraw(BuddyLinkItem link)
{
    QPointer<BuddiesPage> self(this);
    const bool yes = co_await confirmWithdrawInvite(this, link.peerDisplayName);
    // The page is tested before the answer. If it is gone, m_api and m_state are gone with it, and
    // a yes must not be acted on.
    if (!self || !yes)
        co_return;
    HttpKestrovaneApi &api = m_api;
    const QString id = link.id;
    BuddiesState::Action action = [&api, id](QString token) { return deleteBuddyLink(api, std::move(token), id); };
    co_await m_state->run(std::move(action), UiCopy::t("inviteRevoked"));
}

// Makes the same api call as withdraw, here for a link that was accepted. The question and the
// message differ, and the guard against a closed page works the same way.
QCoro::Task<void> BuddiesPage::unlink(BuddyLinkItem link)
{
    QPointer<BuddiesPage> self(this);
    const bool yes = co_await confirmUnlinkBuddy(this, link.peerDisplayName);
    if (!self || !yes)
        co_return;
    HttpKestrovaneApi &api = m_api;
    const QString id = link.id;
    BuddiesState::Action action = [&api, id](QString token) { return deleteBuddyLink(api, std::move(token), id); };
    co_await m_state->run(std::move(action), UiCopy::t("linkRemovedShares"));
}

// The address is read before the await and handed over as typed. Nothing of the page is used
// afterwards, so no guard is taken here.
QCoro::Task<void> BuddiesPage::invite()
{
    const QString email = m_email->text();
    co_await m_state->invite(email);
}

// Opens the chat with a linked buddy and reloads once the chat sheet is done, so that the unread
// badges can follow what was read. Where no destinations are found, the click does nothing.
QCoro::Task<void> BuddiesPage::openChat(BuddyLinkItem link)
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations)
        co_return;
    QPointer<BuddiesPage> self(this);
    ChatSheetRequest request{.linkId = link.id,
        .peerName = link.peerDisplayName,
        .peerUserId = link.peerUserId,
        .disclosureId = std::nullopt,
        .peerAvatar = link.avatarBytes,
        .peerAvatarMediaId = link.peerAvatarMediaId};
    co_await destinations->openChatSheet(this, m_api, m_state->session(), std::move(request));
    // The page may have gone while the chat was open, so this test has to come before m_state is
    // used.
    if (!self)
        co_return;
    co_await m_state->reload();
}

QCoro::Task<void> BuddiesPage::openChatSummary(ChatSummary summary)
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations)
        co_return;
    QPointer<BuddiesPage> self(this);
    // From the inbox the link id may be empty, as chatRowKey allows for, so the disclosure id goes
    // along. openChat sends a link id and leaves the disclosure unset.
    ChatSheetRequest request{.linkId = summary.linkId,
        .peerName = summary.peerDisplayName,
        .peerUserId = summary.peerUserId,
        .disclosureId = summary.disclosureId,
        .peerAvatar = summary.avatarBytes,
        .peerAvatarMediaId = summary.peerAvatarMediaId};
    co_await destinations->openChatSheet(this, m_api, m_state->session(), std::move(request));
    if (!self)
        co_return;
    co_await m_state->reload();
}

QCoro::Task<void> BuddiesPage::showQr()
{
    // Repeats the condition of the button at the click, as the button shows how things stood when
    // the link tab was last filled.
    if (m_state->busy() || !m_state->session().emailVerified)
        co_return;
    // The request keeps its default values; this page adds nothing to it.
    JoinQrRequest request;
    co_await showJoinQrSheet(this, m_api, m_state->session(), std::move(request));
}

QCoro::Task<void> showBuddiesSheet(QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab)
{
    // The context is tested before it is used, here and for the window width below. With no
    // context or no host the task ends at once and no sheet opens.
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    if (!host)
        co_return;
    // Building the page already starts its first load, before the host has shown the sheet.
    auto *page = new BuddiesPage(api, std::move(session), initialTab);
    auto *body = new KeyboardSheet(page, std::nullopt, 0.92);
    // Not draggable: it closes by its button, the scrim or Escape.
    const OverlayOptions options = OverlayOptions::sheet(editorSheetWidthLimit(context->window()->width(), 640));
    // The task lasts as long as the host's open call, so a caller that awaits it goes on when that
    // call has finished.
    co_await host->open(body, options);
}

// The same sheet with the chat tab chosen at the start; the other tabs can still be reached from
// there.
QCoro::Task<void> showChatInboxSheet(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    co_await showBuddiesSheet(context, api, std::move(session), BuddiesState::Chat);
}
