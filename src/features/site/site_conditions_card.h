#pragma once

// The marine weather of one dive site: a watch banner when the server raises
// one, the situation now with its chips, the measured details, a strip of
// forecast days (one of them selected, with its summary and chips), a strip
// of hours, and the source with the advice line. It shows what it is given
// and loads nothing; units, language and theme are read at every build.

#include "api/site_detail.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class LogbookPrefs;
struct VelkoSurfaces;

// The colour of a comfort level; any text outside the scale takes the muted ink.
QColor conditionLevelColor(const QString &level, const VelkoSurfaces &surfaces);

class SiteConditionsCard : public QWidget
{
    Q_OBJECT
public:
    explicit SiteConditionsCard(SiteConditions conditions, QWidget *parent = nullptr);

    // Shows other conditions; the selected day stays, clamped into their forecast.
    void setConditions(SiteConditions conditions);
    const SiteConditions &conditions() const { return m_conditions; }
    // The index a tap chose last (it may lie past the forecast shown).
    int selectedDay() const { return m_selectedDay; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void scheduleRebuild();
    void selectDay(int index);
    void fillSelectedDay();
    void followPrefs();

    SiteConditions m_conditions;
    int m_selectedDay = 0;
    bool m_rebuildQueued = false;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QList<QAbstractButton *> m_dayTiles;
    QLabel *m_daySummary = nullptr;
    QWidget *m_dayChips = nullptr;
    QPointer<LogbookPrefs> m_prefs;
    // What the last build read, to build again when the card comes under
    // another theme or other units than it was built with.
    QColor m_builtInk;
    std::pair<bool, bool> m_builtUnits{false, false};
};
