// Working out a trip dossier's derived values after a load: a trip of 300
// moments (dives and moments above water) over 60 days, among the 5,000 dives
// the logbook loaded (indexed by id once, when the page opens). The anchor does the least work any dossier needs, in
// the same run on the same moments: one pass that files each moment into its
// local calendar day. The ratio is to stay at most 2.

#include "features/catalog/state/trip_dossier_values.h"
#include "interleaved_ratio.h"

#include <benchmark/benchmark.h>

#include <QMap>

#include <random>

namespace {

constexpr int kDives = 5000;
constexpr int kMoments = 300;
constexpr int kDays = 60;

struct Trip
{
    CatalogGroup trip;
    QList<DiveListItem> dives;
    QList<TripMoment> moments;
};

Trip makeTrip()
{
    std::mt19937 random(75);
    Trip t;
    t.trip.id = QStringLiteral("0190f6c2-7d1a-7c3e-9a55-100000000001");
    t.trip.kind = QStringLiteral("trip");
    t.trip.name = QStringLiteral("Two months in the Red Sea");
    t.trip.startedOn = QDate(2023, 3, 1);
    t.trip.endedOn = QDate(2023, 4, 29);
    const QDateTime first(QDate(2015, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < kDives; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("0190c3a2-7d1a-7c3e-9a55-%1").arg(100000000000LL + i);
        dive.startedAt = first.addSecs(qint64(i) * 15 * 3600);
        dive.siteId = QStringLiteral("site-%1").arg(random() % 400);
        dive.siteName = QStringLiteral("Site %1").arg(random() % 400);
        if (i % 17 == 0)
            dive.tripId = t.trip.id;
        t.dives.append(dive);
    }
    const QDateTime tripStart(QDate(2023, 3, 1), QTime(7, 0), Qt::UTC);
    for (int i = 0; i < kMoments; ++i) {
        TripMoment moment;
        moment.id = QStringLiteral("0191a0a0-7d1a-7c3e-9a55-%1").arg(100000000000LL + i);
        moment.occurredAt = tripStart.addSecs(qint64(i % kDays) * 86400 + qint64(random() % 14) * 3600);
        moment.latitude = 27.0 + double(random() % 1000) / 1000;
        moment.longitude = 33.5 + double(random() % 1000) / 1000;
        moment.place = QStringLiteral("Reef %1").arg(i % 40);
        if (i % 3 == 0) {
            moment.kind = QStringLiteral("surface");
        } else {
            moment.kind = QStringLiteral("dive");
            // Most dives are among the loaded ones, some are not (a buddy's).
            moment.diveId = i % 10 == 1 ? QStringLiteral("elsewhere-%1").arg(i) : t.dives[(i * 13) % kDives].id;
        }
        t.moments.append(moment);
    }
    return t;
}

void BM_TripDossierValues300Moments(benchmark::State &state)
{
    static const Trip t = makeTrip();
    // The page indexes its dives once, when it opens; a load reuses it.
    static const TripDiveIndex index = tripDiveIndex(t.dives);
    const TripDossierValues check = tripDossierValues(t.trip, t.dives, index, t.moments);
    if (check.journalDays.size() != kDays || check.members.size() != kMoments - kMoments / 3) {
        state.SkipWithError("the trip is not what the benchmark set up");
        return;
    }
    const auto anchor = [] {
        QMap<QDate, QList<qsizetype>> days;
        for (qsizetype i = 0; i < t.moments.size(); ++i)
            days[t.moments[i].occurredAt.toLocalTime().date()].append(i);
        benchmark::DoNotOptimize(days.size());
    };
    const auto work = [] {
        const TripDossierValues values = tripDossierValues(t.trip, t.dives, index, t.moments);
        benchmark::DoNotOptimize(values.dayCount + values.siteCount);
    };
    bench::measureAgainstAnchor(state, 1, anchor, work);
    state.counters["dives"] = kDives;
    state.counters["moments"] = kMoments;
}
BENCHMARK(BM_TripDossierValues300Moments)->Unit(benchmark::kMicrosecond);

} // namespace
