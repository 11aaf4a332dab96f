/*
 * Builds the signed-in screen: a backdrop, and over it a page whose rail, top bar, bottom bar,
 * banner and main area are placed by hand in relayout(). Navigation clicks go either to select(),
 * which switches between globe and logbook, or to runAction(), which waits for a sheet and asks
 * for a reload when something was saved. The first show starts the after-login steps, once. Sheets
 * and requests are coroutines that may outlast the shell, so those that use it after a wait test a
 * guarded pointer first.
 */
#include "shell/app_shell.h"

#include "api/api_exception.h"
#include "api/http_api.h"
#include "l10n/app_localizations.h"
#include "l10n/language_controller.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "offline/offline_engine.h"
#include "shell/exit_guard.h"
#include "shell/failed_operations_sheet.h"
#include "shell/globe_search.h"
#include "shell/main_area.h"
#include "shell/shell_destinations.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/theme_toggle.h"
#include "theme/velko_surfaces.h"
#include "widgets/brand_lockup.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>

namespace {

namespace Icon {
constexpr char16_t addCircle = 0xe147; // add_circle
constexpr char16_t menu = 0xe5d2; // menu
constexpr char16_t cloudOff = 0xe2c1; // cloud_off
} // namespace Icon

// Looked up at each call instead of being kept, so a refresh after a language change gets the new
// texts.
const AppLocalizations &currentTexts()
{
    return AppLocalizations::forLanguage(UiCopy::boundLanguage());
}

} // namespace

// The lower bounds are inclusive: 1100 is Expanded, 1099 and 720 are Medium, 719 is Compact.
// relayout() passes the width of the page, not of the window.
ShellBreakpoint shellBreakpointFor(int width)
{
    if (width >= 1100)
        return ShellBreakpoint::Expanded;
    if (width >= 720)
        return ShellBreakpoint::Medium;
    return ShellBreakpoint::Compact;
}

// relayout() passes the window's height here, and the answer matters only for the layouts with a
// bottom bar: at 519 that bar is 52 high, at 520 it is 64.
bool shellIsShort(int height)
{
    return height < 520;
}

// The order here is the order on screen in both the rail and the bottom bar. An entry carries
// either a destination or an action, and the click handler relies on that to choose between
// select() and runAction(). With the More entry that retranslate() appends there are six, the
// number of buttons buildNavigation() makes for each bar.
QList<ShellNavEntry> shellPrimaryNav(const AppLocalizations &texts)
{
    return {
        {QStringLiteral("globe"), texts.navGlobe(), MaterialIcon::publicGlobe, ShellDestination::Globe, std::nullopt,
            false},
        {QStringLiteral("log"), texts.navLogbook(), MaterialIcon::book, ShellDestination::Log, std::nullopt, false},
        {QStringLiteral("new-dive"), texts.navDive(), Icon::addCircle, std::nullopt, ShellAction::NewDive, true},
        {QStringLiteral("new-site"), texts.navSite(), MaterialIcon::addLocation, std::nullopt, ShellAction::NewSite,
            true},
        {QStringLiteral("new-buddy"), texts.navBuddy(), MaterialIcon::personAdd, std::nullopt, ShellAction::NewBuddy,
            true},
    };
}

ShellNavEntry shellMoreNav(const AppLocalizations &texts)
{
    return {QStringLiteral("more"), texts.navMore(), Icon::menu, std::nullopt, ShellAction::More, false};
}

// The rail has room for longer wording than the bottom bar. The choice goes by the entry's id,
// since the label changes with the language; entries without a longer wording keep their label.
QString shellRailLabel(const ShellNavEntry &spec)
{
    if (spec.id == QLatin1String("new-dive"))
        return UiCopy::t("newDive");
    if (spec.id == QLatin1String("new-site"))
        return UiCopy::t("newDiveSite");
    if (spec.id == QLatin1String("new-buddy"))
        return UiCopy::t("diveNewBuddy");
    return spec.label;
}

// One navigation entry: a rail tile (icon beside the label) or a bottom-bar
// item (icon above the label).
class ShellNavButton : public QAbstractButton
{
public:
    enum class Form { Rail, Bottom };

    ShellNavButton(Form form, QWidget *parent)
        : QAbstractButton(parent)
        , m_form(form)
    {
        setCursor(Qt::PointingHandCursor);
        // Tab alone gives focus: a mouse click on an entry leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setMinimumSize(form == Form::Bottom ? QSize(56, 48) : QSize(0, 48));
    }

    // Runs again at each language change, so it replaces the whole entry but leaves m_selected
    // alone. Until the first call the button has neither text nor action. The full label also goes
    // into the tooltip, because paintEvent() may shorten it.
    void setEntry(const ShellNavEntry &spec)
    {
        m_spec = spec;
        setObjectName(QStringLiteral("nav-") + spec.id);
        const QString label = m_form == Form::Rail ? shellRailLabel(spec) : spec.label;
        setText(label);
        setAccessibleName(label);
        setToolTip(label);
        update();
    }
    const ShellNavEntry &spec() const { return m_spec; }

    void setSelected(bool selected)
    {
        // refreshNav() calls this for every button each time; only a real change costs a repaint.
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return m_form == Form::Rail ? QSize(200, 48) : QSize(56, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Create entries use the accent colour at all times, although they are never marked as
        // selected; the tinted tile behind a rail entry still depends on the selection alone.
        const bool strong = m_selected || m_spec.create;
        const QColor colour = strong ? surfaces.accent : (m_form == Form::Rail ? surfaces.ink : surfaces.mutedInk);
        if (m_form == Form::Rail) {
            if (m_selected) {
                QColor fill = kTeal;
                fill.setAlphaF(0.12);
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(rect(), 12, 12);
            }
            p.setPen(colour);
            p.setFont(materialIconFont(24));
            p.drawText(QRect(12, 0, 28, height()), Qt::AlignCenter, QString(QChar(m_spec.icon)));
            QFont label = font();
            label.setWeight(QFont::DemiBold);
            p.setFont(label);
            // The text starts at 52, which is 12 of margin, 28 of icon column and 12 of gap, and
            // it ends 8 before the right edge. A tile 200 wide thus leaves 140 for the label, the
            // same 60 that the elision takes off.
            p.drawText(rect().adjusted(52, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                fontMetrics().elidedText(text(), Qt::ElideRight, width() - 60));
        } else {
            const int iconSize = m_spec.create ? 28 : 22;
            QFont label = font();
            label.setPixelSize(11);
            const QFontMetrics metrics(label);
            // Icon, gap and text are centred as one block. With a 22 px icon and a text height of
            // 13 the block is 37 high, so in a 48 px button it starts at 5.
            const int total = iconSize + 2 + metrics.height();
            const int top = (height() - total) / 2;
            p.setPen(colour);
            p.setFont(materialIconFont(iconSize));
            p.drawText(QRect(0, top, width(), iconSize), Qt::AlignCenter, QString(QChar(m_spec.icon)));
            p.setFont(label);
            p.drawText(QRect(2, top + iconSize + 2, width() - 4, metrics.height()), Qt::AlignCenter,
                metrics.elidedText(text(), Qt::ElideRight, width() - 4));
        }
        if (hasFocus()) {
            p.setPen(QPen(surfaces.accent, 2));
            p.setBrush(Qt::NoBrush);
            // Inset by one pixel, because a pen of width 2 is centred on the outline and would
            // otherwise be cut off at the widget's edge.
            p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 12, 12);
        }
    }

private:
    Form m_form;
    ShellNavEntry m_spec;
    bool m_selected = false;
};

// The account button: the avatar and, when asked, the identity name.
class IdentityBlock : public QAbstractButton
{
public:
    // The compact form, with radius 16, sits in the top bar; the larger one, with radius 20, sits
    // in the rail and also shows a second line under the name.
    IdentityBlock(bool compact, QWidget *parent)
        : QAbstractButton(parent)
        , m_compact(compact)
        , m_avatar(new PersonAvatar(QString(), compact ? 16 : 20, {}, this))
    {
        setObjectName(QStringLiteral("view-profile"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        m_avatar->setObjectName(QStringLiteral("view-profile-avatar"));
        // The whole block is the button: clicks on the picture reach it.
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setSession(const Session &session)
    {
        // The name is copied because sizeHint() and paintEvent() need it later without a session
        // at hand. Its width is part of the size hint, hence updateGeometry() below. A session
        // without a picture passes empty bytes, which replaces those of the session before.
        m_name = session.identityName();
        m_avatar->setName(m_name);
        m_avatar->setBytes(session.avatarBytes.value_or(QByteArray()));
        retranslate();
        updateGeometry();
        update();
    }
    void setShowName(bool show)
    {
        if (show != m_showName) {
            m_showName = show;
            updateGeometry();
            update();
        }
    }
    void retranslate()
    {
        setToolTip(UiCopy::t("account"));
        // With no name known, the account word stands alone, without a leading comma.
        setAccessibleName(
            m_name.isEmpty() ? UiCopy::t("account") : m_name + QStringLiteral(", ") + UiCopy::t("account"));
    }
    QString name() const { return m_name; }

    QSize sizeHint() const override
    {
        const int radius = m_compact ? 16 : 20;
        int width = 2 * radius + 8;
        if (m_showName) {
            QFont bold = font();
            bold.setWeight(QFont::DemiBold);
            const int nameWidth = QFontMetrics(bold).horizontalAdvance(m_name);
            // The name's width is capped in the compact form and has a floor in the rail. Compact
            // with a 200 px name gives 40 + 8 + 140 = 188; the rail form with a 30 px name gives
            // 48 + 8 + 80 = 136.
            width += 8 + (m_compact ? std::min(nameWidth, 140) : std::max(nameWidth, 80));
        }
        return {width, 2 * radius + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int radius = m_compact ? 16 : 20;
        // Nothing is drawn in this circle: the avatar is a child widget that paints itself. The
        // rectangle repeats the place resizeEvent() gives it, so the two formulas must stay the
        // same for the text to start beside the picture.
        const QRect circle(4, (height() - 2 * radius) / 2, 2 * radius, 2 * radius);
        if (!m_showName)
            return;
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        // QRect::right() is the last pixel inside, not the edge: in the compact form the circle
        // covers 4 to 35, so the text starts at 45.
        const int left = circle.right() + 10;
        // Clamped at 0, since a button squeezed narrower than the start of the text would
        // otherwise give a negative width.
        const int available = std::max(0, (m_compact ? std::min(width() - left, 140) : width() - left));
        p.setFont(bold);
        p.setPen(surfaces.ink);
        const QString name = QFontMetrics(bold).elidedText(m_name, Qt::ElideRight, available);
        if (m_compact) {
            p.drawText(QRect(left, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        } else {
            p.drawText(QRect(left, 0, available, height() / 2), Qt::AlignBottom | Qt::AlignLeft, name);
            p.setFont(font());
            p.setPen(surfaces.mutedInk);
            p.drawText(
                QRect(left, height() / 2, available, height() / 2), Qt::AlignTop | Qt::AlignLeft, UiCopy::t("account"));
        }
    }

private:
    void resizeEvent(QResizeEvent *event) override
    {
        const int radius = m_compact ? 16 : 20;
        // The avatar is in no layout, so it has to be centred again whenever the height changes.
        m_avatar->move(4, (height() - 2 * radius) / 2);
        QAbstractButton::resizeEvent(event);
    }

    bool m_compact;
    bool m_showName = true;
    QString m_name;
    PersonAvatar *m_avatar;
};

// The strip over the main area that tells of unsent work and of the link to
// the server; it shows nothing while there is nothing to tell.
class OfflineBanner : public QWidget
{
public:
    OfflineBanner(OfflineEngine &engine, std::function<void()> openFailed, QWidget *parent)
        : QWidget(parent)
        , m_engine(engine)
        , m_openFailed(std::move(openFailed))
        , m_icon(new QLabel(this))
        , m_text(new QLabel(this))
    {
        setObjectName(QStringLiteral("offline-banner"));
        m_text->setObjectName(QStringLiteral("offline-banner-text"));
        m_text->setWordWrap(true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        m_icon->setFont(materialIconFont(16));
        setTextColor(m_icon, kTeal);
        QFont text = m_text->font();
        text.setPixelSize(12);
        m_text->setFont(text);
        setTextColor(m_text, QColor::fromRgba(0xFFE8F4F2));
        row->addWidget(m_icon);
        row->addWidget(m_text, 1);
        // The strip is the connection's context object, so the connection ends with the strip. The
        // engine is held by reference and has to outlive it.
        QObject::connect(&engine, &OfflineEngine::changed, this, [this] { refresh(); });
        refresh();
    }

    // The strip's height with its space below, 0 when hidden.
    int occupiedHeight(int width) const { return m_shown ? heightForWidth(width) + 8 : 0; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The text gets the width minus both margins of 12, the icon's 16 and the spacing of 8;
        // the 16 added at the end is the margin above and below. At width 400 the text has 352:
        // two lines of 15 give 30 + 16 = 46, while one line gives 31 and is raised to 32.
        return std::max(32, m_text->heightForWidth(std::max(1, width - 12 - 12 - 16 - 8)) + 16);
    }

    // Reads everything from the engine anew instead of tracking single changes, so it can be
    // called at any time and as often as needed. An empty banner text is what hides the strip;
    // link state and refusals decide only its look and whether it can be clicked.
    void refresh()
    {
        const QString text = m_engine.bannerText(currentTexts());
        const bool shown = !text.isEmpty();
        m_text->setText(text);
        m_text->setAccessibleName(text);
        // A refusal outlives the link's failed state (a later send sets it
        // online), and after a restart the link starts online: the strip
        // reads the outbox, not the link, to tell of it.
        const bool refused = m_engine.hasRefusedWork();
        // A calm strip can still be visible, whenever the engine has a text to show while the link
        // is online and nothing was refused. It is then a light teal with the upload icon instead
        // of the dark fill.
        const bool calm = m_engine.link() == OfflineLink::Online && !refused;
        m_icon->setText(QString(QChar(calm ? MaterialIcon::cloudUpload : Icon::cloudOff)));
        QColor fill = calm ? kTeal : QColor::fromRgba(0xFF0B1C2C);
        fill.setAlphaF(calm ? 0.22 : 0.82);
        m_fill = fill;
        // While it tells of a refusal, the strip opens the list of what was refused.
        setCursor(refused ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(refused ? Qt::TabFocus : Qt::NoFocus);
        setAccessibleName(text);
        const bool changed = shown != m_shown;
        m_shown = shown;
        setVisible(shown);
        update();
        // The page's filter in AppShell answers this event with relayout(), which gives the strip
        // its room or takes it back. It is posted, not sent, because the first refresh() runs in
        // the constructor, before the shell has made the main area that relayout() uses.
        if (changed && parentWidget())
            QApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(rect(), 10, 10);
    }
    void changeEvent(QEvent *event) override
    {
        // AppShell::retranslate() leaves the banner alone, so the strip fetches its text in the
        // new language itself.
        if (event->type() == QEvent::LanguageChange)
            refresh();
        QWidget::changeEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the strip, so a press can be called off by dragging away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            activate();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            activate();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Mouse and keyboard both end here. The engine is asked again at this moment, so a strip
    // without refused work ignores the click whatever its text says.
    void activate()
    {
        if (m_engine.hasRefusedWork() && m_openFailed)
            m_openFailed();
    }

    OfflineEngine &m_engine;
    std::function<void()> m_openFailed;
    QLabel *m_icon;
    QLabel *m_text;
    QColor m_fill;
    // Whether there is something to tell, kept apart from isVisible(), which is also false while a
    // parent is hidden. occupiedHeight() can therefore reserve the room before the window is
    // shown.
    bool m_shown = false;
};

// The order of the steps matters: the page comes first as the parent of the rest, then the
// navigation, the banner and the main area, and only then retranslate() and relayout(), which use
// all of them. Without given destinations a placeholder set is used, so m_destinations is never
// null afterwards.
AppShell::AppShell(Services services, Session session, QWidget *parent)
    : QWidget(parent)
    , m_api(services.api)
    , m_offline(services.offline)
    , m_destinations(services.destinations ? services.destinations : std::make_shared<PlaceholderDestinations>())
    , m_theme(services.theme)
    , m_languages(services.languages)
    , m_session(std::move(session))
    , m_selection(new GlobeSelectionController(this))
    , m_search(new GlobeSearchController(this))
{
    setObjectName(QStringLiteral("app-shell-root"));
    auto *backdrop = new AtmosphereBackdrop(this);
    backdrop->setObjectName(QStringLiteral("shell-backdrop"));
    // The restored shell is the start's first frame: its photo follows it.
    backdrop->setPhotoAfterFirstFrame(true);

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("app-shell"));
    // The parts are placed against the page's rectangle, so the page's own resize, not the
    // shell's, has to trigger relayout().
    m_page->installEventFilter(this);
    // The hosts may put further widgets around the page. The exit scope therefore takes the
    // wrapped result, while navigation, banner and main area still become children of m_page.
    QWidget *wrapped = m_destinations->wrapInHosts(m_page, m_api, m_session);
    m_exitScope = new AppExitScope(
        wrapped, [this]() { return onBack(); }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_exitScope);
    // The backdrop is not part of the layout: it is stacked beneath the page here, and
    // resizeEvent() keeps it at the shell's full size.
    backdrop->lower();

    buildNavigation();
    m_banner = new OfflineBanner(
        m_offline, [this] { openFailedOperations(); }, m_page);
    // The main area works on the same selection and search controllers as the shell, so Escape,
    // the back step and Ctrl+K act on what it shows.
    m_main = new MainArea(*m_destinations, m_api, m_session, *m_selection, *m_search, m_page);

    connect(m_selection, &GlobeSelectionController::changed, this, [this] { refreshNav(); });

    // Escape clears the globe selection; overlays above take it first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // This context makes the key work only while the focus is on the shell or on a widget inside
    // it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_selection, &GlobeSelectionController::clear);

    // Ctrl+K (Meta+K) opens the search palette from anywhere in the window,
    // even from a text field of a sheet above the shell, whose line edit
    // would otherwise claim the key for itself.
    qApp->installEventFilter(this);

    // Lets showEvent() put the focus on the shell itself, so that the Escape shortcut works before
    // anything has been clicked.
    setFocusPolicy(Qt::StrongFocus);
    // Gives the navigation buttons their entries, and comes before relayout() because the top
    // bar's size hint is read there.
    retranslate();
    relayout();
}

AppShell::~AppShell()
{
    // Stops the application-wide key filtering before the shell's members are destroyed.
    qApp->removeEventFilter(this);
}

// Makes the widgets for every width at once; relayout() then only shows, hides and places them, so
// crossing a breakpoint rebuilds nothing. The buttons are still blank at the end of this method:
// their entries come from retranslate().
void AppShell::buildNavigation()
{
    // The rail.
    m_rail = new GlassPanel(10, m_page);
    m_rail->setObjectName(QStringLiteral("shell-rail"));
    m_rail->setRadii(CornerRadii::all(28));
    auto *railLayout = new QVBoxLayout(m_rail);
    railLayout->setContentsMargins(12, 0, 12, 12);
    railLayout->setSpacing(0);
    m_railHeader = new QWidget(m_rail);
    m_railHeader->setFixedHeight(124);
    auto *header = new QHBoxLayout(m_railHeader);
    header->setContentsMargins(4, 0, 0, 0);
    header->addWidget(new BrandLockup(44, m_railHeader), 0, Qt::AlignLeft | Qt::AlignVCenter);
    header->addStretch();
    // Asked for once here and once for the top bar, as one widget cannot sit in both. A null
    // answer simply leaves the place out.
    if (QWidget *bell = m_destinations->createInboxBell())
        header->addWidget(bell);
    auto *railHelp = new IconButton(MaterialIcon::infoOutline, 8, m_railHeader);
    railHelp->setObjectName(QStringLiteral("shell-help"));
    header->addWidget(railHelp);
    m_helpButtons.append(railHelp);
    railLayout->addWidget(m_railHeader);

    auto *scroll = new QScrollArea(m_rail);
    scroll->setObjectName(QStringLiteral("shell-rail-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *tiles = new QWidget;
    auto *tileLayout = new QVBoxLayout(tiles);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->setSpacing(4);
    // Six is the five entries of shellPrimaryNav() plus More. retranslate() fills the tiles and
    // the bottom items by index, so a further entry needs both loops raised, or it would index
    // past the end of the lists.
    for (int i = 0; i < 6; ++i) {
        auto *tile = new ShellNavButton(ShellNavButton::Form::Rail, tiles);
        tileLayout->addWidget(tile);
        m_railTiles.append(tile);
    }
    // The stretch pushes the account block and the footer to the bottom of a tall rail. They are
    // still part of the scrolled content, so in a low window they scroll along instead of covering
    // the tiles.
    tileLayout->addStretch(1);
    m_railIdentity = new IdentityBlock(false, tiles);
    auto *identityHolder = new QWidget(tiles);
    identityHolder->setObjectName(QStringLiteral("identity-block"));
    auto *identityLayout = new QHBoxLayout(identityHolder);
    identityLayout->setContentsMargins(0, 8, 0, 8);
    identityLayout->addWidget(m_railIdentity, 1);
    tileLayout->addWidget(identityHolder);
    m_railFooter = new QLabel(tiles);
    m_railFooter->setObjectName(QStringLiteral("shell-rail-footer"));
    m_railFooter->setAlignment(Qt::AlignCenter);
    QFont footer = m_railFooter->font();
    footer.setPixelSize(11);
    m_railFooter->setFont(footer);
    tileLayout->addWidget(m_railFooter);
    scroll->setWidget(tiles);
    // setWidget fills the content's background: the backdrop must show behind the tiles.
    tiles->setAutoFillBackground(false);
    railLayout->addWidget(scroll, 1);

    // The top bar.
    m_topBar = new QWidget(m_page);
    m_topBar->setObjectName(QStringLiteral("shell-top-bar"));
    auto *top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    m_topLockup = new BrandLockup(40, m_topBar);
    top->addWidget(m_topLockup, 0, Qt::AlignLeft | Qt::AlignVCenter);
    top->addStretch(1);
    auto *topHelp = new IconButton(MaterialIcon::infoOutline, 8, m_topBar);
    topHelp->setObjectName(QStringLiteral("shell-help"));
    top->addWidget(topHelp);
    m_helpButtons.append(topHelp);
    m_topButtons.append(topHelp);
    // Without a theme controller there is no toggle. relayout() walks m_topButtons and so needs no
    // knowledge of which buttons exist.
    if (m_theme) {
        auto *toggle = new ThemeToggle(*m_theme, m_topBar);
        top->addWidget(toggle);
        m_topButtons.append(toggle);
    }
    m_topIdentity = new IdentityBlock(true, m_topBar);
    top->addWidget(m_topIdentity);
    if (QWidget *bell = m_destinations->createInboxBell())
        top->addWidget(bell);
    auto *more = new IconButton(Icon::menu, 8, m_topBar);
    more->setObjectName(QStringLiteral("top-more"));
    // Kept as a member because its accessible name follows the language. The button runs the same
    // action as the More entry of the bars.
    m_topMore = more;
    m_topButtons.append(more);
    top->addWidget(more);

    // The bottom navigation.
    m_bottomNav = new GlassPanel(12, m_page);
    m_bottomNav->setObjectName(QStringLiteral("shell-bottom-nav"));
    m_bottomNav->setRadii(CornerRadii::all(24));
    auto *bottom = new QHBoxLayout(m_bottomNav);
    bottom->setContentsMargins(4, 0, 4, 0);
    bottom->setSpacing(0);
    for (int i = 0; i < 6; ++i) {
        auto *item = new ShellNavButton(ShellNavButton::Form::Bottom, m_bottomNav);
        bottom->addWidget(item, 1);
        m_bottomItems.append(item);
    }

    for (const QList<ShellNavButton *> &set : {m_railTiles, m_bottomItems}) {
        for (ShellNavButton *button : set) {
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                // The entry is read at the moment of the click. It is still empty when this
                // connection is made, and each language change replaces it, so a copy captured
                // here would be stale.
                const ShellNavEntry &spec = button->spec();
                if (spec.destination)
                    select(*spec.destination);
                else if (spec.action)
                    runAction(*spec.action);
            });
        }
    }
    // The list holds plain QWidget pointers, and the cast is not checked: whatever is appended to
    // m_helpButtons has to be a QAbstractButton. The returned task is not awaited; QCoro starts it
    // at once and it runs on by itself.
    for (QWidget *help : m_helpButtons)
        connect(static_cast<QAbstractButton *>(help), &QAbstractButton::clicked, this, [this] { openHelp(); });
    connect(more, &QAbstractButton::clicked, this, [this] { runAction(ShellAction::More); });
    for (IdentityBlock *identity : {m_railIdentity, m_topIdentity})
        connect(identity, &QAbstractButton::clicked, this, [this] { openAccount(); });
}

// Pairs the entries with the buttons by position: entry 0 goes to rail tile 0 and bottom item 0,
// and More, appended last, goes to index 5 of both.
void AppShell::retranslate()
{
    const AppLocalizations &texts = currentTexts();
    QList<ShellNavEntry> specs = shellPrimaryNav(texts);
    specs.append(shellMoreNav(texts));
    for (int i = 0; i < specs.size(); ++i) {
        m_railTiles[i]->setEntry(specs[i]);
        m_bottomItems[i]->setEntry(specs[i]);
    }
    for (QWidget *help : m_helpButtons) {
        help->setToolTip(UiCopy::t("help"));
        help->setAccessibleName(UiCopy::t("help"));
    }
    // The More button's tooltip is the same word in every language.
    m_topMore->setToolTip(AppLocalizations::forLanguage(u"nl").navMore());
    m_topMore->setAccessibleName(texts.navMore());
    m_railFooter->setText(UiCopy::t("appFooter"));
    m_railFooter->setAccessibleName(m_railFooter->text());
    // setSession() also renews the block's tooltip and accessible name, and measures the name
    // again.
    for (IdentityBlock *identity : {m_railIdentity, m_topIdentity})
        identity->setSession(m_session);
    refreshNav();
}

void AppShell::refreshNav()
{
    // Entries that run an action hold no destination, and an empty optional never equals a value,
    // so they stay unselected.
    for (const QList<ShellNavButton *> &set : {m_railTiles, m_bottomItems})
        for (ShellNavButton *button : set)
            button->setSelected(button->spec().destination == m_destination);
}

// Replaces the whole session and hands it to the parts that show it. The layout is redone
// afterwards because a new name can change the size the top bar asks for.
void AppShell::setSession(Session session)
{
    m_session = std::move(session);
    for (IdentityBlock *identity : {m_railIdentity, m_topIdentity})
        identity->setSession(m_session);
    m_main->setSession(m_session);
    relayout();
}

void AppShell::setAnimationsEnabled(bool on)
{
    m_main->setAnimationsEnabled(on);
}

// Places every part by hand. It runs at each resize or layout request of the page, at each show
// and after a new session, so it depends on nothing from the run before. The breakpoint comes from
// the page's width, whereas the short and narrow cases look at the window.
void AppShell::relayout()
{
    const QRect area = m_page->rect();
    m_breakpoint = shellBreakpointFor(area.width());
    m_main->setBreakpoint(m_breakpoint);
    const bool isShort = shellIsShort(window()->height());
    const bool expanded = m_breakpoint == ShellBreakpoint::Expanded;
    const bool compact = m_breakpoint == ShellBreakpoint::Compact;
    m_rail->setVisible(expanded);
    m_topBar->setVisible(!expanded);
    m_bottomNav->setVisible(!expanded);

    if (expanded) {
        const QRect inner = area.adjusted(16, 16, -16, -16);
        m_rail->setGeometry(inner.left(), inner.top(), 232, inner.height());
        const int left = inner.left() + 232 + 16;
        // QRect::right() is one less than the edge, hence the + 1. On a page 1200 wide the rail
        // covers 16 to 248, the main area starts at 264, and its width is 1184 - 264 = 920.
        const int width = std::max(0, inner.right() + 1 - left);
        const int banner = m_banner->occupiedHeight(width);
        // occupiedHeight() includes 8 of space below the strip, which is taken off again for the
        // strip itself: 40 means a strip of 32 with the main area starting 40 lower. A hidden
        // strip counts 0 and moves nothing.
        if (banner > 0)
            m_banner->setGeometry(left, inner.top(), width, banner - 8);
        m_main->setGeometry(left, inner.top() + banner, width, std::max(0, inner.height() - banner));
        return;
    }

    // A compact page has no space at the top and only 8 at the other sides; a medium one has 16
    // all round.
    const QRect inner = compact ? area.adjusted(8, 0, -8, -8) : area.adjusted(16, 16, -16, -16);
    const int width = inner.width();
    int y = inner.top();
    // The name, the lockup's height and the buttons' padding are set before topHeight is worked
    // out, because they feed the size hint it is taken from.
    const bool narrow = window()->width() < 520;
    m_topIdentity->setShowName(!narrow);
    m_topLockup->setLockupHeight(narrow ? 36 : 40);
    for (IconButton *button : m_topButtons)
        button->setPadding(compact ? 4 : 8);
    // As high as the wordmark with its padding, so it is never cut.
    const int topHeight = std::max(44, m_topBar->sizeHint().height());
    m_topBar->setGeometry(inner.left(), y, width, topHeight);
    y += topHeight + (compact ? 6 : 12);
    const int banner = m_banner->occupiedHeight(width);
    if (banner > 0)
        m_banner->setGeometry(inner.left(), y, width, banner - 8);
    y += banner;
    const int navHeight = isShort ? 52 : 64;
    int navGap = isShort ? 6 : 12;
    if (compact)
        navGap /= 2;
    const int navTop = inner.bottom() + 1 - navHeight;
    m_bottomNav->setGeometry(inner.left(), navTop, width, navHeight);
    // The main area gets what is left between the bars, never less than 0. On a compact page of
    // 400 by 800 with a top bar of 44 and no banner, y is 50, the bottom bar starts at 792 - 64 =
    // 728, and with a gap of 6 the main area is 672 high.
    m_main->setGeometry(inner.left(), y, width, std::max(0, navTop - navGap - y));
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The search is limited to direct children, so a backdrop deeper inside a page or sheet is not
    // the one resized.
    if (auto *backdrop = findChild<AtmosphereBackdrop *>(QString(), Qt::FindDirectChildrenOnly))
        backdrop->setGeometry(rect());
}

// The footer has a colour set explicitly, so it has to be set again when the palette changes, and
// at each show.
void AppShell::applyColors()
{
    setTextColor(m_railFooter, VelkoSurfaces::target(this).mutedInk);
}

void AppShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyColors();
    // The window's size counts in the layout, and the window may be a different one than at
    // construction, so the layout is redone at each show.
    relayout();
    // Takes the focus only when no widget in the application has it, so a text field in use is not
    // interrupted.
    if (!hasFocus() && !QApplication::focusWidget())
        setFocus(Qt::OtherFocusReason);
    // A shell that is hidden and shown again does not repeat the after-login steps. The timer has
    // the shell as its context, so it does nothing if the shell is gone before it fires.
    if (!m_gatesStarted) {
        m_gatesStarted = true;
        // After the first frame: the overlay layer of the window is known by then.
        QTimer::singleShot(0, this, [this] { afterLoginGates(); });
    }
}

void AppShell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

bool AppShell::isSearchShortcut(const QKeyEvent *event) const
{
    if (event->key() != Qt::Key_K)
        return false;
    // The modifiers must match exactly once the keypad flag is masked out: Ctrl+K counts, while
    // Ctrl+Shift+K and Ctrl+Meta+K do not.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::ControlModifier || mods == Qt::MetaModifier;
}

// Serves two filters: the one on the page, which only observes and lets its events pass, and the
// one on the whole application, which looks for the search shortcut and swallows it.
bool AppShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            relayout();
        return false;
    }
    const QEvent::Type type = event->type();
    // The application filter also sees events of objects that are not widgets, so the type is
    // tested before the cast below. A hidden shell leaves the key alone, and so does one whose
    // window is not the one receiving it.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && watched->isWidgetType() && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto *target = static_cast<QWidget *>(watched);
        if (isSearchShortcut(key) && target->window() == window()) {
            if (type == QEvent::ShortcutOverride) {
                // Claim the key before a focused line edit does, so the key
                // press arrives here instead of editing the text.
                key->accept();
                return true;
            }
            // Repeats from holding the key down are swallowed like the first press but do not open
            // the palette again.
            if (!key->isAutoRepeat())
                m_search->open();
            key->accept();
            return true;
        }
    }
    return false;
}

// Choosing another destination switches over; choosing the current one again acts as a reset,
// clearing the selection on the globe or scrolling the logbook to its top.
void AppShell::select(ShellDestination destination)
{
    if (destination != m_destination) {
        m_destination = destination;
        refreshNav();
        // The main area and the selection controller each keep their own log mode, so both are
        // told together, or they would disagree about which view is open.
        m_main->setLogMode(destination == ShellDestination::Log);
        m_selection->setLogMode(destination == ShellDestination::Log);
        return;
    }
    if (destination == ShellDestination::Globe)
        m_selection->clear();
    else
        m_main->scrollLogbookToTop();
}

// The local copy of the shared pointer keeps the destinations alive while a sheet is open, even if
// the shell is destroyed meanwhile. Only a saved dive, site or buddy leads to a reload; the More
// sheet reports nothing and leaves saved at false.
QCoro::Task<void> AppShell::runAction(ShellAction action)
{
    QPointer<AppShell> self(this);
    std::shared_ptr<ShellDestinations> destinations = m_destinations;
    bool saved = false;
    switch (action) {
    case ShellAction::NewDive: {
        std::optional<QString> siteId;
        std::optional<QString> siteLabel;
        // A site selected on the globe is handed to the new dive, copied before the wait because
        // the selection may change while the sheet is open. With no site selected both values stay
        // empty.
        if (const SiteSelection *site = m_selection->siteSelection()) {
            siteId = site->siteId;
            siteLabel = site->name;
        }
        saved = co_await destinations->openNewDive(
            this, m_api, m_session, m_selection->worldMarkers(), siteId, siteLabel);
        break;
    }
    case ShellAction::NewSite:
        saved = co_await destinations->openSiteEditor(this, m_api, m_session, m_selection->worldMarkers());
        break;
    case ShellAction::NewBuddy:
        saved = co_await destinations->openBuddyEditor(this, m_api, m_session);
        break;
    case ShellAction::More:
        co_await destinations->openMoreSheet(this, m_api, m_session);
        break;
    }
    if (self && saved)
        m_selection->requestReload();
}

// Gives true when the step was used up by clearing the selection, and false when there was nothing
// to clear. With a site selected, the first back clears it and the next one gets false.
QCoro::Task<bool> AppShell::onBack()
{
    if (m_selection->hasSelection()) {
        m_selection->clear();
        co_return true;
    }
    co_return false;
}

QCoro::Task<void> AppShell::openAccount()
{
    QPointer<AppShell> self(this);
    std::shared_ptr<ShellDestinations> destinations = m_destinations;
    // Both callbacks can be called after the shell is gone, so they capture the guarded pointer
    // instead of this. They only emit signals: m_session is not touched here.
    const std::function<void(Session)> changed = [self](Session session) {
        if (self)
            emit self->sessionChanged(session);
    };
    const std::function<void()> signOut = [self] {
        if (self)
            emit self->signOutRequested();
    };
    co_await destinations->openAccountSheet(this, m_api, m_session, changed, signOut);
}

QCoro::Task<void> AppShell::openFailedOperations()
{
    OverlayHost *host = OverlayHost::of(this);
    // The flag stops a second click on the banner from stacking another sheet on the first. It is
    // set before the wait and cleared after the sheet has closed, if the shell still exists.
    if (!host || m_failedSheetOpen)
        co_return;
    QPointer<AppShell> self(this);
    m_failedSheetOpen = true;
    auto *sheet = new FailedOperationsSheet(m_offline, m_api);
    const OverlayOptions options = OverlayOptions::sheet(640);
    co_await host->open(sheet, options);
    if (self)
        m_failedSheetOpen = false;
}

QCoro::Task<void> AppShell::openHelp()
{
    QPointer<AppShell> self(this);
    const QString language
        = m_languages ? QLocale::languageToCode(m_languages->resolve().language()) : QStringLiteral("nl");
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty())
        co_return;
    QString failure;
    try {
        co_await openAuthenticatedHelp(token, m_api, language);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure.isEmpty())
        co_return;
    // The log line needs nothing from the shell and is written even if the shell has gone; the
    // toast needs its overlay host and therefore comes after the check.
    qWarning().noquote() << "shell openHelp failed: " + failure;
    if (!self)
        co_return;
    if (OverlayHost *host = OverlayHost::of(self))
        host->showToast({.text = UiCopy::t("helpOpenFailed"), .key = QStringLiteral("help-open-failed")});
}

// The token and the language are taken by value, so they live in the coroutine itself across the
// wait. The api is a reference and has to outlive the call.
QCoro::Task<void> openAuthenticatedHelp(QString accessToken, HttpKestrovaneApi &api, QString language)
{
    // The address signs the user in: mintHelpAccess gives only addresses of
    // the service's own hosts over TLS, or of the API's own origin.
    const QUrl url = co_await api.mintHelpAccess(accessToken, language);
    // openUrl() reports failure only by its return value; throwing lets openHelp() treat it like a
    // failed request, with one log line and one toast.
    if (!QDesktopServices::openUrl(url))
        throw ApiException(UiCopy::t("helpOpenFailed"));
}

// The steps after each sign-in, in order: terms, activity ping, spotlight
// tour, intent wizard. A failing step ends the sequence.
QCoro::Task<void> AppShell::afterLoginGates()
{
    QPointer<AppShell> self(this);
    std::shared_ptr<ShellDestinations> destinations = m_destinations;
    try {
        // Sessions with accepted terms skip this step, and so do destinations that have no terms
        // page. Closing the page without accepting asks for a sign-out and ends the sequence.
        if (!m_session.termsOk && destinations->hasPage(AfterLoginPage::Terms)) {
            const std::optional<Session> accepted = co_await destinations->openTermsPage(this, m_api, m_session);
            if (!self)
                co_return;
            if (!accepted) {
                emit signOutRequested();
                co_return;
            }
            // Only the two terms fields are taken over, so whatever setSession() stored during the
            // wait is kept.
            m_session.termsOk = accepted->termsOk;
            m_session.termsCurrentVersion = accepted->termsCurrentVersion;
            emit sessionChanged(m_session);
            // A receiver of the signal may have destroyed the shell, so the pointer is tested
            // again before m_session is read.
            if (!self || !m_session.termsOk)
                co_return;
        }
        // Not awaited: neither a slow nor a failed reply holds up the steps that follow.
        pingActivity();
        co_await maybeSpotlight();
        if (!self)
            co_return;
        co_await maybeIntentWizard();
    } catch (const std::exception &error) {
        qWarning().noquote() << "shell after-login steps ended: " + QString::fromUtf8(error.what());
        // An exception out of the tour skips the reset at the end of maybeSpotlight(), so the flag
        // is cleared here.
        if (self)
            m_spotlightRunning = false;
    }
}

QCoro::Task<void> AppShell::pingActivity()
{
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty())
        co_return;
    // Once the request is under way nothing here uses the shell any more, so no guarded pointer is
    // needed.
    HttpKestrovaneApi &api = m_api;
    co_await api.pingActivity(token, QStringLiteral("globe"), QStringLiteral("linux"));
}

QCoro::Task<void> AppShell::maybeSpotlight()
{
    if (m_spotlightRunning || !m_destinations->hasPage(AfterLoginPage::Spotlight))
        co_return;
    QPointer<AppShell> self(this);
    std::shared_ptr<ShellDestinations> destinations = m_destinations;
    const SpotlightStore store(m_session.userId);
    const std::optional<int> stored = store.load();
    // Which deck to show depends on the number stored for this user; no deck means there is
    // nothing to show, and the mark stays as it is.
    const std::optional<SpotlightDeck> deck = resolveSpotlight(stored);
    if (!deck)
        co_return;
    m_spotlightRunning = true;
    const bool firstRun = !stored;
    const std::optional<bool> result = co_await destinations->openSpotlight(this, *deck);
    // Marked before the check on the shell, so a tour that was opened counts as seen even if the
    // shell went away meanwhile. The store is a local and needs only the user id.
    store.mark();
    if (!self)
        co_return;
    // On a first run the tour takes the place of the intent wizard: default answers are stored for
    // the user, and a result of true leads straight to a new dive. A result without a value does
    // not.
    if (firstRun) {
        co_await seedFirstRunIntentDefaults();
        if (self && result == true)
            co_await runAction(ShellAction::NewDive);
    }
    if (self)
        m_spotlightRunning = false;
}

QCoro::Task<void> AppShell::seedFirstRunIntentDefaults()
{
    const IntentPrefs seeded{.done = true,
        .uses = {QStringLiteral("log")},
        .level = QStringLiteral("basic"),
        .next = QStringLiteral("dive")};
    // Saved as done before the request is sent. maybeIntentWizard(), which runs next and loads the
    // same user's answers, then stops at its own check.
    IntentStore(m_session.userId).save(seeded);
    co_await patchDefaultLogLevel(QStringLiteral("basic"));
}

// Sends a patch in which only the default level is set. Every exception ends here, so a failed
// request does not stop the caller: the wizard's chosen next step still opens.
QCoro::Task<void> AppShell::patchDefaultLogLevel(QString level)
{
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty())
        co_return;
    HttpKestrovaneApi &api = m_api;
    ProfilePatch patch;
    patch.defaultLogLevel = level;
    try {
        co_await api.patchProfile(token, patch);
    } catch (...) {
        // The default level is a convenience; the editor asks again.
    }
}

QCoro::Task<void> AppShell::maybeIntentWizard()
{
    QPointer<AppShell> self(this);
    std::shared_ptr<ShellDestinations> destinations = m_destinations;
    const IntentStore store(m_session.userId);
    const IntentPrefs prefs = store.load();
    if (prefs.done || !destinations->hasPage(AfterLoginPage::IntentWizard))
        co_return;
    const std::optional<IntentPrefs> chosen = co_await destinations->openIntentWizard(this, prefs);
    // Leaving the wizard without a choice saves nothing, so the answers are still not marked as
    // done and a later sign-in can ask again.
    if (!self || !chosen)
        co_return;
    // Stored locally before the request, so the answers are kept even when the server cannot be
    // reached.
    store.save(*chosen);
    co_await patchDefaultLogLevel(chosen->level);
    if (!self)
        co_return;
    // "dive" and "import" open their sheets; another value just ends the sequence.
    if (chosen->next == QLatin1String("dive"))
        co_await runAction(ShellAction::NewDive);
    else if (chosen->next == QLatin1String("import"))
        co_await destinations->openComputerImport(this, m_api, m_session);
}
