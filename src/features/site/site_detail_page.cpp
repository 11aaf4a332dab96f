/*
 * Builds the screen of one dive site and keeps it in step with a SiteDetailState. The constructor
 * lays out the fixed parts once; from then on the state's changed signal leads to refresh, which
 * rewrites the header and leaves the middle to refreshMainArea. That one builds a new area when
 * the kind of area or the record version differs from the last build, and otherwise passes fresh
 * species, board and season data to the widgets in place. Taps run as coroutines, and those that
 * touch the page after an await test a QPointer first.
 */
#include "features/site/site_detail_page.h"

#include "data/countries.h"
#include "data/logbook_prefs.h"
#include "data/reference_tables.h"
#include "features/site/site_conditions_card.h"
#include "features/site/site_detail_sections.h"
#include "features/site/site_icons.h"
#include "features/site/site_timezone.h"
#include "features/site/state/site_detail_state.h"
#include "features/site/state/site_facts.h"
#include "features/site/state/site_tiles_text.h"
#include "l10n/ui_copy.h"
#include "location/contact_launch.h"
#include "location/tripadvisor.h"
#include "shell/app_window.h"
#include "shell/globe_scope.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/busy_spinner.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/country_flag.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"
#include "widgets/photo_viewer.h"
#include "widgets/season_strip.h"
#include "widgets/site_map.h"
#include "widgets/tab_order.h"
#include "widgets/tripadvisor_text_button.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

// Milliseconds, shared by fadeIn and closePage, so the page goes as fast as it came.
constexpr int kFadeMs = 220;

// The label comes back empty; the caller sets its text and colour. Wrapping is on from the start,
// so a text that has to keep to one line must switch it off again, as the position line and the
// shorter pills do.
QLabel *siteTextLabel(const QString &key, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText); // every text of the server shows as it is
    label->setWordWrap(true);
    label->setFont(pixelFont(label, px, weight));
    return label;
}

// Under a window that is not an AppWindow the cast gives null and the answer is true. A widget
// without a parent is its own window, so asking before the page has been placed says nothing about
// the AppWindow's setting.
bool animationsOn(const QWidget *widget)
{
    const auto *window = qobject_cast<const AppWindow *>(widget->window());
    return !window || window->animationsEnabled();
}

// The wording and the ink are fixed at the call. A title follows a change of language or theme
// because its section is built again, which changeEvent brings about.
QWidget *sectionTitle(const char *key, const QString &objectName, const VelkoSurfaces &surfaces, QWidget *parent)
{
    QLabel *title = siteTextLabel(objectName, 17, QFont::Bold, parent);
    title->setText(UiCopy::t(key));
    setTextColor(title, surfaces.ink);
    return title;
}

// A text that opens an address: accent colour, underlined, a hand cursor.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString &text, QUrl url, int px, QWidget *parent)
        : QLabel(text, parent)
        , m_url(std::move(url))
    {
        setTextFormat(Qt::PlainText);
        QFont f = font();
        f.setPixelSize(px);
        f.setUnderline(true);
        setFont(f);
        setTextColor(this, kTeal);
        setCursor(Qt::PointingHandCursor);
        // A QLabel takes no keyboard focus by itself. Without this policy Tab would pass the link
        // by and keyPressEvent would have no key to handle.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(text);
    }

protected:
    // The link opens on the release, and only with the pointer still over the label. Qt sends the
    // release to the widget that was pressed, so dragging off the text before letting go cancels
    // the tap.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open();
    }
    // Return, the keypad's Enter and Space work as they would on a button. Other keys are handed
    // to QLabel, so they are not swallowed here.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            open();
        else
            QLabel::keyPressEvent(event);
    }

private:
    void open()
    {
        // A link that cannot be opened says nothing.
        [[maybe_unused]] auto launch = launchContactUri(m_url);
    }

    QUrl m_url;
};

// A flat button with a small accent icon before its label.
QPushButton *siteTextButton(char16_t glyph, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialIcon(glyph, kTeal, 16));
    button->setIconSize(QSize(16, 16));
    // The border is there from the start, transparent, and focus merely colours it. A border that
    // came with the focus would make the button two pixels larger on each side and push its
    // neighbours.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #14B8A6; border: 2px solid transparent; border-radius: 8px; "
                       "padding: 2px 4px; } QPushButton:focus { border-color: #14B8A6; }"));
    return button;
}

QLabel *smallMuted(const QString &key, const QString &text, const VelkoSurfaces &surfaces, QWidget *parent)
{
    QLabel *label = siteTextLabel(key, 11, QFont::Normal, parent);
    label->setText(text);
    setTextColor(label, surfaces.mutedInk);
    return label;
}

// The panel carries the padding, so a layout placed on the card sets its own margins to zero; the
// default margins would come on top of the 14 pixels. buildStatCards and buildAboutTile replace
// the padding with their own.
GlassPanel *factCard(const QString &key, QWidget *parent)
{
    auto *card = new GlassPanel(12, parent);
    card->setObjectName(key);
    card->setRadii(CornerRadii::all(16));
    card->setPadding(QMargins(14, 14, 14, 14));
    return card;
}

} // namespace

// A rounded chip with a small accent icon and a text of at most two lines.
class SitePill : public QWidget
{
public:
    // The inner label is named after the pill: site-detail-kind-pill holds
    // site-detail-kind-pill-text. It starts empty and setText fills it, which lets refreshHeader
    // reword a pill that stays in its place.
    SitePill(char16_t glyph, const QString &key, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(key);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 5, 12, 5);
        row->setSpacing(6);
        m_icon = materialIconLabel(glyph, 14, kTeal, this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        m_text = siteTextLabel(key + QStringLiteral("-text"), 12, QFont::Normal, this);
        // Two lines and 2 pixels of slack: at a line spacing of 15 the text gets at most 32 pixels
        // of height, and a third line is cut off.
        m_text->setMaximumHeight(QFontMetrics(m_text->font()).lineSpacing() * 2 + 2);
        row->addWidget(m_text, 1);
        // Maximum lets the pill shrink but not grow past its size hint, so it stays as wide as its
        // text asks; Fixed holds the height at the hint.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    // Wrapping is decided anew for the text at hand. One of 200 pixels stays on a single line, so
    // the label asks for its full width; one of 500 passes the limit of 360 and may break.
    // updateGeometry then tells the surrounding layout that the size hint has changed.
    void setText(const QString &text)
    {
        m_text->setText(text);
        setAccessibleName(text);
        m_text->setWordWrap(QFontMetrics(m_text->font()).horizontalAdvance(text) > 360);
        updateGeometry();
    }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        setTextColor(m_text, surfaces.ink);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(surfaces.panelBorder, 1));
        painter.setBrush(surfaces.chipFill);
        // Half a pixel in on each side puts the one pixel outline on whole pixels instead of
        // smearing it over two. The radius is half the height of this box, which makes the ends
        // half circles: a pill 28 high has a box of 27 and a radius of 13.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }

private:
    QLabel *m_icon;
    QLabel *m_text;
};

namespace {

SitePill *pill(char16_t glyph, const QString &key, const QString &text, QWidget *parent)
{
    auto *p = new SitePill(glyph, key, parent);
    p->setText(text);
    return p;
}

} // namespace

// api is kept as a reference and has to outlive the page, while the state is a child of the page
// and goes with it. sites is held for the dive editor, which openDive and newDive hand it to.
// destinations may be null; the member function of that name then looks elsewhere. framed decides
// who paints the background and whether the page fades. Most texts stay empty here, because the
// refresh at the end writes them.
SiteDetailPage::SiteDetailPage(HttpKestrovaneApi &api, Session session, SiteSelection selection,
    QList<GlobeMarker> sites, bool framed, ShellDestinations *destinations, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_state(new SiteDetailState(api, std::move(session), std::move(selection), this))
    , m_sites(std::move(sites))
    , m_framed(framed)
    , m_destinations(destinations)
{
    setObjectName(QStringLiteral("site-detail-page"));
    setAttribute(Qt::WA_TranslucentBackground);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The hero: the site's map with the back button over it.
    auto *hero = new QWidget(content);
    hero->setObjectName(QStringLiteral("site-detail-hero"));
    hero->setFixedHeight(196);
    // Just a starting point: refreshHeader gives the map the state's position again on each
    // refresh, so a record with a better one moves it.
    const LatLng start = m_state->displayPosition();
    m_map = new SiteMapPreview(start.latitude, start.longitude,
        {.zoom = 12,
            .height = 196,
            .borderRadius = 0.0,
            .controlsTop = 48,
            .mapKey = QStringLiteral("site-detail-map"),
            .onTap = {},
            .interactive = false},
        hero);
    auto *heroStack = new QVBoxLayout(hero);
    heroStack->setContentsMargins(0, 0, 0, 0);
    heroStack->addWidget(m_map);
    auto *back = new MapDiscButton(MaterialIcon::arrowBack, hero);
    back->setObjectName(QStringLiteral("site-detail-back"));
    // Both discs are children of the hero but not in its layout, so they can lie over the map;
    // they must be raised above it and placed by hand. This one keeps the left corner for good,
    // while eventFilter places the right one.
    back->move(8, 8);
    back->raise();
    connect(back, &QAbstractButton::clicked, this, &SiteDetailPage::closePage);
    m_horizon = new HorizonDiscButton(hero);
    m_horizon->raise();
    // A click starts the coroutine and lets it run by itself: a QCoro task begins at once and goes
    // on after its Task object is gone. The named variable keeps the dropped result from raising a
    // warning. The other taps on this page work the same way.
    connect(m_horizon, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto toggle = toggleHorizon(); });
    m_hero = hero;
    // Installed after m_hero and m_horizon are set, since eventFilter reads both at the first
    // resize.
    hero->installEventFilter(this);
    column->addWidget(hero);

    m_scroll = clearScrollArea(Qt::Vertical, content);
    m_scroll->setObjectName(QStringLiteral("site-detail-scroll"));
    // The scroll area would be a Tab stop that shows no focus; Tab scrolls to each control anyway.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The hero has a fixed height and stands outside the scroll area, which takes all the
    // remaining height. The map and its two discs therefore stay in view while the rest scrolls.
    column->addWidget(m_scroll, 1);

    auto *list = new QWidget(m_scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(20, 16, 20, 24);
    rows->setSpacing(0);
    m_name = siteTextLabel(QStringLiteral("site-detail-name"), 24, QFont::ExtraBold, list);
    rows->addWidget(m_name);
    m_buddy = siteTextLabel(QStringLiteral("site-detail-buddy"), 14, QFont::DemiBold, list);
    rows->addSpacing(6);
    rows->addWidget(m_buddy);

    m_placeRow = new QWidget(list);
    m_placeRow->setObjectName(QStringLiteral("site-detail-place-row"));
    // The 6 pixels above the place belong to this row and not to the column, so hiding the row in
    // refreshHeader takes the gap away with it.
    auto *placeLayout = new QVBoxLayout(m_placeRow);
    placeLayout->setContentsMargins(0, 6, 0, 0);
    auto *placeLine = new QHBoxLayout;
    placeLine->setSpacing(8);
    m_placeFlag = new CountryFlag(m_placeRow);
    m_placeFlag->setObjectName(QStringLiteral("site-detail-flag"));
    m_placeFlag->setFlagSize(18);
    placeLine->addWidget(m_placeFlag, 0, Qt::AlignVCenter);
    m_place = siteTextLabel(QStringLiteral("site-detail-place"), 14, QFont::Normal, m_placeRow);
    placeLine->addWidget(m_place, 1);
    placeLayout->addLayout(placeLine);
    rows->addWidget(m_placeRow);

    // The position with the ways to get there.
    rows->addSpacing(6);
    auto *where = new QWidget(list);
    where->setObjectName(QStringLiteral("site-detail-where"));
    auto *whereFlow = new FlowLayout(where, 8, 6);
    whereFlow->setContentsMargins(0, 0, 0, 0);
    whereFlow->addWidget(materialIconLabel(MaterialIcon::place, 16, kTeal, where));
    m_position = siteTextLabel(QStringLiteral("site-detail-position"), 13, QFont::Normal, where);
    // On one line the position moves to the next row of the flow as a whole instead of breaking in
    // the middle of a coordinate.
    m_position->setWordWrap(false);
    whereFlow->addWidget(m_position);
    m_route = siteTextButton(SiteIcon::directions, QStringLiteral("site-detail-route"), where);
    connect(m_route, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto directions = openDirections(); });
    whereFlow->addWidget(m_route);
    m_tripadvisor = new TripadvisorTextButton(where);
    m_tripadvisor->setObjectName(QStringLiteral("site-detail-tripadvisor"));
    whereFlow->addWidget(m_tripadvisor);
    m_uncertainPill = pill(SiteIcon::warning, QStringLiteral("site-detail-coords-uncertain"), QString(), where);
    whereFlow->addWidget(m_uncertainPill);
    rows->addWidget(where);

    rows->addSpacing(12);
    auto *pills = new QWidget(list);
    auto *pillFlow = new FlowLayout(pills, 8, 8);
    pillFlow->setContentsMargins(0, 0, 0, 0);
    m_kindPill = pill(SiteIcon::storage, QStringLiteral("site-detail-kind-pill"), QString(), pills);
    m_divesPill = pill(MaterialIcon::scubaDiving, QStringLiteral("site-detail-dives-pill"), QString(), pills);
    pillFlow->addWidget(m_kindPill);
    pillFlow->addWidget(m_divesPill);
    rows->addWidget(pills);

    // An empty layout that holds the place between the pills and the link button. refreshMainArea
    // adds each newly built m_main here, so the area lands in the same spot however often it is
    // replaced.
    m_mainSlot = new QVBoxLayout;
    m_mainSlot->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(m_mainSlot);

    // The wrapper lets the button and the 12 pixels above it come and go together. refreshHeader
    // therefore shows or hides the button's parent and not the button; it stays hidden until the
    // state says that the site can be linked.
    auto *linkRow = new QWidget(list);
    linkRow->setObjectName(QStringLiteral("site-detail-link-row"));
    auto *linkLayout = new QVBoxLayout(linkRow);
    linkLayout->setContentsMargins(0, 12, 0, 0);
    m_linkButton = new QPushButton(linkRow);
    m_linkButton->setObjectName(QStringLiteral("site-detail-link-catalog"));
    m_linkButton->setCursor(Qt::PointingHandCursor);
    m_linkButton->setIcon(materialIcon(MaterialIcon::link, kTeal, 18));
    // Focus doubles the border and takes the same pixel off the padding: 1 + 8 equals 2 + 7
    // upright, and 1 + 16 equals 2 + 15 across. The button keeps its size, so nothing around it
    // moves.
    m_linkButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: #14B8A6; border: 1px solid #14B8A6; border-radius: 16px; padding: 8px 16px; } "
        "QPushButton:focus { border-width: 2px; padding: 7px 15px; }"));
    connect(m_linkButton, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto link = linkCatalog(); });
    linkLayout->addWidget(m_linkButton, 0, Qt::AlignLeft);
    linkRow->setVisible(false);
    rows->addWidget(linkRow);

    rows->addSpacing(24);
    m_newDive = new QPushButton(list);
    m_newDive->setObjectName(QStringLiteral("site-detail-new-dive"));
    m_newDive->setCursor(Qt::PointingHandCursor);
    m_newDive->setMinimumHeight(48);
    m_newDive->setIcon(materialIcon(MaterialIcon::add, Qt::white, 20));
    m_newDive->setIconSize(QSize(20, 20));
    // The focus rule wins although it stands first: a selector with a state is more specific than
    // the plain one, so its white border overrides the border: none that follows.
    m_newDive->setStyleSheet(QStringLiteral("QPushButton:focus { border: 2px solid white; } "
                                            "QPushButton { background: #14B8A6; color: white; border: none; "
                                            "border-radius: 14px; font-weight: 600; padding: 0 16px; }"));
    connect(m_newDive, &QPushButton::clicked, this, &SiteDetailPage::newDive);
    rows->addWidget(m_newDive);
    rows->addSpacing(8);
    auto *footerBack = siteTextButton(MaterialIcon::arrowBack, QStringLiteral("site-detail-back-footer"), list);
    footerBack->setIconSize(QSize(18, 18));
    connect(footerBack, &QPushButton::clicked, this, &SiteDetailPage::closePage);
    rows->addWidget(footerBack, 0, Qt::AlignLeft);
    rows->addStretch(1);
    m_scroll->setWidget(list);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (m_framed)
        outer->addWidget(new OverlayGlassFrame(content, QStringLiteral("site-detail-bevel")));
    else {
        content->setObjectName(QStringLiteral("site-detail-bevel"));
        outer->addWidget(content);
    }

    // The connection is made first, so a change that reload signals straight away is not lost. The
    // refresh in between fills the page with what the state can tell before the record has come,
    // which gives it a name and a position to show during the load.
    connect(m_state, &SiteDetailState::changed, this, &SiteDetailPage::refresh);
    refresh();
    m_state->reload();
}

SiteDetailPage::~SiteDetailPage() = default;

void SiteDetailPage::paintEvent(QPaintEvent *event)
{
    // In a sheet the page hides what lies behind it; on its own glass frame
    // the frame's panel does.
    if (!m_framed)
        paintSheetBody(this, 235);
    QWidget::paintEvent(event);
}

// No layout holds the right disc, so it is moved whenever the hero changes size. A widget already
// has its new width when the resize event arrives: a hero of 400 and a disc of 40 give x = 352,
// which leaves 8 pixels to the edge. The event is passed on, so the hero still lays out its map.
bool SiteDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hero && event->type() == QEvent::Resize)
        m_horizon->move(m_hero->width() - m_horizon->width() - 8, 8);
    return QWidget::eventFilter(watched, event);
}

// The header is rewritten by any refresh, but the titles, chips and cards of the main area keep
// the language and colours they were built with. Resetting m_mainShows is what makes the same
// record count as a new one; a refresh alone would leave that area as it was.
void SiteDetailPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        m_mainShows = -1; // built again in the new language or colours
        refresh();
    }
    QWidget::changeEvent(event);
}

// The constructor may run before the page is in a window, and colours read then are not yet the
// window's. The first show is the moment to read them again. m_faded limits this to one time, so
// hiding and showing the page later neither rebuilds the area nor fades it in once more.
void SiteDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_faded) {
        m_faded = true;
        m_mainShows = -1; // under the window's theme now
        refresh();
        fadeIn();
    }
}

void SiteDetailPage::fadeIn()
{
    if (!m_framed || !animationsOn(this))
        return;
    auto *effect = new QGraphicsOpacityEffect(this);
    // Set to 0 before the first paint, or the page would flash at full strength and then start to
    // fade in.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Setting no effect also deletes the old one. While an effect is set, Qt draws the page
    // through an off-screen image on each update, a cost with no use once the fade is over.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs once. During the fade the back buttons still take clicks, and without m_closing a second
// click would start a second fade and close the page twice. In a sheet, or with animations off,
// the page closes at once.
void SiteDetailPage::closePage()
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_framed || !animationsOn(this)) {
        OverlayHost::close(this);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The host is told after the fade, since closing earlier would take the page away before it
    // could be seen fading. The page is the context of the connection, so the lambda is not called
    // if the page goes first.
    connect(fade, &QPropertyAnimation::finished, this, [this] { OverlayHost::close(this); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The tab order comes last: refreshMainArea may just have made new controls, and Qt puts new
// widgets at the end of the focus chain wherever they stand on the screen.
void SiteDetailPage::refresh()
{
    refreshHeader();
    refreshMainArea();
    chainTabOrderByLayout(this);
}

bool SiteDetailPage::focusNextPrevChild(bool next)
{
    // Sections fill in as their answers come (the species, the board, the
    // season's months): Tab follows the page from top to bottom all the same.
    chainTabOrderByLayout(this);
    return QWidget::focusNextPrevChild(next);
}

// Writes the header again from the state, with or without a loaded record; whatever needs the
// record tests detail first. Since each text is set here and not in the constructor, a change of
// language needs no more than another call.
void SiteDetailPage::refreshHeader()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const SiteDetailState &s = *m_state;
    const std::optional<SiteDetail> &detail = s.detail();
    m_name->setText(s.displayName());
    setTextColor(m_name, surfaces.ink);

    // The line is written even while it is hidden; it shows for a selection of the layer "other"
    // alone. With a name it reads as the word for buddy, a dot and the name, and without one as
    // the word by itself.
    const bool buddySite = s.selection().layer == QLatin1String("other");
    QString buddyLine = UiCopy::t("buddy");
    if (s.selection().buddyName && !s.selection().buddyName->isEmpty())
        buddyLine += QStringLiteral(" · ") + *s.selection().buddyName;
    m_buddy->setText(buddyLine);
    m_buddy->setVisible(buddySite);
    setTextColor(m_buddy, surfaces.ink);

    QStringList place;
    if (const std::optional<QString> region = s.displayRegion(); region && !region->isEmpty())
        place.append(*region);
    // Stays null without a country code or for a code that the table does not know. The place is
    // then the region alone, and with no region either the whole row is hidden.
    const WorldCountry *world = nullptr;
    if (const std::optional<QString> code = s.displayCountryCode())
        world = countryByCode(*code);
    if (world)
        place.append(world->nameFor(UiCopy::boundLanguage()));
    m_place->setText(place.join(QStringLiteral(", ")));
    m_placeRow->setVisible(!place.isEmpty());
    setTextColor(m_place, surfaces.mutedInk);
    // The flag of the record's country, else its code, else the selection's.
    QString flagCode;
    QString flagEmoji;
    QString flagImage;
    // A country record with an empty code is passed over as well. The emoji and the image come
    // from the country record alone, so in the two other cases the flag has just a code to go by,
    // and that one may be empty.
    if (detail && detail->country && !detail->country->code.isEmpty()) {
        flagCode = detail->country->code;
        flagEmoji = detail->country->flagEmoji.value_or(QString());
        flagImage = detail->country->flagPng.value_or(QString());
    } else if (detail && detail->countryCode) {
        flagCode = *detail->countryCode;
    } else {
        flagCode = s.selection().countryCode.value_or(QString());
    }
    m_placeFlag->setFlag(flagCode, flagEmoji, flagImage);

    const LatLng position = s.displayPosition();
    QString positionText = formatDms(position.latitude, position.longitude);
    // Whether the position is approximate is known from the record, so the coordinates stand
    // without the mark until it has come.
    if (detail && !detail->precise)
        positionText += QStringLiteral("  ·  ") + UiCopy::t("approx");
    m_position->setText(positionText);
    m_position->setAccessibleName(positionText);
    setTextColor(m_position, surfaces.ink);
    m_route->setText(UiCopy::t("directions"));
    m_route->setAccessibleName(UiCopy::t("directions"));
    // The record's own country name goes before the translated one here, the reverse of the order
    // in buildCountryCard. With neither of them the country is passed as an empty text.
    const QString countryName = detail && detail->country && !detail->country->name.isEmpty()
        ? detail->country->name
        : (world ? world->nameFor(UiCopy::boundLanguage()) : QString());
    m_tripadvisor->setPlace(s.displayName(), countryName);
    m_tripadvisor->setToolTip(UiCopy::t("tripadvisorHint"));
    m_uncertainPill->setText(UiCopy::t("coordsUncertain"));
    m_uncertainPill->setVisible(detail && detail->catalog && detail->catalog->coordsUncertain);
    m_map->setPosition(position.latitude, position.longitude, 12);

    m_kindPill->setText(UiCopy::t("diveLocation"));
    m_kindPill->setVisible(s.displayKind() == QLatin1String("catalog"));
    m_divesPill->setText(UiCopy::t("nOfYourDives", {{"count", QString::number(s.displayDiveCount())}}));
    // The two back buttons are not kept as members but found by object name. A name changed in the
    // constructor has to change here too; the test for null would otherwise pass over the button
    // without a sign, and it would stay without its text.
    if (auto *footer = findChild<QPushButton *>(QStringLiteral("site-detail-back-footer"))) {
        footer->setText(UiCopy::t("back"));
        footer->setAccessibleName(UiCopy::t("back"));
    }
    if (auto *back = findChild<QAbstractButton *>(QStringLiteral("site-detail-back"))) {
        back->setToolTip(UiCopy::t("back"));
        back->setAccessibleName(UiCopy::t("back"));
    }
    // An entry id means that the site is on the horizon list now: the disc is filled and its hint
    // offers to take the site off. Without an id it offers to put it on.
    const bool wished = s.horizonEntryId().has_value();
    m_horizon->setFilled(wished);
    m_horizon->setToolTip(UiCopy::t(wished ? "fromHorizon" : "putOnHorizon"));
    m_horizon->setAccessibleName(m_horizon->toolTip());
    // Off while a change is under way, so a second tap cannot start another one before the first
    // has its answer.
    m_horizon->setEnabled(!s.horizonBusy());
    m_linkButton->setText(UiCopy::t("linkToCatalogSite"));
    m_linkButton->setAccessibleName(m_linkButton->text());
    m_linkButton->parentWidget()->setVisible(s.canLinkToCatalog());
    m_newDive->setText(UiCopy::t("newDiveHere"));
    m_newDive->setAccessibleName(m_newDive->text());
    setAccessibleName(s.displayName());
}

// The destinations given by the opener go first; without them they are looked up from this widget.
// That lookup can come back null too, so the callers test the result.
ShellDestinations *SiteDetailPage::destinations() const
{
    return m_destinations ? m_destinations : ShellDestinations::of(this);
}

// Position and name are taken into locals before the wait, so a record that arrives in the
// meantime does not change what was tapped. Without destinations the free function does the work,
// so the button acts in both cases.
QCoro::Task<void> SiteDetailPage::openDirections()
{
    const LatLng position = m_state->displayPosition();
    const QString name = m_state->displayName();
    if (ShellDestinations *destinations = this->destinations())
        co_await destinations->openSiteDirections(this, name, position.latitude, position.longitude);
    else
        co_await openSiteDirectionsFrom(this, name, position.latitude, position.longitude);
}

// Runs at each change of the state, and one record can bring several as its species, board and
// season come in. Keeping the area between them is what preserves the selected month, the chosen
// forecast day and the tiles that the user has opened.
void SiteDetailPage::refreshMainArea()
{
    const SiteDetailState &s = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // What the main area shows: its state and, once loaded, which record.
    const int shows = s.area() == SiteDetailArea::Loaded ? int(2 + s.detailVersion()) : int(s.area());
    // A loaded record counts as 2 plus its version: version 3 gives 5, and when version 4 comes
    // the number is 6 and the area is built again. Other areas use their enum value. changeEvent
    // and showEvent store -1 to force a build.
    if (shows != m_mainShows) {
        m_mainShows = shows;
        // Hidden at once, so the old area takes no room beside the new one. deleteLater keeps it
        // alive until control is back in the event loop, so a handler still running in one of its
        // widgets does not lose that widget.
        if (m_main) {
            m_main->hide();
            m_main->deleteLater();
        }
        // These point into the area just dropped and would dangle after its deletion. Null also
        // tells the steps further down what is not there: an area still loading has no strips, and
        // refreshLife must not delete a body that the old area owns.
        m_conditionsCard = nullptr;
        m_seasonStrip = nullptr;
        m_lifeSection = nullptr;
        m_lifeBody = m_lifeContent = nullptr;
        m_boardStrip = nullptr;
        // Made under the page, so what is built in it finds the window's theme.
        m_main = new QWidget(this);
        auto *column = new QVBoxLayout(m_main);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        switch (s.area()) {
        case SiteDetailArea::Loading: {
            column->addSpacing(24);
            auto *spinner = new BusySpinner(36, 3, surfaces.accent, m_main);
            spinner->setObjectName(QStringLiteral("site-detail-loading"));
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            break;
        }
        case SiteDetailArea::Failed: {
            column->addSpacing(16);
            QLabel *error = siteTextLabel(QStringLiteral("site-detail-error"), 14, QFont::DemiBold, m_main);
            error->setText(s.error().value_or(QString()));
            setTextColor(error, errorColour(surfaces));
            column->addWidget(error);
            break;
        }
        case SiteDetailArea::Loaded:
            column->addWidget(buildLoadedArea());
            break;
        }
        m_mainSlot->addWidget(m_main);
    }
    if (s.area() != SiteDetailArea::Loaded)
        return;

    // The species nearby and the board follow their own loads.
    refreshLife();
    // There is a strip only if the session has the community board. The temperature unit is read
    // at the call, so each refresh passes on the setting of the moment.
    if (m_boardStrip)
        m_boardStrip->setBoard(s.board(), s.boardLoading(), LogbookPrefsScope::settingsOf(this).fahrenheit());
    // The season strip keeps its selected month; it takes a new season only when one came.
    if (m_seasonStrip && m_seasonShown != s.seasonVersion() + 1) {
        // The version is stored plus one, which leaves 0 to mean that nothing was handed over yet.
        // After a build m_seasonShown is 0; season version 0 gives 1, so the first refresh passes
        // the season on, and later ones skip it until the version rises to 1 and gives 2.
        m_seasonShown = s.seasonVersion() + 1;
        m_seasonStrip->setSeason(s.season(), s.seasonLoading());
    }
}

// Stacks the sections of a loaded record. Each optional one adds the space above itself, so
// leaving it out leaves no double gap. The species box, the board and the season strip come out of
// here unfilled; refreshMainArea gives them their data right after the build, and again on later
// refreshes without coming back here.
QWidget *SiteDetailPage::buildLoadedArea()
{
    const SiteDetailState &s = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const std::optional<SiteDetail> &detail = s.detail();
    auto *area = new QWidget(m_main);
    area->setObjectName(QStringLiteral("site-detail-loaded"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (detail && detail->country) {
        column->addSpacing(16);
        column->addWidget(buildCountryCard(*detail->country, area));
    }
    column->addSpacing(16);
    column->addWidget(buildStatCards(area));

    // Without a record this is empty, just as for a record without a catalogue part, so the tests
    // below need to look at one value only.
    const std::optional<SiteCatalog> catalog = detail ? detail->catalog : std::nullopt;
    // The title names one source, so the block is kept to records of that source. An empty chip
    // list leaves out the title and its spacing as well.
    if (catalog && catalog->source == QLatin1String("quornelby") && !catalog->chips().isEmpty()) {
        column->addSpacing(16);
        column->addWidget(
            sectionTitle("typicalQuornelby", QStringLiteral("site-detail-typical-title"), surfaces, area));
        column->addSpacing(8);
        auto *chips = new QWidget(area);
        chips->setObjectName(QStringLiteral("site-detail-typical"));
        auto *flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        // The key picks both the label of the chip and the scale on which the value gets its
        // wording; the value is passed on as a whole number.
        for (const auto &[key, value] : catalog->chips()) {
            flow->addWidget(pill(SiteIcon::tune, QStringLiteral("site-detail-typical-chip"),
                typicalChipLabel(key) + QStringLiteral(": ") + quornelbyScaleLabel(key, int(value)), chips));
        }
        column->addWidget(chips);
    }
    if (catalog && !catalog->odmFactChips().isEmpty()) {
        column->addSpacing(16);
        column->addWidget(sectionTitle("features", QStringLiteral("site-detail-odm-title"), surfaces, area));
        column->addSpacing(8);
        auto *chips = new QWidget(area);
        chips->setObjectName(QStringLiteral("site-detail-odm-chips"));
        auto *flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &text : catalog->odmFactChips())
            flow->addWidget(pill(SiteIcon::waves, QStringLiteral("site-detail-odm-chip"), text, chips));
        column->addWidget(chips);
    }
    if (detail && detail->conditions) {
        column->addSpacing(20);
        column->addWidget(
            sectionTitle("circumstances", QStringLiteral("site-detail-conditions-title"), surfaces, area));
        column->addSpacing(8);
        // The card gets its own copy of the conditions. A new record version reaches the page as a
        // new area with a new card, which starts at the first forecast day again.
        m_conditionsCard = new SiteConditionsCard(*detail->conditions, area);
        column->addWidget(m_conditionsCard);
    }

    column->addSpacing(20);
    column->addWidget(sectionTitle("schoolsNearby", QStringLiteral("site-detail-schools-title"), surfaces, area));
    column->addSpacing(8);
    const QString operatorsKey = QStringLiteral("site-detail-operators");
    QWidget *operators = nullptr;
    if (ShellDestinations *destinations = this->destinations())
        operators = destinations->createNearbyOperators(
            m_api, s.session(), s.selection(), QStringLiteral("site-detail-"), operatorsKey);
    // Without destinations, or when they return no widget, an empty one with the same object name
    // takes the place, so the code below can treat both cases alike.
    if (!operators) {
        operators = new QWidget;
        operators->setObjectName(operatorsKey);
    }
    operators->setParent(area);
    column->addWidget(operators);
    column->addSpacing(20);

    // The species nearby: a tile that opens on a tap, closed at first.
    auto *life = new QWidget(area);
    life->setObjectName(QStringLiteral("site-detail-life"));
    auto *lifeColumn = new QVBoxLayout(life);
    lifeColumn->setContentsMargins(0, 0, 0, 0);
    lifeColumn->setSpacing(0);
    auto *toggle = new QPushButton(life);
    toggle->setObjectName(QStringLiteral("site-detail-life-toggle"));
    toggle->setFlat(true);
    toggle->setCheckable(true);
    // m_lifeOpen belongs to the page and not to the tile, so a tile the user opened is open again
    // after a rebuild. The arrow and the content below start from the same value and have to agree
    // with it.
    toggle->setChecked(m_lifeOpen);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setAccessibleName(UiCopy::t("top10NearbyLife"));
    toggle->setStyleSheet(
        QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 10px; background: "
                       "transparent; } QPushButton:focus { border-color: #14B8A6; }"));
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 4, 0, 4);
    QWidget *lifeTitle = sectionTitle("top10NearbyLife", QStringLiteral("site-detail-life-title"), surfaces, toggle);
    toggleRow->addWidget(lifeTitle, 1);
    QLabel *arrow = materialIconLabel(m_lifeOpen ? MaterialIcon::expandLess : MaterialIcon::expandMore, 22,
        m_lifeOpen ? kTeal : surfaces.mutedInk, toggle);
    toggleRow->addWidget(arrow, 0, Qt::AlignVCenter);
    // The face of the button consists of labels lying on top of it. They let the mouse through, so
    // a press on the title or the arrow reaches the button.
    for (QWidget *part : {lifeTitle, static_cast<QWidget *>(arrow)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton works out its size from its own text and icon, both empty here, and takes no
    // account of a layout placed inside it. Without this minimum the title would not get its
    // height.
    toggle->setMinimumHeight(toggleRow->sizeHint().height());
    lifeColumn->addWidget(toggle);
    auto *lifeContent = new QWidget(life);
    auto *contentColumn = new QVBoxLayout(lifeContent);
    contentColumn->setContentsMargins(0, 8, 0, 0);
    contentColumn->setSpacing(0);
    // refreshLife puts its spinner, text or rows into this box, and m_lifeSection points here and
    // not at the whole tile. The credit line below stays out of its reach.
    auto *bevel = new QWidget(lifeContent);
    bevel->setObjectName(QStringLiteral("site-detail-life-bevel"));
    auto *bevelColumn = new QVBoxLayout(bevel);
    bevelColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(bevel);
    contentColumn->addSpacing(8);
    contentColumn->addWidget(
        smallMuted(QStringLiteral("site-detail-life-credit"), UiCopy::t("obsObisWorms"), surfaces, lifeContent));
    lifeContent->setVisible(m_lifeOpen);
    lifeColumn->addWidget(lifeContent);
    // The two plain pointers are good for as long as the signal can come: content and arrow sit in
    // the same tile as the toggle and go with it. The surfaces are read again at the tap, since
    // those of the build are a local that is gone by then.
    connect(toggle, &QPushButton::toggled, this, [this, lifeContent, arrow](bool open) {
        m_lifeOpen = open;
        lifeContent->setVisible(open);
        const VelkoSurfaces now = VelkoSurfaces::target(this);
        arrow->setText(QString(QChar(open ? MaterialIcon::expandLess : MaterialIcon::expandMore)));
        setTextColor(arrow, open ? kTeal : now.mutedInk);
    });
    column->addWidget(life);
    m_lifeSection = bevel;
    m_lifeContent = lifeContent;

    if (s.session().communityBoard) {
        column->addSpacing(20);
        m_boardStrip = new CommunityBoardStrip(QStringLiteral("site-detail-board"), area);
        column->addWidget(m_boardStrip);
    }

    column->addSpacing(20);
    // Handed over as a function and not as a value, so the answer comes from the page's window at
    // the moment the strip asks.
    const auto animations = [this] { return animationsOn(this); };
    m_seasonStrip = new SeasonStrip(
        QStringLiteral("site-detail-season"), QStringLiteral("site-detail-life"), animations, {}, area);
    connect(m_seasonStrip, &SeasonStrip::taxonClicked, this, [this](const TaxonHit &taxon) {
        // The card loads the full taxon itself; the strip does not wait for it.
        if (ShellDestinations *destinations = ShellDestinations::of(this)) [[maybe_unused]]
            auto card = destinations->openTaxonCard(window(), m_api, m_state->session(), taxon);
    });
    m_seasonShown = 0; // takes the state's season on the refresh that follows
    column->addWidget(m_seasonStrip);

    // A missing note and an empty one are treated alike: neither gets a title or a card.
    const QString notes = catalog && catalog->notes ? *catalog->notes : QString();
    if (!notes.isEmpty()) {
        column->addSpacing(20);
        column->addWidget(sectionTitle("aboutThisSite", QStringLiteral("site-detail-notes-title"), surfaces, area));
        column->addSpacing(8);
        column->addWidget(buildNotesCard(notes, area));
    }
    // A record from the open dive map gets a footer with links to its source and licence. Others
    // name their source once: in the notes card when there are notes, and otherwise in a line
    // here, provided there is a label for it.
    if (detail && isOpenDiveMap(*detail)) {
        column->addSpacing(16);
        column->addWidget(buildOdmFooter(area));
    } else if (notes.isEmpty()) {
        if (const std::optional<QString> source = catalogSourceLabel(detail)) {
            column->addSpacing(16);
            column->addWidget(smallMuted(QStringLiteral("site-detail-catalog-source"), *source, surfaces, area));
        }
    }
    if (detail && detail->about) {
        column->addSpacing(12);
        column->addWidget(buildAboutTile(*detail->about, area));
    }

    column->addSpacing(20);
    column->addWidget(sectionTitle("photosOfSite", QStringLiteral("site-detail-photos-title"), surfaces, area));
    column->addSpacing(8);
    column->addWidget(buildPhotos(area));

    column->addSpacing(20);
    column->addWidget(sectionTitle("yourDivesHere", QStringLiteral("site-detail-dives-title"), surfaces, area));
    column->addSpacing(8);
    column->addWidget(buildDives(area));
    return area;
}

// Holds two lists in one box, the user's own dives and below them what buddies shared, each with a
// text of its own when it is empty. The dives come from the state and the shares from the record,
// so without a record the second list counts as empty.
QWidget *SiteDetailPage::buildDives(QWidget *parent)
{
    const SiteDetailState &s = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("site-detail-dives"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (s.dives().isEmpty()) {
        QLabel *none = siteTextLabel(QStringLiteral("site-detail-no-dives"), 13, QFont::Normal, box);
        none->setText(UiCopy::t("noOwnDivesHere"));
        setTextColor(none, surfaces.mutedInk);
        column->addWidget(none);
    }
    for (const DiveListItem &dive : s.dives()) {
        // The callback keeps its own copy of the dive, because a tap comes long after this loop
        // has ended.
        column->addWidget(buildSiteDiveTile(
            dive, s.fiches(), s.session().diveValidation,
            [this, dive] { [[maybe_unused]] auto opening = openDive(dive); }, box));
        column->addSpacing(8);
    }

    column->addSpacing(20);
    column->addWidget(sectionTitle("sharedByBuddies", QStringLiteral("site-detail-shares-title"), surfaces, box));
    column->addSpacing(8);
    const QList<SiteShare> shares = s.detail() ? s.detail()->shares : QList<SiteShare>();
    if (shares.isEmpty()) {
        QLabel *none = siteTextLabel(QStringLiteral("site-detail-no-shares"), 13, QFont::Normal, box);
        none->setText(UiCopy::t("nothingSharedHere"));
        setTextColor(none, surfaces.mutedInk);
        column->addWidget(none);
    }
    for (const SiteShare &share : shares) {
        column->addWidget(buildSiteShareTile(share, box));
        column->addSpacing(8);
    }
    return box;
}

// Swaps the single widget in the species box: a spinner during the load, a text when nothing was
// found, and rows otherwise. It does nothing until buildLoadedArea has made the box.
void SiteDetailPage::refreshLife()
{
    if (!m_lifeSection)
        return;
    const SiteDetailState &s = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // Deleted right here and not later, so the old and the new body never share the box. Deleting
    // null does nothing, which covers the first call after a build. Each path below sets
    // m_lifeBody again, so it does not keep the deleted pointer.
    delete m_lifeBody;
    if (s.lifeLoading()) {
        auto *spinner = new BusySpinner(22, 2, surfaces.accent, m_lifeSection);
        spinner->setObjectName(QStringLiteral("site-detail-life-busy"));
        m_lifeBody = spinner;
        // The addWidget of QLayout takes no alignment, hence the cast back to the QVBoxLayout that
        // buildLoadedArea put on the box. Another kind of layout there would make this cast wrong.
        static_cast<QVBoxLayout *>(m_lifeSection->layout())->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    // No answer and an answer without species show the same text.
    if (!s.life() || s.life()->isEmpty()) {
        QLabel *empty = siteTextLabel(QStringLiteral("site-detail-life-empty"), 13, QFont::Normal, m_lifeSection);
        empty->setText(UiCopy::t("noObisNearby"));
        setTextColor(empty, surfaces.mutedInk);
        m_lifeBody = empty;
    } else {
        // The rows hold on to this callback. The pointer turns null when the page is destroyed,
        // and a call that comes after that does nothing.
        QPointer<SiteDetailPage> self(this);
        m_lifeBody = buildSiteLifeRows(
            *s.life(),
            [self](const TaxonHit &taxon) {
                if (!self)
                    return;
                if (ShellDestinations *destinations = self->destinations()) {
                    [[maybe_unused]] auto card
                        = destinations->openTaxonCard(self, self->m_api, self->m_state->session(), taxon);
                }
            },
            m_lifeSection);
    }
    m_lifeSection->layout()->addWidget(m_lifeBody);
}

// Puts a short message into the overlay host of the page; the callers pass failure texts from the
// state. Without a host the message is dropped.
void SiteDetailPage::snack(const QString &text)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    Toast toast;
    toast.text = text;
    toast.key = QStringLiteral("site-detail-snack");
    host->showToast(std::move(toast));
}

// Opens the editor on a dive from the list. A dive without a site id or site name of its own takes
// those of this page, and the listed dive goes along as the seed. Only a saved dive leads on to
// reloading the globe and then this page's record; a cancelled one costs no request.
QCoro::Task<void> SiteDetailPage::openDive(DiveListItem dive)
{
    ShellDestinations *destinations = this->destinations();
    if (!destinations)
        co_return;
    // The page can be closed and deleted while the editor is open. After the wait self is tested
    // before a member is used, because this alone would not show that the page is gone.
    QPointer<SiteDetailPage> self(this);
    DiveEditorRequest request;
    request.sites = m_sites;
    request.siteId = dive.siteId.value_or(m_state->siteId());
    request.siteLabel = dive.siteName.value_or(m_state->displayName());
    request.existingDiveId = dive.id;
    request.seed = dive;
    const Session session = m_state->session();
    const bool saved = co_await destinations->openDiveEditor(this, m_api, session, std::move(request));
    if (!self || !saved)
        co_return;
    if (GlobeSelectionController *globe = GlobeScope::of(this))
        globe->requestReload();
    co_await m_state->load();
}

// Unlike openDive it names no existing dive and gives no seed. The editor gets the site to prefill
// from, along with the species nearby as far as they have been loaded.
void SiteDetailPage::newDive()
{
    ShellDestinations *destinations = this->destinations();
    if (!destinations)
        return;
    DiveEditorRequest request;
    request.sites = m_sites;
    request.siteId = m_state->siteId();
    request.siteLabel = m_state->displayName();
    request.prefillFromSite = true;
    request.siteLife = m_state->life();
    // The page does not wait for the editor: a new dive changes nothing shown here.
    [[maybe_unused]] auto editor = destinations->openDiveEditor(this, m_api, m_state->session(), std::move(request));
}

// Three waits follow one another: choosing the catalogue site, confirming it and sending the link.
// The page may be gone after any of them, so self is tested each time before the answer is used.
// Without an access token nothing opens at all.
QCoro::Task<void> SiteDetailPage::linkCatalog()
{
    const QString token = m_state->session().accessToken.value_or(QString());
    if (token.isEmpty())
        co_return;
    QPointer<SiteDetailPage> self(this);
    const std::optional<NamedEntity> chosen = co_await chooseCatalogSite(m_api, token, this);
    if (!self || !chosen)
        co_return;
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *confirm = new AlertDialog(
        UiCopy::t("linkQ"), UiCopy::t("linkDivesToCatalog", {{"from", m_state->displayName()}, {"to", chosen->name}}));
    confirm->setObjectName(QStringLiteral("link-catalog-confirm"));
    confirm->addAction(QStringLiteral("link-catalog-confirm-cancel"), UiCopy::t("cancel"), false);
    confirm->addAction(
        QStringLiteral("link-catalog-confirm-link"), UiCopy::t("link"), true, AlertDialog::ActionStyle::Filled);
    // The answer is optional. None at all counts like a no, and nothing but an explicit true goes
    // on to the link.
    const std::optional<bool> ok = co_await host->push<bool>(confirm, OverlayOptions::dialog());
    if (!self || !ok || !*ok)
        co_return;
    // The state answers with a failure text, and an empty optional means that it worked. On a
    // failure the text is shown and the globe is left as it is.
    const std::optional<QString> failure = co_await m_state->linkToCatalog(chosen->id);
    if (!self)
        co_return;
    if (failure) {
        snack(*failure);
        co_return;
    }
    // The dives now count at the catalogue site: the globe's pins follow.
    if (GlobeSelectionController *globe = GlobeScope::of(this))
        globe->requestReload();
}

// Handles nothing but the failure text. The look of the disc follows from the state through
// refreshHeader, so it is not touched here and cannot get out of step with it.
QCoro::Task<void> SiteDetailPage::toggleHorizon()
{
    QPointer<SiteDetailPage> self(this);
    const std::optional<QString> failure = co_await m_state->toggleHorizon();
    if (self && failure)
        snack(*failure);
}

QWidget *SiteDetailPage::buildCountryCard(const SiteCountry &country, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    GlassPanel *card = factCard(QStringLiteral("site-detail-country"), parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *flag = new CountryFlag(card);
    flag->setObjectName(QStringLiteral("site-detail-country-flag"));
    flag->setFlagSize(20);
    flag->setFlag(country.code, country.flagEmoji.value_or(QString()), country.flagPng.value_or(QString()));
    head->addWidget(flag, 0, Qt::AlignVCenter);
    const WorldCountry *world = countryByCode(country.code);
    QLabel *name = siteTextLabel(QStringLiteral("site-detail-country-name"), 15, QFont::Bold, card);
    // The table gives the name in the language of the app; the name in the record steps in for a
    // code that the table does not know.
    name->setText(world ? world->nameFor(UiCopy::boundLanguage()) : country.name);
    setTextColor(name, surfaces.ink);
    head->addWidget(name, 1);
    column->addLayout(head);

    // Missing and empty facts are left out before the join, so a separator stands only between two
    // facts that are there, and with none the line and its gap are dropped. Of five languages the
    // first three are named; a list of two is taken whole, since mid stops at its end.
    QStringList facts;
    if (country.capital && !country.capital->isEmpty())
        facts.append(UiCopy::t("capitalLabel", {{"name", *country.capital}}));
    if (!country.currencies.isEmpty())
        facts.append(country.currencies.join(QStringLiteral(", ")));
    if (country.callingCode && !country.callingCode->isEmpty())
        facts.append(QStringLiteral("+") + *country.callingCode);
    if (!country.languages.isEmpty())
        facts.append(country.languages.mid(0, 3).join(QStringLiteral(", ")));
    if (!facts.isEmpty()) {
        column->addSpacing(8);
        QLabel *line = siteTextLabel(QStringLiteral("site-detail-country-facts"), 13, QFont::Normal, card);
        line->setText(facts.join(QStringLiteral("  ·  ")));
        setTextColor(line, surfaces.ink);
        column->addWidget(line);
    }
    // Without time zones there is neither a strip nor the gap above it. The strip gets the site's
    // position as well as the country's region and code.
    if (!country.timezones.isEmpty()) {
        const LatLng position = m_state->displayPosition();
        column->addSpacing(10);
        column->addWidget(new SiteTimezoneStrip(
            country.timezones, position.latitude, position.longitude, country.region, country.code, card));
    }
    column->addSpacing(6);
    column->addWidget(
        smallMuted(QStringLiteral("site-detail-country-credit"), UiCopy::t("dataCountriesDev"), surfaces, card));
    return card;
}

// A small table describes the cards and one loop builds them, so another figure takes one more
// row. The key makes the object names: depth becomes site-detail-stat-depth, and its texts add
// -label, -value and -hint to that.
QWidget *SiteDetailPage::buildStatCards(QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const std::optional<SiteDetail> &detail = m_state->detail();
    const bool imperial = LogbookPrefsScope::settingsOf(this).imperial();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("site-detail-stats"));
    auto *cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    const struct
    {
        const char *key;
        char16_t icon;
        const char *label;
        StatText text;
    } stats[] = {
        {"depth", SiteIcon::waves, "depthAvg", depthStat(detail, imperial)},
        {"visibility", SiteIcon::visibility, "visAvg", visibilityStat(detail, imperial)},
        {"current", SiteIcon::air, "current", currentStat(detail)},
    };
    for (const auto &stat : stats) {
        const QString key = QStringLiteral("site-detail-stat-") + QLatin1String(stat.key);
        GlassPanel *card = factCard(key, row);
        card->setPadding(QMargins(12, 12, 12, 12));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(materialIconLabel(stat.icon, 18, kTeal, card), 0, Qt::AlignTop);
        QLabel *label = smallMuted(key + QStringLiteral("-label"), UiCopy::t(stat.label), surfaces, card);
        head->addWidget(label, 1);
        column->addLayout(head);
        // This stretch and the one after the value share the spare height evenly. When the label
        // of a neighbouring card wraps and makes the row higher, the value stays halfway between
        // its own label and hint.
        column->addStretch(1);
        column->addSpacing(6);
        QLabel *value = siteTextLabel(key + QStringLiteral("-value"), 15, QFont::Bold, card);
        value->setText(stat.text.value);
        setTextColor(value, surfaces.ink);
        column->addWidget(value);
        column->addSpacing(6);
        column->addStretch(1);
        // A card without a hint keeps a blank line, so the cards stay as high.
        QLabel *hint
            = smallMuted(key + QStringLiteral("-hint"), stat.text.hint.value_or(QStringLiteral(" ")), surfaces, card);
        column->addWidget(hint);
        card->setAccessibleName(UiCopy::t(stat.label) + QStringLiteral(": ") + stat.text.value);
        // Equal stretch factors share the width of the row among the cards whatever the length of
        // their texts.
        cards->addWidget(card, 1);
    }
    return row;
}

// Shows long notes cut to their head with a button for the rest, and names the source below the
// text.
QWidget *SiteDetailPage::buildNotesCard(const QString &notes, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    GlassPanel *card = factCard(QStringLiteral("site-detail-notes"), parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *text = siteTextLabel(QStringLiteral("site-detail-notes-text"), 14, QFont::Normal, card);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(text, surfaces.ink);
    // m_notesExpanded belongs to the page, so notes opened once are shown whole after a rebuild,
    // and the button is not made again.
    const bool cut = notesAreCut(notes) && !m_notesExpanded;
    text->setText(cut ? notesHead(notes) : notes);
    column->addWidget(text);
    if (cut) {
        auto *more = new QPushButton(UiCopy::t("moreShort"), card);
        more->setObjectName(QStringLiteral("site-detail-notes-more"));
        more->setFlat(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setAccessibleName(UiCopy::t("moreShort"));
        more->setStyleSheet(
            QStringLiteral("QPushButton { color: #14B8A6; border: none; border-bottom: 2px solid "
                           "transparent; padding: 2px 0 0 0; } QPushButton:focus { border-bottom-color: "
                           "#14B8A6; }"));
        // The lambda carries the full notes, because the label holds just the head at this point.
        // The button is hidden and not deleted, since this code runs from its own click signal.
        QPointer<QLabel> shown(text);
        connect(more, &QPushButton::clicked, this, [this, shown, more, notes] {
            m_notesExpanded = true;
            if (shown)
                shown->setText(notes);
            more->hide();
        });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    column->addSpacing(6);
    // A record without a source label of its own gets the general wording, so the card does not go
    // without a source.
    column->addWidget(smallMuted(QStringLiteral("site-detail-notes-source"),
        catalogSourceLabel(m_state->detail()).value_or(UiCopy::t("catalogSource")), surfaces, card));
    return card;
}

// Needs a loaded record: the detail is dereferenced below without a test. buildLoadedArea has made
// that test before it calls.
QWidget *SiteDetailPage::buildOdmFooter(QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("site-detail-odm-footer"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *line = new QWidget(footer);
    // The pieces have no gap between them, so they read as one running line with the spaces their
    // texts bring. On a narrow page the flow can break between two pieces, and the links stay
    // separate widgets that can take the focus.
    auto *flow = new FlowLayout(line, 0, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(smallMuted(QStringLiteral("site-detail-odm-data"), UiCopy::t("dataColon"), surfaces, line));
    auto *credit = new LinkLabel(odmAttributionText(*m_state->detail()), odmHomeUrl(), 11, line);
    credit->setObjectName(QStringLiteral("site-detail-odm-link"));
    flow->addWidget(credit);
    flow->addWidget(smallMuted(QStringLiteral("site-detail-odm-dot"), QStringLiteral(" · "), surfaces, line));
    auto *licence = new LinkLabel(UiCopy::t("odblLicence"), odbLicenceUrl(), 11, line);
    licence->setObjectName(QStringLiteral("site-detail-odm-licence"));
    flow->addWidget(licence);
    column->addWidget(line);
    column->addWidget(smallMuted(QStringLiteral("site-detail-odm-lab"), UiCopy::t("labCatalog"), surfaces, footer));
    return footer;
}

// Closed after each build, since the open state is not kept in the page as m_lifeOpen is. The
// article's title shows in the head as a subtitle and again above the extract once the tile is
// open.
QWidget *SiteDetailPage::buildAboutTile(const SiteAbout &about, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    GlassPanel *tile = factCard(QStringLiteral("site-detail-wikipedia"), parent);
    tile->setPadding(QMargins(14, 8, 14, 8));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QPushButton(tile);
    head->setObjectName(QStringLiteral("site-detail-wikipedia-toggle"));
    head->setFlat(true);
    head->setCursor(Qt::PointingHandCursor);
    head->setCheckable(true);
    head->setAccessibleName(UiCopy::t("wikipediaName"));
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 4, 0, 4);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *name = siteTextLabel(QStringLiteral("site-detail-wikipedia-title"), 14, QFont::Bold, head);
    name->setText(UiCopy::t("wikipediaName"));
    setTextColor(name, surfaces.ink);
    titles->addWidget(name);
    QLabel *subtitle = siteTextLabel(QStringLiteral("site-detail-wikipedia-subtitle"), 13, QFont::Normal, head);
    subtitle->setText(about.title);
    setTextColor(subtitle, surfaces.mutedInk);
    titles->addWidget(subtitle);
    headRow->addLayout(titles, 1);
    QLabel *chevron = materialIconLabel(MaterialIcon::expandMore, 20, surfaces.mutedInk, head);
    headRow->addWidget(chevron, 0, Qt::AlignVCenter);
    for (QLabel *label : {name, subtitle, chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The 8 is the margin of 4 above and of 4 below: titles 38 high make a button of at least 46.
    // As with the species tile, the button would not count its inner layout by itself.
    head->setMinimumHeight(titles->sizeHint().height() + 8);
    column->addWidget(head);

    auto *body = new QWidget(tile);
    body->setObjectName(QStringLiteral("site-detail-about"));
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 6, 0, 6);
    bodyColumn->setSpacing(6);
    QLabel *title = siteTextLabel(QStringLiteral("site-detail-about-title"), 14, QFont::Bold, body);
    title->setText(about.title);
    setTextColor(title, surfaces.ink);
    bodyColumn->addWidget(title);
    QLabel *extract = siteTextLabel(QStringLiteral("site-detail-about-extract"), 14, QFont::Normal, body);
    extract->setText(about.extract);
    setTextColor(extract, surfaces.ink);
    bodyColumn->addWidget(extract);
    // An address that openableWebUrl does not accept gives no link. The source is then named in
    // plain text, so it is credited in both cases.
    if (const std::optional<QUrl> url = openableWebUrl(about.url)) {
        auto *line = new QWidget(body);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(
            smallMuted(QStringLiteral("site-detail-about-source"), UiCopy::t("sourcePrefix"), surfaces, line));
        auto *link = new LinkLabel(UiCopy::t("wikipediaName"), *url, 11, line);
        link->setObjectName(QStringLiteral("site-detail-about-link"));
        row->addWidget(link);
        row->addStretch(1);
        bodyColumn->addWidget(line);
    } else {
        bodyColumn->addWidget(
            smallMuted(QStringLiteral("site-detail-about-source"), UiCopy::t("sourceWikipedia"), surfaces, body));
    }
    body->setVisible(false);
    column->addWidget(body);
    // The body is the context of the connection, which ends with it. The chevron sits in the same
    // tile and is there for as long as the head can send the signal.
    connect(head, &QPushButton::toggled, body, [body, chevron](bool open) {
        body->setVisible(open);
        chevron->setText(QString(QChar(open ? MaterialIcon::expandLess : MaterialIcon::expandMore)));
    });
    return tile;
}

// Returns one widget in either case, the strip or a label saying that there are no photos, so the
// caller can add the result without a test. Before the record has come the gallery counts as empty
// and the display photo can still be shown.
QWidget *SiteDetailPage::buildPhotos(QWidget *parent)
{
    const SiteDetailState &s = *m_state;
    const QStringList photos = sitePhotos(s.displayPhoto(), s.detail() ? s.detail()->gallery : QStringList());
    if (photos.isEmpty()) {
        QLabel *none = siteTextLabel(QStringLiteral("site-detail-no-photos"), 13, QFont::Normal, parent);
        none->setText(UiCopy::t("noPhotosYet"));
        setTextColor(none, VelkoSurfaces::target(this).mutedInk);
        return none;
    }
    // The callback keeps a copy of the very list the strip was given, so the index of a tapped
    // photo means the same photo in the viewer.
    auto *strip = new MediaStrip(
        photos, [this, photos](int index) { openPhotoViewer(this, photos, index); }, QStringLiteral("site-photo"),
        parent);
    strip->setObjectName(QStringLiteral("site-detail-photos"));
    return strip;
}

QCoro::Task<void> showSiteDetailPage(HttpKestrovaneApi &api, QWidget *context, Session session, SiteSelection selection,
    QList<GlobeMarker> sites, ShellDestinations *destinations)
{
    // Looked up before the page is made: without a host nobody would take the new page over, and
    // it would stay in memory unseen.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    auto *page
        = new SiteDetailPage(api, std::move(session), std::move(selection), std::move(sites), true, destinations);
    const OverlayOptions options = overlayGlassOptions();
    co_await host->open(page, options);
}

QCoro::Task<void> showSiteDetailSheet(HttpKestrovaneApi &api, QWidget *context, Session session,
    SiteSelection selection, QList<GlobeMarker> sites, ShellDestinations *destinations)
{
    // Made with framed set to false, so the page paints its own background, skips both fades and
    // closes at once. It has no parent here; the sheet's chrome takes it in.
    auto *page
        = new SiteDetailPage(api, std::move(session), std::move(selection), std::move(sites), false, destinations);
    QWidget *sheet = editorSheetChrome(page, QStringLiteral("site-detail-sheet"));
    co_await showEditorBottomSheet<bool>(context, sheet);
}
