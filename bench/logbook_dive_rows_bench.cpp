// Building the content of the 20 dive rows of one screen (texts, badge with
// its count, buddies, heart, marks, actions) in a 5,000-dive logbook with
// 400 trips and categories and 500 buddies, against the same 20 rows in a
// 50-dive logbook, in the same run. The look-ups the rows share are made once
// per data version, as the page does, so no row's work may grow with the
// logbook: the ratio is to stay at most 2.

#include "api/logbook_records.h"
#include "features/logbook/state/logbook_dive_rows.h"
#include "features/logbook/state/logbook_grouping.h"
#include "interleaved_ratio.h"
#include "l10n/ui_copy.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Logbook
{
    QList<DiveListItem> dives;
    QList<CatalogGroup> catalog;
    QList<BuddyFiche> buddies;
};

Logbook makeLogbook(int diveCount)
{
    std::mt19937 random(30);
    Logbook book;
    for (int g = 0; g < 400; ++g) {
        CatalogGroup group;
        group.id = QStringLiteral("g%1").arg(g);
        group.kind = g % 2 ? QStringLiteral("trip") : QStringLiteral("category");
        group.name = (g % 2 ? QStringLiteral("Trip %1") : QStringLiteral("Category %1")).arg(g);
        book.catalog.append(group);
    }
    for (int b = 0; b < 500; ++b) {
        BuddyFiche fiche;
        fiche.id = QStringLiteral("b%1").arg(b);
        fiche.name = QStringLiteral("Buddy %1").arg(b);
        book.buddies.append(fiche);
    }
    const QDateTime start(QDate(2012, 1, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < diveCount; ++i) {
        DiveListItem dive;
        dive.id = QStringLiteral("d%1").arg(i);
        dive.startedAt = start.addSecs(qint64(i) * 20000);
        dive.number = i + 1;
        dive.durationS = 1800 + qint64(random() % 2400);
        dive.maxDepthM = 10 + double(random() % 300) / 10;
        dive.sacMlMin = 12000 + qint64(random() % 8000);
        dive.siteName = QStringLiteral("Site %1").arg(random() % 300);
        dive.siteLatitude = 20.0;
        dive.siteLongitude = 30.0;
        const int group = (i / 12) % 400;
        if (group % 2)
            dive.tripId = book.catalog[group].id;
        dive.categoryId = book.catalog[(group / 2) * 2].id;
        for (int b = 0; b < 5; ++b)
            dive.buddyIds.append(QStringLiteral("b%1").arg(random() % 600)); // some without a card
        dive.buddyNames = {QStringLiteral("Ann"), QStringLiteral("Bo")};
        dive.heartCount = i % 4;
        dive.confirmedRoles = {QStringLiteral("buddy")};
        book.dives.append(dive);
    }
    return book;
}

void BM_DiveRowsOfOneScreen5000Against50(benchmark::State &state)
{
    UiCopy::bind(QStringLiteral("en"));
    const Logbook large = makeLogbook(5000);
    const Logbook small = makeLogbook(50);
    // Made once per data version by the page.
    const CatalogNames largeNames(large.catalog);
    const CatalogNames smallNames(small.catalog);
    const DiveRowIndex largeIndex(large.dives, large.buddies);
    const DiveRowIndex smallIndex(small.dives, small.buddies);
    const DiveRowInputs inputs{
        .runningSeconds = 36000, .intervalMinutes = 75, .printLogbook = true, .diveValidation = true};

    const auto screen = [&inputs](const Logbook &book, const CatalogNames &names, const DiveRowIndex &index) {
        // The 20 rows in sight, in the middle of the list.
        const qsizetype first = book.dives.size() / 2 - 10;
        for (qsizetype i = first; i < first + 20; ++i) {
            const DiveRowContent row = dive_rows::content(book.dives[i], inputs, names, index);
            benchmark::DoNotOptimize(row.actions.size());
        }
    };
    const auto anchor = [&] { screen(small, smallNames, smallIndex); };
    const auto work = [&] { screen(large, largeNames, largeIndex); };
    bench::measureAgainstAnchor(state, 20, anchor, work);
}
BENCHMARK(BM_DiveRowsOfOneScreen5000Against50)->Unit(benchmark::kMicrosecond);

} // namespace
