/*
 * Turns a list of temperature cells into child buttons laid over the flat map. setView stores its
 * arguments, and both it and a resize run rebuild, which discards the old dots and creates new
 * ones from that stored state. A click shows the dot's tooltip, then emits dotTapped with its
 * cell.
 */
#include "widgets/map_temp_dots.h"

#include "api/query_form.h"
#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "map/basemap_tiles.h"
#include "widgets/globe_temp_dot.h"
#include "widgets/map_pins.h"

#include <QResizeEvent>
#include <QToolTip>

#include <cmath>

MapTempDots::MapTempDots(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("globe-map-temp-dots"));
    takeClicksOnlyOnChildren(this);
}

void MapTempDots::setView(LatLng centre, double zoom, QList<GlobeTempCell> cells, int days, QString bandLabel)
{
    m_centre = centre;
    m_zoom = zoom;
    m_cells = std::move(cells);
    m_days = days;
    m_bandLabel = std::move(bandLabel);
    rebuild();
}

QString MapTempDots::keyOf(const GlobeTempCell &cell)
{
    return QStringLiteral("globe-map-temp-") + cell.mode + u'-' + queryReal(cell.latitude) + u'-'
        + queryReal(cell.longitude);
}

void MapTempDots::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Dot positions are computed from the widget's size, so a new size makes them stale.
    rebuild();
}

void MapTempDots::rebuild()
{
    // A dot may be gone while its own tap is being answered.
    for (GlobeTempDot *gone : std::as_const(m_dots)) {
        // deleteLater leaves the dot alive until control returns to the event loop, so it is
        // hidden now to keep it from showing beside its replacement.
        gone->hide();
        gone->deleteLater();
    }
    m_dots.clear();
    if (!m_cells.isEmpty()) {
        const QString air = UiCopy::t("globeTempAir");
        const QString water = UiCopy::t("globeTempWater");
        for (const GlobeTempCell &cell : std::as_const(m_cells)) {
            const double h = GlobeTempDot::sizeFor(cell.kind) / 2.0;
            const QPointF at = mapScreenOffset(m_centre, QSizeF(size()), m_zoom, cell.latitude, cell.longitude);
            // A dot centred outside the view stays while part of it may show: with h = 10, a
            // centre at x = -8 is kept, one at -12 is skipped.
            if (at.x() < -h || at.y() < -h || at.x() > width() + h || at.y() > height() + h)
                continue;
            GlobeTempDot::Reading reading{cell.celsius, cell.kind, cell.diveCount, m_days, cell.depth, m_bandLabel,
                cell.mode == u"air" ? air : water};
            auto *dot = new GlobeTempDot(std::move(reading), this);
            dot->setObjectName(keyOf(cell));
            dot->move(clampedRound<int>(at.x() - h), clampedRound<int>(at.y() - h));
            dot->show();
            // The lambda holds its own copy of the cell, as m_cells may be replaced before the
            // click.
            connect(dot, &QAbstractButton::clicked, this, [this, dot, cell] {
                QToolTip::showText(dot->mapToGlobal(dot->rect().center()), dot->toolTip(), dot);
                emit dotTapped(cell);
            });
            m_dots.append(dot);
        }
    }
    takeClicksOnlyOnChildren(this);
}
