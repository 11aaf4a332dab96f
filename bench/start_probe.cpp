// A helper of bench/app_start_bench.cpp: writes the sign-in of
// KESTROVANE_PROBE_SNAPSHOT into the credential store the application reads at
// start (the Secret Service of the session), and exits with 0 once it is
// stored. Not timed.

#include "auth/session_store.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>

namespace {

QCoro::Task<void> seed(std::shared_ptr<SessionStore> store, Session session)
{
    try {
        co_await store->save(std::move(session));
        QCoreApplication::exit(0);
    } catch (...) {
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const std::optional<Session> stored = sessionFromSnapshot(qgetenv("KESTROVANE_PROBE_SNAPSHOT"));
    if (!stored)
        return 2;
    const std::shared_ptr<SessionStore> store = createPersistentSessionStore();
    QTimer::singleShot(0, [store, session = *stored] { seed(store, session); });
    return application.exec();
}
