// The account's answers and the stored sign-in snapshot: readers give a
// record or throw, and a snapshot read back from what it writes is the same.

#include "api/account_records.h"
#include "api/auth_records.h"
#include "api/client_update.h"
#include "api/json.h"
#include "api/logbook_settings.h"
#include "api/session.h"
#include "auth/session_store.h"
#include "fuzz_support.h"

namespace bj = boost::json;

namespace {

template <typename Read> void tryRead(Read read)
{
    try {
        read();
    } catch (const std::exception &) {
        // An unreadable answer fails the call: that is the expected outcome.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = fuzz::bytes(data, size);
    if (const std::optional<Session> session = sessionFromSnapshot(answer)) {
        const std::optional<Session> again = sessionFromSnapshot(sessionSnapshotJson(*session));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(sessionSnapshotJson(*again) == sessionSnapshotJson(*session));
    }
    bj::value value;
    try {
        value = json::parse(answer);
    } catch (const std::exception &) {
        return 0;
    }
    tryRead([&] { AuthChallenge::fromJson(value); });
    if (!value.is_object())
        return 0;
    const bj::object &object = value.get_object();
    tryRead([&] { sessionFromUser(object, QStringLiteral("access"), QStringLiteral("refresh")); });
    tryRead([&] { storageFromUser(object); });
    tryRead([&] { StorageQuota::fromJson(object); });
    tryRead([&] { ProfileMe::fromJson(object); });
    tryRead([&] { EmailChange::fromJson(object, QStringLiteral("new@example.org")); });
    tryRead([&] { AuthMethods::fromJson(object); });
    tryRead([&] { MfaSetup::fromJson(object); });
    tryRead([&] { OidcStart::fromJson(object); });
    tryRead([&] { OidcPending::fromJson(object); });
    tryRead([&] { ClientUpdateInfo::fromJson(object); });
    tryRead([&] { LogbookSettings::fromJson(object); });
    return 0;
}
