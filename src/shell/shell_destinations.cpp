/*
 * Provides simple substitutes for the pages, editors and sheets the shell can open. A typical
 * opener builds a PlaceholderSheet, shows it through the overlay host of the context widget and
 * waits until it closes; openers with a bool result then return false, and those with an optional
 * result return nullopt. The More and account sheets go further and act on the answer their
 * buttons close them with, and directions are handed to free functions. The create functions
 * return plain widgets for the caller to place. These are coroutines, so a context widget needed
 * after a wait is held in a QPointer, because it may be deleted meanwhile.
 */
#include "shell/shell_destinations.h"
#include "api/taxon_hit.h"

#include "api/buddy_records.h"
#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_copy.h"
#include "location/directions.h"
#include "map/globe_selection.h"
#include "shell/app_shell.h"
#include "theme/glass_panel.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"
#include "widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The sheet of an entry whose page does not exist yet: its title (a key of the
// text table) and a close button; nothing else, so no key or debug text shows.
class PlaceholderSheet : public QWidget
{
public:
    // Wraps the key in a function so that the title can be looked up again after a language
    // change. Only the pointer is captured, so titleKey must outlive the sheet, as a string
    // literal does.
    PlaceholderSheet(const QString &name, const char *titleKey)
        : PlaceholderSheet(name, [titleKey] { return UiCopy::t(titleKey); })
    { }

    // Takes a function for titles that are more than one table entry, such as the chat title with
    // the peer's name. It is called on each retranslate, so whatever it captures has to stay valid
    // as long as the sheet.
    PlaceholderSheet(const QString &name, std::function<QString()> title)
        : m_titleText(std::move(title))
        , m_title(new QLabel(this))
    {
        setObjectName(QStringLiteral("placeholder-") + name);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 24);
        auto *top = new QHBoxLayout;
        m_title->setObjectName(QStringLiteral("placeholder-title"));
        m_title->setWordWrap(true);
        QFont bold = m_title->font();
        bold.setPixelSize(18);
        bold.setBold(true);
        m_title->setFont(bold);
        top->addWidget(m_title, 1);
        // Created without a parent: the row is not part of the sheet's layout yet, and addLayout
        // below makes the button a child of the sheet.
        top->addWidget(new VelkoSheetCloseButton(QStringLiteral("placeholder-close")));
        layout->addLayout(top);
        // An own layout between the title and the stretch, so that buttons added later still land
        // directly under the title.
        m_body = new QVBoxLayout;
        layout->addLayout(m_body);
        layout->addStretch();
        // Comes last because it writes to m_title and walks m_actions.
        retranslate();
    }

    // A filled button under the title, named by a key of the text table.
    QPushButton *addAction(const QString &key, const char *labelKey, std::function<void()> run)
    {
        auto *button = new QPushButton(this);
        button->setObjectName(key);
        button->setMinimumHeight(44);
        // Stores the key's pointer, not a copy of the text, so the key must outlive the sheet.
        m_actions.append({button, labelKey});
        // The sheet is the context object of the connection, so run is dropped with the sheet and
        // may capture the sheet's pointer.
        QObject::connect(button, &QPushButton::clicked, this, std::move(run));
        m_body->addWidget(button);
        // The button was made without a text; this gives it its label and accessible name, and
        // sets the other texts again.
        retranslate();
        return button;
    }

    // Prefers 480 wide and as high as the content, but at least 160, so a sheet with only a title
    // does not collapse to one line.
    QSize sizeHint() const override { return {480, std::max(160, QWidget::sizeHint().height())}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VelkoSurfaces::of(this).bezelFill);
        // The shape reaches 16 px below the widget, which cuts it off there. Of the 28 px curve of
        // the lower corners only the upper 12 px show, an inset of less than 3 px, so the bottom
        // looks almost square while the top is round.
        painter.drawRoundedRect(rect().adjusted(0, 0, 0, 16), 28, 28);
    }

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        // target gives the final colour of a theme change, so the title is set to it directly.
        if (event->type() == QEvent::PaletteChange)
            setTextColor(m_title, VelkoSurfaces::target(this).ink);
        QWidget::changeEvent(event);
    }

    void showEvent(QShowEvent *event) override
    {
        // The constructor sets no text colour, as the sheet is built without a parent and has no
        // window to take a theme from. It is set here, when the sheet is about to appear.
        setTextColor(m_title, VelkoSurfaces::target(this).ink);
        QWidget::showEvent(event);
    }

private:
    void retranslate()
    {
        m_title->setText(m_titleText());
        // Follows the visible text so that screen readers get the new language too.
        m_title->setAccessibleName(m_title->text());
        for (const auto &[button, key] : m_actions) {
            button->setText(UiCopy::t(key));
            button->setAccessibleName(button->text());
        }
    }

    // Kept as a function rather than a string, because the title is asked for again at each
    // language change.
    std::function<QString()> m_titleText;
    QLabel *m_title;
    QVBoxLayout *m_body = nullptr;
    // Each button with the key of its label. The buttons belong to the sheet as child widgets; the
    // keys are borrowed pointers.
    QList<std::pair<QPushButton *, const char *>> m_actions;
};

// Takes over page in both cases: it goes to the host, or is deleted when context has no host. The
// caller must not touch it after the wait. Without a host the result is an invalid QVariant, which
// callers have to read as no answer.
QCoro::Task<QVariant> openPlaceholder(QWidget *context, QWidget *page, OverlayOptions options)
{
    // A QCoro task starts running when it is called, so context is used here before the first wait
    // and needs no QPointer.
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        delete page;
        co_return QVariant();
    }
    co_return co_await host->open(page, options);
}

QCoro::Task<void> openPlaceholderSheet(QWidget *context, PlaceholderSheet *sheet)
{
    co_await openPlaceholder(context, sheet, OverlayOptions::sheet(640));
}

// name is a reference, but it is read only while the sheet is built, before the coroutine can be
// suspended.
QCoro::Task<void> openPlaceholderSheet(QWidget *context, const QString &name, const char *titleKey)
{
    co_await openPlaceholderSheet(context, new PlaceholderSheet(name, titleKey));
}

// An area of the main view whose page does not exist yet: empty glass.
QWidget *placeholderArea(const QString &name)
{
    // Has no parent, so the caller owns it until it sets one. MainArea does so right after the
    // call.
    auto *area = new GlassPanel(10);
    area->setObjectName(QStringLiteral("placeholder-") + name);
    area->setRadii(CornerRadii::all(20));
    return area;
}

} // namespace

QWidget *PlaceholderDestinations::createGlobePage(HttpKestrovaneApi &, const Session &, GlobeSelectionController &)
{
    return placeholderArea(QStringLiteral("globe"));
}

QWidget *PlaceholderDestinations::createLogbookPage(HttpKestrovaneApi &, const Session &, GlobeSelectionController &)
{
    // The object name set here survives in MainArea, which names the logbook page only when it has
    // no name.
    return placeholderArea(QStringLiteral("logbook"));
}

void PlaceholderDestinations::scrollLogbookToTop(QWidget *)
{
    // There is nothing to scroll, so the request is only counted.
    ++m_logbookScrolls;
}

// The placeholder areas show no data of a session and do not animate, so these four have nothing
// to pass on. MainArea calls them without asking which kind of page it holds.
void PlaceholderDestinations::setLogbookSession(QWidget *, const Session &) { }
void PlaceholderDestinations::setGlobeSession(QWidget *, const Session &) { }
void PlaceholderDestinations::setGlobeAnimationsEnabled(QWidget *, bool) { }
void PlaceholderDestinations::setSelectionPanelSession(QWidget *, const Session &) { }

QWidget *PlaceholderDestinations::createSelectionPanel(HttpKestrovaneApi &, const Session &, GlobeSelectionController &)
{
    // Makes a new widget for each call, which matters because MainArea asks for two panels, one
    // beside the globe and one below it.
    return placeholderArea(QStringLiteral("selection-panel"));
}

QCoro::Task<bool> PlaceholderDestinations::openNewDive(
    QWidget *context, HttpKestrovaneApi &, Session, QList<GlobeMarker>, std::optional<QString>, std::optional<QString>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("new-dive"), "newDive");
    // False whatever happened in the sheet, which has nothing to fill in or save. The other
    // openers with a bool result end the same way.
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openDiveEditor(
    QWidget *context, HttpKestrovaneApi &, Session, DiveEditorRequest request)
{
    // An id in the request means an existing dive and picks "editDive"; without one the title is
    // "newDive". Both are literals, as PlaceholderSheet needs, since it keeps only the pointer.
    const char *titleKey = request.existingDiveId ? "editDive" : "newDive";
    co_await openPlaceholderSheet(context, QStringLiteral("dive-editor"), titleKey);
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openDiveDelete(
    QWidget *context, HttpKestrovaneApi &, Session, QString, QString)
{
    co_await openPlaceholderSheet(context, QStringLiteral("dive-delete"), "deleteDiveQ");
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openSiteEditor(
    QWidget *context, HttpKestrovaneApi &, Session, QList<GlobeMarker>, SiteEditorRequest request)
{
    // Same choice as in openDiveEditor, here by whether the request carries an existing site.
    const char *titleKey = request.existing ? "editSite" : "newDiveSite";
    co_await openPlaceholderSheet(context, QStringLiteral("site-editor"), titleKey);
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openSiteCard(
    QWidget *context, HttpKestrovaneApi &, Session, SiteSelection, QList<GlobeMarker>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("site-card"), "diveMoreAboutSite");
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openBuddyEditor(
    QWidget *context, HttpKestrovaneApi &, Session, std::optional<BuddyFiche>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("buddy-editor"), "diveNewBuddy");
    co_return false;
}

// Works in two steps: a button closes the sheet with a word as its answer, and only then is the
// matching sheet opened, so the two never lie on top of each other. api is held by reference
// during the wait and must outlive the open sheet; session is a copy of its own.
QCoro::Task<void> PlaceholderDestinations::openMoreSheet(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    // This title comes from AppLocalizations, not from a UiCopy key. The bound language is read
    // inside the function, so a later retranslate gets the new one.
    const std::function<QString()> title
        = [] { return AppLocalizations::forLanguage(UiCopy::boundLanguage()).navMore(); };
    auto *sheet = new PlaceholderSheet(QStringLiteral("more"), title);
    // Until the More menu exists, its sheet keeps the computer import and the
    // way in for a validator.
    sheet->addAction(QStringLiteral("more-import-computer"), "moreImportComputer",
        [sheet] { OverlayHost::close(sheet, QStringLiteral("import")); });
    sheet->addAction(QStringLiteral("more-enter-code"), "moreEnterCode",
        [sheet] { OverlayHost::close(sheet, QStringLiteral("code")); });
    // Set up before the wait, since context may be deleted while the sheet is open and is needed
    // again for the next sheet.
    QPointer<QWidget> from(context);
    const QVariant answer = co_await openPlaceholder(context, sheet, OverlayOptions::sheet(640));
    // The type is checked because the sheet can end without a choice. Without an overlay host, for
    // example, the answer is an invalid QVariant and nothing more opens.
    if (!from || answer.metaType() != QMetaType::fromType<QString>())
        co_return;
    // The words must match those the two buttons above pass to close; any other string opens
    // nothing. session can be moved in both branches because only one of them runs.
    if (answer.toString() == QLatin1String("import"))
        co_await openComputerImport(from, api, std::move(session));
    else if (answer.toString() == QLatin1String("code"))
        co_await openConfirmationCode(from, api, std::move(session));
}

QCoro::Task<void> PlaceholderDestinations::openAccountSheet(
    QWidget *context, HttpKestrovaneApi &, Session, std::function<void(Session)>, std::function<void()> onSignOut)
{
    // The Session callback has no name in the parameter list and is not called: this sheet cannot
    // change the session, only end it.
    auto *sheet = new PlaceholderSheet(QStringLiteral("account"), "account");
    // Until the account page exists, its sheet keeps the way out.
    sheet->addAction(QStringLiteral("sign-out"), "signOut", [sheet] { OverlayHost::close(sheet, true); });
    const QVariant answer = co_await openPlaceholder(context, sheet, OverlayOptions::sheet(640));
    // Signs out only on a bool that is true, which the button passes to close. Closing the sheet
    // without such an answer leaves the user signed in, and an empty onSignOut is skipped because
    // calling it would throw. The callback is a copy held by the coroutine, so it is still there
    // after the wait.
    if (answer.metaType() == QMetaType::fromType<bool>() && answer.toBool() && onSignOut)
        onSignOut();
}

QCoro::Task<void> PlaceholderDestinations::openComputerImport(QWidget *context, HttpKestrovaneApi &, Session)
{
    co_await openPlaceholderSheet(context, QStringLiteral("computer-import"), "moreImportComputer");
}

QCoro::Task<void> PlaceholderDestinations::openConfirmationCode(QWidget *context, HttpKestrovaneApi &, Session)
{
    co_await openPlaceholderSheet(context, QStringLiteral("confirmation-code"), "moreEnterCode");
}

// ---- Logbook toolbar openers ----

QCoro::Task<bool> PlaceholderDestinations::openTripEditor(
    QWidget *context, HttpKestrovaneApi &, Session, std::optional<CatalogGroup>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("trip-editor"), "moreNewTrip");
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openCategoryEditor(
    QWidget *context, HttpKestrovaneApi &, Session, std::optional<CatalogGroup>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("category-editor"), "moreNewCategory");
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openTripDossier(
    QWidget *context, HttpKestrovaneApi &, Session, CatalogGroup, QList<DiveListItem>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("trip-dossier"), "trip");
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openOperatorEditor(
    QWidget *context, HttpKestrovaneApi &, Session, std::optional<DiveSchool>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("operator-editor"), "moreNewSchool");
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openMediaEditor(
    QWidget *context, HttpKestrovaneApi &, Session, std::optional<LogbookMedia> existing)
{
    // Without existing media the sheet is titled as a new entry.
    const char *titleKey = existing ? "editMedia" : "moreNewMedia";
    co_await openPlaceholderSheet(context, QStringLiteral("media-editor"), titleKey);
    co_return false;
}

QCoro::Task<void> PlaceholderDestinations::openCreateGroup(
    QWidget *context, HttpKestrovaneApi &, Session, QList<BuddyLinkItem>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("create-group"), "groupNew");
}

QCoro::Task<bool> PlaceholderDestinations::openSmartTripDialog(
    QWidget *context, HttpKestrovaneApi &, Session, QList<DiveListItem>, QList<CatalogGroup>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("smart-trip"), "smartTripTooltip");
    co_return false;
}

QCoro::Task<bool> PlaceholderDestinations::openSmartDiveGroupDialog(
    QWidget *context, HttpKestrovaneApi &, Session, QList<DiveListItem>)
{
    co_await openPlaceholderSheet(context, QStringLiteral("smart-dive-group"), "smartDiveGroup");
    co_return false;
}

// Defined in ShellDestinations itself and not in PlaceholderDestinations, so a derived class that
// brings no version of its own gets this sheet.
QCoro::Task<void> ShellDestinations::openStoryCard(QWidget *context, HttpKestrovaneApi &, Session, QString)
{
    co_await openPlaceholderSheet(context, QStringLiteral("story-card"), "storyCard");
}

QCoro::Task<void> ShellDestinations::openRecordSiteMap(
    QWidget *context, HttpKestrovaneApi &, Session, RecordSiteMapRequest)
{
    co_await openPlaceholderSheet(context, QStringLiteral("record-site-map"), "diveLocation");
}

QWidget *ShellDestinations::createNearbyOperators(
    HttpKestrovaneApi &, const Session &, const SiteSelection &, const QString &, const QString &key)
{
    // An empty widget without a parent, which the caller has to adopt. It carries the caller's key
    // unchanged as its object name, without the "placeholder-" prefix used elsewhere.
    auto *area = new QWidget;
    area->setObjectName(key);
    return area;
}

// ---- Contact cards into the dive editor's person panels ----
QCoro::Task<std::optional<BuddyCard>> ShellDestinations::importBuddyCard(QWidget *context)
{
    co_await openPlaceholderSheet(context, QStringLiteral("buddy-card-import"), "icardImport");
    // The sheet offers no card to choose, so the caller has to cope with an import that yields
    // nothing.
    co_return std::nullopt;
}

QCoro::Task<void> ShellDestinations::openTaxonCard(QWidget *context, HttpKestrovaneApi &, Session, TaxonHit)
{
    co_await openPlaceholderSheet(context, QStringLiteral("species-card"), "speciesCard");
}

QCoro::Task<void> PlaceholderDestinations::openBuddiesSheet(QWidget *context, HttpKestrovaneApi &, Session, int)
{
    co_await openPlaceholderSheet(context, QStringLiteral("buddies"), "buddies");
}

QCoro::Task<void> PlaceholderDestinations::openSlideshowWizard(
    QWidget *context, HttpKestrovaneApi &, Session, SlideshowSelection)
{
    co_await openPlaceholderSheet(context, QStringLiteral("slideshow"), "slideshow");
}

QCoro::Task<void> PlaceholderDestinations::showLifeCollectionPage(QWidget *context, HttpKestrovaneApi &, Session)
{
    co_await openPlaceholderSheet(context, QStringLiteral("life-collection"), "mySpecies");
}

QCoro::Task<void> PlaceholderDestinations::openPrintWizard(
    QWidget *context, HttpKestrovaneApi &, Session, QStringList, QStringList)
{
    co_await openPlaceholderSheet(context, QStringLiteral("print"), "morePrint");
}

QCoro::Task<void> PlaceholderDestinations::openDiveProfileViewer(
    QWidget *context, HttpKestrovaneApi &, Session, QString, bool, QString)
{
    co_await openPlaceholderSheet(context, QStringLiteral("dive-profile"), "diveProfile");
}

// Opens no placeholder: the request goes on to the free function below, which also reports a
// failure.
QCoro::Task<void> PlaceholderDestinations::openSiteDirections(
    QWidget *context, QString siteName, double latitude, double longitude)
{
    co_await openSiteDirectionsFrom(context, std::move(siteName), latitude, longitude);
}

namespace {

void sayDirectionsDidNotOpen(const QPointer<QWidget> &context)
{
    // Says nothing when the widget was deleted during the wait or has no overlay host, as there is
    // then no place for the toast.
    if (OverlayHost *host = context ? OverlayHost::of(context) : nullptr)
        host->showToast({.text = UiCopy::t("directionsOpenFailed"), .key = QStringLiteral("directions-open-failed")});
}

} // namespace

QCoro::Task<void> openSiteDirectionsFrom(QWidget *context, QString siteName, double latitude, double longitude)
{
    // The attempt may finish after context is gone; the QPointer turns null then, where a plain
    // pointer would dangle.
    const QPointer<QWidget> from(context);
    // The leading colons name the free function in the global namespace, which only has the same
    // name as the member above. On success the user gets no message.
    if (!co_await ::openSiteDirections(std::move(siteName), latitude, longitude))
        sayDirectionsDidNotOpen(from);
}

QCoro::Task<void> openAddressDirectionsFrom(QWidget *context, QString address)
{
    const QPointer<QWidget> from(context);
    if (!co_await ::openAddressDirections(std::move(address)))
        sayDirectionsDidNotOpen(from);
}

QCoro::Task<void> PlaceholderDestinations::openJoinQrSheet(
    QWidget *context, HttpKestrovaneApi &, Session, JoinQrRequest)
{
    co_await openPlaceholderSheet(context, QStringLiteral("join-qr"), "showScan");
}

QCoro::Task<void> PlaceholderDestinations::openChatSheet(
    QWidget *context, HttpKestrovaneApi &, Session, ChatSheetRequest request)
{
    const QString peer = request.peerName;
    // Captures its own copy of the name, because the title is built again at each language change.
    // A name of only spaces counts as empty and leaves the bare "chat" text; any other name
    // follows a dot, untrimmed.
    auto *sheet = new PlaceholderSheet(QStringLiteral("chat"), [peer] {
        return peer.trimmed().isEmpty() ? UiCopy::t("chat") : UiCopy::t("chat") + QStringLiteral(" · ") + peer;
    });
    co_await openPlaceholderSheet(context, sheet);
}

QCoro::Task<bool> PlaceholderDestinations::exportBuddyCard(QWidget *context, BuddyCard)
{
    co_await openPlaceholderSheet(context, QStringLiteral("buddy-card-export"), "icardExport");
    co_return false;
}

QWidget *PlaceholderDestinations::createGroupsOverview(
    HttpKestrovaneApi &, const Session &, GroupsOverviewRequest request)
{
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("placeholder-groups-overview"));
    auto *layout = new QVBoxLayout(overview);
    layout->setContentsMargins(24, 8, 24, 8);
    layout->setSpacing(6);
    // Adds one label to the column. Strong lines are 15 px, semi-bold and in the ink colour; the
    // others are 13 px, normal and muted. The label belongs to overview, so nothing has to be kept
    // here.
    const auto line = [overview, layout](const QString &text, const QString &key, bool strong) {
        auto *label = new QLabel(text, overview);
        label->setObjectName(key);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPixelSize(strong ? 15 : 13);
        font.setWeight(strong ? QFont::DemiBold : QFont::Normal);
        label->setFont(font);
        QPalette palette = label->palette();
        const VelkoSurfaces surfaces = VelkoSurfaces::target(overview);
        palette.setColor(QPalette::WindowText, strong ? surfaces.ink : surfaces.mutedInk);
        label->setPalette(palette);
        layout->addWidget(label);
    };
    // An empty list gives one muted line; otherwise there is one strong line per group in the
    // order of the request. The group's id is part of the object name, which tells groups with
    // equal names apart.
    if (request.groups.isEmpty())
        line(UiCopy::t("logbookNoGroups"), QStringLiteral("placeholder-groups-empty"), false);
    for (const GroupCard &group : request.groups)
        line(group.name, QStringLiteral("placeholder-group-") + group.id, true);
    layout->addStretch();
    return overview;
}

QWidget *groupHomePlaceholder(const QString &groupId, const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("group-home-page"));
    // A plain QWidget paints no background as a child, so what lies under the page would show
    // through without this.
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(name, page);
    label->setObjectName(QStringLiteral("group-home-name"));
    // The id is not shown; it is kept as a dynamic property of the label, where it can be read
    // back.
    label->setProperty("groupId", groupId);
    // Plain text shows the name exactly as written; by default QLabel would render a name that
    // looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    auto *close = new QPushButton(UiCopy::t("close"), page);
    close->setObjectName(QStringLiteral("group-home-close"));
    close->setAccessibleName(close->text());
    // Closes without an answer, unlike the buttons of the More and account sheets. page is also
    // the context object, so the captured pointer cannot outlive the connection.
    QObject::connect(close, &QPushButton::clicked, page, [page] { OverlayHost::close(page); });
    // Equal stretches above and below keep the name and the button in the middle of the page.
    layout->addStretch();
    layout->addWidget(label);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

QCoro::Task<void> PlaceholderDestinations::openGroupHomePage(
    QWidget *context, HttpKestrovaneApi &, Session, QString groupId, std::optional<GroupCard> seed)
{
    // Without a seed the page opens with an empty name; nothing is fetched here to fill it in.
    const QString name = seed ? seed->name : QString();
    // Calls openPlaceholder directly because this is shown with the page options, not as a sheet.
    // If there is no host, the page is deleted there.
    co_await openPlaceholder(context, groupHomePlaceholder(groupId, name), OverlayOptions::page());
}

QCoro::Task<void> PlaceholderDestinations::openDiscoverGroups(QWidget *context, HttpKestrovaneApi &, Session)
{
    co_await openPlaceholderSheet(context, QStringLiteral("discover-groups"), "groupsDiscover");
}

// Finds the destinations through the window that holds context. The result is null for a null
// context and when the window contains no AppShell, as for a widget not yet placed in the shell,
// so callers have to check it.
ShellDestinations *ShellDestinations::of(const QWidget *context)
{
    if (!context)
        return nullptr;
    // findChild searches all levels below the window but not the window itself, so the shell has
    // to be a descendant of it.
    const AppShell *shell = context->window()->findChild<AppShell *>();
    return shell ? shell->destinations() : nullptr;
}

QCoro::Task<std::optional<Session>> PlaceholderDestinations::openTermsPage(QWidget *, HttpKestrovaneApi &, Session)
{
    // Never opened: hasPage says there is no terms page.
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> PlaceholderDestinations::openSpotlight(QWidget *, SpotlightDeck)
{
    // Finishes at once without showing anything; the empty optional differs from both true and
    // false.
    co_return std::nullopt;
}

QCoro::Task<std::optional<IntentPrefs>> PlaceholderDestinations::openIntentWizard(QWidget *, IntentPrefs)
{
    // The preferences passed in are not handed back, so an empty result means there is nothing new
    // to store.
    co_return std::nullopt;
}

QWidget *PlaceholderDestinations::wrapInHosts(QWidget *page, HttpKestrovaneApi &, const Session &)
{
    // Hands back the same widget without a wrapper, so the result and page are one object and must
    // not be owned or deleted twice.
    return page;
}

QWidget *PlaceholderDestinations::createInboxBell()
{
    // Null stands for having no bell, so the caller must check before placing it.
    return nullptr;
}
