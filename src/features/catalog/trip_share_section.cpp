/*
 * Draws the sharing part of a trip page from a TripShareState and turns taps into calls on that
 * state. The constructor builds the widgets once, mostly without text; refresh fills in texts,
 * colours and visibility and runs again when the state signals a change, the section folds or the
 * language or palette changes. Taps start coroutines that may open a dialog on the overlay host,
 * wait for the answer and pass it to the state. The section can be destroyed during such a wait,
 * so coroutines that touch it afterwards hold a QPointer and test it first.
 */
#include "features/catalog/trip_share_section.h"

#include "auth/browser_opener.h"
#include "data/run_detached.h"
#include "features/catalog/state/trip_share_state.h"
#include "l10n/ui_copy.h"
#include "media/share_media.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/floating_field.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/plain_button_text.h"
#include "widgets/satellite_chip.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// A code point from Unicode's private use area: it has a meaning only in a font that defines it,
// so it must reach the button as an icon and not as ordinary text.
constexpr char16_t kChat = 0xe0b7;

QLabel *smallText(const QString &key, QWidget *parent, int pixels = 12)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // Plain text is forced because QLabel otherwise guesses the format and would render a text
    // containing tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

// Builds on smallText to keep its plain text and word wrap, then changes the weight alone, so the
// 15 px size given here survives.
QLabel *boldText(const QString &key, QWidget *parent)
{
    QLabel *label = smallText(key, parent, 15);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// The chip starts with an empty label that setChip supplies from refresh, so a language change
// needs no new chip. Selected is a fixed look here: nothing in the section turns it off again, so
// it says nothing about a state.
SatelliteChip *shareChip(const QString &key, char16_t icon, QWidget *parent)
{
    auto *made = new SatelliteChip(QString(), parent);
    made->setObjectName(key);
    made->setIcon(icon);
    made->setSelected(true);
    return made;
}

// Label and accessible name are set together, so a screen reader can't be left with the old
// wording after a language switch.
void setChip(SatelliteChip *chip, const QString &label)
{
    chip->setLabel(label);
    chip->setAccessibleName(label);
}

} // namespace

// Wide windows give a share of their width, cut to whole pixels: 719 gives 719, but 1001 gives 700
// from 700.7. The result drops at the breakpoint, so a wider window doesn't always mean a wider
// dialog.
int tripShareDialogWidth(int windowWidth)
{
    if (windowWidth < 720)
        return windowWidth;
    return std::max(280, int(windowWidth * 0.7));
}

// Builds the widget tree once; later changes go through refresh. The state is used right away and
// later without a null check, so it must be non-null and must outlive the section, which keeps a
// plain pointer to it. The destinations may be null.
TripShareSection::TripShareSection(
    HttpKestrovaneApi &api, Session session, TripShareState *state, ShellDestinations *destinations, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_state(state)
    , m_destinations(destinations)
{
    setObjectName(QStringLiteral("trip-share-section"));
    // Open when there is nothing shared yet as the section is first built.
    m_open = !m_state->linkActive() && m_state->viewers().isEmpty();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new GlassPanel(12, this);
    panel->setObjectName(QStringLiteral("trip-share-panel"));
    panel->setRadii(CornerRadii::all(16));
    panel->setPadding(QMargins(16, 8, 16, 14));
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(10);

    m_fold = new QPushButton(panel);
    m_fold->setObjectName(QStringLiteral("trip-share-fold"));
    m_fold->setFlat(true);
    m_fold->setCursor(Qt::PointingHandCursor);
    m_fold->setMinimumHeight(40);
    QFont foldFont = m_fold->font();
    foldFont.setWeight(QFont::Bold);
    foldFont.setPixelSize(15);
    m_fold->setFont(foldFont);
    // A button draws its icon on the leading side, so the right-to-left direction moves the fold
    // arrow to the right of the title.
    m_fold->setLayoutDirection(Qt::RightToLeft);
    connect(m_fold, &QPushButton::clicked, this, [this] { setOpen(!m_open); });
    column->addWidget(m_fold);

    // Everything except the fold button lives in this one widget. Hiding it folds the section,
    // while each child keeps its own visibility for the next opening.
    m_body = new QWidget(panel);
    m_body->setObjectName(QStringLiteral("trip-share-body"));
    auto *rows = new QVBoxLayout(m_body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    column->addWidget(m_body);

    m_hint = smallText(QStringLiteral("trip-share-hint"), m_body);
    rows->addWidget(m_hint);

    m_mint = new QPushButton(m_body);
    m_mint->setObjectName(QStringLiteral("trip-dossier-share"));
    m_mint->setCursor(Qt::PointingHandCursor);
    m_mint->setMinimumHeight(38);
    m_mint->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 19px; "
                       "padding: 0 18px; font-weight: 600; }"
                       "QPushButton:disabled { background: rgba(127, 127, 127, 120); }")
            .arg(kTeal.name()));
    m_mint->setIcon(materialIcon(MaterialIcon::share, Qt::white, 18));
    // The same call serves a first link and a reactivated one; refresh just swaps the label. A
    // click handler can't co_await, so the task is handed to runDetached.
    connect(m_mint, &QPushButton::clicked, this, [this] { runDetached(m_state->mint()); });
    auto *mintRow = new QHBoxLayout;
    mintRow->addWidget(m_mint);
    mintRow->addStretch(1);
    rows->addLayout(mintRow);

    // The notice and its dismiss button share one row widget, so refresh can show or hide both in
    // one step.
    m_prevDeadRow = new QWidget(m_body);
    auto *deadRow = new QHBoxLayout(m_prevDeadRow);
    deadRow->setContentsMargins(0, 0, 0, 0);
    m_prevDead = smallText(QStringLiteral("trip-share-prev-dead"), m_prevDeadRow, 13);
    deadRow->addWidget(m_prevDead, 1);
    m_prevDeadDismiss = new IconButton(MaterialIcon::close, 4, m_prevDeadRow);
    m_prevDeadDismiss->setObjectName(QStringLiteral("trip-share-prev-dead-dismiss"));
    m_prevDeadDismiss->setCursor(Qt::PointingHandCursor);
    connect(m_prevDeadDismiss, &QAbstractButton::clicked, this, [this] { m_state->dismissPreviousLinkDead(); });
    deadRow->addWidget(m_prevDeadDismiss);
    rows->addWidget(m_prevDeadRow);

    auto *card = new GlassPanel(12, m_body);
    card->setObjectName(QStringLiteral("trip-share-card"));
    card->setRadii(CornerRadii::all(14));
    card->setPadding(QMargins(14, 12, 14, 12));
    m_card = card;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setSpacing(8);
    m_cardTitle = boldText(QStringLiteral("trip-share-ready"), card);
    cardColumn->addWidget(m_cardTitle);
    m_cardHint = smallText(QStringLiteral("trip-share-ready-hint"), card);
    cardColumn->addWidget(m_cardHint);
    m_url = smallText(QStringLiteral("trip-share-url"), card, 13);
    // A label can't be selected by default. With these flags the link can also be marked and
    // copied by mouse or keyboard, without the chip.
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cardColumn->addWidget(m_url);
    auto *linkChips = new QWidget(card);
    // A flow layout lets the chips wrap onto further lines when the window is narrow or a
    // translated label is long.
    auto *linkFlow = new FlowLayout(linkChips, 8, 8);
    linkFlow->setContentsMargins(0, 0, 0, 0);
    m_copy = shareChip(QStringLiteral("trip-share-copy"), MaterialIcon::link, linkChips);
    m_copy->setOnTap([this] { runDetached(copyLink()); });
    m_native = shareChip(QStringLiteral("trip-share-native"), MaterialIcon::share, linkChips);
    m_native->setOnTap([this] { runDetached(shareLink()); });
    m_revoke = shareChip(QStringLiteral("trip-share-revoke"), MaterialIcon::linkOff, linkChips);
    m_revoke->setOnTap([this] { runDetached(m_state->revoke()); });
    linkFlow->addWidget(m_copy);
    linkFlow->addWidget(m_native);
    linkFlow->addWidget(m_revoke);
    cardColumn->addWidget(linkChips);
    m_privacy = smallText(QStringLiteral("trip-share-privacy"), card);
    cardColumn->addWidget(m_privacy);
    rows->addWidget(card);

    m_boatHint = smallText(QStringLiteral("trip-share-boat-hint"), m_body);
    rows->addWidget(m_boatHint);
    auto *buddyChips = new QWidget(m_body);
    auto *buddyFlow = new FlowLayout(buddyChips, 8, 8);
    buddyFlow->setContentsMargins(0, 0, 0, 0);
    m_buddy = shareChip(QStringLiteral("trip-share-buddy"), MaterialIcon::people, buddyChips);
    m_buddy->setOnTap([this] { runDetached(addBuddy()); });
    m_invite = shareChip(QStringLiteral("trip-share-invite"), MaterialIcon::mail, buddyChips);
    m_invite->setOnTap([this] { runDetached(inviteByEmail()); });
    m_qr = shareChip(QStringLiteral("trip-share-qr"), MaterialIcon::qrCode, buddyChips);
    m_qr->setOnTap([this] { runDetached(showBuddyQr()); });
    buddyFlow->addWidget(m_buddy);
    buddyFlow->addWidget(m_invite);
    buddyFlow->addWidget(m_qr);
    rows->addWidget(buddyChips);

    m_sharedWith = boldText(QStringLiteral("trip-shared-with"), m_body);
    rows->addWidget(m_sharedWith);
    // Left empty here: rebuildViewers fills this column and clears all of it on each rebuild, so a
    // widget added from elsewhere would be lost.
    m_viewerRows = new QWidget(m_body);
    m_viewerRows->setObjectName(QStringLiteral("trip-viewers"));
    auto *viewerColumn = new QVBoxLayout(m_viewerRows);
    viewerColumn->setContentsMargins(0, 0, 0, 0);
    viewerColumn->setSpacing(0);
    rows->addWidget(m_viewerRows);

    // Actions don't redraw by themselves: they change the state, and its signal leads back to
    // refresh. With the section as receiver, both connections end when it is destroyed.
    connect(m_state, &TripShareState::changed, this, &TripShareSection::refresh);
    connect(m_state, &TripShareState::message, this, &TripShareSection::snack);
    // Does the first draw through the null event path. It has to come last, because refresh uses
    // the widgets made above without null checks. Called from the constructor, it runs this
    // class's own version even if a subclass overrides it.
    changeEvent(nullptr);
}

ShellDestinations *TripShareSection::destinations() const
{
    // Looked up at each use, not once in the constructor, because the fallback starts from this
    // widget, which may get its place in a window later. The result can still be null, so callers
    // check it.
    return m_destinations ? m_destinations : ShellDestinations::of(this);
}

void TripShareSection::changeEvent(QEvent *event)
{
    if (!event || event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        // The remembered viewers are dropped first: rows get their colours and translated tooltips
        // only when they are built, and rebuildViewers would otherwise skip an unchanged list.
        m_shownViewers.clear();
        refresh();
    }
    // The constructor's null asks for a first draw and is no real event. It must not reach the
    // base class, which reads the event's type.
    if (event)
        QWidget::changeEvent(event);
}

void TripShareSection::setOpen(bool open)
{
    // After construction m_open changes only here, so a link or a viewer that arrives later
    // neither folds nor unfolds the section.
    m_open = open;
    refresh();
}

// Sets everything again from the state without asking what changed, so it may run as often as
// needed. It only reads the state; changing it here could emit the changed signal and start
// refresh again from within itself.
void TripShareSection::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool busy = m_state->busy();
    const bool active = m_state->linkActive();
    const bool dead = m_state->previousLinkDead();

    // A button reads "&" as a shortcut mark: the title's own "&" is doubled.
    m_fold->setText(UiCopy::t("tripShareFold").replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_fold->setIcon(materialIcon(m_open ? MaterialIcon::expandLess : MaterialIcon::expandMore, surfaces.ink, 20));
    // Assistive tools get the title with its single "&"; the doubling is for the drawn text alone.
    m_fold->setAccessibleName(UiCopy::t("tripShareFold"));
    m_fold->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; "
                                         "color: %1; }")
                              .arg(surfaces.ink.name(QColor::HexArgb)));
    m_body->setVisible(m_open);

    for (QLabel *muted : {m_hint, m_cardHint, m_url, m_privacy, m_boatHint, m_prevDead})
        setTextColor(muted, surfaces.mutedInk);
    for (QLabel *ink : {m_cardTitle, m_sharedWith})
        setTextColor(ink, surfaces.ink);
    m_hint->setText(UiCopy::t("tripShareHint"));

    // The two flags give three pictures. With neither set, the button shows its first-time label.
    // With dead but not active, it offers to reactivate and the notice row appears below it. With
    // active, button and notice are hidden and the card takes their place, whatever dead says.
    const QString mintLabel = UiCopy::t(dead ? "tripShareReactivate" : "tripShare");
    m_mint->setText(mintLabel);
    m_mint->setAccessibleName(mintLabel);
    m_mint->setVisible(!active);
    m_mint->setEnabled(!busy);

    m_prevDeadRow->setVisible(dead && !active);
    m_prevDead->setText(UiCopy::t("tripSharePrevDead"));
    m_prevDeadDismiss->setToolTip(UiCopy::t("close"));
    m_prevDeadDismiss->setAccessibleName(UiCopy::t("close"));

    m_card->setVisible(active);
    m_cardTitle->setText(UiCopy::t("tripShareReady"));
    m_cardHint->setText(UiCopy::t("tripShareReadyHint"));
    // The link is dereferenced only when active is true, so linkActive has to imply that a link is
    // held. Its url may still be missing, which gives an empty text.
    m_url->setText(active ? m_state->link()->url.value_or(QString()) : QString());
    setChip(m_copy, UiCopy::t("tripShareCopy"));
    setChip(m_native, UiCopy::t("tripShareNative"));
    setChip(m_revoke, UiCopy::t("tripShareRevoke"));
    m_privacy->setText(UiCopy::t("tripSharePrivacy"));

    m_boatHint->setText(UiCopy::t("tripShareBoatHint"));
    setChip(m_buddy, UiCopy::t("tripShareBuddy"));
    setChip(m_invite, UiCopy::t("moreInviteBuddy"));
    setChip(m_qr, UiCopy::t("tripShareShowQr"));
    // The ways to gain a buddy are blocked while the state is busy. Their coroutines test busy
    // again at the start, so a tap that still gets through does nothing.
    for (SatelliteChip *blocked : {m_buddy, m_invite, m_qr})
        blocked->setChipEnabled(!busy);

    m_sharedWith->setText(UiCopy::t("tripSharedWith"));
    // The heading is hidden along with the last viewer. The rows below need no such switch, as an
    // empty list builds none.
    m_sharedWith->setVisible(!m_state->viewers().isEmpty());
    rebuildViewers();
}

void TripShareSection::rebuildViewers()
{
    // A flat list of id and name per viewer, in order: ids 7 and 9 with names A and B give 7, A,
    // 9, B. An added, removed, renamed or moved viewer changes it. A refresh that only concerns
    // busy leaves it equal, so the rows and any focus in them stay.
    QStringList shown;
    for (const TripViewer &viewer : m_state->viewers())
        shown << viewer.userId << viewer.name;
    // An empty list is not skipped: changeEvent also empties m_shownViewers to force a rebuild, so
    // two empty lists don't prove that the old rows are gone.
    if (shown == m_shownViewers && !shown.isEmpty())
        return;
    m_shownViewers = shown;
    QLayout *column = m_viewerRows->layout();
    // takeAt hands over the layout item, which must be deleted here, but deleting it leaves its
    // widget alive. The widget goes through deleteLater because a rebuild may be started by a
    // click on a button inside that very row, and the button must survive until its signal has
    // returned.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (const TripViewer &viewer : m_state->viewers()) {
        // Made without a parent; the addWidget call at the end of the loop gives the row to
        // m_viewerRows.
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("trip-viewer-") + viewer.userId);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *name = new QLabel(row);
        name->setTextFormat(Qt::PlainText);
        name->setText(viewer.name);
        setTextColor(name, surfaces.ink);
        line->addWidget(name, 1);
        auto *chat = new IconButton(kChat, 6, row);
        chat->setObjectName(QStringLiteral("trip-viewer-chat-") + viewer.userId);
        chat->setCursor(Qt::PointingHandCursor);
        chat->setToolTip(UiCopy::t("tripTalk"));
        chat->setAccessibleName(UiCopy::t("tripTalk"));
        // The lambda keeps its own copy of the viewer, since the loop's reference ends here and
        // the state's list may have changed by the time of the click.
        connect(chat, &QAbstractButton::clicked, this, [this, viewer] { runDetached(chatWith(viewer)); });
        line->addWidget(chat);
        auto *remove = new IconButton(MaterialIcon::linkOff, 6, row);
        remove->setObjectName(QStringLiteral("trip-viewer-remove-") + viewer.userId);
        remove->setCursor(Qt::PointingHandCursor);
        // It ends this buddy's view of the trip, not the public link.
        const QString stop = UiCopy::t("tripViewerRemove", {{"name", viewer.name}});
        remove->setToolTip(stop);
        remove->setAccessibleName(stop);
        connect(
            remove, &QAbstractButton::clicked, this, [this, viewer] { runDetached(m_state->removeViewer(viewer)); });
        line->addWidget(remove);
        column->addWidget(row);
    }
}

void TripShareSection::snack(const QString &text)
{
    // Without an overlay host the text is dropped silently, so no step may depend on the user
    // having seen it. The state's own messages come through here too.
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = text, .key = QStringLiteral("trip-share-snack")});
}

QCoro::Task<void> TripShareSection::copyLink()
{
    // Nothing suspends between this check and the clipboard, so the reference into the state can't
    // go stale on the way. A missing link, a missing url and an empty url all end without a note.
    const std::optional<TripJournalLink> &link = m_state->link();
    if (!link || !link->url || link->url->isEmpty())
        co_return;
    QGuiApplication::clipboard()->setText(*link->url);
    snack(UiCopy::t("copied"));
}

QCoro::Task<void> TripShareSection::shareLink()
{
    const std::optional<TripJournalLink> &held = m_state->link();
    if (!held || !held->url || held->url->isEmpty())
        co_return;
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    // Copied, because held refers into the state, which may drop or replace its link while the
    // share sheet or the dialog is open.
    const QString link = *held->url;
    QPointer<TripShareSection> self(this);
    // This branch touches no member after its wait, so it can leave without testing self.
    if (canShareFiles()) {
        co_await shareOrCopyText(link);
        co_return;
    }
    // This desktop has no share sheet for a text: the link goes to the
    // clipboard or into a new mail.
    auto *dialog = new AlertDialog(UiCopy::t("tripShareNative"), link);
    dialog->setObjectName(QStringLiteral("trip-share-native-dialog"));
    dialog->addAction(QStringLiteral("trip-share-native-cancel"), UiCopy::t("cancel"), QVariant());
    dialog->addAction(QStringLiteral("trip-share-native-copy"), UiCopy::t("tripShareCopy"), QStringLiteral("copy"));
    dialog->addAction(QStringLiteral("trip-share-native-mail"), UiCopy::t("tripShareByMail"), QStringLiteral("mail"),
        AlertDialog::ActionStyle::Filled);
    // Suspends until the dialog closes. Cancel's button carries no value: a missing result ends at
    // the next check, and one that is neither copy nor mail matches no branch, so nothing happens
    // either way.
    const std::optional<QString> choice = co_await host->push<QString>(dialog, OverlayOptions::dialog());
    if (!self || !choice)
        co_return;
    if (*choice == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(link);
        snack(UiCopy::t("copied"));
    } else if (*choice == QLatin1String("mail")) {
        // Built here, with no recipient: the contact links' check wants one.
        launchExternalUrl(tripLinkMailUrl(link));
    }
}

QCoro::Task<void> TripShareSection::addBuddy()
{
    // Needs an access token as well as an idle state; without either the tap ends silently, before
    // anything is asked of the state.
    if (m_state->busy() || !m_session.accessToken)
        co_return;
    QPointer<TripShareSection> self(this);
    // The list lives in the coroutine's frame, so it stays valid while the dialog is open and the
    // chosen id can be looked up in it afterwards.
    const QList<TripBuddyPick> picks = co_await m_state->buddiesToAdd();
    if (!self)
        co_return;
    if (picks.isEmpty()) {
        snack(UiCopy::t("tripShareNoBuddies"));
        co_return;
    }
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *dialog = new AlertDialog(UiCopy::t("tripShareBuddy"), QString());
    dialog->setObjectName(QStringLiteral("trip-share-buddy-dialog"));
    // The dialog gets no body text, so its label is hidden and the options added below stand in
    // its place.
    dialog->bodyLabel()->hide();
    auto *options = new QWidget(dialog);
    // The options get the dialog's width less 48, kept between 0 and 512. A window of 360 gives
    // 312; one of 1000 gives 700, then 652, then the cap of 512; one of 40 would give -8 and is
    // raised to 0.
    const int width = tripShareDialogWidth(window()->width()) - 48;
    options->setMinimumWidth(std::max(0, std::min(width, 512)));
    auto *list = new QVBoxLayout(options);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const TripBuddyPick &pick : picks) {
        auto *option = new QPushButton(plainButtonText(pick.name), options);
        option->setObjectName(QStringLiteral("trip-share-buddy-") + pick.userId);
        option->setAccessibleName(pick.name);
        option->setFlat(true);
        option->setCursor(Qt::PointingHandCursor);
        option->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 8px; }"));
        const QString userId = pick.userId;
        // Each button closes the dialog with its own user id, which push returns below. The id is
        // copied into the lambda, and with the dialog as receiver the connection ends with it.
        connect(option, &QPushButton::clicked, dialog, [dialog, userId] { OverlayHost::close(dialog, userId); });
        list->addWidget(option);
    }
    dialog->addContent(options);
    OverlayOptions placement = OverlayOptions::dialog();
    placement.maxWidth = tripShareDialogWidth(window()->width());
    const std::optional<QString> chosen = co_await host->push<QString>(dialog, placement);
    if (!self || !chosen)
        co_return;
    // Turns the id back into its full entry. Should an id occur twice, the first entry wins; an id
    // that isn't in the list ends here without a request.
    const auto found
        = std::find_if(picks.begin(), picks.end(), [&](const TripBuddyPick &pick) { return pick.userId == *chosen; });
    if (found == picks.end())
        co_return;
    const TripBuddyPick pick = *found;
    co_await m_state->addViewer(pick);
}

QCoro::Task<void> TripShareSection::inviteByEmail()
{
    if (m_state->busy())
        co_return;
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *dialog = new AlertDialog(UiCopy::t("moreInviteBuddy"), QString());
    dialog->setObjectName(QStringLiteral("trip-invite"));
    dialog->bodyLabel()->hide();
    auto *box = new QWidget(dialog);
    box->setObjectName(QStringLiteral("trip-invite-dialog"));
    // The same bounds as for the buddy options: 312 in a window 360 wide, and 512 at most.
    box->setMinimumWidth(std::max(0, std::min(tripShareDialogWidth(window()->width()) - 48, 512)));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    auto *field = new FloatingField(QStringLiteral("trip-invite-email"), box);
    field->setLabel(UiCopy::t("accountEmail"));
    field->edit()->setAccessibleName(UiCopy::t("accountEmail"));
    // This hint steers input methods such as on-screen keyboards; it doesn't filter what a
    // hardware keyboard types.
    field->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    boxColumn->addWidget(field);
    dialog->addContent(box);
    // The text leaves the dialog with its result: the dialog is gone by then.
    auto typed = std::make_shared<QString>();
    // Both this handler and the coroutine hold the string, so it outlives the field. The dialog is
    // the receiver, so the connection ends with it.
    connect(field->edit(), &QLineEdit::textChanged, dialog, [typed](const QString &text) { *typed = text; });
    dialog->addAction(QStringLiteral("trip-invite-cancel"), UiCopy::t("cancel"), QVariant());
    QPushButton *send = dialog->addAction(
        QStringLiteral("trip-invite-send"), UiCopy::t("invite"), QVariant(true), AlertDialog::ActionStyle::Filled);
    // Return in the field clicks the send button, so both ways close the dialog with the same
    // result.
    connect(field->edit(), &QLineEdit::returnPressed, send, &QPushButton::click);
    QPointer<TripShareSection> self(this);
    OverlayOptions placement = OverlayOptions::dialog();
    placement.maxWidth = tripShareDialogWidth(window()->width());
    field->edit()->setFocus();
    // Send is the one action that carries true. An absent or false result ends at the next check
    // and the typed text is dropped.
    const std::optional<bool> sent = co_await host->push<bool>(dialog, placement);
    if (!self || !sent || !*sent)
        co_return;
    // Blanks around the address are cut off. An entry of three spaces becomes empty and ends here,
    // with no invitation asked for.
    const QString address = typed->trimmed();
    if (address.isEmpty())
        co_return;
    co_await m_state->invite(address);
}

QCoro::Task<void> TripShareSection::showBuddyQr()
{
    if (m_state->busy())
        co_return;
    // Null when no destinations were given and none were found from this widget; the tap then does
    // nothing.
    ShellDestinations *opener = destinations();
    if (!opener)
        co_return;
    JoinQrRequest request; // the buddy intent
    co_await opener->openJoinQrSheet(this, m_api, m_session, request);
}

// The viewer comes by value so that the coroutine's frame owns it: the row that started this may
// be rebuilt, and the state's list changed, while the chat link is looked up.
QCoro::Task<void> TripShareSection::chatWith(TripViewer viewer)
{
    QPointer<TripShareSection> self(this);
    const std::optional<QString> linkId = co_await m_state->chatLinkFor(viewer.userId, viewer.chatLinkId);
    if (!self)
        co_return;
    // An absent and an empty id both count as having no chat with this buddy, and the user gets a
    // note instead of an empty sheet.
    if (!linkId || linkId->isEmpty()) {
        snack(UiCopy::t("tripTalkNeedChat"));
        co_return;
    }
    ShellDestinations *opener = destinations();
    if (!opener)
        co_return;
    ChatSheetRequest request;
    request.linkId = *linkId;
    request.peerName = viewer.name;
    request.peerUserId = viewer.userId;
    co_await opener->openChatSheet(this, m_api, m_session, request);
}

QCoro::Task<void> TripShareSection::talk()
{
    // Tested first, because first() must not be called on an empty list.
    if (m_state->viewers().isEmpty()) {
        snack(UiCopy::t("tripTalkNeedBuddy"));
        co_return;
    }
    // A copy, as a reference into the state's list could go stale while the chat is being opened.
    const TripViewer first = m_state->viewers().first();
    co_await chatWith(first);
}
