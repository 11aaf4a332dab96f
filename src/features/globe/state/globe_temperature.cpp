/*
 * Holds the layer's slider settings, fetches temperature cells for them and turns the cells into
 * globe items. The stop setters neither load nor signal: the caller acts on their answer and calls
 * load. Each load takes a new m_generation number and compares it after the wait, so a late answer
 * cannot replace newer cells. setOn(false) raises the same number to cut off a running load.
 */
#include "features/globe/state/globe_temperature.h"

#include "api/http_api.h"
#include "api/query_form.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

QString temperatureCellId(const GlobeTempCell &cell)
{
    // The mode is part of the id, so air and water cells at the same place stay apart.
    return QStringLiteral("temp|") + cell.mode + u'|' + queryReal(cell.latitude) + u'|' + queryReal(cell.longitude);
}

GlobeTemperatureLayer::GlobeTemperatureLayer(HttpKestrovaneApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

int GlobeTemperatureLayer::modeStop() const
{
    if (m_mode == u"air")
        return 0;
    if (m_days <= 0)
        return 1;
    const auto *found = std::find(std::begin(dayStops), std::end(dayStops), m_days);
    // Water stops start at 1, hence the added one: 14 days sits at index 2 and gives stop 3. Days
    // outside the table also read as stop 3.
    return found == std::end(dayStops) ? 3 : int(found - std::begin(dayStops)) + 1;
}

int GlobeTemperatureLayer::depthStop() const
{
    for (int stop = 0; stop < int(std::size(depthStops)); ++stop) {
        // The view makes this compare the text, not the pointers.
        if (m_depth == QStringView(depthStops[stop]))
            return stop;
    }
    return 0;
}

void GlobeTemperatureLayer::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (!on) {
        // The answer under way is for a layer nobody looks at any more.
        if (m_loading)
            ++m_generation;
        // A load that finds itself outdated returns without touching the flag, so it has to be
        // cleared here.
        m_loading = false;
        m_cells.clear();
    }
    emit changed();
}

bool GlobeTemperatureLayer::setModeStop(double sliderValue)
{
    // NaN would pass through the clamp and has no defined conversion to int, so non-finite input
    // goes to stop 0.
    const int stop = std::isfinite(sliderValue) ? int(std::clamp(std::round(sliderValue), 0.0, 5.0)) : 0;
    const QString mode = stop == 0 ? QStringLiteral("air") : QStringLiteral("sst");
    // Stop 3 reads dayStops[2], which is 14 days; air stores 0.
    const int days = stop == 0 ? 0 : dayStops[stop - 1];
    if (mode == m_mode && days == m_days)
        return false;
    m_mode = mode;
    m_days = days;
    return true;
}

bool GlobeTemperatureLayer::setDepthStop(double sliderValue)
{
    const int stop = std::isfinite(sliderValue) ? int(std::clamp(std::round(sliderValue), 0.0, 4.0)) : 0;
    const QString depth = QString::fromUtf16(depthStops[stop]);
    if (depth == m_depth)
        return false;
    m_depth = depth;
    return true;
}

QCoro::Task<void> GlobeTemperatureLayer::load(QString box)
{
    if (!m_token || !m_on)
        co_return;
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();

    const bool air = m_mode == u"air";
    const qint64 days = air ? 0 : m_days;
    // A depth band is sent only for water over some days. m_depth itself is left alone, so the
    // chosen band is back in use when such a mode returns.
    const QString depth = air || m_days <= 0 ? QStringLiteral("surface") : m_depth;
    QPointer self(this);
    try {
        QList<GlobeTempCell> cells = co_await m_api.globeTemperature(*m_token, box, days, depth, m_mode);
        // self is tested first because m_generation belongs to an object that may be gone. With
        // loads 1 and 2 under way, answer 1 finds the number at 2 and leaves the cells and the
        // loading flag to load 2.
        if (!self || generation != m_generation)
            co_return;
        m_cells = std::move(cells);
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
    }
    // Reached after success and after a failure of the newest load alike.
    m_loading = false;
    emit changed();
}

QString GlobeTemperatureLayer::depthLabel() const
{
    if (m_depth == u"0-10")
        return UiCopy::t("globeTempDepth0");
    if (m_depth == u"10-20")
        return UiCopy::t("globeTempDepth10");
    if (m_depth == u"20-30")
        return UiCopy::t("globeTempDepth20");
    if (m_depth == u"30+")
        return UiCopy::t("globeTempDepth30");
    return UiCopy::t("globeTempSurface");
}

QString GlobeTemperatureLayer::caption() const
{
    if (m_loading)
        return QStringLiteral("…");
    if (m_mode == u"air")
        return UiCopy::t("globeTempAir");
    if (m_days <= 0)
        return UiCopy::t("globeTempWater");
    const QString days = QString::number(m_days);
    if (m_depth != u"surface")
        return UiCopy::t("globeTempDivesDepth", {{"days", days}, {"band", depthLabel()}});
    return UiCopy::t("globeTempDives", {{"days", days}});
}

QList<GlobeItem> GlobeTemperatureLayer::items(bool fahrenheit) const
{
    QList<GlobeItem> items;
    if (!m_on)
        return items;
    const QString unit = fahrenheit ? QStringLiteral(" °F") : QStringLiteral(" °C");
    items.reserve(m_cells.size());
    for (const GlobeTempCell &cell : m_cells) {
        const double value = fahrenheit ? cell.celsius * 9 / 5 + 32 : cell.celsius;
        // The colour comes from the Celsius value in both scales, so switching units changes only
        // the text: 20 °C becomes 68 °F in the same colour.
        const quint32 colour = temperatureColour(cell.celsius);
        const QString number = formatDecimal(value, 0);
        const QString dotValue = formatTempValue(fahrenheit, cell.celsius, 0) + u'°';
        // The dot colour drops the top byte, while the temperature look keeps the full value.
        items.append(GlobeItem{
            .id = temperatureCellId(cell),
            .position = {cell.latitude, cell.longitude},
            .label = number + unit,
            .pin = {},
            .style = {.dotSize = 4, .dotColor = colour & 0x00FFFFFF, .order = 2, .horizonTolerance = 0.08},
            .temperature = GlobeTempLook{.colour = colour, .kind = cell.kind, .value = dotValue},
        });
    }
    return items;
}
