// A keystroke in the logbook's dive search: the visible list of 5,000 dives
// in 400 trips and categories, for a query that names a trip, a country and
// words. The anchor does the bare work of the same list on the same dives in
// the same run: one sort of the dives by start plus one contains-scan of
// their words made beforehand, in interleaved rounds. The counter ratio is
// the one to read (at most 3 is the aim).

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

Logbook makeLogbook()
{
    std::mt19937 random(20);
    const QStringList countries{QStringLiteral("EG"), QStringLiteral("NL"), QStringLiteral("BQ"), QStringLiteral("ID"),
        QStringLiteral("MT"), QStringLiteral("PH"), QStringLiteral("MX")};
    const QStringList sites{QStringLiteral("Blue Hole"), QStringLiteral("Zeelandbrug"), QStringLiteral("Salt Pier"),
        QStringLiteral("Cape Kri"), QStringLiteral("Um El Faroud"), QStringLiteral("Apo Reef"),
        QStringLiteral("Dos Ojos")};
    Logbook book;
    for (int g = 0; g < 400; ++g) {
        CatalogGroup group;
        group.id = QStringLiteral("g%1").arg(g);
        group.kind = g % 2 ? QStringLiteral("trip") : QStringLiteral("category");
        group.name
            = (g % 2 ? QStringLiteral("Trip %1 ") : QStringLiteral("Category %1 ")).arg(g) + sites[g % sites.size()];
        book.catalog.append(group);
    }
    const QDateTime start(QDate(2015, 1, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < 5000; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("d%1").arg(i);
        dive.startedAt = start.addSecs(qint64(random() % (10 * 365 * 86400)));
        dive.number = i + 1;
        const int site = int(random() % quint32(sites.size()));
        dive.siteName = sites[site];
        dive.siteCountryCode = countries[site];
        dive.maxDepthM = 5 + double(random() % 350) / 10.0;
        dive.durationS = 1800 + qint64(random() % 2400);
        dive.notes = i % 5 ? QString() : QStringLiteral("Turtles and a school of jacks");
        const int group = int(random() % 400);
        if (group % 2)
            dive.tripId = book.catalog[group].id;
        else
            dive.categoryId = book.catalog[group].id;
        book.dives.append(dive);
    }
    return book;
}

void BM_LogbookSearchKeystroke5000Dives(benchmark::State &state)
{
    UiCopy::bind(QStringLiteral("en"));
    const Logbook book = makeLogbook();
    LogbookSearch search;
    search.setData(book.dives, book.catalog, {});
    // The words the anchor scans, made once as the search makes its own.
    QStringList words;
    for (const DiveListItem &dive : book.dives)
        words.append(search.searchWords(dive));
    const QString query = QStringLiteral("egy");

    const auto ours = [&] { benchmark::DoNotOptimize(search.visible(query, true)); };
    const auto anchor = [&] {
        QList<qsizetype> order(book.dives.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
            [&](qsizetype a, qsizetype b) { return book.dives[a].startedAt > book.dives[b].startedAt; });
        QList<DiveListItem> out;
        for (const qsizetype i : order) {
            if (words[i].contains(query))
                out.append(book.dives[i]);
        }
        benchmark::DoNotOptimize(out);
    };
    ours(); // the words are made once per data version, before timing
    bench::measureAgainstAnchor(state, 5, anchor, ours);
}
BENCHMARK(BM_LogbookSearchKeystroke5000Dives)->Unit(benchmark::kMicrosecond);

} // namespace
