// The person fields' suggestions per keystroke for an address book of 2,000
// entries and 500 accepted links: the whole call the editor makes on every
// keystroke (buddyPickerHits, nothing prepared beforehand), beside its
// anchor, a plain case-insensitive contains filter over the same 2,000 names
// in the same run. The queries match few names, so both walk the whole book;
// two of them reach the link-only rows, which need every entry's claim. The
// aim is a ratio of at most 3.

#include "api/buddy_records.h"
#include "api/logbook_records.h"
#include "features/dive_edit/state/buddy_hits.h"
#include "interleaved_ratio.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Book
{
    QList<BuddyFiche> fiches;
    QList<BuddyLinkItem> links;
    QStringList names;

    Book()
    {
        std::mt19937 random(35);
        static const char *const first[] = {"Anna", "Bram", "Chloé", "Daan", "Eva", "Finn", "Gijs", "Hanna", "Ilse",
            "Joris", "Karim", "Lotte", "Mara", "Noor", "Olaf", "Pieter"};
        static const char *const last[] = {"de Vries", "Jansen", "Bakker", "Visser", "Smit", "Meijer", "Mulder", "Bos",
            "Vos", "Peters", "Hendriks", "Dekker", "Haddad", "Lindqvist", "Reyes", "Martín"};
        for (int i = 0; i < 2000; ++i) {
            BuddyFiche fiche;
            fiche.id = QStringLiteral("fiche-%1").arg(i);
            fiche.name = QString::fromUtf8(first[random() % 16]) + u' ' + QString::fromUtf8(last[random() % 16])
                + QStringLiteral(" %1").arg(i);
            fiche.email = QStringLiteral("person%1@example.com").arg(i);
            fiche.city = QStringLiteral("Zierikzee");
            if (i % 10 == 0)
                fiche.linkedUserId = QStringLiteral("user-%1").arg(i);
            names << fiche.name;
            fiches << fiche;
        }
        for (int i = 0; i < 500; ++i) {
            BuddyLinkItem link;
            link.id = QStringLiteral("link-%1").arg(i);
            link.status = QStringLiteral("accepted");
            link.peerUserId = QStringLiteral("user-%1").arg(i * 4);
            // Every fourth link carries an entry's name, so the name step claims it.
            link.peerDisplayName = i % 4 == 0 ? fiches.at(i * 4).name : QStringLiteral("Peer %1").arg(i);
            link.peerEmailMasked = QStringLiteral("p***@example.com");
            links << link;
        }
    }
};

const Book &book()
{
    static const Book b;
    return b;
}

const QStringList &queries()
{
    static const QStringList q = {QStringLiteral(" 1999"), QStringLiteral("MARTÍN 7"), QStringLiteral("zz"),
        QStringLiteral("peer 49"), QStringLiteral("noor de")};
    return q;
}

qsizetype plainFilter(const QStringList &names, const QString &query)
{
    const QString q = query.trimmed();
    qsizetype count = 0;
    for (const QString &name : names) {
        if (name.contains(q, Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

// The queries in turn (range -1), or only the one at range(0), so the dearest
// query shows beside the mix.
void BM_BuddyPickerHitsWholeCall(benchmark::State &state)
{
    const Book &b = book();
    const QString label = QStringLiteral("Linked");
    const qsizetype only = state.range(0);
    const auto next
        = [only](int &turn) -> const QString & { return queries().at(only >= 0 ? only : turn++ % queries().size()); };
    if (only >= 0)
        state.SetLabel(queries().at(only).toStdString());
    int turn = 0;
    int anchorTurn = 0;
    bench::measureAgainstAnchor(
        state, 20, [&] { benchmark::DoNotOptimize(plainFilter(b.names, next(anchorTurn))); },
        [&] { benchmark::DoNotOptimize(buddyPickerHits(b.links, b.fiches, label, next(turn))); });
}
BENCHMARK(BM_BuddyPickerHitsWholeCall)->DenseRange(-1, 4)->Unit(benchmark::kMicrosecond);

} // namespace
