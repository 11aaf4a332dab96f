/*
 * Builds the tiles for buddies and dive operators and runs what a tap or a button on them starts.
 * A row's button yields a short string value, which a dispatcher here turns into a detached
 * coroutine; a tap goes through the logbook state with the editor as its callback. The coroutines
 * take their context and record by value, so they keep working copies after the row that started
 * them is gone. After each wait they check that the originating widget still exists before they
 * show a message or reload the state. A last function wires the groups overview to the same state.
 */
#include "features/logbook/logbook_people_rows.h"

#include "api/api_exception.h"
#include "api/buddy_records.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/logbook_row_records.h"
#include "contacts/vcard.h"
#include "data/run_detached.h"
#include "data/group_sections.h"
#include "features/logbook/state/logbook_rows.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace logbook_people_rows {

namespace {

using logbook_catalog_actions::accessToken;
using logbook_catalog_actions::toast;

constexpr char16_t kUpload = 0xe2c6;

// The groups overview's reload: the logbook's, while the logbook lives.
QCoro::Task<void> reloadLogbook(QPointer<LogbookState> state)
{
    // The pointer turns null when the state is destroyed, so a late report of a change ends here
    // without doing anything.
    if (state)
        co_await state->load();
}

// The values compared here must match those set in buddyActions; an unknown value does nothing.
// The callers are plain callbacks that cannot await, hence runDetached, and the references are
// copied into the coroutine's own parameters when it is called.
void runBuddyAction(const Context &context, const BuddyFiche &buddy, const QString &value)
{
    if (value == QLatin1String("slideshow"))
        runDetached(logbook_catalog_actions::openSlideshow(context, {.buddyId = buddy.id, .title = buddy.name}));
    else if (value == QLatin1String("chat"))
        runDetached(openBuddyChat(context, buddy));
    else if (value == QLatin1String("icard"))
        runDetached(exportBuddyCard(context, buddy));
    else if (value == QLatin1String("edit"))
        runDetached(editBuddy(context, buddy));
    else if (value == QLatin1String("delete"))
        runDetached(confirmDeleteBuddy(context, buddy));
}

// Works like runBuddyAction, with the values from operatorActions.
void runOperatorAction(const Context &context, const DiveSchool &school, const QString &value)
{
    if (value == QLatin1String("edit"))
        runDetached(editOperator(context, school));
    else if (value == QLatin1String("delete"))
        runDetached(confirmDeleteOperator(context, school));
}

// A question with Cancel and a filled Delete; true on an explicit yes.
QCoro::Task<bool> askDelete(QWidget *from, QString prefix, const char *titleKey, QString body)
{
    // Without an overlay host the question cannot be shown, and that counts as a no, so nothing is
    // deleted unasked.
    OverlayHost *host = OverlayHost::of(from);
    if (!host)
        co_return false;
    // The dialog and its two actions start with empty texts; the function given to setRetranslate
    // fills them in. It finds the buttons by the same prefixed names they were added under, so the
    // names must agree in both places.
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(prefix + QStringLiteral("delete-confirm"));
    dialog->addAction(prefix + QStringLiteral("delete-no"), QString(), false);
    dialog->addAction(prefix + QStringLiteral("delete-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    // titleKey is captured as a bare pointer, so it has to outlive the dialog; the callers pass
    // string literals. The body arrives as finished text with the name already filled in.
    dialog->setRetranslate([prefix, titleKey, body](AlertDialog &d) {
        d.setTexts(UiCopy::t(titleKey), body);
        d.setActionText(prefix + QStringLiteral("delete-no"), UiCopy::t("cancel"));
        d.setActionText(prefix + QStringLiteral("delete-yes"), UiCopy::t("delete"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> answer = co_await host->push<bool>(dialog, options);
    // A dialog that closes without an answer gives an empty optional, which is read as no.
    co_return answer.value_or(false);
}

} // namespace

// A linked buddy gets five actions, any other four, because chat is left out.
QList<LogbookRowAction> buddyActions(const BuddyFiche &buddy)
{
    QList<LogbookRowAction> actions;
    actions.append({.value = QStringLiteral("slideshow"),
        .icon = MaterialIcon::slideshow,
        .tooltipKey = "slideshowBuddy",
        .menuKey = "slideshow"});
    // openBuddyChat repeats this check, since it reads the linked user's id.
    if (logbook_rows::buddyLinked(buddy))
        actions.append(
            {.value = QStringLiteral("chat"), .icon = MaterialIcon::chatBubbleOutline, .tooltipKey = "chat"});
    actions.append({.value = QStringLiteral("icard"), .icon = kUpload, .tooltipKey = "icardExport"});
    actions.append({.value = QStringLiteral("edit"), .icon = MaterialIcon::edit, .tooltipKey = "edit"});
    actions.append({.value = QStringLiteral("delete"), .icon = MaterialIcon::deleteBin, .tooltipKey = "delete"});
    return actions;
}

QList<LogbookRowAction> operatorActions()
{
    return {{.value = QStringLiteral("edit"), .icon = MaterialIcon::edit, .tooltipKey = "edit"},
        {.value = QStringLiteral("delete"), .icon = MaterialIcon::deleteBin, .tooltipKey = "delete"}};
}

// The callbacks capture copies of context and buddy, because they run long after the reference
// passed in here may have ended.
QWidget *buddyRow(Context context, const BuddyFiche &buddy, bool compact)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(context.from);
    auto *avatar = new PersonAvatar(buddy.name, 18, buddy.avatarBytes.value_or(QByteArray()));
    avatar->setObjectName(QStringLiteral("logbook-buddy-avatar-") + buddy.id);
    QWidget *trailing = logbookRowTrailing(QStringLiteral("logbook-buddy-"), buddy.id, buddyActions(buddy), compact,
        surfaces, [context, buddy](const QString &value) { runBuddyAction(context, buddy, value); });
    LogbookTile::Content content{.key = QStringLiteral("logbook-buddy-") + buddy.id,
        .leading = avatar,
        .title = buddy.name,
        .subtitle = logbook_rows::buddySubtitle(buddy),
        .trailing = trailing,
        .surfaces = surfaces,
        .selected = context.state->isPicked(QStringLiteral("buddy"), buddy.id),
        .glass = true,
        .onTap = [context, buddy] {
            // The id and the kind "buddy" together name the row, and isPicked above is asked with
            // the same pair; if the two kinds differed, a row picked by a tap would not show as
            // selected.
            context.state->activateRow(
                buddy.id, QStringLiteral("buddy"), [context, buddy] { runDetached(editBuddy(context, buddy)); }, {});
        }};
    return new LogbookTile(std::move(content));
}

QWidget *operatorRow(Context context, const DiveSchool &school, bool compact)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(context.from);
    auto *mark = new QLabel(QString(QChar(MaterialIcon::storefront)));
    mark->setFont(materialIconFont(24));
    mark->setStyleSheet(QStringLiteral("color: %1;").arg(kTeal.name(QColor::HexArgb)));
    mark->setFixedWidth(28);
    QWidget *buttons = logbookRowTrailing(
        QStringLiteral("logbook-operator-"), school.id, operatorActions(), compact, surfaces,
        [context, school](const QString &value) { runOperatorAction(context, school, value); }, false);
    // Without a rating the buttons alone are the trailing widget. With one, a wrapper holds the
    // label first and then the buttons, and adding them to its layout makes them its children.
    QWidget *trailing = buttons;
    const QString rating = logbook_rows::schoolRating(school);
    if (!rating.isEmpty()) {
        trailing = new QWidget;
        auto *row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *label = new QLabel(rating, trailing);
        label->setObjectName(QStringLiteral("logbook-operator-rating-") + school.id);
        QFont small = label->font();
        small.setPixelSize(12);
        label->setFont(small);
        // HexArgb keeps the colour's alpha: black at alpha 128 is written as #80000000, where the
        // default name would give #000000 and draw it opaque.
        label->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb)));
        row->addWidget(label);
        row->addWidget(buttons);
    }
    LogbookTile::Content content{.key = QStringLiteral("logbook-operator-") + school.id,
        .leading = mark,
        .title = school.name,
        .subtitle = logbook_rows::schoolSubtitle(school),
        .trailing = trailing,
        .surfaces = surfaces,
        .selected = context.state->isPicked(QStringLiteral("operator"), school.id),
        .glass = true,
        .onTap = [context, school] {
            context.state->activateRow(school.id, QStringLiteral("operator"),
                [context, school] { runDetached(editOperator(context, school)); }, {});
        }};
    return new LogbookTile(std::move(content));
}

QCoro::Task<void> editBuddy(Context context, BuddyFiche buddy)
{
    if (!context.destinations)
        co_return;
    // Watches the widget while the editor is open; if it is gone when the editor returns, the
    // state is left alone even though the change was saved.
    QPointer<QWidget> from(context.from);
    const std::optional<BuddyFiche> existing = buddy;
    const bool saved = co_await context.destinations->openBuddyEditor(
        context.from, *context.api, context.state->session(), existing);
    if (!saved || !from)
        co_return;
    co_await context.state->reloadAfterChange();
}

QCoro::Task<void> confirmDeleteBuddy(Context context, BuddyFiche buddy)
{
    QPointer<QWidget> from(context.from);
    const QString body = UiCopy::t("deleteBuddyBody", {{"name", buddy.name}});
    const bool yes = co_await askDelete(context.from, QStringLiteral("logbook-buddy-"), "deleteBuddyQ", body);
    // The token of now: a sign-out while the question was open deletes nothing.
    if (!yes || !from)
        co_return;
    const std::optional<QString> access = accessToken(context);
    if (!access)
        co_return;
    // A failed delete shows its message and returns, so the reload further down runs only after a
    // successful one. The handler itself awaits nothing, as C++ does not allow co_await inside a
    // catch block.
    try {
        co_await context.api->deleteBuddy(*access, buddy.id);
    } catch (const std::exception &error) {
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    co_await context.state->load();
}

QCoro::Task<void> exportBuddyCard(Context context, BuddyFiche buddy)
{
    if (!context.destinations)
        co_return;
    QPointer<QWidget> from(context.from);
    // The card's own data only: not its agency, linked account or avatar.
    const BuddyCard card = buddyCardFromFiche(buddy);
    // A false result, with no card written, ends without a message.
    const bool written = co_await context.destinations->exportBuddyCard(context.from, card);
    if (written && from)
        toast(from, UiCopy::t("logbookIcardExported"));
}

QCoro::Task<void> openBuddyChat(Context context, BuddyFiche buddy)
{
    const std::optional<QString> access = accessToken(context);
    // Both cases end silently. The link check must come before the search below, which
    // dereferences linkedUserId.
    if (!access || !logbook_rows::buddyLinked(buddy))
        co_return;
    QPointer<QWidget> from(context.from);
    QList<ChatSummary> chats;
    try {
        chats = co_await context.api->listChats(*access);
    } catch (const std::exception &error) {
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    // The chat is matched by the linked account's id, not by name, so two buddies with the same
    // name are not mixed up. The first match is taken.
    const auto found = std::find_if(chats.cbegin(), chats.cend(),
        [&buddy](const ChatSummary &chat) { return chat.peerUserId == *buddy.linkedUserId; });
    // This comes before the check for destinations, so the hint appears even where no chat sheet
    // could be opened.
    if (found == chats.cend()) {
        toast(from, UiCopy::t("chatNeedsLink"));
        co_return;
    }
    if (!context.destinations)
        co_return;
    ChatSheetRequest request;
    // For example, a peer the server calls by the translated word for "buddy" is shown as "Ana" if
    // the address book says so; with an empty name there, the server's word stays.
    request.linkId = found->linkId;
    // The address book's own name when the server names the peer only by the word for a buddy.
    request.peerName
        = found->peerDisplayName == UiCopy::t("buddy") && !buddy.name.isEmpty() ? buddy.name : found->peerDisplayName;
    request.peerUserId = found->peerUserId;
    request.disclosureId = found->disclosureId;
    // The chat's own picture wins, and the address book's fills in when there is none. The media
    // id below follows the same order.
    request.peerAvatar = found->avatarBytes ? found->avatarBytes : buddy.avatarBytes;
    request.peerAvatarMediaId = found->peerAvatarMediaId ? found->peerAvatarMediaId : buddy.avatarMediaId;
    co_await context.destinations->openChatSheet(context.from, *context.api, context.state->session(), request);
}

QCoro::Task<void> editOperator(Context context, DiveSchool school)
{
    if (!context.destinations)
        co_return;
    QPointer<QWidget> from(context.from);
    const std::optional<DiveSchool> existing = school;
    const bool saved = co_await context.destinations->openOperatorEditor(
        context.from, *context.api, context.state->session(), existing);
    // Cancelling the editor leaves the list as it is, without a reload.
    if (saved && from)
        co_await context.state->load();
}

QCoro::Task<void> confirmDeleteOperator(Context context, DiveSchool school)
{
    const std::optional<QString> access = accessToken(context);
    if (!access)
        co_return;
    QPointer<QWidget> from(context.from);
    const QString body = UiCopy::t("deleteNamedGone", {{"name", school.name}});
    const bool yes = co_await askDelete(context.from, QStringLiteral("logbook-operator-"), "deleteSchoolQ", body);
    if (!yes || !from)
        co_return;
    // As with buddies, an error is shown only while the widget lives, and it skips the reload.
    try {
        co_await context.api->deleteDiveSchool(*access, school.id);
    } catch (const std::exception &error) {
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    co_await context.state->load();
}

// Returns null when there are no destinations, so the caller has to be ready for no widget.
QWidget *groupsOverview(Context context, const QList<GroupCard> &groups, bool compact, double fadeTop)
{
    if (!context.destinations)
        return nullptr;
    GroupsOverviewRequest request;
    request.groups = groups;
    request.acceptedLinks = groupInviteCandidates(context.state->buddyLinks());
    // Read once while the request is built; the value in the request does not follow later
    // loading.
    request.busy = context.state->loading();
    const QPointer<LogbookState> state(context.state);
    // The lambda is not a coroutine itself but passes the pointer on as a parameter. reloadLogbook
    // then holds its own copy while suspended and does not depend on the lambda's capture staying
    // alive.
    request.onChanged = [state] { return reloadLogbook(state); };
    request.compact = compact;
    request.fadeTop = fadeTop;
    return context.destinations->createGroupsOverview(*context.api, context.state->session(), std::move(request));
}

} // namespace logbook_people_rows
