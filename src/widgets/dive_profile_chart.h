#pragma once

// The recorded depth profile of a dive, with tank pressure, water
// temperature, events, the selected sample and the tissue-loading overlay.
// Shown at four heights: the story peek, the editor's profile card and inset,
// and the detailed profile viewer, which alone picks samples.

#include "api/dive_profile.h"
#include "data/profile_chart_metrics.h"

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

struct TissueLoadSeries;
class QPainter;

// The points of a line as the plot can show them: per pixel column its first,
// lowest, highest and last point, in their order along the line. Points out
// of x order are kept as they are.
QPolygonF reducedToPixelColumns(const QPolygonF &points);

// Paints one layout of the chart. Everything but the selection marker is the
// base, which stays valid while only the selected time moves.
class ProfilePainter
{
public:
    ProfilePainter(ProfileChartMetrics metrics, bool detailed, bool fahrenheit, std::optional<qint64> selectedTime,
        std::shared_ptr<const TissueLoadSeries> tissue, QColor ink, QColor mutedInk);

    void paint(QPainter &painter) const;
    void paintBase(QPainter &painter) const;
    void paintSelection(QPainter &painter) const;

    // Whether a layout painted by old must be painted again.
    bool shouldRepaint(const ProfilePainter &old) const;
    // The same, leaving out the selected time.
    bool shouldRepaintBase(const ProfilePainter &old) const;

    const ProfileChartMetrics &metrics() const { return m_metrics; }

    // A text on the chart: the axes' depths and pressures, the temperatures
    // along the curve and the events' names.
    struct Label
    {
        QString text;
        QRectF rect;
        QColor color;
        int pixelSize;
        int weight;
    };
    // The chart's texts in font's family, none over another: a temperature or
    // event name turns to the other side of its point where it would leave
    // the plot, and is left out where it would still cover another text.
    QList<Label> labels(const QFont &font) const;

    // The full, unreduced lines: for comparing what the reduction paints.
    void setReduceLines(bool reduce) { m_reduce = reduce; }

private:
    QColor profileColor(qsizetype index) const;
    QPointF pointOf(const DiveProfilePoint &sample) const;
    QPolygonF line(QPolygonF points) const;
    void drawLabel(QPainter &painter, const QString &text, QPointF topLeft, const QColor &color, int pixelSize,
        int weight = 400) const;
    void drawGrid(QPainter &painter) const;
    void drawDepth(QPainter &painter, const DiveProfile &profile, const QColor &color) const;
    void drawPressure(QPainter &painter, const DiveProfile &profile) const;
    void drawEventPins(QPainter &painter, qsizetype shownIndex) const;
    void drawSampleDots(QPainter &painter, const DiveProfile &profile, const QColor &color) const;
    void drawTissues(QPainter &painter, const TissueLoadSeries &series) const;

    ProfileChartMetrics m_metrics;
    bool m_detailed;
    bool m_fahrenheit;
    std::optional<qint64> m_selectedTime;
    std::shared_ptr<const TissueLoadSeries> m_tissue;
    QColor m_ink;
    QColor m_mutedInk;
    bool m_reduce = true;
};

class DiveProfileChart : public QWidget
{
    Q_OBJECT

public:
    explicit DiveProfileChart(QWidget *parent = nullptr);

    void setProfiles(QList<DiveProfile> profiles);
    void setOverlay(bool overlay); // compare up to three profiles
    void setSelectedProfile(int index);
    void setChartHeight(int height);
    void setDetailed(bool detailed);
    void setFahrenheit(bool fahrenheit);
    void setSelectedTime(std::optional<qint64> seconds);
    // Called with a sample's time when the user picks one; without it the
    // chart takes no input.
    void setOnSample(std::function<void(qint64)> onSample);
    void setTissueSeries(std::shared_ptr<const TissueLoadSeries> series);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // How often the base layer was painted: a moved selection paints none.
    int basePaints() const { return m_basePaints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pickAt(QPointF position);
    void layoutChanged();
    void refreshInput();
    // The scaling of the present layout at the present size, kept until either changes.
    const ProfileChartMetrics &metrics();
    // Where the selection marker lies (null without one), to repaint only there.
    QRect selectionStrip();

    QList<DiveProfile> m_profiles;
    bool m_overlay = false;
    int m_selectedProfile = 0;
    int m_height = 180;
    bool m_detailed = false;
    bool m_fahrenheit = false;
    std::optional<qint64> m_selectedTime;
    std::function<void(qint64)> m_onSample;
    std::shared_ptr<const TissueLoadSeries> m_tissue;

    std::optional<ProfileChartMetrics> m_metrics;
    QWidget *m_tissueLayer = nullptr; // marks the chart while it shows tissue loading
    // The base layer of the last layout, painted again only when it changes.
    std::optional<ProfilePainter> m_basePainter;
    QImage m_base;
    int m_basePaints = 0;
};
