#pragma once

// The small card of a dive under a trip journal moment: the dive's profile,
// its rating as stars and a small map of where it was. It shows only what it
// is given.

#include "api/dive_profile.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The one pin of the peek's map.
struct DiveStoryPeekPin
{
    double latitude = 0;
    double longitude = 0;
    QString kind = QStringLiteral("dive");
    bool onSelectedDay = true;
};

// Builds the trip map preview of a pin; the peek sizes and keys it.
using DiveStoryPeekMapFactory = std::function<QWidget *(const DiveStoryPeekPin &pin, QWidget *parent)>;

// The peek's map: a 160 px satellite trip map with the one pin, centred on
// it, without photos.
DiveStoryPeekMapFactory tripMapPeekFactory();

struct DiveStoryPeekInputs
{
    QList<DiveProfile> profiles;
    std::optional<int> rating; // 1 to 5 in use
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> placeName; // the moment's; not shown here
    // The trip map preview; without one the map is a plain box of its height.
    DiveStoryPeekMapFactory mapPreview;
};

class DiveStoryPeek : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChartHeight = 140;
    static constexpr int kMapHeight = 160;
    static constexpr int kGap = 12;

    explicit DiveStoryPeek(DiveStoryPeekInputs inputs, QWidget *parent = nullptr);

    // Nothing to show: no profiles, no rating of 1 or more and not both coordinates.
    bool isEmpty() const { return m_empty; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void applyColors();

    bool m_empty = true;
    QWidget *m_chart = nullptr;
    QLabel *m_ratingLabel = nullptr;
    QWidget *m_map = nullptr;
};
