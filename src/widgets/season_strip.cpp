/*
 * Shows a site's year as a row of month columns, with panels under them for climate, dives and the
 * life of a chosen month. setSeason() stores the data and rebuild() replaces the body inside the
 * bevel with a spinner, a text or the chart, as body() says. tapMonth() keeps the chart, recolours
 * its columns and swaps the panels, whose box then grows or shrinks to the new height. Changes of
 * preferences, language or palette go through scheduleRebuild(), which gathers them into one
 * rebuild. The window's height sets the chart's height, so the strip watches the window it stands
 * in.
 */
#include "widgets/season_strip.h"

#include "data/checked_round.h"
#include "data/logbook_prefs.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/flow_layout.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/taxon_thumb.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor kBlue(0xFF3B82F6);
constexpr int kGrowMs = 180;
// Under the bars: the month's name, then (with climate) a 4 px gap and the 18 px stub cell.
constexpr int kNameRoom = 16;
constexpr int kStubGap = 4;
constexpr int kStubCell = 18;
constexpr qreal kBarRadius = 4;
constexpr int kColumnPadding = 2;

// The label comes back empty and wrapping; the caller sets text and colour. An empty key leaves it
// without an object name.
QLabel *textLabel(const QString &key, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setTextFormat(Qt::PlainText); // names and sources show as they are
    label->setWordWrap(true);
    label->setFont(pixelFont(label->font(), px, weight));
    return label;
}

// A box with rounded top corners and square bottom corners.
QPainterPath topRounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    if (r.width() <= 0 || r.height() <= 0)
        return path;
    // The radius gives way on small bars: one 20 px wide and 3 px high gets 3 instead of 4, so the
    // curves do not reach below the bottom edge or past each other.
    const qreal rr = std::min({radius, r.width() / 2, r.height()});
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + rr);
    path.quadTo(r.topLeft(), QPointF(r.left() + rr, r.top()));
    path.lineTo(r.right() - rr, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + rr));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    return path;
}

// The dive stroke over a month's observation bar: own dives teal, shared
// purple, both stacked with the shared part on top, each by its count.
class DiveBar : public QWidget
{
public:
    DiveBar(const SeasonDiveBar &bar, const QString &key, QWidget *parent)
        : QWidget(parent)
        , m_bar(bar)
    {
        setObjectName(key);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const SeasonDiveBar &bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in at the sides and top keeps the outline whole; the bottom stays at the
        // edge, so the bar stands flush on the same base as the observation bar.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
        const QPainterPath shape = topRounded(box, kBarRadius);
        // The clip gives the flat fills their rounded top; restore() drops it before the outline,
        // whose outer half would otherwise be cut off.
        painter.save();
        painter.setClipPath(shape);
        const double total = double(m_bar.own + m_bar.shared);
        if (m_bar.shared <= 0) {
            painter.fillRect(box, kTeal);
        } else if (m_bar.own <= 0) {
            painter.fillRect(box, kPurple);
        } else {
            // Own 3 and shared 1 in a box 40 px high: 40 * 1 / 4 = 10 px purple on top, the other
            // 30 px teal below. This branch is reached only with both counts above zero, so total
            // cannot be 0 here.
            const double sharedHeight = box.height() * double(m_bar.shared) / total;
            painter.fillRect(QRectF(box.left(), box.top(), box.width(), sharedHeight), kPurple);
            painter.fillRect(
                QRectF(box.left(), box.top() + sharedHeight, box.width(), box.height() - sharedHeight), kTeal);
        }
        painter.restore();
        painter.setPen(QPen(withAlpha(surfaces.ink, 0.28), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

private:
    SeasonDiveBar m_bar;
};

// One month of the chart: its observation bar, the dive bar over it, its
// short name and, with climate, the sea-temperature stub; one tap area.
class MonthColumn : public QAbstractButton
{
public:
    MonthColumn(
        const SeasonMonthColumn &column, bool withClimate, const QString &key, const QString &diveKey, QWidget *parent)
        : QAbstractButton(parent)
        , m_column(column)
        , m_withClimate(withClimate)
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Ignored width lets the equal stretch factors in SeasonChart share the row evenly,
        // whatever the columns' own size hints.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        setToolTip(column.tooltip);
        setAccessibleName(column.tooltip);
        // The dive bar is a child widget, so it paints after the column and lies over the
        // observation bar. Its geometry comes from resizeEvent().
        if (column.dive)
            m_dive = new DiveBar(*column.dive, diveKey, this);
    }

    const SeasonMonthColumn &column() const { return m_column; }
    void setSelected(bool selected)
    {
        // A tap goes to all columns, but at most two change; the rest skip the repaint.
        if (m_column.selected == selected)
            return;
        m_column.selected = selected;
        update();
    }
    // The height the bars may take.
    int barRoom() const { return std::max(0, height() - kNameRoom - (m_withClimate ? kStubGap + kStubCell : 0)); }
    // The observation bar as drawn.
    QRectF observationBar() const
    {
        // With a column 100 px high and climate on, the room is 100 - 16 - 22 = 62 px; a barHeight
        // of 0.5 gives a bar 31 px high that starts at y = 31. Values outside 0 to 1 are clamped,
        // so the bar stays within its room.
        const double room = barRoom();
        const double h = std::clamp(m_column.barHeight, 0.0, 1.0) * room;
        return QRectF(kColumnPadding, room - h, std::max(0, width() - 2 * kColumnPadding), h);
    }
    // The climate stub's bar as drawn; empty without climate.
    QRectF stubBar() const
    {
        if (!m_withClimate || !m_column.stub)
            return {};
        // The stub grows up from the bottom of its 18 px cell: a height of 0.5 makes it 9 px high,
        // with 9 px left free above.
        const double top = barRoom() + kNameRoom + kStubGap;
        const double h = std::clamp(m_column.stub->height, 0.0, 1.0) * kStubCell;
        return QRectF(kColumnPadding, top + kStubCell - h, std::max(0, width() - 2 * kColumnPadding), h);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (!m_dive)
            return;
        const int room = barRoom();
        // A column 50 px wide gets a dive bar 21 px wide at x = 14. The floor of 1 px keeps it
        // present in a very narrow column.
        const int w = std::max(1, clampedRound<int>(width() * 0.42));
        const int h = clampedRound<int>(std::clamp(m_column.dive->height, 0.0, 1.0) * room);
        m_dive->setGeometry((width() - w) / 2, room - h, w, h);
    }

    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        const SeasonMonthColumn &c = m_column;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        const QRectF bar = observationBar();
        QColor fill;
        // Selection wins over data: a selected month is teal even without observations. Otherwise
        // tealTint sets how far the fill moves from chip fill to teal, and a month without
        // observations stays a faint muted ink.
        if (c.selected)
            fill = kTeal;
        else if (c.hasObservations)
            fill = lerpColor(surfaces.chipFill, kTeal, c.tealTint);
        else
            fill = withAlpha(surfaces.mutedInk, 0.28);
        const QPainterPath shape = topRounded(bar, kBarRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(shape);
        if (c.selected) {
            painter.setPen(QPen(withAlpha(surfaces.ink, 0.35), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(topRounded(bar.adjusted(0.5, 0.5, -0.5, -0.5), kBarRadius));
        }

        // The name, on one line and clipped to the column.
        QFont font = pixelFont(this->font(), 10, c.selected ? QFont::Bold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(c.selected ? surfaces.ink : surfaces.mutedInk);
        const QRect name(0, barRoom(), width(), kNameRoom);
        painter.save();
        painter.setClipRect(name);
        painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, c.shortName);
        painter.restore();

        if (m_withClimate && c.stub) {
            QColor stub;
            if (c.selected)
                stub = kBlue;
            else if (c.stub->hasSea)
                stub = lerpColor(surfaces.chipFill, kBlue, c.stub->blueTint);
            else
                stub = withAlpha(surfaces.mutedInk, 0.18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(stub);
            painter.drawRoundedRect(stubBar(), 2, 2);
        }
        if (hasFocus()) {
            painter.setPen(QPen(kTeal, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

private:
    SeasonMonthColumn m_column;
    bool m_withClimate;
    // Null in a month without a dive bar; owned as a child widget.
    DiveBar *m_dive = nullptr;
};

// The panels' box: it shows its one child at the child's own height from the
// top and clips it, so the box can grow and shrink around it. While the panels
// move, the box asks its layout for the height shown instead of the child's;
// it never sets its own size, so the layouts above it stay in charge and the
// box ends wherever the child's wanted height is then.
class ClipBox : public QWidget
{
public:
    using QWidget::QWidget;

    // The old child is only let go of here; refreshPanels() has hidden it and marked it for
    // deletion before. setParent() hides a widget, so the new one is shown explicitly, after it
    // has its geometry.
    void setChild(QWidget *child)
    {
        m_child = child;
        if (m_child) {
            m_child->setParent(this);
            m_child->setGeometry(0, 0, width(), childHeight(width()));
            m_child->show();
        }
        updateGeometry();
    }
    int childHeight(int width) const
    {
        if (!m_child)
            return 0;
        // A wrapping text is higher in a narrow box, so the height for the width counts. Before
        // the first layout the width can still be 0 and the size hint has to do.
        if (m_child->hasHeightForWidth() && width > 0)
            return m_child->heightForWidth(width);
        return m_child->sizeHint().height();
    }
    // The height asked for while the panels move; none asks for the child's.
    void setShownHeight(std::optional<int> height)
    {
        if (height == m_shown)
            return;
        m_shown = height;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_shown ? *m_shown : childHeight(width); }
    QSize sizeHint() const override { return {m_child ? m_child->sizeHint().width() : 0, heightForWidth(width())}; }
    // Zero, so the child's height is no lower limit and the layout may make the box lower than its
    // child while it moves.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_child)
            m_child->setGeometry(0, 0, width(), childHeight(width()));
    }
    // The box has no layout of its own: when the child's wanted size changes
    // (its texts laid out, a picture arrived), the box follows and asks its
    // own parent for the new height.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && m_child) {
            m_child->setGeometry(0, 0, width(), childHeight(width()));
            updateGeometry();
        }
        return QWidget::event(event);
    }

private:
    QPointer<QWidget> m_child;
    std::optional<int> m_shown;
};

// A species of the month's life: thumbnail, names and count, chevron; one
// tap target on a rounded chip-fill surface.
class TaxonRow : public QAbstractButton
{
public:
    TaxonRow(const SeasonLifeRow &row, const QString &key, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(row.name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(8, 8, 10, 8);
        line->setSpacing(12);
        TaxonThumb *thumb = TaxonThumb::life(row.taxon.thumbnailUrl, row.taxon.kingdom, 52, this);
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(thumb, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel *name = textLabel(key + QStringLiteral("-name"), 14, QFont::Bold, this);
        name->setText(row.name);
        setTextColor(name, surfaces.ink);
        texts->addWidget(name);
        if (row.scientific) {
            QLabel *scientific = textLabel(key + QStringLiteral("-scientific"), 12, QFont::Normal, this);
            QFont italic = scientific->font();
            italic.setItalic(true);
            scientific->setFont(italic);
            scientific->setText(*row.scientific);
            setTextColor(scientific, surfaces.mutedInk);
            texts->addWidget(scientific);
        }
        QLabel *count = textLabel(key + QStringLiteral("-count"), 12, QFont::Normal, this);
        count->setText(row.countLine);
        setTextColor(count, surfaces.mutedInk);
        texts->addWidget(count);
        line->addLayout(texts, 1);
        auto *chevron = new QLabel(QString(QChar(MaterialIcon::chevronRight)), this);
        chevron->setFont(materialIconFont(20));
        setTextColor(chevron, surfaces.mutedInk);
        line->addWidget(chevron, 0, Qt::AlignVCenter);
        // The labels and the thumbnail let the mouse through, so a press anywhere in the row
        // reaches the button itself. Run last, when all the children exist.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The sizes come from the layout, with the height depending on the width: in a narrow strip
    // the names wrap and the row grows.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? lerpColor(surfaces.chipFill, kTeal, 0.12) : surfaces.chipFill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        if (hasFocus()) {
            painter.setPen(QPen(kTeal, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        }
    }
};

// A small square in a colour and its label, for the dives legend.
QWidget *legendItem(const QColor &color, const QString &label, const QColor &muted, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *square = new QLabel(item);
    square->setFixedSize(10, 10);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(color.name(QColor::HexArgb)));
    row->addWidget(square, 0, Qt::AlignVCenter);
    QLabel *text = textLabel(QString(), 12, QFont::Normal, item);
    text->setWordWrap(false);
    text->setText(label);
    setTextColor(text, muted);
    row->addWidget(text, 0, Qt::AlignVCenter);
    return item;
}

} // namespace

// The month chart: twelve equal columns over a bottom border.
class SeasonChart : public QWidget
{
public:
    SeasonChart(const SiteSeason &season, std::optional<int> selected, const SeasonUnits &units, const QString &prefix,
        SeasonStrip *strip, QWidget *parent)
        : QWidget(parent)
        , m_withClimate(season.hasClimate())
    {
        setObjectName(prefix + QStringLiteral("-chart"));
        auto *row = new QHBoxLayout(this);
        // The bottom margin keeps the last pixel row free for the border painted in paintEvent();
        // the columns would otherwise cover it.
        row->setContentsMargins(0, 0, 0, 1);
        row->setSpacing(0);
        for (const SeasonMonthColumn &c : seasonColumns(season, selected, units)) {
            const QString m = QString::number(c.month);
            auto *column = new MonthColumn(c, m_withClimate, prefix + QStringLiteral("-month-") + m,
                prefix + QStringLiteral("-dive-bar-") + m, this);
            const int month = c.month;
            // The strip is the context object, so the connection ends with it; the month is
            // copied, as c lives only for one turn of the loop.
            QObject::connect(column, &QAbstractButton::clicked, strip, [strip, month] { strip->tapMonth(month); });
            row->addWidget(column, 1);
            m_columns.append(column);
        }
    }

    bool withClimate() const { return m_withClimate; }
    void setSelected(std::optional<int> month)
    {
        // With no month selected, comparing the empty optional with a month is false for each
        // column, which clears the selection.
        for (MonthColumn *column : std::as_const(m_columns))
            column->setSelected(month == column->column().month);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), VelkoSurfaces::of(this).panelBorder);
    }

private:
    bool m_withClimate;
    QList<MonthColumn *> m_columns;
};

SeasonStrip::SeasonStrip(
    QString keyPrefix, QString lifeKeyPrefix, std::function<bool()> animationsOn, Texts texts, QWidget *parent)
    : QWidget(parent)
    , m_prefix(std::move(keyPrefix))
    , m_lifePrefix(std::move(lifeKeyPrefix))
    , m_animationsOn(std::move(animationsOn))
    , m_texts(std::move(texts))
{
    setObjectName(m_prefix);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = textLabel(key("-title"), 17, QFont::Bold, this);
    column->addWidget(m_title);
    m_bevel = new GlassPanel(12, this);
    m_bevel->setObjectName(key("-bevel"));
    m_bevel->setRadii(CornerRadii::all(16));
    m_bevel->setPadding(QMargins(12, 12, 12, 12));
    m_bevelLayout = new QVBoxLayout(m_bevel);
    m_bevelLayout->setContentsMargins(0, 0, 0, 0);
    m_bevelLayout->setSpacing(0);
    column->addWidget(m_bevel);
    m_attribution = textLabel(key("-attribution"), 11, QFont::Normal, this);
    column->addWidget(m_attribution);
    // The title and attribution made above are still empty; rebuild() fills them and adds the
    // first body.
    rebuild();
}

SeasonStrip::~SeasonStrip() = default;

QString SeasonStrip::key(const char *suffix) const
{
    return m_prefix + QLatin1String(suffix);
}

SeasonUnits SeasonStrip::units() const
{
    const LogbookSettings settings = LogbookPrefsScope::settingsOf(this);
    return {settings.fahrenheit(), settings.imperial()};
}

bool SeasonStrip::animationsOn() const
{
    // Without a callback animations are on; with one it is asked at each call, so a setting
    // switched meanwhile counts.
    return !m_animationsOn || m_animationsOn();
}

void SeasonStrip::setSeason(std::optional<SiteSeason> season, bool busy)
{
    // m_selected is left alone, so a chart built from new data opens with the same month selected.
    m_season = std::move(season);
    m_busy = busy;
    rebuild();
}

void SeasonStrip::tapMonth(int month)
{
    if (month < 1 || month > 12)
        return;
    // A tap on the selected month clears it: 5 then 5 ends with none, 5 then 6 with 6.
    m_selected = m_selected == month ? std::nullopt : std::optional<int>(month);
    // While a spinner or a text is shown there is neither chart nor box; the month is still
    // remembered for the next chart.
    if (m_chart)
        m_chart->setSelected(m_selected);
    refreshPanels(true);
}

bool SeasonStrip::panelsAnimating() const
{
    return m_grow && m_grow->state() == QAbstractAnimation::Running;
}

// Several changes in one turn of the event loop lead to one rebuild. The flag is checked again
// when the timer fires, since a direct rebuild() in between, from setSeason() say, clears it.
void SeasonStrip::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

void SeasonStrip::rebuild()
{
    // Built now from the current texts and colours: a rebuild still queued has nothing left to do.
    m_rebuildQueued = false;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_title->setText(UiCopy::t("observationsPerMonth"));
    setTextColor(m_title, surfaces.ink);
    m_attribution->setText(seasonAttribution(m_season));
    setTextColor(m_attribution, surfaces.mutedInk);

    // An animation left running would drive the new box from the old starting height.
    if (m_grow)
        m_grow->stop();
    if (m_body) {
        // Hidden at once, so the layout stops counting the old body; deleted later, because the
        // call may come from a click handler of a widget inside it.
        m_body->hide();
        m_body->deleteLater();
    }
    // All three lie inside the old body. Without the reset a later tapMonth() under a spinner or a
    // text would still reach for them.
    m_chart = nullptr;
    m_panelsBox = nullptr;
    m_panels = nullptr;

    switch (body()) {
    case SeasonBody::Busy: {
        m_body = new QWidget(m_bevel);
        auto *center = new QVBoxLayout(m_body);
        center->setContentsMargins(0, 8, 0, 8);
        auto *spinner = new BusySpinner(22, 2, surfaces.accent, m_body);
        spinner->setObjectName(key("-busy"));
        center->addWidget(spinner, 0, Qt::AlignHCenter);
        break;
    }
    case SeasonBody::TooWide:
    case SeasonBody::LittleData: {
        const bool tooWide = body() == SeasonBody::TooWide;
        QLabel *text = textLabel(key("-empty"), 13, QFont::Normal, m_bevel);
        // Texts given to the constructor win; without them the general wording applies.
        text->setText(tooWide ? m_texts.tooWide.value_or(UiCopy::t("zoomForSeason"))
                              : m_texts.littleData.value_or(UiCopy::t("littleSeasonDataSite")));
        setTextColor(text, surfaces.mutedInk);
        m_body = text;
        break;
    }
    case SeasonBody::Chart:
        m_body = buildChartBody();
        break;
    }
    m_bevelLayout->addWidget(m_body);
    m_body->show(); // at once, not from the next turn of the event loop
}

// Precondition: m_season holds a value, as this method and the panel builders dereference it.
// Panels are built only while a box exists, and the box is made only here.
QWidget *SeasonStrip::buildChartBody()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *body = new QWidget(m_bevel);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_season->sparse) {
        QLabel *sparse = textLabel(key("-sparse"), 12, QFont::Normal, body);
        sparse->setText(UiCopy::t("sparseObservations"));
        setTextColor(sparse, surfaces.mutedInk);
        column->addWidget(sparse);
        column->addSpacing(8);
    }
    m_chart = new SeasonChart(*m_season, m_selected, units(), m_prefix, this, body);
    column->addWidget(m_chart);
    updateChartHeight();
    auto *box = new ClipBox(body);
    column->addWidget(box);
    // Set before refreshPanels(), which returns at once when there is no box. The panels of a new
    // body appear without animation.
    m_panelsBox = box;
    refreshPanels(false);
    return body;
}

void SeasonStrip::updateChartHeight()
{
    if (!m_chart)
        return;
    // Before the first show m_window is still null, so window() stands in. That first height may
    // come from another top widget, and showEvent() works it out again.
    const QWidget *top = m_window ? m_window.data() : window();
    m_chart->setFixedHeight(seasonChartBoxHeight(top->height(), m_chart->withClimate()));
}

void SeasonStrip::refreshPanels(bool animate)
{
    auto *box = static_cast<ClipBox *>(m_panelsBox);
    if (!box)
        return;
    // Read before anything changes. A tap in mid-animation starts from the height shown at that
    // moment, so the box does not jump.
    const int from = box->isVisible() ? box->height() : 0;
    if (m_grow)
        m_grow->stop();
    if (m_panels) {
        m_panels->hide();
        m_panels->deleteLater();
    }
    m_panels = buildPanels();
    box->setChild(m_panels);
    // A box not laid out yet has width 0; the bevel's inner width is then the measure for the
    // height.
    const int width = box->width() > 0 ? box->width() : m_bevel->contentsRect().width();
    // No animation for a new body, a hidden box, animations switched off or an unchanged height.
    // Clearing the shown height also ends what a stopped animation left behind, so the box is back
    // at the child's height.
    if (!animate || !animationsOn() || !box->isVisible() || from == box->childHeight(width)) {
        box->setShownHeight(std::nullopt);
        return;
    }
    if (!m_grow) {
        // The progress from the height shown at the tap to the child's height
        // at each frame: the panels end at the height they want at the end,
        // also when their contents change while they move.
        m_grow = new QVariantAnimation(this);
        m_grow->setDuration(kGrowMs);
        m_grow->setEasingCurve(QEasingCurve::OutCubic);
        m_grow->setStartValue(0.0);
        m_grow->setEndValue(1.0);
        // From 100 to 160 at an eased value of 0.5 the box shows 100 + 30 = 130. The box is looked
        // up at each frame, since m_grow outlives it across rebuilds.
        connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            auto *box = static_cast<ClipBox *>(m_panelsBox);
            if (!box)
                return;
            const int to = box->childHeight(box->width());
            box->setShownHeight(m_growFrom + clampedRound<int>((to - m_growFrom) * value.toDouble()));
        });
        // At the end the box goes back to asking for the child's own height, so it follows later
        // changes such as a narrower window. stop() halfway does not emit finished(), so a restart
        // does not pass through here.
        connect(m_grow, &QVariantAnimation::finished, this, [this] {
            if (auto *box = static_cast<ClipBox *>(m_panelsBox))
                box->setShownHeight(std::nullopt);
        });
    }
    // Both before start(): the frames count from m_growFrom, and the shown height keeps the layout
    // from jumping to the new child's height in between.
    m_growFrom = from;
    box->setShownHeight(from);
    m_grow->start();
}

QWidget *SeasonStrip::factBevel(QWidget *content, const QString &bevelKey)
{
    // Made without a parent: the caller's layout takes over the bevel, and the bevel's own layout
    // takes over content, so each is owned once added.
    auto *bevel = new GlassPanel(12);
    bevel->setObjectName(bevelKey);
    bevel->setFillRole(&VelkoSurfaces::chipFill);
    bevel->setRadii(CornerRadii::all(12));
    bevel->setPadding(QMargins(12, 10, 12, 10));
    auto *layout = new QVBoxLayout(bevel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return bevel;
}

QWidget *SeasonStrip::buildPanels()
{
    auto *panels = new QWidget;
    auto *column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const SiteSeason &season = *m_season;
    // With none of the three panels the widget keeps no margins and no height, so the box closes
    // fully instead of leaving a 12 px gap.
    bool any = false;
    if (season.hasClimate()) {
        column->addWidget(climatePanel());
        any = true;
    }
    if (season.hasDives()) {
        column->addWidget(divesPanel());
        any = true;
    }
    if (m_selected) {
        column->addWidget(monthLife(*m_selected));
        any = true;
    }
    // Room between the chart and the first panel.
    if (any)
        column->setContentsMargins(0, 12, 0, 0);
    return panels;
}

QWidget *SeasonStrip::climatePanel()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const SiteSeason &season = *m_season;
    auto *content = new QWidget;
    content->setObjectName(key("-climate"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The water line belongs to one month; the ranges appear without a selection too. Either is
    // left out when its helper returns nothing, and the note on the average remains in any case.
    if (m_selected) {
        if (const std::optional<QString> water = seasonWaterLine(season, *m_selected, units())) {
            QLabel *line = textLabel(key("-water"), 13, QFont::DemiBold, content);
            line->setText(*water);
            setTextColor(line, surfaces.ink);
            column->addWidget(line);
        }
    }
    if (const std::optional<QString> ranges = seasonClimateRanges(season, units())) {
        QLabel *line = textLabel(key("-climate-ranges"), 13, QFont::Normal, content);
        line->setText(*ranges);
        setTextColor(line, surfaces.ink);
        column->addWidget(line);
    }
    QLabel *average = textLabel(key("-climate-average"), 11, QFont::Normal, content);
    average->setText(UiCopy::t("multiYearAverage"));
    setTextColor(average, surfaces.mutedInk);
    column->addWidget(average);
    return factBevel(content, key("-climate-bevel"));
}

QWidget *SeasonStrip::divesPanel()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const SiteSeason &season = *m_season;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const SeasonDivesText dives = seasonDivesText(season, m_selected);
    if (!dives.text.isEmpty()) {
        QLabel *text
            = textLabel(dives.monthPhrases ? key("-dives") : key("-dives-summary"), 13, QFont::Normal, content);
        text->setText(dives.text);
        setTextColor(text, dives.muted ? surfaces.mutedInk : surfaces.ink);
        column->addWidget(text);
    }
    auto *legend = new QWidget(content);
    legend->setObjectName(key("-dives-legend"));
    auto *flow = new FlowLayout(legend, 14, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // The legend explains only the kinds of dives the season has: with own dives alone it gets one
    // item.
    if (seasonHasOwnDives(season))
        flow->addWidget(legendItem(kTeal, UiCopy::t("ownDivesLegend"), surfaces.mutedInk, legend));
    if (seasonHasSharedDives(season))
        flow->addWidget(legendItem(kPurple, UiCopy::t("sharedLegend"), surfaces.mutedInk, legend));
    column->addWidget(legend);
    return factBevel(content, key("-dives-bevel"));
}

QWidget *SeasonStrip::monthLife(int month)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const SeasonMonthLife life = seasonMonthLife(*m_season, month);
    auto *block = new QWidget;
    block->setObjectName(key("-month-life"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *title = textLabel(key("-month-life-title"), 15, QFont::Bold, block);
    title->setText(life.title);
    setTextColor(title, surfaces.ink);
    column->addWidget(title);
    column->addSpacing(8);

    // Captures by reference, which holds because group is called only inside this method. It adds
    // a heading and one tile per row, each tile followed by 8 px.
    const auto group = [&](const char *labelKey, const QString &objectName, const QList<SeasonLifeRow> &rows) {
        QLabel *label = textLabel(objectName, 12, QFont::DemiBold, block);
        label->setText(UiCopy::t(labelKey));
        setTextColor(label, surfaces.mutedInk);
        column->addWidget(label);
        column->addSpacing(6);
        for (const SeasonLifeRow &row : rows) {
            auto *tile = new TaxonRow(row, m_lifePrefix + QLatin1Char('-') + row.taxon.id, block);
            // A copy for the click handler: the rows belong to life, which is gone when
            // monthLife() returns.
            const TaxonHit taxon = row.taxon;
            connect(tile, &QAbstractButton::clicked, this, [this, taxon] { emit taxonClicked(taxon); });
            column->addWidget(tile);
            column->addSpacing(8);
        }
    };
    if (life.animals.isEmpty() && life.plants.isEmpty()) {
        QLabel *none = textLabel(key("-month-life-empty"), 13, QFont::Normal, block);
        none->setText(UiCopy::t("noSeasonThisMonth"));
        setTextColor(none, surfaces.mutedInk);
        column->addWidget(none);
        return block;
    }
    if (!life.animals.isEmpty())
        group("animals", key("-month-life-animals"), life.animals);
    if (!life.plants.isEmpty()) {
        // On top of the 8 px after the last animal tile this makes 16 px between the groups;
        // plants alone need no extra gap below the title.
        if (!life.animals.isEmpty())
            column->addSpacing(8);
        group("plantsAlgae", key("-month-life-plants"), life.plants);
    }
    return block;
}

// Ties the strip to its present window and preferences and unties it from earlier ones. Both
// depend on its place in the widget tree, so this runs at each show; comparing first keeps a
// repeated show from connecting changed() a second time.
void SeasonStrip::followWindowAndPrefs()
{
    QWidget *top = window();
    if (top != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = top;
        if (top != this)
            top->installEventFilter(this);
    }
    LogbookPrefs *prefs = LogbookPrefsScope::maybeOf(this);
    if (prefs != m_prefs) {
        if (m_prefs)
            disconnect(m_prefs, nullptr, this, nullptr);
        m_prefs = prefs;
        if (m_prefs)
            connect(m_prefs, &LogbookPrefs::changed, this, &SeasonStrip::scheduleRebuild);
    }
}

void SeasonStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindowAndPrefs();
    updateChartHeight();
}

bool SeasonStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.data() && event->type() == QEvent::Resize)
        updateChartHeight();
    return QWidget::eventFilter(watched, event);
}

void SeasonStrip::changeEvent(QEvent *event)
{
    // rebuild() sets texts and colours on the labels as fixed values, so they do not follow a new
    // language or palette on their own.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        scheduleRebuild();
    QWidget::changeEvent(event);
}
