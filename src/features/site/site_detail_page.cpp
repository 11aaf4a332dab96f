#include "features/site/site_detail_page.h"

#include "data/countries.h"
#include "features/site/season_strip.h"
#include "features/site/site_conditions_card.h"
#include "features/site/site_timezone.h"
#include "features/site/state/site_detail_state.h"
#include "l10n/ui_copy.h"
#include "shell/app_window.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kFadeMs = 220;

QFont pixelFont(const QWidget *widget, int px, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

QLabel *plainLabel(const QString &key, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText); // every text of the server shows as it is
    label->setWordWrap(true);
    label->setFont(pixelFont(label, px, weight));
    return label;
}

QColor errorColor(const VelkoSurfaces &surfaces)
{
    // A lighter red on the dark theme keeps the message readable.
    return surfaces.ink.lightnessF() > 0.5 ? QColor::fromRgb(0xF87171) : QColor::fromRgb(0xD32F2F);
}

bool animationsOn(const QWidget *widget)
{
    const auto *window = qobject_cast<const AppWindow *>(widget->window());
    return !window || window->animationsEnabled();
}

QWidget *sectionTitle(const char *key, const QString &objectName, const VelkoSurfaces &surfaces, QWidget *parent)
{
    QLabel *title = plainLabel(objectName, 17, QFont::Bold, parent);
    title->setText(UiCopy::t(key));
    setTextColor(title, surfaces.ink);
    return title;
}

// The species nearby or the community board: a spinner while its load runs,
// its own empty text when there is nothing (or the load failed), else what it holds.
QWidget *sideBody(const QString &prefix, bool busy, const QStringList &lines, const char *emptyKey,
    const VelkoSurfaces &surfaces, QWidget *parent)
{
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (busy) {
        auto *spinner = new BusySpinner(22, 2, surfaces.accent, body);
        spinner->setObjectName(prefix + QStringLiteral("-busy"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (lines.isEmpty()) {
        QLabel *empty = plainLabel(prefix + QStringLiteral("-empty"), 13, QFont::Normal, body);
        empty->setText(UiCopy::t(emptyKey));
        setTextColor(empty, surfaces.mutedInk);
        column->addWidget(empty);
    } else {
        for (const QString &line : lines) {
            QLabel *label = plainLabel(prefix + QStringLiteral("-line"), 13, QFont::Normal, body);
            label->setText(line);
            setTextColor(label, surfaces.ink);
            column->addWidget(label);
        }
    }
    return body;
}

QString speciesTitle(const TaxonHit &taxon)
{
    if (taxon.vernacularNl && !taxon.vernacularNl->isEmpty())
        return *taxon.vernacularNl;
    if (taxon.vernacularEn && !taxon.vernacularEn->isEmpty())
        return *taxon.vernacularEn;
    return taxon.scientificName;
}

} // namespace

SiteDetailPage::SiteDetailPage(HttpKestrovaneApi &api, Session session, SiteSelection selection,
    QList<GlobeMarker> sites, bool framed, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_state(new SiteDetailState(api, std::move(session), std::move(selection), this))
    , m_sites(std::move(sites))
    , m_framed(framed)
{
    setObjectName(QStringLiteral("site-detail-page"));
    setAttribute(Qt::WA_TranslucentBackground);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    auto *back = new IconButton(MaterialIcon::arrowBack, 8, content);
    back->setObjectName(QStringLiteral("site-detail-back"));
    connect(back, &QAbstractButton::clicked, this, &SiteDetailPage::closePage);
    bar->addWidget(back);
    bar->addStretch(1);
    column->addLayout(bar);

    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("site-detail-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(m_scroll, 1);

    auto *list = new QWidget(m_scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(20, 4, 20, 24);
    rows->setSpacing(0);
    m_name = plainLabel(QStringLiteral("site-detail-name"), 24, QFont::ExtraBold, list);
    rows->addWidget(m_name);
    m_buddy = plainLabel(QStringLiteral("site-detail-buddy"), 14, QFont::DemiBold, list);
    rows->addSpacing(6);
    rows->addWidget(m_buddy);
    m_place = plainLabel(QStringLiteral("site-detail-place"), 14, QFont::Normal, list);
    rows->addSpacing(6);
    rows->addWidget(m_place);
    rows->addSpacing(12);
    auto *pills = new QWidget(list);
    auto *pillFlow = new FlowLayout(pills, 8, 8);
    pillFlow->setContentsMargins(0, 0, 0, 0);
    m_kindPill = plainLabel(QStringLiteral("site-detail-kind-pill"), 12, QFont::Normal, pills);
    m_divesPill = plainLabel(QStringLiteral("site-detail-dives-pill"), 12, QFont::Normal, pills);
    for (QLabel *pill : {m_kindPill, m_divesPill}) {
        pill->setWordWrap(false);
        pill->setContentsMargins(10, 4, 10, 4);
        pillFlow->addWidget(pill);
    }
    rows->addWidget(pills);

    m_mainSlot = new QVBoxLayout;
    m_mainSlot->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(m_mainSlot);

    rows->addSpacing(24);
    auto *footerBack = new QPushButton(list);
    footerBack->setObjectName(QStringLiteral("site-detail-back-footer"));
    footerBack->setFlat(true);
    footerBack->setCursor(Qt::PointingHandCursor);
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

void SiteDetailPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        m_mainShows = -1; // built again in the new language or colours
        refresh();
    }
    QWidget::changeEvent(event);
}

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
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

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
    connect(fade, &QPropertyAnimation::finished, this, [this] { OverlayHost::close(this); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SiteDetailPage::refresh()
{
    refreshHeader();
    refreshMainArea();
}

void SiteDetailPage::refreshHeader()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const SiteDetailState &s = *m_state;
    m_name->setText(s.displayName());
    setTextColor(m_name, surfaces.ink);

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
    if (const std::optional<QString> code = s.displayCountryCode()) {
        if (const WorldCountry *country = countryByCode(*code))
            place.append(country->nameFor(UiCopy::boundLanguage()));
    }
    m_place->setText(place.join(QStringLiteral(", ")));
    m_place->setVisible(!place.isEmpty());
    setTextColor(m_place, surfaces.mutedInk);

    const QString pillStyle
        = QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; }")
              .arg(surfaces.chipFill.name(QColor::HexArgb), surfaces.panelBorder.name(QColor::HexArgb),
                  surfaces.ink.name(QColor::HexArgb));
    m_kindPill->setText(UiCopy::t("diveLocation"));
    m_kindPill->setVisible(s.displayKind() == QLatin1String("catalog"));
    m_divesPill->setText(UiCopy::t("nOfYourDives", {{"count", QString::number(s.displayDiveCount())}}));
    for (QLabel *pill : {m_kindPill, m_divesPill}) {
        if (pill->styleSheet() != pillStyle)
            pill->setStyleSheet(pillStyle);
    }
    if (auto *footer = findChild<QPushButton *>(QStringLiteral("site-detail-back-footer"))) {
        footer->setText(UiCopy::t("back"));
        footer->setAccessibleName(UiCopy::t("back"));
    }
    if (auto *back = findChild<IconButton *>(QStringLiteral("site-detail-back"))) {
        back->setToolTip(UiCopy::t("back"));
        back->setAccessibleName(UiCopy::t("back"));
    }
    setAccessibleName(s.displayName());
}

void SiteDetailPage::refreshMainArea()
{
    const SiteDetailState &s = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // What the main area shows: its state and, once loaded, which record.
    const int shows = s.area() == SiteDetailArea::Loaded ? int(2 + s.detailVersion()) : int(s.area());
    if (shows != m_mainShows) {
        m_mainShows = shows;
        if (m_main) {
            m_main->hide();
            m_main->deleteLater();
        }
        m_conditionsCard = nullptr;
        m_seasonStrip = nullptr;
        m_lifeSection = m_boardSection = nullptr;
        m_lifeBody = m_boardBody = nullptr;
        m_main = new QWidget;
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
            QLabel *error = plainLabel(QStringLiteral("site-detail-error"), 14, QFont::DemiBold, m_main);
            error->setText(s.error().value_or(QString()));
            setTextColor(error, errorColor(surfaces));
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
    if (m_lifeSection) {
        QStringList lines;
        if (s.life()) {
            for (const QList<SiteLifeItem> *group : {&s.life()->animals, &s.life()->plants}) {
                for (qsizetype i = 0; i < std::min<qsizetype>(10, group->size()); ++i)
                    lines.append(speciesTitle((*group)[i].taxon));
            }
        }
        delete m_lifeBody;
        m_lifeBody = sideBody(
            QStringLiteral("site-detail-life"), s.lifeLoading(), lines, "noObisNearby", surfaces, m_lifeSection);
        m_lifeSection->layout()->addWidget(m_lifeBody);
    }
    if (m_boardSection) {
        QStringList lines;
        if (s.board() && !s.board()->isEmpty() && s.board()->logCount)
            lines.append(UiCopy::t("nAnonLogs", {{"count", QString::number(*s.board()->logCount)}}));
        const char *emptyKey = s.board() && !s.board()->isEmpty() ? "tooFewAnonTotals" : "tooFewRecentLogs";
        delete m_boardBody;
        m_boardBody = sideBody(
            QStringLiteral("site-detail-board"), s.boardLoading(), lines, emptyKey, surfaces, m_boardSection);
        m_boardSection->layout()->addWidget(m_boardBody);
    }
    // The season strip keeps its selected month; it takes a new season only when one came.
    if (m_seasonStrip && m_seasonShown != s.seasonVersion() + 1) {
        m_seasonShown = s.seasonVersion() + 1;
        m_seasonStrip->setSeason(s.season(), s.seasonLoading());
    }
}

QWidget *SiteDetailPage::buildLoadedArea()
{
    const SiteDetailState &s = *m_state;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("site-detail-loaded"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The site's civil time against the device's, where its country names its offsets.
    if (s.detail() && s.detail()->country && !s.detail()->country->timezones.isEmpty()) {
        const SiteCountry &country = *s.detail()->country;
        const LatLng position = s.displayPosition();
        column->addSpacing(16);
        auto *card = new GlassPanel(12, area);
        card->setObjectName(QStringLiteral("site-detail-timezone-card"));
        card->setRadii(CornerRadii::all(16));
        card->setPadding(QMargins(14, 14, 14, 14));
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->addWidget(new SiteTimezoneStrip(
            country.timezones, position.latitude, position.longitude, country.region, country.code, card));
        column->addWidget(card);
    }
    if (s.detail() && s.detail()->conditions) {
        column->addSpacing(20);
        column->addWidget(
            sectionTitle("circumstances", QStringLiteral("site-detail-conditions-title"), surfaces, area));
        column->addSpacing(8);
        m_conditionsCard = new SiteConditionsCard(*s.detail()->conditions, area);
        column->addWidget(m_conditionsCard);
    }

    column->addSpacing(20);
    auto *life = new GlassPanel(12, area);
    life->setObjectName(QStringLiteral("site-detail-life"));
    life->setRadii(CornerRadii::all(16));
    life->setPadding(QMargins(14, 12, 14, 14));
    auto *lifeColumn = new QVBoxLayout(life);
    lifeColumn->setSpacing(8);
    lifeColumn->addWidget(sectionTitle("top10NearbyLife", QStringLiteral("site-detail-life-title"), surfaces, life));
    column->addWidget(life);
    m_lifeSection = life;

    if (s.session().communityBoard) {
        column->addSpacing(20);
        auto *board = new QWidget(area);
        board->setObjectName(QStringLiteral("site-detail-board"));
        auto *boardColumn = new QVBoxLayout(board);
        boardColumn->setContentsMargins(0, 0, 0, 0);
        boardColumn->setSpacing(8);
        boardColumn->addWidget(
            sectionTitle("recentAtSite", QStringLiteral("site-detail-board-title"), surfaces, board));
        column->addWidget(board);
        m_boardSection = board;
    }

    column->addSpacing(20);
    m_seasonStrip = new SeasonStrip(
        m_api, s.session(), QStringLiteral("site-detail-season"), QStringLiteral("site-detail-life"), {}, area);
    m_seasonShown = 0; // takes the state's season on the refresh that follows
    column->addWidget(m_seasonStrip);
    return area;
}

QCoro::Task<void> showSiteDetailPage(
    HttpKestrovaneApi &api, QWidget *context, Session session, SiteSelection selection, QList<GlobeMarker> sites)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    auto *page = new SiteDetailPage(api, std::move(session), std::move(selection), std::move(sites), true);
    const OverlayOptions options = overlayGlassOptions();
    co_await host->open(page, options);
}

QCoro::Task<void> showSiteDetailSheet(
    HttpKestrovaneApi &api, QWidget *context, Session session, SiteSelection selection, QList<GlobeMarker> sites)
{
    auto *page = new SiteDetailPage(api, std::move(session), std::move(selection), std::move(sites), false);
    QWidget *sheet = editorSheetChrome(page, QStringLiteral("site-detail-sheet"));
    co_await showEditorBottomSheet<bool>(context, sheet);
}
