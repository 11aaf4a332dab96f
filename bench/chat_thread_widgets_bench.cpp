// Opening a chat thread of 5,000 messages (a few with painted creatures) to
// its first painted frame, then one page of scrolling and its frame, against
// a plain QListView showing the same 5,000 bodies as wrapped plain text, in
// one run (the "ratio" counter; it should stay within 2). The thread is
// loaded once from the local API server in this process; what is measured
// is the thread list the sheet shows: its rows, measured and painted.

#include "api/http_api.h"
#include "api/media_bytes_cache.h"
#include "await_task.h"
#include "features/chat/chat_thread_view.h"
#include "features/chat/state/chat_sheet_state.h"
#include "interleaved_ratio.h"
#include "local_api_server.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>

namespace {

constexpr int kMessages = 5000;

class BenchApi : public HttpKestrovaneApi
{
public:
    using HttpKestrovaneApi::HttpKestrovaneApi;
    using HttpKestrovaneApi::sessionFromBody;
};

QCoro::Task<int> loaded(ChatSheetState &state)
{
    co_await state.load();
    co_return int(state.messages().size());
}

struct Fixture
{
    Fixture()
    {
        localapi::Options options;
        options.quiet = true;
        server = std::make_unique<localapi::Server>(options);
        server->start();
        const std::string me = server->createUser("bench@example.test", "bench password");
        const std::string peer = server->createUser("peer@example.test", "bench password");
        server->exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES "
                     "('L1', '"
            + peer + "', '" + me + "', 'bench@example.test', 'accepted', 1)");
        static const char *const lines[] = {"Are you still up for the reef dive on Saturday?",
            "Early start, 7:30 at the harbour.", "Saw a :manta: on the morning dive, unreal!",
            "The boat is confirmed, twelve divers on board and the forecast says flat water all morning, so we "
            "should get the outer wall.",
            "ok", "Bring the spare torch :murene: lives under the ledge"};
        std::string insert = "INSERT INTO chat_messages(id, link_id, sender_id, body, created_at) VALUES ";
        for (int i = 0; i < kMessages; ++i) {
            const std::string body = lines[i % 6];
            bodies.append(QString::fromStdString(body));
            insert += std::string(i ? ", " : "") + "('m" + std::to_string(i) + "', 'L1', '" + (i % 3 ? peer : me)
                + "', '" + body + "', " + std::to_string(1'700'000'000 + i * 60) + ")";
        }
        server->exec(insert);
        api.setBaseUrl(QString::fromStdString(server->baseUrl()));
        Session session = api.sessionFromBody(QByteArray::fromStdString(server->signInAnswer("bench@example.test")));
        state = std::make_unique<ChatSheetState>(api, session,
            ChatPeer{QStringLiteral("L1"), QString::fromStdString(peer), std::nullopt}, QStringLiteral("Peer"));
        count = bench::await(loaded(*state));
    }

    ~Fixture() { server->stop(); }

    std::unique_ptr<localapi::Server> server;
    QTemporaryDir dir;
    OfflineEngine offline;
    MediaBytesCache cache{dir.filePath(QStringLiteral("media"))};
    BenchApi api{offline, &cache};
    std::unique_ptr<ChatSheetState> state;
    QStringList bodies;
    int count = 0;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// Shows the list, paints its first frame, scrolls one page and paints again.
void openAndScroll(QListView &view)
{
    view.resize(520, 640);
    view.show();
    QPixmap frame(view.size());
    view.render(&frame);
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
    view.render(&frame);
}

} // namespace

static void BM_ChatThreadOpenAndScrollAgainstPlainList(benchmark::State &state)
{
    Fixture &f = fixture();
    bench::measureAgainstAnchor(
        state, 1,
        [&] {
            QStringListModel model(f.bodies);
            QListView plain;
            plain.setWordWrap(true);
            plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            plain.setModel(&model);
            openAndScroll(plain);
        },
        [&] {
            ChatThreadView thread(*f.state);
            openAndScroll(thread);
        });
    state.counters["messages"] = f.count;
}
BENCHMARK(BM_ChatThreadOpenAndScrollAgainstPlainList)->Unit(benchmark::kMillisecond)->Iterations(6);
