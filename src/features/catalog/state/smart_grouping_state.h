#pragma once

// The state of the two smart grouping sheets: the smart trip sheet, which
// turns ticked clusters of unassigned dives into new trips, files them into
// one existing trip, or files the dives that lie in an existing trip's dates
// into that trip; and the smart group sheet, which makes a trip, a category
// or both of each ticked cluster.
//
// Ticks are positions in the list shown, and every change of the list (mode,
// gap) clears them. An apply sends its requests one after another; the first
// failure stops it and what was done stays done. The clusters finished by
// then leave the list, as their dives are now put away, the ones still
// ticked stay ticked, and a cluster whose trip or category was made before
// the failure uses that one when applied again: nothing is made twice. What
// every apply of the sheet changed adds up in record() for its undo.

#include "api/logbook_records.h"
#include "api/session.h"
#include "features/catalog/state/smart_apply.h"
#include "features/catalog/state/smart_dive_clusters.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class HttpKestrovaneApi;

// How an apply ended for the sheet that asked for it.
enum class SmartApplyEnd {
    NothingSent, // it could not start (no token, busy, nothing to apply)
    Applied, // everything asked for was done
    Failed, // a request failed: error() says why
    Gone, // the sheet closed meanwhile; the requests ran to their end
};

class SmartGroupingState : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Gap, Country, Window };
    static constexpr int kMinGap = 1;
    static constexpr int kMaxGap = 30;

    SmartGroupingState(HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    int gapDays() const { return m_gapDays; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }

    // The clusters of the mode (none in window mode).
    const QList<DiveCluster> &clusters() const { return m_clusters; }
    // Ticked positions, in ticking order.
    const QList<int> &selectedClusters() const { return m_selected; }
    bool isClusterSelected(int position) const { return m_selected.contains(position); }
    void setClusterSelected(int position, bool selected);

    // 1 to 30; a change clears the ticked clusters.
    void setGapDays(int days);

    // What the applies of this sheet changed so far, and how many groups they made or filled.
    const SmartApplyRecord &record() const { return m_record; }
    int appliedCount() const { return m_count; }

signals:
    // The list shown changed: its rows are built again.
    void listChanged();
    // Anything else changed (ticks, busy, error, choices).
    void changed();

protected:
    // What a cluster ticked across applies got so far.
    struct Progress
    {
        std::optional<QString> tripId;
        bool assigned = false;
        std::optional<QString> categoryId;
        QSet<QString> patched;
        bool categoryDone = false;
    };
    // One cluster to make groups of, as planned when the apply starts.
    struct ClusterStep
    {
        QString key;
        QString name;
        QDate firstDay;
        QDate lastDay;
        QStringList diveIds;
        QList<SmartCategoryChange> before; // each dive's category before the apply
        Progress progress;
    };

    void setModeAndClear(Mode mode);
    // The clusters of the mode again, from the sheet's sorted dives.
    virtual void recompute();
    // The ticked clusters in ascending position, as steps.
    QList<ClusterStep> plannedSteps() const;
    // Once an apply has ended: the finished clusters' dives leave the
    // proposals, and the ticks that are left follow their clusters.
    void putAway(const QStringList &diveIds);
    // Starts an apply: false when it cannot (no token, busy).
    bool begin();
    void fail(const std::exception_ptr &failure);

    // Makes a trip of a cluster and files its dives, skipping what an
    // earlier apply did; counts and records it. Runs on when the state goes.
    static QCoro::Task<void> makeTrip(
        QPointer<SmartGroupingState> self, HttpKestrovaneApi *api, QString token, ClusterStep *step);
    static QCoro::Task<void> makeCategory(
        QPointer<SmartGroupingState> self, HttpKestrovaneApi *api, QString token, ClusterStep *step);

    HttpKestrovaneApi &m_api;
    Session m_session;
    QList<DiveListItem> m_dives; // as given
    SmartDiveIndex m_index;
    Mode m_mode = Mode::Gap;
    int m_gapDays = 3;
    QList<DiveCluster> m_clusters;
    QList<int> m_selected;
    bool m_busy = false;
    std::optional<QString> m_error;
    QHash<QString, Progress> m_progress;
    SmartApplyRecord m_record;
    int m_count = 0;
};

class SmartTripState : public SmartGroupingState
{
    Q_OBJECT
public:
    enum class CountryAction { Create, Assign };

    // Of the groups only the diver's own trips are kept, in their order.
    SmartTripState(HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QList<CatalogGroup> groups,
        QObject *parent = nullptr);

    const QList<CatalogGroup> &trips() const { return m_trips; }
    CountryAction countryAction() const { return m_action; }
    const std::optional<QString> &chosenTripId() const { return m_chosenTrip; }
    // The rows of window mode (none in the other modes).
    const QList<SmartWindowRow> &windowRows() const { return m_windowRows; }
    const QStringList &selectedWindowDives() const { return m_selectedDives; }
    bool isWindowDiveSelected(const QString &diveId) const { return m_selectedDives.contains(diveId); }

    // Clears both kinds of ticks, the chosen trip and the error.
    void setMode(Mode mode);
    // Clears the chosen trip and the error.
    void setCountryAction(CountryAction action);
    void chooseTrip(const QString &tripId);
    void setWindowDiveSelected(const QString &diveId, bool selected);

    bool canConfirm() const;
    // The key of the confirm button's text.
    const char *confirmLabelKey() const;
    QCoro::Task<SmartApplyEnd> confirm();

private:
    void recompute() override;

    QList<CatalogGroup> m_trips;
    CountryAction m_action = CountryAction::Create;
    std::optional<QString> m_chosenTrip;
    QList<SmartWindowRow> m_windowRows;
    QStringList m_selectedDives;
};

class SmartDiveGroupState : public SmartGroupingState
{
    Q_OBJECT
public:
    SmartDiveGroupState(HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QObject *parent = nullptr);

    bool createTrip() const { return m_createTrip; }
    bool createCategory() const { return m_createCategory; }
    void setCreateTrip(bool on);
    void setCreateCategory(bool on);
    // Gap or country; clears the ticks and the error.
    void setMode(Mode mode);

    bool canConfirm() const;
    // The question asked before applying.
    QString confirmBody() const;
    // Applies the ticked clusters; the sheet asks first.
    QCoro::Task<SmartApplyEnd> confirm();

private:
    bool m_createTrip = true;
    bool m_createCategory = false;
};
