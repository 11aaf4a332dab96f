/*
 * Builds the tiles the logbook's lists are made of and runs what a site row offers.
 * logbookRowTrailing turns a list of actions into buttons or a menu, LogbookTile sets that beside
 * a title and subtitle, and siteRow puts the tile in a photo frame. A chosen action comes back as
 * its value to runSiteAction, which starts the matching coroutine as a detached task. The
 * coroutines wait for dialogs and requests while the page may go away, so they keep it in a
 * QPointer and test that before they go on. What they change reaches the lists through the shared
 * LogbookState.
 */
#include "features/logbook/logbook_site_rows.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/logbook_row_records.h"
#include "data/format.h"
#include "data/run_detached.h"
#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_rows.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "widgets/alert_dialog.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/overlay_host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using logbook_catalog_actions::accessToken;
using logbook_catalog_actions::toast;

namespace {

// Glyphs of the Material icon font the rows use beyond the shared set.
constexpr char16_t kCheckCircle = 0xe86c;

constexpr int kStripMax = 168;

// A strip of buttons at one size, each as large as the strip allows.
class TileActionStrip : public QWidget
{
public:
    // The buttons arrive without a parent and become children of the strip here, so they are
    // destroyed with it. They are placed by hand, with one side length for the whole strip.
    explicit TileActionStrip(const QList<QAbstractButton *> &buttons)
        : m_buttons(buttons)
    {
        setObjectName(QStringLiteral("logbook-tile-actions"));
        for (QAbstractButton *button : m_buttons)
            button->setParent(this);
        // Gives the buttons a first geometry; resizeEvent repeats this for the size the layout
        // settles on.
        place();
    }

    // Four buttons of 40 px ask for 160 by 40 px, five for 165 by 33. The minimum is the same
    // size, so the layout takes missing width from the texts and not from the buttons.
    QSize sizeHint() const override
    {
        const int side = this->side();
        return {side * int(m_buttons.size()), side};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // The buttons' natural size, scaled down so that all fit in 168 px.
    int side() const
    {
        // Without buttons there is no first() to ask, and the division below would be by zero.
        if (m_buttons.isEmpty())
            return 0;
        // The first button stands for all of them, so the strip expects buttons of one natural
        // size. At 40 px, four buttons could have 42 and keep 40, five get 33 and six get 28. The
        // division rounds down, so the sum stays within the limit.
        const int natural = m_buttons.first()->sizeHint().width();
        return std::min(natural, kStripMax / int(m_buttons.size()));
    }

    void place()
    {
        const int side = this->side();
        // Counts from the right edge, so spare width stays on the left and the last button keeps
        // to the edge: four buttons of 40 px in a strip 200 px wide start at x = 40.
        int x = width() - side * int(m_buttons.size());
        for (QAbstractButton *button : m_buttons) {
            button->setGeometry(x, (height() - side) / 2, side, side);
            x += side;
        }
    }

    QList<QAbstractButton *> m_buttons;
};

} // namespace

// ---- The row's parts ----

LogbookRowButton::LogbookRowButton(char16_t icon, QColor ink, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_ink(std::move(ink))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void LogbookRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A press wins over hover and focus. Keyboard focus gets the same tint as the mouse, as no
    // other focus mark is drawn here.
    const qreal layer = isDown() ? 0.12 : (underMouse() || hasFocus()) ? 0.08 : 0;
    if (layer > 0) {
        QColor state = m_ink;
        state.setAlphaF(float(layer));
        painter.setPen(Qt::NoPen);
        painter.setBrush(state);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // The ink is faded on a copy, so m_ink keeps its full strength for when the button is enabled
    // again.
    QColor ink = m_ink;
    if (!isEnabled())
        ink.setAlphaF(0.38f);
    painter.setPen(ink);
    // 24 of 40 px: the glyph shrinks with a strip scaled down.
    painter.setFont(materialIconFont(std::max(10, int(std::min(width(), height()) * 0.55))));
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_icon)));
}

void LogbookRowButton::enterEvent(QEnterEvent *event)
{
    // paintEvent reads underMouse(), so entering and leaving both have to ask for a repaint or the
    // tint would lag behind the pointer.
    update();
    QAbstractButton::enterEvent(event);
}

void LogbookRowButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

// Takes over the leading and trailing widgets through the layout, which makes them children of the
// tile; either may be null and is then left out. The selected flag and the surfaces are fixed from
// here on, so a change of either needs a new tile.
LogbookTile::LogbookTile(Content content, QWidget *parent)
    : QWidget(parent)
    , m_selected(content.selected)
    , m_glass(content.glass)
    , m_surfaces(content.surfaces)
    , m_onTap(std::move(content.onTap))
    , m_title(new QLabel(content.title, this))
    , m_subtitle(new QLabel(this))
{
    setObjectName(content.key);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A screen reader gets both lines as one name, without a dangling comma when there is no
    // subtitle.
    setAccessibleName(
        content.subtitle.isEmpty() ? content.title : content.title + QStringLiteral(", ") + content.subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(12);
    if (content.leading)
        row->addWidget(content.leading, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont title = font();
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_title->setWordWrap(true);
    // Caps the wrapped title at two lines: with a line spacing of 18 px that is 38 px. A longer
    // title is cut off and does not make the tile taller.
    m_title->setMaximumHeight(QFontMetrics(title).lineSpacing() * 2 + 2);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(m_surfaces.ink.name(QColor::HexArgb)));
    m_title->setObjectName(content.key + QStringLiteral("-title"));
    QFont small = font();
    small.setPixelSize(12);
    m_subtitle->setFont(small);
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(m_surfaces.mutedInk.name(QColor::HexArgb)));
    m_subtitle->setObjectName(content.key + QStringLiteral("-subtitle"));
    m_subtitle->setText(content.subtitle);
    // Keeps the whole subtitle apart from the label's text, which paintEvent replaces with a
    // shortened one. Without it a tile that grows wider could not get the lost words back.
    m_subtitle->setProperty("fullText", content.subtitle);
    m_subtitle->setMinimumWidth(0);
    // The label's own width hint is ignored, so a long subtitle does not widen the tile or push
    // the trailing actions out; it gets whatever width is left and is elided to that.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setFixedHeight(QFontMetrics(small).height());
    // One line: elided at paint time by the label's width.
    m_subtitle->setTextFormat(Qt::PlainText);
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch();
    row->addLayout(texts, 1);
    if (content.trailing)
        row->addWidget(content.trailing, 0, Qt::AlignVCenter);
}

void LogbookTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that a pen 1 px wide falls on whole pixels and the outline is
    // not clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_glass) {
        painter.setPen(QPen(m_surfaces.panelBorder, 1));
        painter.setBrush(m_surfaces.panelFill);
        painter.drawRoundedRect(box, kLogbookFrameRadius, kLogbookFrameRadius);
    }
    // Painted over the glass, which stays visible through a fill of 10 %. Only a glass tile gets
    // the teal outline as well.
    if (m_selected) {
        QColor fill = kTeal;
        fill.setAlphaF(0.10f);
        painter.setPen(m_glass ? QPen(kTeal, 1.6) : Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, kLogbookFrameRadius, kLogbookFrameRadius);
    }
    if (hasFocus()) {
        QPen focus(m_surfaces.accent, 1, Qt::DashLine);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), kLogbookFrameRadius - 2, kLogbookFrameRadius - 2);
    }
    // The subtitle stays on one line with an ellipsis.
    const QString text = m_subtitle->property("fullText").toString();
    const QString elided = m_subtitle->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, m_subtitle->width()));
    // setText asks for another repaint of the label, so it is called only when the text differs.
    // Setting it on every pass would keep the tile painting itself again and again.
    if (m_subtitle->text() != elided)
        m_subtitle->setText(elided);
}

void LogbookTile::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so the release comes back to the tile and not to the list.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LogbookTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap counts on release and only inside the tile, so dragging off it before letting go
    // cancels the tap. A tile without onTap passes the event on to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LogbookTile::keyPressEvent(QKeyEvent *event)
{
    // Space works like Enter here, which gives the tile the keyboard behaviour of a button
    // although it is a plain widget. Other keys go on to the base class, so the list can still use
    // them.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *logbookTileActions(const QList<QAbstractButton *> &buttons)
{
    // Callers put the result straight into a layout, so an empty list gives a widget that takes no
    // room and not null.
    if (buttons.isEmpty()) {
        auto *empty = new QWidget;
        empty->setFixedSize(0, 0);
        return empty;
    }
    return new TileActionStrip(buttons);
}

QWidget *logbookRowTrailing(const QString &prefix, const QString &id, const QList<LogbookRowAction> &actions,
    bool compact, const VelkoSurfaces &surfaces, const std::function<void(const QString &value)> &run, bool scaled)
{
    // The menu and the buttons are built from the same list with the same keys and values, so run
    // cannot tell which of them was used. Prefix "logbook-site-", value "edit" and id "7" give
    // "logbook-site-edit-7" in both.
    if (compact) {
        QList<LogbookMenuEntry> entries;
        for (const LogbookRowAction &action : actions)
            entries.append({.key = prefix + action.value + QLatin1Char('-') + id,
                .labelKey = action.menuKey ? action.menuKey : action.tooltipKey,
                .value = action.value,
                .enabled = action.enabled});
        return logbookOverflowMenu(entries, prefix + QStringLiteral("more-") + id, run);
    }
    QList<QAbstractButton *> buttons;
    for (const LogbookRowAction &action : actions) {
        // value_or falls back only when no colour is set. A colour that is set but invalid would
        // be used as it is, so the caller has to replace such a marker first, as siteRow does.
        auto *button = new LogbookRowButton(action.icon, action.colour.value_or(surfaces.ink));
        button->setObjectName(prefix + action.value + QLatin1Char('-') + id);
        button->setToolTip(UiCopy::t(action.tooltipKey));
        button->setAccessibleName(button->toolTip());
        // A disabled action is just left unconnected. The button stays enabled as a widget, so it
        // is not drawn with the faded ink of paintEvent. The value is copied because action refers
        // to a list that is gone by the time of the click.
        if (action.enabled) {
            const QString value = action.value;
            QObject::connect(button, &QAbstractButton::clicked, button, [run, value] { run(value); });
        }
        buttons.append(button);
    }
    // Both ways out take ownership of the buttons: the strip as their new parent, the plain row
    // through its layout. Unscaled, the buttons keep the size they ask for, so six of them take
    // 240 px.
    if (scaled)
        return logbookTileActions(buttons);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QAbstractButton *button : buttons)
        layout->addWidget(button);
    return row;
}

// ---- The sites tab ----

namespace logbook_site_rows {

namespace {

// The values are the ones siteActions hands out; a new action needs a branch here too, since an
// unknown value does nothing. The work runs detached, so this returns before a dialog is answered
// or a request is done.
void runSiteAction(const Context &context, const UserSite &site, const QString &value)
{
    if (value == QLatin1String("route")) {
        // The same road as a dive row's directions.
        if (site.latitude && site.longitude) {
            // Directions still work without the shell's destinations, through the free function;
            // printing has no such substitute and does nothing then. The test above asks whether
            // the coordinates exist, so a site at latitude 0 counts as placed.
            if (context.destinations)
                runDetached(
                    context.destinations->openSiteDirections(context.from, site.name, *site.latitude, *site.longitude));
            else
                runDetached(openSiteDirectionsFrom(context.from, site.name, *site.latitude, *site.longitude));
        }
    } else if (value == QLatin1String("slideshow")) {
        runDetached(logbook_catalog_actions::openSlideshow(context, {.siteId = site.id, .title = site.name}));
    } else if (value == QLatin1String("print")) {
        if (context.destinations)
            runDetached([](Context c, QString id) -> QCoro::Task<void> {
                // The lambda captures nothing and takes its values as parameters. Parameters are
                // copied into the coroutine's frame, while captures would belong to the lambda
                // object, which is gone after this statement. The two lists are locals of the
                // frame for the same reason: they live across the wait.
                const QStringList dives;
                const QStringList sites{id};
                co_await c.destinations->openPrintWizard(c.from, *c.api, c.state->session(), dives, sites);
            }(context, site.id));
    } else if (value == QLatin1String("suggest")) {
        runDetached(suggestSite(context, site));
    } else if (value == QLatin1String("edit")) {
        runDetached(editSite(context, site));
    } else if (value == QLatin1String("delete")) {
        runDetached(confirmDeleteSite(context, site));
    }
}

} // namespace

// No status and an unknown one both end at the last line and offer the suggestion.
const char *suggestLabelKey(const UserSite &site)
{
    if (site.catalogSuggestStatus == QLatin1String("approved"))
        return "inCatalog";
    if (site.catalogSuggestStatus == QLatin1String("pending"))
        return "suggestedPending";
    return "suggestCatalog";
}

// The count decides the size of the buttons. A site with a position and printing on has six
// actions, which the strip shrinks to 28 px; with neither there are four, at their natural 40 px.
QList<LogbookRowAction> siteActions(const UserSite &site, bool printOn)
{
    QList<LogbookRowAction> actions;
    if (site.latitude && site.longitude)
        actions.append(
            {.value = QStringLiteral("route"), .icon = MaterialIcon::directions, .tooltipKey = "directions"});
    actions.append({.value = QStringLiteral("slideshow"), .icon = MaterialIcon::slideshow, .tooltipKey = "slideshow"});
    if (printOn)
        actions.append({.value = QStringLiteral("print"), .icon = MaterialIcon::print, .tooltipKey = "printSite"});
    const bool approved = site.catalogSuggestStatus == QLatin1String("approved");
    const bool pending = site.catalogSuggestStatus == QLatin1String("pending");
    LogbookRowAction suggest{.value = QStringLiteral("suggest"),
        .icon = approved ? kCheckCircle : MaterialIcon::explore,
        .tooltipKey = suggestLabelKey(site),
        .enabled = !site.catalogSuggestLocked()};
    // The surfaces are not known here, so an invalid colour stands for "muted" until siteRow
    // replaces it.
    if (pending)
        suggest.colour = QColor(); // filled in with the muted ink by the row
    actions.append(suggest);
    actions.append({.value = QStringLiteral("edit"), .icon = MaterialIcon::edit, .tooltipKey = "edit"});
    actions.append({.value = QStringLiteral("delete"), .icon = MaterialIcon::deleteBin, .tooltipKey = "delete"});
    return actions;
}

// The selection, the place on the globe and the print flag are read once, now, and copied into the
// row. A later change shows only in a newly built row, which is why the signature in
// logbook_tab_rows lists the same values.
QWidget *siteRow(Context context, const UserSite &site, bool compact)
{
    LogbookState &state = *context.state;
    const bool active = state.isActiveSite(site);
    std::optional<QString> photo;
    // An address of nothing but spaces counts as no photo.
    if (site.photoUrl && !site.photoUrl->trimmed().isEmpty())
        photo = site.photoUrl->trimmed();
    const bool placeable = state.canPlaceOnGlobe(site);
    const bool printOn = state.session().printLogbook;
    // The frame supplies the surfaces, so the colours are chosen inside the builder and not before
    // it. It captures copies, as it must not depend on the locals of siteRow.
    auto builder = [context, site, compact, active, placeable, printOn](const VelkoSurfaces &surfaces) -> QWidget * {
        auto *mark = new QLabel(QString(QChar(MaterialIcon::place)));
        mark->setFont(materialIconFont(24));
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.accent.name(QColor::HexArgb)));
        mark->setFixedWidth(28);
        QList<LogbookRowAction> actions = siteActions(site, printOn);
        for (LogbookRowAction &action : actions) {
            if (action.colour && !action.colour->isValid())
                action.colour = surfaces.mutedInk;
        }
        QWidget *trailing = logbookRowTrailing(QStringLiteral("logbook-site-"), site.id, actions, compact, surfaces,
            [context, site](const QString &value) { runSiteAction(context, site, value); });
        LogbookTile::Content content{.key = QStringLiteral("logbook-site-") + site.id,
            .leading = mark,
            .title = site.name,
            .subtitle = logbook_rows::siteSubtitle(site),
            .trailing = trailing,
            .surfaces = surfaces,
            .selected = active,
            .glass = false,
            .onTap = [context, site, placeable] {
                LogbookState *state = context.state;
                // Left empty for a site that cannot be placed, so activateRow gets no globe step
                // to run.
                std::function<void()> globe;
                if (placeable)
                    globe = [state, site] { state->highlightSite(site); };
                state->activateRow(
                    site.id, QStringLiteral("site"), [context, site] { runDetached(editSite(context, site)); }, globe);
            }};
        return new LogbookTile(std::move(content));
    };
    auto *frame
        = new LogbookPhotoFrame(photo, *context.api, state.session().accessToken, active, std::nullopt, builder);
    frame->setObjectName(QStringLiteral("logbook-site-frame-") + site.id);
    return frame;
}

// Opens nothing without the shell's destinations. A save is followed by a reload only if the page
// still exists when the editor closes.
QCoro::Task<void> editSite(Context context, UserSite site)
{
    if (!context.destinations)
        co_return;
    QPointer<QWidget> from(context.from);
    QPointer<GlobeSelectionController> globe(context.globe);
    SiteEditorRequest request;
    request.existing = site;
    // Stepping is offered only from the sites tab. The steps are the filtered list in its present
    // order, taken once, so a later change of the query does not alter the open editor's sequence.
    if (context.state->currentTab() == LogbookState::Tab::Sites) {
        request.steps
            = logbook_rows::visibleSites(context.state->sites(), context.state->query(), context.state->newestFirst());
        // The editor may step after the page is gone, so the callback tests the page before it
        // touches the state.
        request.onStep = [context, from](const UserSite &stepped) {
            if (from)
                followSiteStep(context, stepped);
        };
    }
    request.stepUpIsNext = context.state->newestFirst();
    const QList<GlobeMarker> markers = globe ? globe->worldMarkers() : QList<GlobeMarker>();
    const bool saved = co_await context.destinations->openSiteEditor(
        context.from, *context.api, context.state->session(), markers, std::move(request));
    if (!saved || !from)
        co_return;
    co_await context.state->reloadAfterChange();
}

void followSiteStep(Context context, const UserSite &site)
{
    LogbookState &state = *context.state;
    state.pickRow(QStringLiteral("site"), site.id);
    if (state.canPlaceOnGlobe(site))
        state.highlightSite(site);
    else if (GlobeSelectionController *globe = state.globe())
        globe->highlightSite(site.id); // marks the id without a selection
    // Sent after the pick and the highlight, so listeners find both in place, and before the
    // scroll, which is meant for the updated list.
    emit state.changed();
    if (state.currentTab() != LogbookState::Tab::Sites)
        return;
    // The index is the row's place in the filtered list, or -1 when the site is not in it. A page
    // of another type is left unscrolled.
    if (auto *page = qobject_cast<LogbookPage *>(context.from))
        page->scrollToEntry(QStringLiteral("logbook-site-") + site.id,
            logbook_rows::visibleSites(state.sites(), state.query(), state.newestFirst()).indexOf(site));
}

// The checks run from cheap to costly and stop at the first that fails: account, e-mail, present
// status, completeness, then the question. The request is sent only after a yes.
QCoro::Task<void> suggestSite(Context context, UserSite site)
{
    const QString access = accessToken(context).value_or(QString());
    OverlayHost *host = OverlayHost::of(context.from);
    if (access.isEmpty() || !host)
        co_return;
    QPointer<QWidget> from(context.from);
    if (!context.state->session().emailVerified) {
        toast(context.from, UiCopy::t("confirmEmailSuggest"));
        co_return;
    }
    if (site.catalogSuggestStatus == QLatin1String("pending")) {
        toast(context.from, UiCopy::t("alreadySuggested"));
        co_return;
    }
    if (site.catalogSuggestStatus == QLatin1String("approved")) {
        toast(context.from, UiCopy::t("inCatalog"));
        co_return;
    }
    if (!site.isReadyForCatalog()) {
        auto *dialog = new AlertDialog(QString(), QString());
        dialog->setObjectName(QStringLiteral("logbook-site-suggest-incomplete"));
        dialog->addAction(QStringLiteral("logbook-site-suggest-close"), QString(), false);
        dialog->addAction(QStringLiteral("logbook-site-suggest-fill"), QString(), true);
        dialog->setRetranslate([](AlertDialog &d) {
            d.setTexts(UiCopy::t("siteIncomplete"), UiCopy::t("siteIncompleteBody"));
            d.setActionText(QStringLiteral("logbook-site-suggest-close"), UiCopy::t("close"));
            d.setActionText(QStringLiteral("logbook-site-suggest-fill"), UiCopy::t("fillIn"));
        });
        const OverlayOptions options = OverlayOptions::dialog();
        // Closing the dialog without an answer gives no value and counts as "no". Choosing to fill
        // in opens the editor and ends this run; the suggestion has to be started again
        // afterwards.
        const std::optional<bool> fill = co_await host->push<bool>(dialog, options);
        if (fill.value_or(false) && from)
            co_await editSite(context, site);
        co_return;
    }
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("logbook-site-suggest-confirm"));
    dialog->addAction(QStringLiteral("logbook-site-suggest-no"), QString(), false);
    dialog->addAction(QStringLiteral("logbook-site-suggest-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    dialog->setRetranslate([name = site.name](AlertDialog &d) {
        d.setTexts(UiCopy::t("suggestCatalogQ"), UiCopy::t("suggestBody", {{"name", name}}));
        d.setActionText(QStringLiteral("logbook-site-suggest-no"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("logbook-site-suggest-yes"), UiCopy::t("suggest"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> confirmed = co_await host->push<bool>(dialog, options);
    if (!confirmed.value_or(false) || !from)
        co_return;
    try {
        co_await context.api->suggestSiteForCatalog(access, site.id);
    } catch (const std::exception &error) {
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    // Marks the site in the local state first, so its status does not have to wait for the reload.
    context.state->markSiteSuggested(site.id);
    toast(from, UiCopy::t("suggestSent"));
    co_await context.state->reloadAfterChange();
}

QCoro::Task<void> confirmDeleteSite(Context context, UserSite site)
{
    const QString access = accessToken(context).value_or(QString());
    // Tested before the request, so the linked dives are not fetched when the question could not
    // be shown anyway.
    if (access.isEmpty() || !OverlayHost::of(context.from))
        co_return;
    QPointer<QWidget> from(context.from);
    QList<DiveListItem> linked;
    try {
        linked = co_await context.api->listSiteLinkedDives(access, site.id);
    } catch (const std::exception &error) {
        // Without the list the question could claim that no dives would
        // lose their site: the failure is shown and nothing is asked.
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    // Looked up again, because the page may have been moved or taken down while the dives were
    // loading.
    OverlayHost *host = OverlayHost::of(from);
    if (!host)
        co_return;
    const qsizetype count = linked.size();
    const QString names = logbook_rows::linkedDiveLines(linked);
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("logbook-site-delete-confirm"));
    dialog->addAction(QStringLiteral("logbook-site-delete-no"), QString(), false);
    dialog->addAction(QStringLiteral("logbook-site-delete-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    // The count and names are copied into the callback, which outlives this statement. No linked
    // dives gives the plain question; otherwise the text names how many were returned and which.
    dialog->setRetranslate([count, names](AlertDialog &d) {
        d.setTexts(UiCopy::t("deleteSiteQ"),
            count == 0 ? UiCopy::t("deleteSiteBody")
                       : UiCopy::t("deleteSiteLinked", {{"count", QString::number(count)}, {"names", names}}));
        d.setActionText(QStringLiteral("logbook-site-delete-no"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("logbook-site-delete-yes"), UiCopy::t("delete"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> confirmed = co_await host->push<bool>(dialog, options);
    // Only an explicit yes deletes. The page is tested too, so closing it while the question is
    // open leaves the site alone.
    if (!confirmed.value_or(false) || !from)
        co_return;
    try {
        co_await context.api->deleteSite(access, site.id);
    } catch (const std::exception &error) {
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    co_await context.state->load();
}

} // namespace logbook_site_rows
