// Rebuilding the smart trip sheet's proposals in window mode for 5,000 dives
// against 300 trips, as the sheet does on every change of its list: each
// trip's window found in the dives the sheet sorted and dated once when it
// opened, and the rows of every dive in them. The anchor is the least any
// such rebuild from the raw list would do, in the same run on the same dives:
// one sort of the dives by start time. The ratio is to stay at most 3.

#include "api/http_api.h"
#include "features/catalog/state/smart_grouping_state.h"
#include "interleaved_ratio.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

struct Logbook
{
    QList<DiveListItem> dives;
    QList<CatalogGroup> trips;
};

// Fifteen years of diving: 300 trips of four to ten days, a fifth of the
// dives filed into them and the rest in none, in the server's order, which is
// not the time order.
Logbook makeLogbook()
{
    std::mt19937 random(113);
    Logbook book;
    const QDate first(2010, 1, 1);
    for (int t = 0; t < 300; ++t) {
        CatalogGroup trip;
        trip.id = QStringLiteral("t%1").arg(t);
        trip.kind = QStringLiteral("trip");
        trip.name = QStringLiteral("Trip %1").arg(t);
        trip.startedOn = first.addDays(qint64(random() % 5400));
        trip.endedOn = trip.startedOn->addDays(qint64(3 + random() % 7));
        book.trips.append(trip);
    }
    const QDateTime start(first.startOfDay(QTimeZone::utc()));
    for (int i = 0; i < 5000; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("d%1").arg(i);
        dive.startedAt = start.addSecs(qint64(random() % (5500LL * 86400)));
        dive.number = i + 1;
        dive.siteName = QStringLiteral("Site %1").arg(random() % 300);
        dive.siteCountryCode = QStringLiteral("NL");
        if (i % 5 == 0)
            dive.tripId = book.trips[i % 300].id;
        book.dives.append(dive);
    }
    std::shuffle(book.dives.begin(), book.dives.end(), random);
    return book;
}

void BM_SmartTripWindowRebuild5000Dives300Trips(benchmark::State &state)
{
    UiCopy::bind(QStringLiteral("en"));
    const Logbook book = makeLogbook();
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    SmartTripState sheet(api, Session{}, book.dives, book.trips);
    sheet.setMode(SmartGroupingState::Mode::Window);
    state.counters["rows"] = double(sheet.windowRows().size());

    // A change of the gap is a change of the list: the window rows are made again.
    int gap = 3;
    const auto work = [&] {
        gap = gap == 3 ? 4 : 3;
        sheet.setGapDays(gap);
        benchmark::DoNotOptimize(sheet.windowRows().size());
    };
    const auto anchor = [&] {
        QList<DiveListItem> sorted = book.dives;
        std::sort(sorted.begin(), sorted.end(),
            [](const DiveListItem &a, const DiveListItem &b) { return a.startedAt < b.startedAt; });
        benchmark::DoNotOptimize(sorted.size());
    };
    bench::measureAgainstAnchor(state, 1, anchor, work);
}
BENCHMARK(BM_SmartTripWindowRebuild5000Dives300Trips)->Unit(benchmark::kMicrosecond);

} // namespace
