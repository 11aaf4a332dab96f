// The offline state file and its journal: whatever is on disk, loading never fails unsafely,
// and what is written back loads whole and equal to what was read.

#include "api/json.h"
#include "fuzz_support.h"
#include "offline/file_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace bj = boost::json;

namespace {

// Everything a store holds, in one comparable text.
QByteArray contentOf(const FileOfflineStore &store)
{
    bj::array dives, sites, outbox;
    for (const DiveListItem &dive : store.dives())
        dives.emplace_back(dive.toJson());
    for (const bj::object &site : store.sites())
        sites.emplace_back(site);
    for (const auto &op : store.outbox())
        outbox.emplace_back(op->toJson());
    return json::serialize(bj::array{std::move(dives), std::move(sites), std::move(outbox)});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/account");
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    // An input that starts with "J" is the journal's records, after a state
    // file of its own and a header that names it; any other is a state file.
    const bool journal = size > 0 && data[0] == 'J';
    {
        const QByteArray state
            = journal ? QByteArray("{\"dives\": [], \"sites\": [], \"outbox\": []}\n") : fuzz::bytes(data, size);
        QFile file(root + QStringLiteral("/state.json"));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(state);
        if (journal) {
            QFile records(root + QStringLiteral("/state.journal"));
            FUZZ_CHECK(records.open(QIODevice::WriteOnly));
            records.write(R"({"kestrovane_journal":1,"state_sha1":")"
                + QCryptographicHash::hash(state, QCryptographicHash::Sha1).toHex() + "\"}\n");
            records.write(fuzz::bytes(data + 1, size - 1));
        }
    }

    QByteArray first;
    {
        FileOfflineStore store(root);
        store.loadNow();
        // Written back whole, also when nothing was damaged.
        fuzz::finish(store.replaceSites(store.sites()));
        first = contentOf(store);
    }
    FileOfflineStore again(root);
    again.loadNow();
    FUZZ_CHECK(again.setAsidePath().isEmpty()); // the rewritten file parses whole
    FUZZ_CHECK(contentOf(again) == first);
    return 0;
}
