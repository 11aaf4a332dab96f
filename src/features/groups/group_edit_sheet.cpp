/*
 * Runs one form in two modes: an empty m_existing means a group is being created, a filled one
 * means it is being edited, and that choice picks the texts, the invitation list and the API call.
 * Visibility, ticks, error and busy state live in members; handlers change them and refresh()
 * writes them back to the widgets. Name and tagline stay in their fields until save() reads them.
 * retranslate() sets the texts and ends in refresh(). save() sends, then either shows the failure
 * or closes the sheet through OverlayHost.
 */
#include "features/groups/group_edit_sheet.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/run_detached.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_save_button.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/editor_sheet.h"
#include "widgets/floating_field.h"
#include "widgets/overlay_host.h"
#include "widgets/plain_button_text.h"
#include "widgets/row_check_box.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// These two strings serve as the visibility value sent to the API and as the tail of the segment
// buttons' object names, for example "group-edit-private".
const QString kPrivate = QStringLiteral("private");
const QString kPublic = QStringLiteral("public");

} // namespace

// m_visibility is initialised from m_existing, not from the parameter, which has been moved from
// by then. This relies on m_existing being declared before m_visibility in the class. The api is
// kept as a reference and must outlive the sheet. Widgets made here without a parent get one when
// they join a layout that sits on a widget.
GroupEditSheet::GroupEditSheet(HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> candidates,
    std::optional<GroupCard> existing, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_candidates(std::move(candidates))
    , m_existing(std::move(existing))
    , m_visibility(m_existing ? m_existing->visibility : kPrivate)
    , m_title(new QLabel(this))
    , m_name(new FloatingField(QStringLiteral("group-name")))
    , m_tagline(new FloatingField(QStringLiteral("group-tagline")))
    , m_private(new QPushButton)
    , m_public(new QPushButton)
    , m_errorLabel(new QLabel)
    , m_submit(new BusySaveButton(QStringLiteral("group-edit-submit")))
{
    setObjectName(QStringLiteral("group-edit-content"));
    if (m_existing) {
        m_name->edit()->setText(m_existing->name);
        m_tagline->edit()->setText(m_existing->tagline);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 16, 0);
    header->setSpacing(8);
    header->addWidget(new VelkoSheetCloseButton(QStringLiteral("group-edit-close")));
    m_title->setObjectName(QStringLiteral("group-edit-title"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::ExtraBold);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    QScrollArea *scroll = clearScrollArea(Qt::Vertical);
    scroll->setObjectName(QStringLiteral("group-edit-scroll"));
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(16, 8, 16, 24);
    list->setSpacing(0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    list->addWidget(m_name);
    list->addSpacing(8);
    list->addWidget(m_tagline);
    list->addSpacing(12);

    // The visibility: one of two segments.
    auto *segments = new QWidget(body);
    segments->setObjectName(QStringLiteral("group-edit-visibility"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto *choice = new QButtonGroup(segments);
    // In an exclusive group a click on the checked segment cannot uncheck it, so the form cannot
    // end up with no visibility chosen.
    choice->setExclusive(true);
    const std::pair<QPushButton *, QString> options[] = {{m_private, kPrivate}, {m_public, kPublic}};
    for (const auto &[button, value] : options) {
        button->setObjectName(QStringLiteral("group-edit-") + value);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        choice->addButton(button);
        segmentRow->addWidget(button, 1);
        // The lambda needs a copy of its own, because options is a local array that is gone by the
        // time a button is clicked.
        const QString chosen = value;
        connect(button, &QPushButton::clicked, this, [this, chosen] { setVisibility(chosen); });
    }
    list->addWidget(segments);
    list->addSpacing(12);

    // In edit mode m_note stays null and m_checks stays empty, which is why retranslate() and
    // refresh() test m_note before using it.
    if (!m_existing) {
        m_note = new QLabel(body);
        m_note->setObjectName(QStringLiteral("group-invite-note"));
        m_note->setTextFormat(Qt::PlainText);
        m_note->setWordWrap(true);
        QFont small = m_note->font();
        small.setPixelSize(12);
        m_note->setFont(small);
        list->addWidget(m_note);
        list->addSpacing(4);
        for (const BuddyLinkItem &candidate : m_candidates) {
            auto *check = new RowCheckBox(plainButtonText(candidate.peerDisplayName), body);
            // The object name also carries the user id: refresh() cuts this prefix off to find out
            // whose box it is. Change the prefix in both places together.
            check->setObjectName(QStringLiteral("group-invite-") + candidate.peerUserId);
            check->setAccessibleName(candidate.peerDisplayName);
            check->setCursor(Qt::PointingHandCursor);
            check->setMinimumHeight(40);
            const QString userId = candidate.peerUserId;
            connect(check, &QCheckBox::toggled, this, [this, userId](bool on) { m_invite.set(userId, on); });
            m_checks.append(check);
            list->addWidget(check);
        }
        list->addSpacing(8);
    }

    m_errorLabel->setParent(body);
    m_errorLabel->setObjectName(QStringLiteral("group-edit-error"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    QFont errorFont = m_errorLabel->font();
    errorFont.setPixelSize(13);
    m_errorLabel->setFont(errorFont);
    inkText(m_errorLabel, kErrorRed);
    m_errorLabel->hide();
    list->addWidget(m_errorLabel);
    list->addSpacing(12);
    m_submit->setParent(body);
    m_submit->setMinimumHeight(44);
    list->addWidget(m_submit);
    list->addStretch(1);

    connect(m_submit, &QPushButton::clicked, this, [this] { runDetached(save()); });
    // Return in the name field reaches save() without passing the button, so the guard against a
    // second send sits in save() itself.
    connect(m_name->edit(), &QLineEdit::returnPressed, this, [this] { runDetached(save()); });
    retranslate();
}

// A language change needs new texts and then the full refresh that retranslate() ends with; a
// palette change needs the colours alone.
void GroupEditSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void GroupEditSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh(); // made before it joined the window: the theme it shows in is known only now
}

void GroupEditSheet::paintEvent(QPaintEvent *)
{
    // The form's rows are clear: the body hides the rows of the screen below.
    paintSheetBody(this);
}

void GroupEditSheet::retranslate()
{
    // Creating uses the same key for the title and the button; editing shows "groupEdit" as the
    // title and "save" on the button.
    const char *action = m_existing ? "save" : "groupCreate";
    m_title->setText(UiCopy::t(m_existing ? "groupEdit" : "groupCreate"));
    m_title->setAccessibleName(m_title->text());
    m_name->setLabel(UiCopy::t("groupName"));
    m_tagline->setLabel(UiCopy::t("groupTagline"));
    m_private->setText(UiCopy::t("groupPrivate"));
    m_private->setAccessibleName(m_private->text());
    m_public->setText(UiCopy::t("groupPublic"));
    m_public->setAccessibleName(m_public->text());
    if (m_note)
        m_note->setText(UiCopy::t("groupInviteLinkedOnly"));
    m_submit->setTexts(UiCopy::t(action), UiCopy::t("busy"));
    m_submit->setAccessibleName(UiCopy::t(action));
    refresh();
}

void GroupEditSheet::setVisibility(const QString &visibility)
{
    m_visibility = visibility;
    refresh();
}

void GroupEditSheet::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    inkText(m_title, surfaces.ink);
    if (m_note)
        inkText(m_note, surfaces.mutedInk);
    for (QCheckBox *check : m_checks) {
        inkText(check, surfaces.ink);
        // The prefix is 13 characters long, so "group-invite-u7" yields "u7".
        const QString userId = check->objectName().mid(int(qstrlen("group-invite-")));
        // Without the blocker a changed box would emit toggled, and its handler would write to
        // m_invite while this loop is still reading from it.
        const QSignalBlocker quiet(check);
        check->setChecked(m_invite.contains(userId));
    }
    // The segments: the chosen one filled in the accent at 18 %, both outlined.
    const QString segment
        = QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; padding: 0 12px; %3 }"
                         "QPushButton:checked { color: %1; background: rgba(20, 184, 166, 0.18); font-weight: 600; }"
                         "QPushButton:focus { border: 2px solid #14B8A6; }");
    // HexArgb keeps the alpha channel, which the plain name() would drop from a translucent
    // colour.
    const QString ink = surfaces.ink.name(QColor::HexArgb);
    const QString border = surfaces.panelBorder.name(QColor::HexArgb);
    m_private->setStyleSheet(
        segment.arg(ink, border, QStringLiteral("border-top-left-radius: 20px; border-bottom-left-radius: 20px;")));
    // The right segment has no left border: the left segment's right edge already draws the line
    // between them.
    m_public->setStyleSheet(segment.arg(ink, border,
        QStringLiteral("border-top-right-radius: 20px; border-bottom-right-radius: 20px; border-left: none;")));
    // Any value other than "public" shows as private. Going from private to public, the first call
    // does nothing, since an exclusive group refuses to uncheck its checked button; the second
    // checks public and thereby unchecks private.
    m_private->setChecked(m_visibility != kPublic);
    m_public->setChecked(m_visibility == kPublic);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_submit->setBusy(m_busy);
}

// The part before the first co_await runs at once in the caller, so m_busy is set before another
// click or Return can be handled. A missing or empty token ends the call without a message.
QCoro::Task<void> GroupEditSheet::save()
{
    if (m_busy || !m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    const QString token = *m_session.accessToken;
    const QString name = m_name->edit()->text().trimmed();
    // The name is trimmed first, so a few spaces count as empty. The return comes before m_busy is
    // set, which leaves the form open for typing.
    if (name.isEmpty()) {
        m_error = UiCopy::t("enterName");
        refresh();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    refresh();
    // The sheet can be destroyed while the request runs; self then turns null. The token, texts
    // and ids passed to the API are locals of the coroutine, so they last through the wait
    // whatever happens to the sheet.
    QPointer<GroupEditSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString tagline = m_tagline->edit()->text().trimmed();
    const QString visibility = m_visibility;
    std::optional<QString> failure;
    try {
        if (!m_existing) {
            // The join mode follows from the visibility and goes out with the invited members on
            // creation. An edit sends neither of them.
            const QString joinMode = groupJoinModeFor(visibility);
            const QStringList members = m_invite.ids();
            co_await api->createGroup(token, joinMode, members, name, tagline, visibility);
        } else {
            const QString groupId = m_existing->id;
            co_await api->patchGroup(token, groupId, name, tagline, visibility);
        }
    } catch (...) {
        // The exception is turned into text inside the handler, where current_exception() still
        // refers to it. Members are left alone until self has been checked below.
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        // Every value stays, so the diver can correct and send again.
        m_busy = false;
        m_error = failure;
        refresh();
        co_return;
    }
    // Busy until the sheet has gone.
    OverlayHost::close(this, true);
}

namespace {

// The bool the sheet closes with is dropped, so the caller learns that it closed but not whether
// anything was saved.
QCoro::Task<void> showGroupEditSheet(QWidget *context, GroupEditSheet *sheet)
{
    const QString key = sheet->isEditing() ? QStringLiteral("edit-group-sheet") : QStringLiteral("create-group-sheet");
    QWidget *chrome = editorSheetChrome(sheet, key, QStringLiteral("group-edit-sheet"));
    co_await showEditorBottomSheet<bool>(context, chrome);
}

} // namespace

// A plain function that hands on the inner task: the sheet takes over the session and the
// candidates before that task starts, so neither has to outlive this call.
QCoro::Task<void> showCreateGroupSheet(
    QList<BuddyLinkItem> candidates, HttpKestrovaneApi &api, QWidget *context, Session session)
{
    auto *sheet = new GroupEditSheet(api, std::move(session), std::move(candidates));
    return showGroupEditSheet(context, sheet);
}

QCoro::Task<void> showEditGroupSheet(GroupCard existing, HttpKestrovaneApi &api, QWidget *context, Session session)
{
    // The candidate list is empty because edit mode builds no invitation boxes.
    auto *sheet = new GroupEditSheet(api, std::move(session), {}, std::move(existing));
    return showGroupEditSheet(context, sheet);
}
