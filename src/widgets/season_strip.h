#pragma once

// How the year looks at one dive site or map area, month by month: a chart
// of the marine-life observations per month with the diver's own and shared
// dives over them and the sea temperature under them, then fact panels for
// the climate and the dives and, for the month tapped, its marine life. A
// tap on a month selects it, a second tap lets it go; the selection survives
// new inputs. The panels grow and shrink in 180 ms while the window's
// animations are on. What it shows is worked out by data/season_strip_model.h.
// The site page and the globe's selection panel show it; a click on a species
// row is theirs to answer (taxonClicked), as is whether the window's
// animations are on.
//
// Every key is built from the caller's prefix P: P, P-bevel, P-busy, P-chart,
// P-month-<m>, P-dive-bar-<m>, P-climate(-bevel), P-water, P-dives(-bevel),
// P-dives-legend, P-month-life; species rows are <life prefix>-<taxon id>.

#include "api/site_life.h"
#include "api/taxon_hit.h"
#include "data/season_strip_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class GlassPanel;
class LogbookPrefs;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;
class SeasonChart;

class SeasonStrip : public QWidget
{
    Q_OBJECT
public:
    struct Texts
    {
        std::optional<QString> littleData; // instead of "littleSeasonDataSite"
        std::optional<QString> tooWide; // instead of "zoomForSeason"
    };

    // animationsOn says whether the window's animations are on; it is asked
    // whenever the panels change, and without it they always are.
    SeasonStrip(QString keyPrefix, QString lifeKeyPrefix, std::function<bool()> animationsOn, Texts texts = {},
        QWidget *parent = nullptr);
    ~SeasonStrip() override;

    // New inputs from the caller; the selected month stays.
    void setSeason(std::optional<SiteSeason> season, bool busy);
    const std::optional<SiteSeason> &season() const { return m_season; }
    bool busy() const { return m_busy; }
    SeasonBody body() const { return seasonBodyFor(m_season, m_busy); }
    std::optional<int> selectedMonth() const { return m_selected; }
    // What a tap on month m does: selects it, or lets it go when it was selected.
    void tapMonth(int month);
    // The height the panels are heading to, and whether they are still moving.
    bool panelsAnimating() const;

signals:
    // A species row of the month's life was clicked: the owner opens its card.
    void taxonClicked(TaxonHit taxon);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void scheduleRebuild();
    QWidget *buildChartBody();
    QWidget *buildPanels();
    QWidget *factBevel(QWidget *content, const QString &key);
    QWidget *climatePanel();
    QWidget *divesPanel();
    QWidget *monthLife(int month);
    void refreshPanels(bool animate);
    void followWindowAndPrefs();
    void updateChartHeight();
    bool animationsOn() const;
    QString key(const char *suffix) const;
    SeasonUnits units() const;

    QString m_prefix;
    QString m_lifePrefix;
    std::function<bool()> m_animationsOn;
    Texts m_texts;
    std::optional<SiteSeason> m_season;
    bool m_busy = false;
    std::optional<int> m_selected;
    bool m_rebuildQueued = false;

    QLabel *m_title;
    GlassPanel *m_bevel;
    QVBoxLayout *m_bevelLayout;
    QLabel *m_attribution;
    QWidget *m_body = nullptr;
    SeasonChart *m_chart = nullptr;
    QWidget *m_panelsBox = nullptr;
    QWidget *m_panels = nullptr;
    QVariantAnimation *m_grow = nullptr;
    int m_growFrom = 0;
    QPointer<QWidget> m_window;
    QPointer<LogbookPrefs> m_prefs;
};
