/*
 * Builds a read-only column of up to three blocks from one set of inputs, or a widget of zero size
 * when none of them has data. The constructor makes all the child widgets once; after that only
 * the rating's texts and the label's ink are renewed, on language and palette changes. The chart
 * gets its round corners from a mask that the event filter sets again on each resize. The map is
 * made by a factory passed in with the inputs, and the function at the end supplies one that shows
 * a trip map.
 */
#include "features/catalog/dive_story_peek.h"

#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/dive_profile_chart.h"
#include "widgets/trip_map_preview.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kStarCount = 5;
constexpr int kStarSize = 20;
constexpr qreal kChartRadius = 12;

// The map's stand-in until a trip map preview is supplied: a plain box.
class MapPlaceholder : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(surfaces.panelBorder, 1));
        painter.setBrush(surfaces.chipFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kChartRadius, kChartRadius);
    }
};

} // namespace

DiveStoryPeek::DiveStoryPeek(DiveStoryPeekInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dive-story-peek"));
    const bool hasChart = !inputs.profiles.isEmpty();
    const int rating = inputs.rating.value_or(0);
    // Tests whether the coordinates are present, not their value, so latitude 0 with longitude 0
    // still gets a map.
    const bool hasMap = inputs.latitude && inputs.longitude;
    m_empty = !hasChart && rating < 1 && !hasMap;
    // Leaves before any child exists, so the child pointers stay null and later event handlers
    // have to check them.
    if (m_empty) {
        setFixedSize(0, 0);
        return;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (hasChart) {
        auto *chart = new DiveProfileChart(this);
        chart->setObjectName(QStringLiteral("dive-profile-chart"));
        chart->setProfiles(inputs.profiles);
        chart->setOverlay(false);
        chart->setSelectedProfile(0);
        chart->setChartHeight(kChartHeight);
        chart->setDetailed(false);
        chart->setFahrenheit(false);
        chart->setFixedHeight(kChartHeight);
        chart->installEventFilter(this); // clips it to its rounded corners at every size
        m_chart = chart;
        column->addWidget(chart);
        column->addSpacing(kGap);
    }

    if (rating >= 1) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("dive-peek-rating"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_ratingLabel = new QLabel(row);
        QFont font = m_ratingLabel->font();
        font.setWeight(QFont::DemiBold);
        m_ratingLabel->setFont(font);
        layout->addWidget(m_ratingLabel);
        layout->addSpacing(8);
        for (int n = 1; n <= kStarCount; ++n) {
            auto *star = new QLabel(row);
            star->setObjectName(QStringLiteral("dive-peek-star-%1").arg(n));
            star->setFont(materialIconFont(kStarSize));
            star->setFixedSize(kStarSize, kStarSize);
            star->setAlignment(Qt::AlignCenter);
            star->setText(QString(QChar(n <= rating ? MaterialIcon::star : MaterialIcon::starBorder)));
            setTextColor(star, kDarkTeal);
            layout->addWidget(star);
        }
        layout->addStretch(1);
        // Kept for the accessible name that retranslate() builds, so it must be set before that
        // call. A rating of 7 fills all five stars and is stored as 5.
        row->setProperty("stars", std::min(rating, kStarCount));
        column->addWidget(row);
        column->addSpacing(kGap);
    }

    if (hasMap) {
        DiveStoryPeekPin pin;
        pin.latitude = *inputs.latitude;
        pin.longitude = *inputs.longitude;
        // Both a missing factory and one that returns null end in the placeholder.
        QWidget *map = inputs.mapPreview ? inputs.mapPreview(pin, this) : nullptr;
        if (!map)
            map = new MapPlaceholder(this);
        // Makes the peek the owner even when the factory ignored the parent it was given.
        map->setParent(this);
        map->setObjectName(QStringLiteral("dive-peek-map"));
        map->setFixedHeight(kMapHeight);
        m_map = map;
        column->addWidget(map);
    }

    retranslate();
    applyColors();
}

QSize DiveStoryPeek::sizeHint() const
{
    // Without a layout the base class would return an invalid hint, so the empty peek states its
    // zero size itself.
    return m_empty ? QSize(0, 0) : QWidget::sizeHint();
}

void DiveStoryPeek::retranslate()
{
    if (!m_ratingLabel)
        return;
    m_ratingLabel->setText(UiCopy::t("rating"));
    QWidget *row = m_ratingLabel->parentWidget();
    // For a rating of 4 this reads as the label's text followed by ": 4", since the stars
    // themselves carry no words.
    row->setAccessibleName(m_ratingLabel->text() + QStringLiteral(": ") + row->property("stars").toString());
}

void DiveStoryPeek::applyColors()
{
    // The stars keep their fixed teal; only the label follows the theme.
    if (m_ratingLabel)
        setTextColor(m_ratingLabel, VelkoSurfaces::target(this).ink);
}

void DiveStoryPeek::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

bool DiveStoryPeek::eventFilter(QObject *watched, QEvent *event)
{
    // The layout decides the chart's width, so the mask is cut anew from the current rectangle.
    // The event is only observed and still reaches the chart.
    if (watched == m_chart && event->type() == QEvent::Resize) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(m_chart->rect()), kChartRadius, kChartRadius);
        m_chart->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}

DiveStoryPeekMapFactory tripMapPeekFactory()
{
    return [](const DiveStoryPeekPin &pin, QWidget *parent) -> QWidget * {
        TripMapPin mapPin;
        mapPin.latitude = pin.latitude;
        mapPin.longitude = pin.longitude;
        mapPin.kind = pin.kind;
        mapPin.onSelectedDay = pin.onSelectedDay;
        return new TripMapPreview(
            {mapPin}, DiveStoryPeek::kMapHeight, std::nullopt, std::nullopt, nullptr, std::nullopt, parent);
    };
}
