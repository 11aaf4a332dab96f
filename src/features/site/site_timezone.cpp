/*
 * Works out the UTC offsets of a dive site and of the device, and shows them as a banded world
 * map, a legend and two lines of text. SiteTimezoneStrip::refresh computes the values, fills a
 * TimezoneMapPainter and hands it to TimezoneMapView, which keeps its own copy. The map is a
 * stack: the view paints the chip fill, WorldLayer the darkened Earth, and BandsLayer runs the
 * painter it shares with the view. The constructor refreshes at once from the offsets alone;
 * loadGps may later add the device's position and refresh again. Showing the strip, or a change of
 * language or palette, also refreshes it.
 */
#include "features/site/site_timezone.h"

#include "data/location_source.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/flow_layout.h"
#include "widgets/software_globe_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kMapHeight = 140;
constexpr qreal kMapRadius = 12;
// The same value as TimezoneMapPainter's default deviceColor; change both together, or the legend
// bar no longer matches the meridian on the map.
const QColor kViewerGold(0xFFE8B86D);
// fromRgba keeps the alpha byte (0x8A, about 54 percent); the QColor constructor used above would
// make the colour opaque.
const QColor kDarken(QColor::fromRgba(0x8A0B1C2C));

// The fill and both layers take their outline from here, so their corners coincide.
QPainterPath roundedBox(const QSizeF &size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), kMapRadius, kMapRadius);
    return path;
}

// The Earth stretched over the box and darkened, made once per size.
class WorldLayer : public QWidget
{
public:
    WorldLayer(QImage earth, QWidget *parent)
        : QWidget(parent)
        , m_earth(std::move(earth))
    {
        setObjectName(QStringLiteral("site-detail-timezone-world"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Scales and darkens into m_picture only when the size in device pixels changes; other paints
    // just draw the stored picture.
    void paintEvent(QPaintEvent *) override
    {
        // Without a picture nothing is drawn here, which leaves the view's chip fill visible.
        if (m_earth.isNull() || width() <= 0 || height() <= 0)
            return;
        const qreal ratio = devicePixelRatioF();
        // Device pixels, so the picture stays sharp on scaled screens: a 300 x 140 box at ratio
        // 1.5 needs 450 x 210.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_picture.size() != pixels) {
            // Scales from the untouched m_earth, so repeated resizing does not blur the result
            // further. The aspect ratio is given up so that the whole width of the Earth spans the
            // box, as the 24 bands do.
            m_picture = m_earth.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter darken(&m_picture);
            // Darken takes the lower value per channel, weighted by the tint's alpha: a red of 255
            // against the tint's 11 becomes about 123, while a channel already below the tint
            // stays as it is.
            darken.setCompositionMode(QPainter::CompositionMode_Darken);
            darken.fillRect(m_picture.rect(), kDarken);
            darken.end();
            // Set after the fill, which works in raw pixels; from here on the 450 pixels of the
            // example draw as 300 logical ones.
            m_picture.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(roundedBox(size()));
        painter.drawImage(QPointF(0, 0), m_picture);
    }

private:
    QImage m_earth;
    QImage m_picture;
};

// The painter's layer over the picture.
class BandsLayer : public QWidget
{
public:
    // The painter is borrowed, not copied: it is the view's m_painter, so values assigned there
    // show at the next paint. It must stay at the same address while this layer can paint.
    BandsLayer(const TimezoneMapPainter *painter, QWidget *parent)
        : QWidget(parent)
        , m_painter(painter)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(roundedBox(size()));
        m_painter->paint(painter, QSizeF(size()));
    }

private:
    const TimezoneMapPainter *m_painter;
};

// The small round mark of the legend, or its short bar.
class LegendMark : public QWidget
{
public:
    LegendMark(QColor color, bool line, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
        , m_line(line)
    {
        // Dot and bar share the height of 10, so both kinds of legend entry line up.
        setFixedSize(line ? 14 : 10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_line) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color);
            // Centred in the height of 10: 3.5 above, 3 of bar, 3.5 below.
            painter.drawRoundedRect(QRectF(0, 3.5, 14, 3), 1.5, 1.5);
            return;
        }
        painter.setPen(QPen(withAlpha(Qt::white, 0.7), 1));
        painter.setBrush(m_color);
        // The half-pixel inset leaves room for the 1 pixel outline, which then covers exactly 0 to
        // 10 and is not cut off.
        painter.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    }

private:
    QColor m_color;
    bool m_line;
};

} // namespace

// ---- TimezoneMapPainter -------------------------------------------------------------

std::optional<QColor> TimezoneMapPainter::bandColor(int band) const
{
    // A measured longitude wins; until there is one, the device's UTC offset stands in for it.
    const double youLon = deviceLongitude.value_or(timezoneOffsetToLon(deviceOffset));
    const int siteBand = timezoneSolarBand(siteLongitude);
    const int youBand = timezoneSolarBand(youLon);
    // The shared band must be tested first, since the next test would also match it and hide the
    // device's colour. With both in band 13 the mixed colour is used; with showYou off, band 13
    // gets the plain site colour.
    if (band == siteBand && showYou && band == youBand)
        return withAlpha(lerpColor(siteColor, deviceColor, 0.35), 0.48);
    if (band == siteBand)
        return withAlpha(siteColor, 0.36);
    if (showYou && band == youBand)
        return withAlpha(deviceColor, 0.32);
    // Of the remaining bands the odd ones are shaded and the even ones left clear, so neighbours
    // can be told apart: 7 is shaded, 8 is not.
    if (band % 2 == 1)
        return withAlpha(Qt::black, 0.10);
    return std::nullopt;
}

void TimezoneMapPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    // Written as a negation so that a NaN size is refused too.
    if (!(w > 0) || !(h > 0))
        return;
    painter.save();
    // The same choice as in bandColor, so the line and the tinted band come from one longitude.
    const double youLon = deviceLongitude.value_or(timezoneOffsetToLon(deviceOffset));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 24; ++i) {
        // Each band is a 24th of the width: at 240 wide, band 3 covers 30 to 40.
        if (const std::optional<QColor> fill = bandColor(i))
            painter.fillRect(QRectF(i * w / 24, 0, w / 24, h), *fill);
    }

    const double equator = timezoneLatToY(0, h);
    painter.fillRect(QRectF(0, equator, w, 1), withAlpha(labelColor, 0.35));

    if (showYou) {
        QPen meridian(deviceColor, 2.2);
        meridian.setCapStyle(Qt::RoundCap);
        painter.setPen(meridian);
        const double x = timezoneLonToX(youLon, w);
        // Stops above the labels: at a height of 140 the line ends at 124, its round cap reaches
        // about 125, and the text starts at 127.
        painter.drawLine(QPointF(x, 8), QPointF(x, h - 16));
    }

    // Drawn after the bands and the meridian, so the site stays visible when the line runs through
    // it.
    const QPointF marker(timezoneLonToX(siteLongitude, w), timezoneLatToY(siteLatitude, h));
    painter.setPen(Qt::NoPen);
    painter.setBrush(siteColor);
    painter.drawEllipse(marker, 5.5, 5.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.4));
    painter.drawEllipse(marker, 5.5, 5.5);

    QFont font = painter.font();
    font.setPixelSize(9);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(labelColor);
    const QFontMetricsF metrics(font);
    const double top = h - 13;
    // drawText places the baseline, so the ascent is added to make top the upper edge of the text.
    const auto label
        = [&](double x, const QString &text) { painter.drawText(QPointF(x, top + metrics.ascent()), text); };
    label(4, QStringLiteral("\u221212"));
    const QString utc = QStringLiteral("UTC");
    // Centred on longitude 0 by taking off half the text's width.
    label(timezoneLonToX(0, w) - metrics.horizontalAdvance(utc) / 2, utc);
    label(w - 22, QStringLiteral("+12"));
    painter.restore();
}

bool TimezoneMapPainter::shouldRepaint(const TimezoneMapPainter &previous) const
{
    // Colours are not compared here; setPainter checks labelColor itself. A position going from
    // none to a value counts as a change.
    return siteOffset != previous.siteOffset || deviceOffset != previous.deviceOffset
        || siteLongitude != previous.siteLongitude || siteLatitude != previous.siteLatitude
        || deviceLongitude != previous.deviceLongitude || deviceLatitude != previous.deviceLatitude
        || showYou != previous.showYou;
}

// ---- TimezoneLegendDot --------------------------------------------------------------

TimezoneLegendDot::TimezoneLegendDot(const QColor &color, const QString &label, bool line, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_line(line)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendMark(color, line, this), 0, Qt::AlignVCenter);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(pixelFont(m_label->font(), 12));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
}

void TimezoneLegendDot::setLabel(const QString &label, const QColor &ink)
{
    m_label->setText(label);
    setTextColor(m_label, ink);
    setAccessibleName(label);
}

QString TimezoneLegendDot::label() const
{
    return m_label->text();
}

// ---- TimezoneMapView ----------------------------------------------------------------

TimezoneMapView::TimezoneMapView(QImage earth, QWidget *parent)
    : QWidget(parent)
    , m_world(new WorldLayer(std::move(earth), this))
{
    setObjectName(QStringLiteral("site-detail-timezone-map"));
    setFixedHeight(kMapHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_world);
    // A child of the world layer, so Qt paints it on top of the Earth.
    auto *bands = new BandsLayer(&m_painter, m_world);
    auto *fill = new QVBoxLayout(m_world);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(bands);
}

void TimezoneMapView::setPainter(const TimezoneMapPainter &painter)
{
    // Compared before the assignment below, which overwrites the old values.
    const bool repaint = painter.shouldRepaint(m_painter) || painter.labelColor != m_painter.labelColor;
    m_painter = painter;
    // Updating the view also repaints the see-through layers over it, so BandsLayer needs no call
    // of its own.
    if (repaint)
        update();
}

void TimezoneMapView::paintEvent(QPaintEvent *)
{
    // The chip fill shows wherever the picture is missing.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelkoSurfaces::of(this).chipFill);
    painter.drawPath(roundedBox(size()));
}

// ---- SiteTimezoneStrip --------------------------------------------------------------

SiteTimezoneStrip::SiteTimezoneStrip(QStringList timezones, double latitude, double longitude,
    std::optional<QString> region, QString countryCode, QWidget *parent)
    : SiteTimezoneStrip(std::move(timezones), latitude, longitude, std::move(region), std::move(countryCode),
        SoftwareGlobeView::earthTexture(), parent)
{ }

SiteTimezoneStrip::SiteTimezoneStrip(QStringList timezones, double latitude, double longitude,
    std::optional<QString> region, QString countryCode, QImage earth, QWidget *parent)
    : QWidget(parent)
    , m_timezones(std::move(timezones))
    , m_latitude(latitude)
    , m_longitude(longitude)
    , m_region(std::move(region))
    , m_countryCode(std::move(countryCode))
    , m_map(new TimezoneMapView(std::move(earth), this))
    , m_hereDot(new TimezoneLegendDot(kTeal, QString(), false, this))
    , m_youDot(new TimezoneLegendDot(kViewerGold, QString(), true, this))
    , m_offsetLine(new QLabel(this))
    , m_bothLine(new QLabel(this))
{
    setObjectName(QStringLiteral("site-detail-timezone"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_map);
    column->addSpacing(8);
    auto *legend = new QWidget(this);
    auto *flow = new FlowLayout(legend, 14, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // The dots were made as the strip's children before the legend existed; they move into it
    // here.
    m_hereDot->setParent(legend);
    m_youDot->setParent(legend);
    flow->addWidget(m_hereDot);
    flow->addWidget(m_youDot);
    column->addWidget(legend);
    column->addSpacing(6);
    m_offsetLine->setObjectName(QStringLiteral("site-detail-timezone-label"));
    m_bothLine->setObjectName(QStringLiteral("site-detail-timezone-both"));
    for (QLabel *line : {m_offsetLine, m_bothLine}) {
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
    }
    m_offsetLine->setFont(pixelFont(m_offsetLine->font(), 14, QFont::DemiBold));
    m_bothLine->setFont(pixelFont(m_bothLine->font(), 12));
    column->addWidget(m_offsetLine);
    column->addSpacing(2);
    column->addWidget(m_bothLine);

    // Needs all the widgets above, and gives the strip its content without waiting for a position.
    refresh();
    // The task starts at once and runs on after its handle is dropped.
    [[maybe_unused]] auto load = loadGps();
}

QCoro::Task<void> SiteTimezoneStrip::loadGps()
{
    // The strip may be deleted while the position is awaited; self turns null then, and is checked
    // before any member is touched.
    QPointer self(this);
    const auto &factory = locationSourceFactory();
    std::shared_ptr<LocationSource> source = factory ? factory() : nullptr;
    if (!source)
        co_return;
    std::optional<DeviceLocation> position;
    try {
        position = co_await source->current();
    } catch (...) {
        co_return; // no position: the offsets decide
    }
    if (!self || !position)
        co_return;
    m_deviceLatitude = position->latitude;
    m_deviceLongitude = position->longitude;
    refresh();
}

void SiteTimezoneStrip::refresh()
{
    // Nothing is kept: the summer hour follows the date of each build.
    const QDateTime now = deviceNow();
    m_deviceOffset = deviceUtcOffset(now);
    m_siteOffset = siteTimeOffset(m_countryCode, now, m_region, m_timezones, m_latitude, m_longitude);
    // Depends on both offsets, so it must follow them.
    m_showYou = timezoneShowYouLine(m_deviceLongitude, m_deviceOffset, m_siteOffset, m_longitude);

    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    TimezoneMapPainter painter;
    painter.siteOffset = m_siteOffset;
    painter.deviceOffset = m_deviceOffset;
    painter.siteLongitude = m_longitude;
    painter.siteLatitude = m_latitude;
    painter.deviceLongitude = m_deviceLongitude;
    painter.deviceLatitude = m_deviceLatitude;
    painter.labelColor = surfaces.mutedInk;
    painter.showYou = m_showYou;
    m_map->setPainter(painter);
    m_map->setAccessibleName(formatUtcOffset(m_siteOffset));

    m_hereDot->setLabel(UiCopy::t("siteTzHere"), surfaces.mutedInk);
    m_youDot->setLabel(UiCopy::t("siteTzYou"), surfaces.mutedInk);
    // Hidden along with the meridian; the line with both offsets still names the device's.
    m_youDot->setVisible(m_showYou);

    m_offsetLine->setText(
        formatUtcOffset(m_siteOffset) + QStringLiteral("  \u00b7  ") + timezoneDeltaCopy(m_siteOffset, m_deviceOffset));
    setTextColor(m_offsetLine, surfaces.ink);
    m_bothLine->setText(UiCopy::t("siteTzHere") + QStringLiteral(": ") + formatUtcOffset(m_siteOffset)
        + QStringLiteral("   \u00b7   ") + UiCopy::t("siteTzYou") + QStringLiteral(": ")
        + formatUtcOffset(m_deviceOffset));
    setTextColor(m_bothLine, surfaces.mutedInk);
}

void SiteTimezoneStrip::changeEvent(QEvent *event)
{
    // The texts and inks are set as fixed values in refresh, so neither follows a new language or
    // palette by itself.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void SiteTimezoneStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Time may have passed while the strip was hidden, so the offsets are worked out anew.
    refresh();
}
