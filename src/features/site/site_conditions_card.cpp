#include "features/site/site_conditions_card.h"

#include "data/format.h"
#include "data/logbook_prefs.h"
#include "features/site/state/condition_levels.h"
#include "features/site/state/site_conditions_text.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/flow_layout.h"
#include "widgets/logbook_prefs_scope.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

namespace Glyph {
constexpr char16_t partly = 0xe42d; // wb_cloudy
constexpr char16_t cloudOutline = 0xe2c2; // cloud_queue
constexpr char16_t haze = 0xe3a5; // blur_on
constexpr char16_t grain = 0xe3ea;
constexpr char16_t snow = 0xeb3b; // ac_unit
constexpr char16_t thunder = 0xebdb; // thunderstorm
constexpr char16_t navigation = 0xe55d;
} // namespace Glyph


char16_t weatherGlyph(std::optional<qint64> code)
{
    switch (weatherKindOf(code)) {
    case WeatherKind::Clear:
        return MaterialIcon::wbSunny;
    case WeatherKind::Partly:
        return Glyph::partly;
    case WeatherKind::Cloudy:
        return Glyph::cloudOutline;
    case WeatherKind::Fog:
        return Glyph::haze;
    case WeatherKind::Drizzle:
        return Glyph::grain;
    case WeatherKind::Rain:
        return MaterialIcon::waterDrop;
    case WeatherKind::Snow:
        return Glyph::snow;
    case WeatherKind::Thunder:
        return Glyph::thunder;
    case WeatherKind::Mixed:
    case WeatherKind::None:
        break;
    }
    return MaterialIcon::cloud;
}

QLabel *conditionsLabel(const QString &text, const QColor &colour, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Inside a button a label would take the button's text role; its colour is set here.
    label->setForegroundRole(QPalette::WindowText);
    label->setFont(pixelFont(label, px, weight));
    setTextColor(label, colour);
    return label;
}

QLabel *iconLabel(char16_t glyph, const QColor &colour, int px, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(materialIcon(glyph, colour, px).pixmap(px, px));
    label->setFixedSize(px, px);
    return label;
}

// A rounded pill with a fill, an optional outline and its text.
class ConditionPill : public QWidget
{
public:
    ConditionPill(QString text, QColor fill, std::optional<QColor> outline, QColor ink, int px, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_fill(std::move(fill))
        , m_outline(std::move(outline))
        , m_ink(std::move(ink))
    {
        setFont(pixelFont(this, px, QFont::DemiBold));
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 20, metrics.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(m_outline ? QPen(*m_outline, 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(m_ink);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_fill;
    std::optional<QColor> m_outline;
    QColor m_ink;
};

// A chip of a condition: "Wave · Good" on the level's colour.
ConditionPill *conditionChip(const SiteConditionChip &chip, const VelkoSurfaces &surfaces, QWidget *parent)
{
    const QColor level = conditionLevelColor(chip.level, surfaces);
    const QString text = UiCopy::t(("condMetric_" + chip.key).toStdString()) + QStringLiteral(" · ")
        + UiCopy::t(("condLevel_" + chip.level).toStdString());
    auto *pill = new ConditionPill(text, withAlpha(level, 0.14), withAlpha(level, 0.55), surfaces.ink, 12, parent);
    pill->setObjectName(QStringLiteral("site-detail-conditions-chip"));
    return pill;
}

QWidget *chipWrap(
    const QList<SiteConditionChip> &chips, const QString &key, const VelkoSurfaces &surfaces, QWidget *parent)
{
    auto *wrap = new QWidget(parent);
    wrap->setObjectName(key);
    auto *flow = new FlowLayout(wrap, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const SiteConditionChip &chip : chips)
        flow->addWidget(conditionChip(chip, surfaces, wrap));
    return wrap;
}

// Cells in columns that follow the width: every cell of a row as wide as
// the others, rows as high as their highest cell.
class CellGrid : public QWidget
{
public:
    CellGrid(std::function<int(std::optional<int>)> columns, int columnGap, int rowGap, QWidget *parent)
        : QWidget(parent)
        , m_columns(std::move(columns))
        , m_columnGap(columnGap)
        , m_rowGap(rowGap)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void addCell(QWidget *cell)
    {
        cell->setParent(this);
        m_cells.append(cell);
    }
    int columnsAt(int width) const { return m_columns(width > 0 ? std::optional<int>(width) : std::nullopt); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {400, arrange(400, false)}; }
    QSize minimumSizeHint() const override { return {120, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        arrange(width(), true);
        QWidget::resizeEvent(event);
    }

private:
    int arrange(int width, bool apply) const
    {
        const int n = std::max(1, columnsAt(width));
        const int cellWidth = std::max(1, (width - (n - 1) * m_columnGap) / n);
        int y = 0;
        for (qsizetype start = 0; start < m_cells.size(); start += n) {
            int rowHeight = 0;
            for (qsizetype i = start; i < std::min(m_cells.size(), start + n); ++i) {
                QWidget *cell = m_cells[i];
                const int h = cell->hasHeightForWidth() ? cell->heightForWidth(cellWidth) : cell->sizeHint().height();
                rowHeight = std::max(rowHeight, h);
            }
            if (apply) {
                for (qsizetype i = start; i < std::min(m_cells.size(), start + n); ++i)
                    m_cells[i]->setGeometry(int(i - start) * (cellWidth + m_columnGap), y, cellWidth, rowHeight);
            }
            y += rowHeight + m_rowGap;
        }
        return m_cells.isEmpty() ? 0 : y - m_rowGap;
    }

    std::function<int(std::optional<int>)> m_columns;
    int m_columnGap;
    int m_rowGap;
    QList<QWidget *> m_cells;
};

// A label that wraps, at most two lines high.
QLabel *twoLineLabel(
    const QString &text, const QColor &colour, int px, QFont::Weight weight, Qt::Alignment align, QWidget *parent)
{
    QLabel *label = conditionsLabel(text, colour, px, weight, parent);
    label->setWordWrap(true);
    label->setAlignment(align);
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 2 + 2);
    return label;
}

QWidget *nowCell(const ConditionCell &cell, char16_t glyph, const VelkoSurfaces &surfaces, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("site-detail-conditions-now-") + QString::fromLatin1(cell.labelKey));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(iconLabel(glyph, surfaces.accent, 22, box), 0, Qt::AlignHCenter);
    column->addWidget(
        twoLineLabel(UiCopy::t(cell.labelKey).toUpper(), surfaces.mutedInk, 11, QFont::DemiBold, Qt::AlignCenter, box));
    QLabel *value = twoLineLabel(cell.value, surfaces.ink, 14, QFont::DemiBold, Qt::AlignCenter, box);
    value->setObjectName(QStringLiteral("site-detail-conditions-value"));
    column->addWidget(value);
    box->setAccessibleName(UiCopy::t(cell.labelKey) + QStringLiteral(": ") + cell.value);
    return box;
}

QWidget *detailCell(const ConditionCell &cell, const VelkoSurfaces &surfaces, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("site-detail-conditions-detail-") + QString::fromLatin1(cell.labelKey));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(twoLineLabel(UiCopy::t(cell.labelKey), surfaces.mutedInk, 12, QFont::Normal, Qt::AlignLeft, box));
    QLabel *value = twoLineLabel(cell.value, surfaces.ink, 14, QFont::Bold, Qt::AlignLeft, box);
    value->setObjectName(QStringLiteral("site-detail-conditions-value"));
    column->addWidget(value);
    box->setAccessibleName(UiCopy::t(cell.labelKey) + QStringLiteral(": ") + cell.value);
    return box;
}

// A glass block with its title upper-cased in the accent colour above its content.
GlassPanel *block(const char *titleKey, const QString &key, QWidget *content, const VelkoSurfaces &surfaces)
{
    auto *panel = new GlassPanel(12);
    panel->setObjectName(key);
    panel->setRadii(CornerRadii::all(16));
    panel->setPadding(QMargins(14, 12, 14, 14));
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(10);
    QLabel *title = conditionsLabel(UiCopy::t(titleKey).toUpper(), surfaces.accent, 12, QFont::Bold, panel);
    title->setObjectName(key + QStringLiteral("-title"));
    column->addWidget(title);
    content->setParent(panel);
    column->addWidget(content);
    return panel;
}

// A strip that scrolls sideways: its items 8 px apart and 8 px after the last.
QScrollArea *sideStrip(const QList<QWidget *> &items, int height, QWidget *parent)
{
    auto *scroll = clearScrollArea(Qt::Horizontal, parent);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(height);
    auto *row = new QWidget(scroll);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(8);
    for (QWidget *item : items) {
        item->setParent(row);
        layout->addWidget(item, 0, Qt::AlignTop);
    }
    layout->addStretch(1);
    scroll->setWidget(row);
    return scroll;
}

// The level of a forecast day as a pill, then a dot per chip; its tooltip
// names each chip's level.
QWidget *dayLevelBadge(
    const SiteConditionDay &day, const QString &level, const VelkoSurfaces &surfaces, QWidget *parent)
{
    auto *badge = new QWidget(parent);
    badge->setObjectName(QStringLiteral("site-detail-conditions-day-level-") + day.date);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    const QString levelText = UiCopy::t(("condLevel_" + level).toStdString());
    auto *pill = new ConditionPill(levelText, conditionLevelColor(level, surfaces), std::nullopt, Qt::white, 10, badge);
    pill->setObjectName(QStringLiteral("site-detail-conditions-day-level-pill"));
    row->addWidget(pill);
    QStringList lines;
    for (const SiteConditionChip &chip : dayConditionChips(day)) {
        auto *dot
            = new ConditionPill(QString(), conditionLevelColor(chip.level, surfaces), Qt::white, Qt::white, 1, badge);
        dot->setFixedSize(6, 6);
        row->addWidget(dot);
        lines.append(UiCopy::t(("condMetric_" + chip.key).toStdString()) + QStringLiteral(": ")
            + UiCopy::t(("condLevel_" + chip.level).toStdString()));
    }
    row->addStretch(1);
    // The level keys come from the server: a text Qt would take for markup is
    // handed over escaped, so it shows as it came.
    const QString tip = lines.join(u'\n');
    badge->setToolTip(Qt::mightBeRichText(tip)
            ? QStringLiteral("<p style=\"white-space:pre\">") + tip.toHtmlEscaped() + QStringLiteral("</p>")
            : tip);
    badge->setAccessibleName(levelText);
    return badge;
}

// One forecast day: title, weather, wave height, air range and level. A tap selects it.
class DayTile : public QAbstractButton
{
public:
    DayTile(const SiteConditionDay &day, ConditionUnits units, const VelkoSurfaces &surfaces, QWidget *parent)
        : QAbstractButton(parent)
        , m_surfaces(surfaces)
    {
        setObjectName(QStringLiteral("site-detail-conditions-day-") + day.date);
        setCheckable(true);
        // As tall as its texts need (the wave height under the weather); the
        // strip gives every day the tallest one's height.
        setFixedWidth(96);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 8, 8, 8);
        column->setSpacing(3);
        m_title = conditionsLabel(conditionDayTitle(day.date), surfaces.mutedInk, 12, QFont::DemiBold, this);
        m_code = day.weatherCode;
        m_icon = new QLabel(this);
        m_icon->setFixedSize(20, 20);
        m_wave = conditionsLabel(formatDepth(day.waveHeightM, units.imperial), surfaces.ink, 17, QFont::Bold, this);
        m_air = conditionsLabel(conditionAirRange(day, units.fahrenheit), surfaces.mutedInk, 11, QFont::Normal, this);
        column->addWidget(m_title);
        column->addWidget(m_icon);
        column->addWidget(m_wave);
        column->addWidget(m_air);
        if (const std::optional<QString> level = dayConditionLevel(day))
            column->addWidget(dayLevelBadge(day, *level, surfaces, this));
        column->addStretch(1);
        for (QLabel *label : {m_title, m_icon, m_wave, m_air})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(m_title->text() + QStringLiteral(", ") + m_wave->text());
        setSelectedLook(false);
    }

    void setSelectedLook(bool selected)
    {
        m_selected = selected;
        const QColor ink = selected ? m_surfaces.onSelected : m_surfaces.ink;
        const QColor muted = selected ? withAlpha(m_surfaces.onSelected, 0.7) : m_surfaces.mutedInk;
        // A style sheet around the page would paint the labels in its ink over the selected fill.
        inkText(m_title, muted);
        inkText(m_wave, ink);
        inkText(m_air, muted);
        m_icon->setPixmap(materialIcon(weatherGlyph(m_code), ink, 20).pixmap(20, 20));
        setChecked(selected);
        update();
    }
    bool selectedLook() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_selected ? kTeal : m_surfaces.panelBorder, 1));
        painter.setBrush(m_selected ? m_surfaces.selectedFill : m_surfaces.chipFill);
        painter.drawRoundedRect(box, 14, 14);
        if (hasFocus()) {
            painter.setPen(QPen(kTeal, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
        }
    }

private:
    VelkoSurfaces m_surfaces;
    QLabel *m_title;
    QLabel *m_icon;
    QLabel *m_wave;
    QLabel *m_air;
    std::optional<qint64> m_code;
    bool m_selected = false;
};

// One hour: its time, the weather and the air temperature.
class HourTile : public QWidget
{
public:
    HourTile(const SiteConditionHour &hour, bool fahrenheit, const VelkoSurfaces &surfaces, QWidget *parent)
        : QWidget(parent)
        , m_surfaces(surfaces)
    {
        setObjectName(QStringLiteral("site-detail-conditions-hour"));
        setFixedSize(56, 80);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(4, 8, 4, 8);
        column->setSpacing(4);
        QLabel *time = conditionsLabel(conditionHourLabel(hour.time), surfaces.mutedInk, 11, QFont::Normal, this);
        QLabel *temp = conditionsLabel(formatTemp(hour.airCelsius, fahrenheit, 0), surfaces.ink, 13, QFont::Bold, this);
        column->addWidget(time, 0, Qt::AlignHCenter);
        column->addWidget(iconLabel(weatherGlyph(hour.weatherCode), surfaces.accent, 20, this), 0, Qt::AlignHCenter);
        column->addWidget(temp, 0, Qt::AlignHCenter);
        setAccessibleName(time->text() + QStringLiteral(", ") + temp->text());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_surfaces.panelBorder, 1));
        painter.setBrush(m_surfaces.chipFill);
        painter.drawRoundedRect(box, 12, 12);
    }

private:
    VelkoSurfaces m_surfaces;
};

// The server's warning: a rounded bar with a warning icon and "Rough: waves".
class WatchBanner : public QWidget
{
public:
    WatchBanner(const QString &key, const QString &level, QWidget *parent)
        : QWidget(parent)
        , m_fill(level == QLatin1String("rough") ? QColor(0xFF8B3A3A) : QColor(0xFFE8B86D))
    {
        setObjectName(QStringLiteral("site-detail-conditions-watch"));
        const QColor ink = level == QLatin1String("rough") ? QColor(Qt::white) : QColor(0xFF0B1C2C);
        const QString text = UiCopy::t("circumstancesWatch",
            {{"level", UiCopy::t(("condLevel_" + level).toStdString())},
                {"driver", UiCopy::t(("condDriver_" + key).toStdString())}});
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        row->addWidget(iconLabel(MaterialIcon::warning, ink, 20, this));
        QLabel *label = conditionsLabel(text, ink, 14, QFont::Bold, this);
        label->setObjectName(QStringLiteral("site-detail-conditions-watch-text"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        setAccessibleName(text);
    }
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }

private:
    QColor m_fill;
};

} // namespace

QColor conditionLevelColor(const QString &level, const VelkoSurfaces &surfaces)
{
    switch (conditionLevelRank(level)) {
    case 0:
        return QColor(0xFF0B7C72);
    case 1:
        return QColor(0xFF14B8A6);
    case 2:
        return QColor(0xFFE8B86D);
    case 3:
        return QColor(0xFFC2410C);
    case 4:
        return QColor(0xFFB91C1C);
    default:
        return surfaces.mutedInk;
    }
}

SiteConditionsCard::SiteConditionsCard(SiteConditions conditions, QWidget *parent)
    : QWidget(parent)
    , m_conditions(std::move(conditions))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("site-detail-conditions"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
}

void SiteConditionsCard::setConditions(SiteConditions conditions)
{
    m_conditions = std::move(conditions);
    rebuild();
}

void SiteConditionsCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        scheduleRebuild();
    QWidget::changeEvent(event);
}

void SiteConditionsCard::showEvent(QShowEvent *event)
{
    followPrefs();
    const LogbookSettings settings = LogbookPrefsScope::settingsOf(this);
    if (VelkoSurfaces::target(this).ink != m_builtInk
        || std::pair(settings.imperial(), settings.fahrenheit()) != m_builtUnits)
        scheduleRebuild();
    QWidget::showEvent(event);
}

void SiteConditionsCard::followPrefs()
{
    LogbookPrefs *prefs = LogbookPrefsScope::maybeOf(this);
    if (prefs == m_prefs)
        return;
    if (m_prefs)
        disconnect(m_prefs, nullptr, this, nullptr);
    m_prefs = prefs;
    if (m_prefs)
        connect(m_prefs, &LogbookPrefs::changed, this, &SiteConditionsCard::scheduleRebuild);
}

void SiteConditionsCard::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
    });
}

void SiteConditionsCard::rebuild()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const LogbookSettings settings = LogbookPrefsScope::settingsOf(this);
    const ConditionUnits units{settings.imperial(), settings.fahrenheit()};
    const SiteConditions &c = m_conditions;
    m_builtInk = surfaces.ink;
    m_builtUnits = {units.imperial, units.fahrenheit};

    // Never called from inside the body (a tap only restyles the days).
    delete m_body;
    m_dayTiles.clear();
    m_daySummary = nullptr;
    m_dayChips = nullptr;
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10); // each block and the banner are followed by 10 px
    m_column->addWidget(m_body);

    if (c.watchKey && c.watchLevel)
        column->addWidget(new WatchBanner(*c.watchKey, *c.watchLevel, m_body));

    // Now.
    auto *now = new QWidget;
    auto *nowColumn = new QVBoxLayout(now);
    nowColumn->setContentsMargins(0, 0, 0, 0);
    nowColumn->setSpacing(12);
    auto *nowGrid = new CellGrid(conditionNowColumns, 8, 12, now);
    nowGrid->setObjectName(QStringLiteral("site-detail-conditions-now-row"));
    const char16_t nowGlyphs[]
        = {weatherGlyph(c.weatherCode), MaterialIcon::waves, MaterialIcon::air, MaterialIcon::water, Glyph::navigation};
    const QList<ConditionCell> nowCells = conditionNowCells(c, units);
    for (qsizetype i = 0; i < nowCells.size(); ++i)
        nowGrid->addCell(nowCell(nowCells[i], nowGlyphs[i], surfaces, nowGrid));
    nowColumn->addWidget(nowGrid);
    if (!c.chips.isEmpty())
        nowColumn->addWidget(chipWrap(c.chips, QStringLiteral("site-detail-conditions-chips"), surfaces, now));
    column->addWidget(block("circumstancesNow", QStringLiteral("site-detail-conditions-now"), now, surfaces));

    // Details.
    if (conditionHasDetails(c)) {
        auto *grid = new CellGrid(conditionDetailColumns, 12, 12, nullptr);
        for (const ConditionCell &cell : conditionDetailCells(c, units))
            grid->addCell(detailCell(cell, surfaces, grid));
        column->addWidget(
            block("circumstancesDetails", QStringLiteral("site-detail-conditions-details"), grid, surfaces));
    }

    // Seven days, with the selected day's summary and chips.
    if (!c.forecast.isEmpty()) {
        auto *forecast = new QWidget;
        auto *forecastColumn = new QVBoxLayout(forecast);
        forecastColumn->setContentsMargins(0, 0, 0, 0);
        forecastColumn->setSpacing(8);
        QList<QWidget *> tiles;
        for (qsizetype i = 0; i < c.forecast.size(); ++i) {
            auto *tile = new DayTile(c.forecast[i], units, surfaces, nullptr);
            connect(tile, &QAbstractButton::clicked, this, [this, i] { selectDay(int(i)); });
            m_dayTiles.append(tile);
            tiles.append(tile);
        }
        int tallest = 116;
        for (QWidget *tile : std::as_const(tiles))
            tallest = std::max(tallest, tile->sizeHint().height());
        for (QWidget *tile : std::as_const(tiles))
            tile->setFixedHeight(tallest);
        QScrollArea *strip = sideStrip(tiles, tallest + 16, forecast);
        strip->setObjectName(QStringLiteral("site-detail-conditions-days"));
        forecastColumn->addWidget(strip);
        m_daySummary = conditionsLabel(QString(), surfaces.mutedInk, 13, QFont::Normal, forecast);
        m_daySummary->setObjectName(QStringLiteral("site-detail-conditions-day-summary"));
        m_daySummary->setWordWrap(true);
        forecastColumn->addWidget(m_daySummary);
        m_dayChips = new QWidget(forecast);
        auto *flow = new FlowLayout(m_dayChips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        forecastColumn->addWidget(m_dayChips);
        column->addWidget(
            block("circumstancesForecast", QStringLiteral("site-detail-conditions-forecast"), forecast, surfaces));
        fillSelectedDay();
    }

    // Hours.
    if (!c.hourly.isEmpty()) {
        QList<QWidget *> tiles;
        const qsizetype count = std::min(c.hourly.size(), kConditionHourTiles);
        for (qsizetype i = 0; i < count; ++i)
            tiles.append(new HourTile(c.hourly[i], units.fahrenheit, surfaces, nullptr));
        QScrollArea *strip = sideStrip(tiles, 92, nullptr);
        strip->setObjectName(QStringLiteral("site-detail-conditions-hours"));
        column->addWidget(
            block("circumstancesHourly", QStringLiteral("site-detail-conditions-hourly"), strip, surfaces));
    }

    QLabel *source = conditionsLabel(UiCopy::t("sourceOpenMeteo"), surfaces.mutedInk, 11, QFont::Normal, m_body);
    source->setObjectName(QStringLiteral("site-detail-conditions-source"));
    QLabel *hint = conditionsLabel(UiCopy::t("circumstancesHint"), surfaces.mutedInk, 11, QFont::Normal, m_body);
    hint->setObjectName(QStringLiteral("site-detail-conditions-hint"));
    hint->setWordWrap(true);
    auto *closing = new QVBoxLayout;
    closing->setSpacing(2);
    closing->addWidget(source);
    closing->addWidget(hint);
    column->addLayout(closing);
}

void SiteConditionsCard::selectDay(int index)
{
    m_selectedDay = index;
    fillSelectedDay();
}

void SiteConditionsCard::fillSelectedDay()
{
    if (!m_daySummary || !m_dayChips)
        return;
    const std::optional<int> selected = conditionSelectedDay(m_selectedDay, m_conditions.forecast.size());
    if (!selected)
        return;
    for (qsizetype i = 0; i < m_dayTiles.size(); ++i)
        static_cast<DayTile *>(m_dayTiles[i])->setSelectedLook(i == *selected);
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const LogbookSettings settings = LogbookPrefsScope::settingsOf(this);
    const SiteConditionDay &day = m_conditions.forecast[*selected];
    m_daySummary->setText(conditionDaySummary(day, {settings.imperial(), settings.fahrenheit()}));
    QLayout *flow = m_dayChips->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<SiteConditionChip> chips = dayConditionChips(day);
    m_dayChips->setObjectName(chips.isEmpty() ? QString() : QStringLiteral("site-detail-conditions-day-chips"));
    for (const SiteConditionChip &chip : chips)
        flow->addWidget(conditionChip(chip, surfaces, m_dayChips));
    m_dayChips->setVisible(!chips.isEmpty());
}
