// Rebuilding the logbook's dives tab for 5,000 dives in 400 trips and
// categories: the visible list (no query, newest first), its runs, the
// surface intervals and the running totals, all made from scratch. The anchor
// does the bare work every rebuild needs at least once, in the same run on
// the same dives: one sort of the dives by start time. The ratio is to stay
// at most 3.

#include "features/logbook/state/logbook_grouping.h"
#include "features/logbook/state/logbook_search.h"
#include "interleaved_ratio.h"
#include "l10n/ui_copy.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

struct Logbook
{
    QList<DiveListItem> dives;
    QList<CatalogGroup> catalog;
};

// Dives in trips of a week or so (runs of consecutive dives), between them
// dives in categories and a few in none, some trips out of the statistics.
Logbook makeLogbook()
{
    std::mt19937 random(21);
    Logbook book;
    for (int g = 0; g < 400; ++g) {
        CatalogGroup group;
        group.id = QStringLiteral("g%1").arg(g);
        group.kind = g % 2 ? QStringLiteral("trip") : QStringLiteral("category");
        group.name = (g % 2 ? QStringLiteral("Trip %1") : QStringLiteral("Category %1")).arg(g);
        group.calcStats = g % 17 != 0;
        book.catalog.append(group);
    }
    const QDateTime start(QDate(2012, 1, 1), QTime(9, 0), QTimeZone::utc());
    qint64 at = 0;
    for (int i = 0; i < 5000; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("d%1").arg(i);
        at += 3600 + qint64(random() % (i % 12 ? 6 * 3600 : 20 * 86400));
        dive.startedAt = start.addSecs(at);
        dive.number = i + 1;
        dive.durationS = 1800 + qint64(random() % 2400);
        dive.siteName = QStringLiteral("Site %1").arg(random() % 300);
        const int group = (i / 12) % 400;
        if (group % 2)
            dive.tripId = book.catalog[group].id;
        else if (i % 7)
            dive.categoryId = book.catalog[group].id;
        if (i % 5 == 0)
            dive.categoryId = book.catalog[(group + 2) % 400 / 2 * 2].id;
        book.dives.append(dive);
    }
    // The server's order is not the time order.
    std::shuffle(book.dives.begin(), book.dives.end(), random);
    return book;
}

void BM_LogbookDivesTabRebuild5000Dives(benchmark::State &state)
{
    UiCopy::bind(QStringLiteral("en"));
    const Logbook book = makeLogbook();
    LogbookSearch search;
    search.setData(book.dives, book.catalog, {});
    benchmark::DoNotOptimize(search.visible(QString(), true)); // the search's words are made per data version

    const auto work = [&] {
        const QList<DiveListItem> visible = search.visible(QString(), true);
        const CatalogNames names(book.catalog);
        const QList<qsizetype> chronological = logbook_grouping::divesChronological(book.dives);
        QHash<QString, int> intervals = logbook_grouping::surfaceIntervals(book.dives, chronological);
        QHash<QString, qint64> totals = logbook_grouping::runningDurations(
            book.dives, chronological, logbook_grouping::statsExcludedGroups(book.catalog));
        LogbookDivesInput input;
        input.sourceDives = &book.dives;
        input.visible = &visible;
        const LogbookDivesContent content = buildDivesContent(input, names, std::move(intervals), std::move(totals));
        benchmark::DoNotOptimize(content.rows.size());
    };
    const auto anchor = [&] {
        QList<DiveListItem> sorted = book.dives;
        std::sort(sorted.begin(), sorted.end(),
            [](const DiveListItem &a, const DiveListItem &b) { return a.startedAt < b.startedAt; });
        benchmark::DoNotOptimize(sorted.size());
    };
    bench::measureAgainstAnchor(state, 1, anchor, work);
}
BENCHMARK(BM_LogbookDivesTabRebuild5000Dives)->Unit(benchmark::kMicrosecond);

} // namespace
