/*
 * Builds the sheet where a diver searches for groups, asks to join one or opens one. search, join
 * and openGroup are coroutines started detached from clicks; search and join write their outcome
 * into a few members, and refresh and rebuildRows draw the sheet from those. A search runs at once
 * on opening, and a later one makes the answers of earlier ones void. Since the sheet can close
 * while a request travels, search and join look at a guarded pointer before they touch it again. A
 * successful join closes the sheet.
 */
#include "features/groups/discover_groups_sheet.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/run_detached.h"
#include "features/groups/group_home_page.h"
#include "features/groups/groups_tab.h"
#include "features/groups/state/group_events.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/editor_sheet.h"
#include "widgets/floating_field.h"
#include "widgets/overlay_host.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Plain text, because group names and error messages pass through here and must not be read as
// markup. The key becomes the object name, by which a label can be found.
QLabel *sheetLabel(const QString &key, int px, QFont::Weight weight, QWidget *parent)
{
    auto *out = new QLabel(parent);
    out->setObjectName(key);
    out->setTextFormat(Qt::PlainText);
    out->setWordWrap(true);
    out->setFont(pixelFont(out->font(), px, weight));
    return out;
}

} // namespace

// The api is kept by reference and must outlive the sheet; the session is the sheet's own copy.
DiscoverGroupsSheet::DiscoverGroupsSheet(HttpKestrovaneApi &api, Session session, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("discover-groups-content"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    auto *head = new QVBoxLayout;
    head->setContentsMargins(16, 0, 16, 0);
    head->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    m_title = sheetLabel(QStringLiteral("discover-groups-title"), 20, QFont::ExtraBold, this);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(new VelkoSheetCloseButton(QStringLiteral("discover-groups-close")), 0, Qt::AlignTop);
    head->addLayout(titleRow);
    head->addSpacing(2);
    m_subtitle = sheetLabel(QStringLiteral("discover-groups-sub"), 12, QFont::Normal, this);
    head->addWidget(m_subtitle);
    head->addSpacing(12);
    m_query = new FloatingField(QStringLiteral("group-discover-q"), this);
    head->addWidget(m_query);
    head->addSpacing(8);
    m_searchButton = new QPushButton(this);
    m_searchButton->setObjectName(QStringLiteral("group-discover-search"));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    m_searchButton->setMinimumHeight(40);
    m_searchButton->setFont(pixelFont(m_searchButton->font(), 14, QFont::DemiBold));
    head->addWidget(m_searchButton, 0, Qt::AlignLeft);
    head->addSpacing(8);
    m_errorLabel = sheetLabel(QStringLiteral("group-discover-error"), 13, QFont::Normal, this);
    m_errorLabel->hide();
    head->addWidget(m_errorLabel);
    column->addLayout(head);

    // Spinner and list both have stretch 1 in the column, and refresh shows one of the two, so
    // they take turns in the same space.
    m_spinner = new QWidget(this);
    m_spinner->setObjectName(QStringLiteral("group-discover-spinner"));
    auto *spinColumn = new QVBoxLayout(m_spinner);
    spinColumn->addStretch(1);
    spinColumn->addWidget(new BusySpinner(28, 2, kTeal, m_spinner), 0, Qt::AlignHCenter);
    spinColumn->addStretch(1);
    column->addWidget(m_spinner, 1);

    QScrollArea *scroll = clearScrollArea(Qt::Vertical, this);
    scroll->setObjectName(QStringLiteral("group-discover-scroll"));
    m_list = scroll;
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(16, 8, 16, 24);
    m_rows->setSpacing(4);
    // This stretch stays the last item for good: it holds the rows at the top, and rebuildRows
    // counts on it.
    m_rows->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    connect(m_searchButton, &QPushButton::clicked, this, [this] { runDetached(search()); });
    connect(m_query->edit(), &QLineEdit::returnPressed, this, [this] { runDetached(search()); });
    // Has to come after the widgets are made, as it and refresh write to them. The search after it
    // starts with an empty field and so fills the sheet before anything is typed.
    retranslate();
    runDetached(search());
}

void DiscoverGroupsSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Rows carry translated texts and colours fixed when they were made; they are built anew
        // rather than updated.
        rebuildRows();
    } else if (event->type() == QEvent::PaletteChange) {
        refresh();
        rebuildRows();
    }
    QWidget::changeEvent(event);
}

void DiscoverGroupsSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it joined the window: the theme it shows in is known only now.
    refresh();
    rebuildRows();
}

void DiscoverGroupsSheet::paintEvent(QPaintEvent *)
{
    paintSheetBody(this, 255);
}

void DiscoverGroupsSheet::retranslate()
{
    m_title->setText(UiCopy::t("groupsDiscover"));
    m_subtitle->setText(UiCopy::t("groupsDiscoverSub"));
    m_query->setLabel(UiCopy::t("search"));
    m_searchButton->setText(UiCopy::t("search"));
    m_searchButton->setAccessibleName(m_searchButton->text());
    refresh();
}

// Brings the fixed widgets in line with m_busy, m_error and the theme. It starts nothing and can
// be called as often as wanted; whoever changes one of those members calls it afterwards. The rows
// are left to rebuildRows.
void DiscoverGroupsSheet::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    inkText(m_title, surfaces.ink, InkGround::Transparent);
    inkText(m_subtitle, surfaces.mutedInk, InkGround::Transparent);
    inkText(m_errorLabel, kErrorRed, InkGround::Transparent);
    m_searchButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #14B8A6; border: none;"
                                                 " border-radius: 20px; padding: 0 20px; }"
                                                 "QPushButton:disabled { background: rgba(20, 184, 166, 0.38); }"
                                                 "QPushButton:focus { border: 2px solid %1; }")
                                      .arg(surfaces.ink.name()));
    // The button is off during a search, but Return in the field still starts another; the
    // numbering in search sorts out the answers.
    m_searchButton->setEnabled(!m_busy);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_spinner->setVisible(m_busy);
    m_list->setVisible(!m_busy);
}

void DiscoverGroupsSheet::rebuildRows()
{
    // Stops at one item, the stretch. With three results the rows then go to places 0, 1 and 2,
    // and the stretch ends up at 3.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // deleteLater acts only when control is back in the event loop; hiding takes the old
            // row off the screen before that.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < m_results.size(); ++i)
        m_rows->insertWidget(int(i), row(m_results.at(i)));
}

QWidget *DiscoverGroupsSheet::row(const GroupCard &group)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("group-discover-row-") + group.id);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    auto *mark = new GroupMark(group.name, 36, box);
    mark->setFixedSize(36, 36);
    line->addWidget(mark, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = sheetLabel(QStringLiteral("group-discover-name-") + group.id, 15, QFont::DemiBold, box);
    name->setText(group.name);
    inkText(name, surfaces.ink, InkGround::Transparent);
    texts->addWidget(name);
    QLabel *second = sheetLabel(QStringLiteral("group-discover-line-") + group.id, 12, QFont::Normal, box);
    second->setText(groupDiscoverLine(group));
    inkText(second, surfaces.mutedInk, InkGround::Transparent);
    texts->addWidget(second);
    line->addLayout(texts, 1);
    // A key means there is something to ask for, and the row gets a text button. Null leads to the
    // button that opens the group.
    if (const char *action = groupDiscoverActionKey(group)) {
        auto *joinButton = new QPushButton(UiCopy::t(action), box);
        joinButton->setObjectName(QStringLiteral("group-discover-join-") + group.id);
        // The group's name is added because the buttons of different rows read the same to a
        // screen reader otherwise.
        joinButton->setAccessibleName(joinButton->text() + QStringLiteral(": ") + group.name);
        joinButton->setFlat(true);
        joinButton->setCursor(Qt::PointingHandCursor);
        joinButton->setFont(pixelFont(joinButton->font(), 14, QFont::DemiBold));
        joinButton->setStyleSheet(
            QStringLiteral("QPushButton { color: #14B8A6; border: none; padding: 6px 8px;"
                           " background: transparent; }"
                           "QPushButton:focus { border: 1px solid #14B8A6; border-radius: 6px; }"));
        // The parameter refers to an entry of m_results, which the next search replaces. The click
        // needs a copy of its own.
        const GroupCard card = group;
        // A request already sent waits for the admins: nothing to press.
        const bool waiting = qstrcmp(action, "groupRequested") == 0;
        // Looks at m_joining too, since rows can be rebuilt while a request travels, by a change
        // of language for example; the new button must come up disabled like the one it replaces.
        joinButton->setEnabled(!waiting && !m_joining.contains(group.id));
        if (waiting) {
            joinButton->setCursor(Qt::ArrowCursor);
            joinButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px;"
                                                     " background: transparent; }")
                                          .arg(surfaces.mutedInk.name()));
        }
        connect(joinButton, &QPushButton::clicked, this, [this, card] { runDetached(join(card)); });
        line->addWidget(joinButton, 0, Qt::AlignVCenter);
    } else {
        auto *open = new IconButton(MaterialIcon::openInNew, 8, box);
        open->setObjectName(QStringLiteral("group-discover-open-") + group.id);
        open->setToolTip(UiCopy::t("open"));
        open->setAccessibleName(UiCopy::t("open") + QStringLiteral(": ") + group.name);
        const GroupCard card = group;
        connect(open, &QAbstractButton::clicked, this, [this, card] { runDetached(openGroup(card)); });
        line->addWidget(open, 0, Qt::AlignVCenter);
    }
    return box;
}

QCoro::Task<void> DiscoverGroupsSheet::search()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<DiscoverGroupsSheet> self(this);
    // Say "reef" is sent and then "wreck". If the answer for "reef" comes last, its number is no
    // longer the newest and it is dropped; if it comes first, it is dropped as well and the
    // spinner turns on until "wreck" is answered.
    const quint64 number = m_searches.start();
    m_busy = true;
    m_error.reset();
    refresh();
    HttpKestrovaneApi *api = &m_api;
    // Token and query are copied into the frame, so typing on does not alter a request under way.
    const QString token = *m_session.accessToken;
    const QString query = m_query->edit()->text();
    std::optional<GroupListPage> answer;
    std::optional<QString> failure;
    try {
        answer = co_await api->discoverGroups(token, query);
    } catch (...) {
        // Just noted here: the sheet may be gone, and that has to be tested before a member is
        // written.
        failure = humanizeApiError(std::current_exception());
    }
    // A newer search owns the results and the spinner.
    if (!self || !m_searches.isNewest(number))
        co_return;
    m_busy = false;
    // After a failure m_results keeps the former list, which shows again under the error message.
    if (answer)
        m_results = answer->items;
    else
        m_error = failure;
    refresh();
    rebuildRows();
}

// The group comes by value, because the row and the click handler that held it can be deleted
// during the wait.
QCoro::Task<void> DiscoverGroupsSheet::join(GroupCard group)
{
    // A second click while the first request travels sends nothing.
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || m_joining.contains(group.id))
        co_return;
    QPointer<DiscoverGroupsSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QString groupId = group.id;
    // Entered before the first wait, so it is in force when a second click arrives. The set is
    // kept by group, and other groups can be joined meanwhile.
    m_joining.insert(groupId);
    // Disabling the pressed button would send the focus on to the next one;
    // it comes back after a refusal.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    setJoinEnabled(groupId, false);
    std::optional<QString> failure;
    try {
        co_await api->joinGroup(token, groupId);
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    // Taken out before the button is enabled, so a later rebuild agrees with what is shown.
    m_joining.remove(groupId);
    if (failure) {
        // Enabled first, as a disabled widget does not accept the focus. The name test then keeps
        // the focus where it was if something other than this button held it, and a button deleted
        // by a rebuild leaves the pointer null.
        setJoinEnabled(groupId, true);
        if (focused && focused->objectName() == QStringLiteral("group-discover-join-") + groupId)
            focused->setFocus(Qt::OtherFocusReason);
        m_error = failure;
        refresh();
        co_return;
    }
    // The value true marks a join, where closing the sheet by hand gives none.
    OverlayHost::close(this, true);
}

// Finds the button by its object name and not by a kept pointer, because a rebuild may have
// replaced it since the click.
void DiscoverGroupsSheet::setJoinEnabled(const QString &groupId, bool enabled)
{
    for (QPushButton *button : findChildren<QPushButton *>(QStringLiteral("group-discover-join-") + groupId))
        button->setEnabled(enabled);
}

QCoro::Task<void> DiscoverGroupsSheet::openGroup(GroupCard group)
{
    HttpKestrovaneApi *api = &m_api;
    const Session session = m_session;
    // Read before the move in the next step, which may leave the card's strings empty. Nothing of
    // the sheet is used after the wait, so no guarded pointer is needed here.
    const QString groupId = group.id;
    const std::optional<GroupCard> seed = std::move(group);
    co_await showGroupHomePage(*api, this, groupId, session, seed);
}

QCoro::Task<void> showDiscoverGroupsSheet(HttpKestrovaneApi &api, QWidget *context, Session session)
{
    auto *sheet = new DiscoverGroupsSheet(api, std::move(session));
    QWidget *chrome
        = editorSheetChrome(sheet, QStringLiteral("discover-groups-sheet"), QStringLiteral("discover-groups-panel"));
    // The bool from the sheet is let go: the caller learns that the sheet has closed, not whether
    // a group was joined.
    co_await showEditorBottomSheet<bool>(context, chrome);
}
