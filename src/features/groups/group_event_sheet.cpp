/*
 * Collects what a group event needs and hands it back as a GroupEventDraft when Save closes the
 * sheet; sending it is left to the caller. Typing a place starts a PlaceSearch whose callbacks
 * fill the suggestion rows. A suggestion, a map tap, typed coordinates and the device location all
 * set the position through applyCoords(), which then redraws the rows, the caption and the map.
 * The refresh methods rebuild the widgets from member state. Coroutines in the sheet check a
 * QPointer after each wait, since the sheet may have closed meanwhile.
 */
#include "features/groups/group_event_sheet.h"

#include "api/http_api.h"
#include "data/format.h"
#include "data/location_source.h"
#include "data/place_search.h"
#include "data/run_detached.h"
#include "features/groups/group_cover_sheet.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/date_time_picker.h"
#include "widgets/editor_sheet.h"
#include "widgets/floating_field.h"
#include "widgets/overlay_host.h"
#include "widgets/site_map.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr char16_t kRadioOn = 0xe837;
constexpr char16_t kRadioOff = 0xe836;

// Plain text matters because some of these labels show names from the place search: with automatic
// detection a name such as "<b>Reef</b>" would be rendered as markup.
QLabel *plain(const QString &key, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(pixelFont(label->font(), px, weight));
    return label;
}

// The date card: a teal-tinted box with the calendar icon, the caption, the
// start and a chevron.
class WhenCard : public QAbstractButton
{
public:
    explicit WhenCard(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(64);
    }
    // The card exists before its layout does, so there is a fixed size to fall back on until the
    // sheet's constructor has filled it.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(240, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kTeal;
        fill.setAlphaF(0.16);
        // The pen is 1.6 wide and centred on the path, so insetting the box by half of that, 0.8,
        // keeps the outline from being clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8);
        // This paint method replaces the usual button drawing, so keyboard focus has to be shown
        // here, by swapping the teal outline for the ink colour.
        painter.setPen(QPen(hasFocus() ? VelkoSurfaces::of(this).ink : kTeal, 1.6));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 14, 14);
    }
};

// One place suggestion: the radio mark, the label and the position.
class GeoHitRow : public QAbstractButton
{
public:
    // The chosen state is fixed when the row is built. refreshHits() makes new rows when the
    // position changes, so nothing here has to update the mark, and the button itself is not
    // checkable.
    GeoHitRow(const GeoHit &hit, bool chosen, const VelkoSurfaces &surfaces, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setCheckable(false);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(4, 4, 4, 4);
        line->setSpacing(10);
        QLabel *mark = materialIconLabel(chosen ? kRadioOn : kRadioOff, 20, kTeal, this);
        mark->setObjectName(QStringLiteral("group-event-geo-mark"));
        mark->setProperty("chosen", chosen);
        // The mark and both labels let the mouse through, so a click anywhere on them lands on the
        // row.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(mark, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *title = plain(QStringLiteral("group-event-geo-label"), 13, QFont::Normal, this);
        title->setText(hit.label);
        inkText(title, surfaces.ink, InkGround::Transparent);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        QLabel *where = plain(QStringLiteral("group-event-geo-position"), 11, QFont::Normal, this);
        where->setText(formatCoord(hit.latitude, 4) + QStringLiteral("° , ") + formatCoord(hit.longitude, 4)
            + QStringLiteral("°"));
        inkText(where, surfaces.mutedInk, InkGround::Transparent);
        where->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(where);
        line->addLayout(texts, 1);
        setAccessibleName(hit.label);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An idle row paints no background and lets the sheet show through.
        if (!hasFocus() && !underMouse())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = kTeal;
        // Focus gives the stronger tint and wins when the pointer is over the row as well.
        tint.setAlphaF(hasFocus() ? 0.18 : 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            // The click leads to applyCoords() and refreshHits(), which hides this very row and
            // marks it for deletion, so the method returns without touching anything more.
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // paintEvent() reads underMouse(), so entering and leaving must each ask for a repaint or the
    // hover tint would lag behind the pointer.
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// The outline of a text field: the theme's ink on a clear fill, the error
// colour when the field is marked.
QString fieldOutline(const char *type, const VelkoSurfaces &surfaces, bool wrong)
{
    // A marked field gets an opaque red border 2px wide, any other a 1px border in the panel
    // colour with its alpha kept. For "QLineEdit" and wrong set, the rule therefore contains
    // "border: 2px solid" and the red.
    const QString border = wrong ? kErrorRed.name() : surfaces.panelBorder.name(QColor::HexArgb);
    return QStringLiteral("%1 { color: %2; background: transparent; border: %3px solid %4; border-radius: 8px;"
                          " padding: 4px 8px; }")
        .arg(QLatin1String(type), surfaces.ink.name(QColor::HexArgb), wrong ? QStringLiteral("2") : QStringLiteral("1"),
            border);
}

QString filledButtonStyle(const VelkoSurfaces &surfaces)
{
    return QStringLiteral("QPushButton { color: white; background: #14B8A6; border: none; border-radius: 14px;"
                          " font-weight: 600; padding: 0 18px; }"
                          "QPushButton:disabled { background: rgba(20, 184, 166, 0.38); }"
                          "QPushButton:focus { border: 2px solid %1; }")
        .arg(surfaces.ink.name());
}

} // namespace

// Widgets are built first, then filled, then connected, and only then do the searches and the
// location probe start. A restored draft outranks the event for the field values, but the event
// still decides the heading and the stored cover. The api and the clock are kept as references and
// must outlive the sheet.
GroupEventSheet::GroupEventSheet(HttpKestrovaneApi &api, Session session, std::optional<QByteArray> coverBytes,
    std::optional<GroupEvent> existing, std::optional<GroupEventDraft> restore, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_existing(std::move(existing))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("group-event-sheet"));
    // Without a factory m_location stays null, and probeGps() passes that null on to
    // locationAvailable().
    if (const auto &factory = locationSourceFactory())
        m_location = factory();
    m_placeSearch = std::make_unique<PlaceSearch>(
        m_api, m_clock,
        [](const QString &name) {
            return PlaceSearch::Query{name, std::nullopt};
        },
        [this](QList<GeoHit> hits) {
            // The flag must drop before refreshHits() runs, because that method adds no rows while
            // a search is marked as running.
            m_geocoding = false;
            m_geoHits = std::move(hits);
            refreshHits();
        },
        [this] {
            // The newest search failed: no suggestions, no bar, no message.
            m_geocoding = false;
            m_geoHits.clear();
            refreshHits();
        });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    QScrollArea *scroll = clearScrollArea(Qt::Vertical, this);
    scroll->setObjectName(QStringLiteral("group-event-scroll"));
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(10);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    m_heading = plain(QStringLiteral("group-event-heading"), 22, QFont::ExtraBold, body);
    list->addWidget(m_heading);

    const std::optional<QString> coverId = m_existing ? m_existing->coverMediaId : std::nullopt;
    m_cover = new GroupCoverChoice(m_api, m_session,
        {.cardKey = QStringLiteral("group-event-photo"),
            .previewKeyPrefix = QStringLiteral("group-event-photo-preview-"),
            .captionKey = "groupEventPhoto"},
        coverBytes, coverId, body);
    list->addWidget(m_cover);

    m_title = new FloatingField(QStringLiteral("group-event-title"), body);
    list->addWidget(m_title);

    m_bodyLabel = plain(QStringLiteral("group-event-body-label"), 12, QFont::Normal, body);
    list->addWidget(m_bodyLabel);
    m_body = new QPlainTextEdit(body);
    m_body->setObjectName(QStringLiteral("group-event-body"));
    // Tab moves on to the next control; by default a plain text editor would insert a tab
    // character and hold the focus.
    m_body->setTabChangesFocus(true);
    // At most three lines show; more scroll inside the field.
    m_body->setFixedHeight(m_body->fontMetrics().lineSpacing() * 3 + 18);
    list->addWidget(m_body);

    auto *when = new WhenCard(body);
    when->setObjectName(QStringLiteral("group-event-when"));
    m_when = when;
    auto *whenRow = new QHBoxLayout(when);
    whenRow->setContentsMargins(14, 10, 12, 10);
    whenRow->setSpacing(12);
    QLabel *calendar = materialIconLabel(MaterialIcon::event, 22, kTeal, when);
    calendar->setAttribute(Qt::WA_TransparentForMouseEvents);
    whenRow->addWidget(calendar, 0, Qt::AlignVCenter);
    auto *whenTexts = new QVBoxLayout;
    whenTexts->setSpacing(2);
    m_whenCaption = plain(QStringLiteral("group-event-when-caption"), 12, QFont::Bold, when);
    m_whenCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    whenTexts->addWidget(m_whenCaption);
    m_whenValue = plain(QStringLiteral("group-event-when-value"), 16, QFont::ExtraBold, when);
    m_whenValue->setAttribute(Qt::WA_TransparentForMouseEvents);
    whenTexts->addWidget(m_whenValue);
    whenRow->addLayout(whenTexts, 1);
    QLabel *chevron = materialIconLabel(MaterialIcon::chevronRight, 22, kTeal, when);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    whenRow->addWidget(chevron, 0, Qt::AlignVCenter);
    list->addWidget(when);

    m_place = new FloatingField(QStringLiteral("group-event-place"), body);
    m_place->edit()->addAction(materialIcon(MaterialIcon::place, kTeal, 18), QLineEdit::LeadingPosition);
    list->addWidget(m_place);

    m_positionCaption = plain(QStringLiteral("group-event-position-caption"), 12, QFont::DemiBold, body);
    list->addWidget(m_positionCaption);
    m_geocodingBar = new QProgressBar(body);
    m_geocodingBar->setObjectName(QStringLiteral("group-event-geocoding"));
    // An empty range makes the bar show endless motion, as the search reports no measurable
    // progress.
    m_geocodingBar->setRange(0, 0);
    m_geocodingBar->setTextVisible(false);
    m_geocodingBar->setFixedHeight(4);
    m_geocodingBar->hide();
    list->addWidget(m_geocodingBar);
    m_hits = new QWidget(body);
    m_hits->setObjectName(QStringLiteral("group-event-geo-hits"));
    m_hitRows = new QVBoxLayout(m_hits);
    m_hitRows->setContentsMargins(0, 0, 0, 0);
    m_hitRows->setSpacing(2);
    list->addWidget(m_hits);

    m_coords = plain(QStringLiteral("group-event-coords"), 12, QFont::DemiBold, body);
    m_coords->hide();
    list->addWidget(m_coords);
    // This box keeps the map's place in the form. It stays empty until refreshPosition() has a
    // position to show.
    auto *mapBox = new QWidget(body);
    mapBox->setObjectName(QStringLiteral("group-event-map-slot"));
    m_mapSlot = new QVBoxLayout(mapBox);
    m_mapSlot->setContentsMargins(0, 0, 0, 0);
    list->addWidget(mapBox);

    auto *pair = new QHBoxLayout;
    pair->setSpacing(10);
    m_latField = new FloatingField(QStringLiteral("group-event-lat"), body);
    m_lonField = new FloatingField(QStringLiteral("group-event-lon"), body);
    for (FloatingField *field : {m_latField, m_lonField}) {
        field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        pair->addWidget(field, 1);
    }
    list->addLayout(pair);

    m_gps = new QPushButton(body);
    m_gps->setObjectName(QStringLiteral("group-event-gps"));
    m_gps->setCursor(Qt::PointingHandCursor);
    m_gps->setMinimumHeight(40);
    // Hidden until probeGps() has found that a location can be had.
    m_gps->hide();
    list->addWidget(m_gps, 0, Qt::AlignLeft);
    list->addStretch(1);

    // The button belongs to the sheet and not to the scrolled body, so it stays in view below the
    // form however far that is scrolled.
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("group-event-save"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(44);
    auto *saveRow = new QHBoxLayout;
    saveRow->setContentsMargins(16, 0, 16, 0);
    saveRow->addWidget(m_save);
    column->addLayout(saveRow);

    // ---- the start values: a refused save's draft, else the event's ----
    QString placeText;
    if (restore) {
        m_title->edit()->setText(restore->title);
        m_body->setPlainText(restore->body);
        placeText = restore->placeText;
        m_starts = restore->startsAt.toLocalTime();
        // Half a position is no position: latitude and longitude are taken over together or not at
        // all, here and in draft().
        if (restore->latitude && restore->longitude) {
            m_lat = restore->latitude;
            m_lon = restore->longitude;
        }
        m_cover->restoreChoice(
            restore->libraryMediaId, restore->photoBytes, restore->photoFilename, restore->photoContentType);
    } else if (m_existing) {
        m_title->edit()->setText(m_existing->title);
        m_body->setPlainText(m_existing->body);
        placeText = m_existing->placeText;
        m_starts = m_existing->startsAt.toLocalTime();
        // A stored position must also pass the range check that applyCoords() makes; if it does
        // not, the sheet opens as though the event had none.
        if (m_existing->latitude && m_existing->longitude
            && groupEventPositionValid(*m_existing->latitude, *m_existing->longitude)) {
            m_lat = m_existing->latitude;
            m_lon = m_existing->longitude;
        }
    } else {
        // A week from now to the second: the start travels in whole seconds.
        const QDateTime now = QDateTime::currentDateTime();
        // For example 10:15:30.250 first loses its 250 ms, then gains 7 * 24 * 3600 = 604800
        // seconds.
        m_starts = now.addMSecs(-now.time().msec()).addSecs(7 * 24 * 3600);
    }
    m_place->edit()->setText(placeText);
    if (m_lat && m_lon) {
        // A position present at opening is marked as saved, however it was first found, because
        // draft() passes no source along.
        m_coordSource = QStringLiteral("saved");
        m_latField->edit()->setText(formatCoord(*m_lat, 5));
        m_lonField->edit()->setText(formatCoord(*m_lon, 5));
    }

    connect(m_when, &QAbstractButton::clicked, this, [this] { runDetached(pickWhen()); });
    // textEdited fires for the user's typing but not for setText(). That is why applyCoords() can
    // fill the coordinate fields without its own text coming back as a manual position.
    connect(m_place->edit(), &QLineEdit::textEdited, this, [this] { scheduleGeocode(); });
    connect(m_latField->edit(), &QLineEdit::textEdited, this, [this] { onManualCoords(); });
    connect(m_lonField->edit(), &QLineEdit::textEdited, this, [this] { onManualCoords(); });
    // Typing can only clear the mark; it is save() that sets it.
    connect(m_title->edit(), &QLineEdit::textEdited, this, [this] {
        if (m_titleWrong && !m_title->edit()->text().trimmed().isEmpty())
            markTitle(false);
    });
    connect(m_gps, &QPushButton::clicked, this, [this] { runDetached(useGps()); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    // This first fill runs down to refreshWhen(), refreshHits() and refreshPosition(), so all the
    // widgets and m_starts must be ready by now.
    retranslate();
    refreshPosition();
    // A place text without a position is looked up straight away. If there is a position, the
    // search waits until the diver edits the place.
    if (!m_lat && !placeText.trimmed().isEmpty())
        scheduleGeocode();
    runDetached(probeGps());
}

// Defined here, where PlaceSearch is a complete type, as the unique_ptr needs in order to delete
// it.
GroupEventSheet::~GroupEventSheet() = default;

void GroupEventSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void GroupEventSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it joined the window: the theme it shows in is known only now.
    refresh();
}

void GroupEventSheet::paintEvent(QPaintEvent *)
{
    paintSheetBody(this, 255);
}

void GroupEventSheet::retranslate()
{
    m_heading->setText(UiCopy::t(m_existing ? "groupEditEvent" : "groupNewEvent"));
    m_title->setLabel(UiCopy::t("groupName"));
    m_bodyLabel->setText(UiCopy::t("groupAbout"));
    m_body->setAccessibleName(m_bodyLabel->text());
    m_whenCaption->setText(UiCopy::t("groupWhen"));
    m_place->setLabel(UiCopy::t("groupPlace"));
    m_positionCaption->setText(UiCopy::t("position"));
    m_latField->setLabel(UiCopy::t("groupLat"));
    m_lonField->setLabel(UiCopy::t("groupLon"));
    m_save->setText(UiCopy::t("save"));
    m_save->setAccessibleName(m_save->text());
    // The language can change while a location request is running, so the waiting text has to be
    // chosen again from m_gpsBusy.
    m_gps->setText(m_gpsBusy ? UiCopy::t("gps") + QStringLiteral("…") : UiCopy::t("diveUseGps"));
    m_gps->setAccessibleName(UiCopy::t("diveUseGps"));
    refresh();
}

void GroupEventSheet::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    inkText(m_heading, surfaces.ink, InkGround::Transparent);
    inkText(m_bodyLabel, surfaces.mutedInk, InkGround::Transparent);
    inkText(m_whenCaption, surfaces.mutedInk, InkGround::Transparent);
    inkText(m_whenValue, surfaces.ink, InkGround::Transparent);
    inkText(m_positionCaption, surfaces.mutedInk, InkGround::Transparent);
    inkText(m_coords, surfaces.ink, InkGround::Transparent);
    m_body->setStyleSheet(fieldOutline("QPlainTextEdit", surfaces, false));
    // The title field is missing from this list because markTitle() below draws its outline and
    // keeps an error mark across theme changes.
    for (FloatingField *field : {m_place, m_latField, m_lonField})
        field->edit()->setStyleSheet(fieldOutline("QLineEdit", surfaces, false));
    m_save->setStyleSheet(filledButtonStyle(surfaces));
    m_gps->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(20, 184, 166, 0.18);"
                                        " border: none; border-radius: 20px; padding: 0 16px; }"
                                        "QPushButton:disabled { color: %2; }"
                                        "QPushButton:focus { border: 2px solid #14B8A6; }")
                             .arg(surfaces.ink.name(QColor::HexArgb), surfaces.mutedInk.name(QColor::HexArgb)));
    m_gps->setIcon(materialIcon(MaterialIcon::myLocation, kTeal, 18));
    markTitle(m_titleWrong);
    refreshWhen();
    refreshHits();
    refreshPosition();
}

void GroupEventSheet::refreshWhen()
{
    m_whenValue->setText(groupEventStartText(m_starts));
    // The name is put together from the two labels, so the caption must be set first;
    // retranslate() does that before it calls refresh().
    m_when->setAccessibleName(m_whenCaption->text() + QStringLiteral(": ") + m_whenValue->text());
}

void GroupEventSheet::refreshHits()
{
    m_geocodingBar->setVisible(m_geocoding);
    // The rows are rebuilt from scratch. takeAt() hands the layout item over, so it is deleted
    // here. The widget gets deleteLater() because this call may come from that row's own click,
    // and hide() keeps it out of sight until then.
    while (QLayoutItem *item = m_hitRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_hits->setVisible(!m_geocoding && !m_geoHits.isEmpty());
    if (m_geocoding)
        return;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // Tab goes from the place field through the suggestions to the
    // coordinates, the order they show in.
    QWidget *previous = m_place->edit();
    for (qsizetype i = 0; i < m_geoHits.size(); ++i) {
        // The click handler captures this copy, so it does not depend on m_geoHits, which the next
        // search replaces.
        const GeoHit hit = m_geoHits.at(i);
        // Comparing doubles exactly works because applyCoords() stores the hit's own values. A
        // latitude of 4.1234567 stays that in m_lat, whatever shorter text the field shows.
        const bool chosen = m_lat && m_lon && *m_lat == hit.latitude && *m_lon == hit.longitude;
        auto *row = new GeoHitRow(hit, chosen, surfaces, m_hits);
        row->setObjectName(QStringLiteral("group-event-geo-") + QString::number(i));
        connect(row, &QAbstractButton::clicked, this,
            [this, hit] { applyCoords(QStringLiteral("geocode"), hit.latitude, hit.longitude, hit.label); });
        m_hitRows->addWidget(row);
        // With two hits the chain becomes place, row 0, row 1, latitude. Without hits the tab
        // order is left as it was.
        setTabOrder(previous, row);
        previous = row;
    }
    if (previous != m_place->edit())
        setTabOrder(previous, m_latField->edit());
}

void GroupEventSheet::refreshPosition()
{
    const bool located = m_lat && m_lon;
    m_coords->setVisible(located);
    if (!located) {
        if (m_map) {
            m_map->hide();
            m_map->deleteLater();
        }
        return;
    }
    // The caption grows in up to three parts: the coordinates, the source if groupCoordSourceKey()
    // has a key for it, and on a second line the label, such as the name of the chosen suggestion.
    QString text = UiCopy::t("chosenCoords", {{"lat", formatCoord(*m_lat, 4)}, {"lon", formatCoord(*m_lon, 4)}});
    if (const char *source = groupCoordSourceKey(m_coordSource.value_or(QString())))
        text += QStringLiteral(" · ") + UiCopy::t(source);
    if (m_coordLabel)
        text += u'\n' + *m_coordLabel;
    m_coords->setText(text);
    // An existing map is moved, not replaced. The call may come from the map's own tap handler,
    // and the widget has to survive that.
    if (m_map) {
        m_map->setPosition(*m_lat, *m_lon, 12);
        return;
    }
    // The preview is made when a position first appears and gets its parent when it joins the
    // slot's layout.
    m_map = new SiteMapPreview(*m_lat, *m_lon,
        {.zoom = 12,
            .height = 180,
            .mapKey = QStringLiteral("group-event-map"),
            .onTap = [this](double latitude,
                         double longitude) { applyCoords(QStringLiteral("map"), latitude, longitude, std::nullopt); },
            .interactive = false});
    m_map->setObjectName(QStringLiteral("group-event-map"));
    m_mapSlot->addWidget(m_map);
}

void GroupEventSheet::markTitle(bool wrong)
{
    m_titleWrong = wrong;
    const QString rule = fieldOutline("QLineEdit", VelkoSurfaces::target(this), wrong);
    // refresh() comes through here on each theme or language change, so an unchanged rule is not
    // set again, which would restyle the field for nothing.
    if (m_title->edit()->styleSheet() != rule)
        m_title->edit()->setStyleSheet(rule);
    m_title->setHelper(wrong ? UiCopy::t("enterName") : QString());
    if (wrong)
        setTextColor(m_title->helperLabel(), kErrorRed);
}

// Looks up the place text as it now stands. A position chosen earlier is left alone, so editing
// the place does not lose it.
void GroupEventSheet::scheduleGeocode()
{
    const QString text = m_place->edit()->text().trimmed();
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || text.isEmpty()) {
        // Nothing to look for: no bar, no rows, and an answer still on its
        // way for an earlier text is dropped.
        m_placeSearch->cancel();
        m_geocoding = false;
        m_geoHits.clear();
        refreshHits();
        return;
    }
    // The flag goes up before the search is scheduled. refreshHits() then removes the rows of the
    // earlier text and shows the bar until one of the PlaceSearch callbacks lowers the flag.
    m_geocoding = true;
    refreshHits();
    m_placeSearch->schedule(*m_session.accessToken, text);
}

void GroupEventSheet::applyCoords(
    const QString &source, double latitude, double longitude, std::optional<QString> label)
{
    // A position that fails the check changes nothing: the previous one, its source and its label
    // all stay.
    if (!groupEventPositionValid(latitude, longitude))
        return;
    m_lat = latitude;
    m_lon = longitude;
    m_coordSource = source;
    // Passing no label clears the old one, so after a map tap the caption no longer carries the
    // name of an earlier suggestion.
    m_coordLabel = std::move(label);
    // The typed position keeps the diver's own text: rewriting it while they
    // type would turn "4.9" into "4.00001" on the way.
    if (source != QLatin1String("manual")) {
        m_latField->edit()->setText(formatCoord(latitude, 5));
        m_lonField->edit()->setText(formatCoord(longitude, 5));
    }
    // The rows are rebuilt as well, because the radio mark follows the position: a map tap
    // elsewhere takes it off the suggestion.
    refreshHits();
    refreshPosition();
}

// The two fields are read as a pair. As long as they do not form a position, as may happen halfway
// through typing, the last one stays in force.
void GroupEventSheet::onManualCoords()
{
    const std::optional<GroupEventPosition> typed
        = groupEventTypedPosition(m_latField->edit()->text(), m_lonField->edit()->text());
    if (typed)
        applyCoords(QStringLiteral("manual"), typed->latitude, typed->longitude, std::nullopt);
}

QCoro::Task<void> GroupEventSheet::probeGps()
{
    QPointer<GroupEventSheet> self(this);
    // A shared pointer of its own keeps the location source alive during the wait, even if the
    // sheet and its m_location go away.
    const std::shared_ptr<LocationSource> source = m_location;
    const bool available = co_await locationAvailable(source);
    if (!self)
        co_return;
    m_gpsAvailable = available;
    m_gps->setVisible(available);
    m_gps->setText(UiCopy::t("diveUseGps"));
    m_gps->setAccessibleName(m_gps->text());
}

QCoro::Task<void> GroupEventSheet::useGps()
{
    // One request at a time, and none before probeGps() has reported a source.
    if (m_gpsBusy || !m_gpsAvailable)
        co_return;
    QPointer<GroupEventSheet> self(this);
    m_gpsBusy = true;
    m_gps->setEnabled(false);
    m_gps->setText(UiCopy::t("gps") + QStringLiteral("…"));
    const std::shared_ptr<LocationSource> source = m_location;
    const std::optional<DeviceLocation> fix = co_await currentLocation(source);
    if (!self)
        co_return;
    m_gpsBusy = false;
    m_gps->setEnabled(true);
    m_gps->setText(UiCopy::t("diveUseGps"));
    // Without a fix the button simply becomes usable again and the position stays as it was.
    if (fix)
        applyCoords(QStringLiteral("gps"), fix->latitude, fix->longitude, UiCopy::t("siteGpsLabel"));
}

// Asks for the day, then for the time. Cancelling the day leaves the start untouched. Cancelling
// the time does not stop the change: groupEventStartAfterPick() gets the new day with an empty
// time.
QCoro::Task<void> GroupEventSheet::pickWhen()
{
    QPointer<GroupEventSheet> self(this);
    const QDate initial = m_starts.toLocalTime().date();
    const std::optional<QDate> day = co_await pickDate(this, initial, groupEventFirstDay(), groupEventLastDay());
    if (!self || !day)
        co_return;
    const QTime before = m_starts.toLocalTime().time();
    // The time picker is offered hours and minutes only, so a start at 10:15:30 comes up as 10:15.
    const std::optional<QTime> time = co_await pickTime(this, QTime(before.hour(), before.minute()));
    if (!self)
        co_return;
    m_starts = groupEventStartAfterPick(m_starts, *day, time);
    refreshWhen();
}

GroupEventDraft GroupEventSheet::draft() const
{
    GroupEventDraft out;
    out.title = m_title->edit()->text().trimmed();
    out.body = m_body->toPlainText().trimmed();
    out.startsAt = m_starts;
    out.placeText = m_place->edit()->text().trimmed();
    if (m_lat && m_lon) {
        out.latitude = m_lat;
        out.longitude = m_lon;
    }
    // The cover travels in one form at most. A pick from the library wins; otherwise a new photo
    // counts only if its bytes, file name and content type are all there. With neither, the cover
    // fields keep their defaults.
    if (const std::optional<LogbookMedia> &pick = m_cover->libraryPick()) {
        out.libraryMediaId = pick->id;
    } else if (m_cover->pickedBytes() && m_cover->pickedFilename() && m_cover->pickedContentType()) {
        out.photoBytes = m_cover->pickedBytes();
        out.photoFilename = m_cover->pickedFilename();
        out.photoContentType = m_cover->pickedContentType();
    }
    return out;
}

// A blank title stops the save: the field is marked and focused, and the sheet stays open.
void GroupEventSheet::save()
{
    if (m_title->edit()->text().trimmed().isEmpty()) {
        markTitle(true);
        m_title->edit()->setFocus(Qt::OtherFocusReason);
        // Save stays in view while the form scrolls, so the title may be out of sight. The climb
        // goes from the body to the viewport to the scroll area, which then brings the field in
        // with margins of 8 across and 40 down.
        for (QWidget *up = m_title->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(m_title, 8, 40);
                break;
            }
        }
        return;
    }
    // The variant must hold a GroupEventDraft, the type that showGroupEventSheet() names in its
    // push() call.
    OverlayHost::close(this, QVariant::fromValue(draft()));
}

// Completes when the sheet closes. The caller can pass a returned draft back as restore to reopen
// the form with the same values. The api and the clock come in by reference and must last until
// then.
QCoro::Task<std::optional<GroupEventDraft>> showGroupEventSheet(HttpKestrovaneApi &api, QWidget *context,
    std::optional<QByteArray> coverBytes, std::optional<GroupEvent> existing, Session session,
    std::optional<GroupEventDraft> restore, SignInClock &clock)
{
    OverlayHost *host = OverlayHost::of(context);
    // This check comes before anything is created, so a context without a host leaves no orphaned
    // widgets behind.
    if (!host)
        co_return std::nullopt;
    auto *editor = new GroupEventSheet(
        api, std::move(session), std::move(coverBytes), std::move(existing), std::move(restore), clock);
    auto *sheet = new KeyboardSheet(editor, 0.94);
    const OverlayOptions options = editorSheetOptions(context->window()->width());
    const std::optional<GroupEventDraft> draft = co_await host->push<GroupEventDraft>(sheet, options);
    co_return draft;
}
