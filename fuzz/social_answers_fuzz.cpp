// The answers of the buddy, share, chat, join-code and notice calls and of the
// personal file and its shares: every reader gives a record or throws, the
// failure texts are made from any body, and join tokens are found in any text
// without a crash.

#include "api/buddy_records.h"
#include "api/failures.h"
#include "api/join_calls.h"
#include "api/join_codes.h"
#include "api/json.h"
#include "api/logbook_records.h"
#include "api/logbook_row_records.h"
#include "api/notice_records.h"
#include "api/personal_records.h"
#include "api/social_calls.h"
#include "fuzz_support.h"

#include <QUrl>

#include <cmath>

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

void readNotice(const bj::object &object)
{
    const AppNotification notice = AppNotification::fromJson(object);
    // The getters never fail, whatever the payload holds.
    for (const auto &text : {notice.peerName(), notice.peerUserId(), notice.avatarMediaId(), notice.disclosureId(),
             notice.tripName(), notice.tripId(), notice.diveId(), notice.linkId(), notice.groupId(),
             notice.memberUserId(), notice.validationId(), notice.adoptId()})
        FUZZ_CHECK(!text || !text->isEmpty());
    (void)(notice.isDiveShare() || notice.isDiveHeart() || notice.isDiveAdopt() || notice.isDiveValidation()
        || notice.isTripShare() || notice.isGroupJoinRequest() || notice.isGroupInvite());
}

// A list answer of the personal file: a list of objects only, or unreadable.
template <typename Record> void readPersonalList(const bj::value &value)
{
    for (const bj::object *item : json::strictObjectList(value, "list"))
        (void)Record::fromJson(*item);
}

void readPersonalDetails(const bj::object &object)
{
    const PersonalDetails details = PersonalDetails::fromJson(object);
    // A body measure is a finite number or none, whatever the answer holds.
    FUZZ_CHECK(!details.heightCm || std::isfinite(*details.heightCm));
    FUZZ_CHECK(!details.weightKg || std::isfinite(*details.weightKg));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = fuzz::bytes(data, size);
    const QString text = fuzz::text(data, size);
    const QString token = extractJoinToken(text);
    // Cut at the first "?" and "#"; one trailing "/" goes after the trim, so
    // "abc /" leaves "abc " (the join code's own rule).
    FUZZ_CHECK(!token.contains(u'?') && !token.contains(u'#'));
    (void)joinTokenFromUri(QUrl(text));
    for (const int status : {403, 404, 409, 500}) {
        (void)groupErrorText(status, answer, QStringLiteral("fallback"));
        (void)buddyLinkActionError(status, answer, QStringLiteral("fallback"));
        (void)joinMintError(status, answer);
    }
    bj::value value;
    try {
        value = json::parse(answer);
    } catch (const std::exception &) {
        return 0;
    }
    (void)notificationPayload(&value);
    tryRead([&] { readPersonalList<CertificationItem>(value); });
    tryRead([&] { readPersonalList<InsuranceItem>(value); });
    tryRead([&] { readPersonalList<EmergencyItem>(value); });
    tryRead([&] { readPersonalList<PersonalDisclosure>(value); });
    tryRead([&] { (void)professionalCredentialsFromAnswer(answer); });
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list) {
            if (const bj::object *item = element.if_object()) {
                tryRead([&] { BuddyLinkItem::fromJson(*item); });
                tryRead([&] { ChatSummary::fromJson(*item); });
                tryRead([&] { ChatMessage::fromJson(*item); });
                tryRead([&] { readNotice(*item); });
            }
        }
    }
    if (!value.is_object())
        return 0;
    const bj::object &object = value.get_object();
    tryRead([&] { BuddyFiche::fromJson(object); });
    tryRead([&] { BuddyLinkItem::fromJson(object); });
    tryRead([&] { ShareBuddyGroup::fromJson(object); });
    tryRead([&] { ShareDiveRef::fromJson(object); });
    tryRead([&] { ShareSiteRef::fromJson(object); });
    tryRead([&] { ChatSummary::fromJson(object); });
    tryRead([&] { ChatMessage::fromJson(object); });
    tryRead([&] { JoinMint::fromJson(object); });
    tryRead([&] { readNotice(object); });
    tryRead([&] { readPersonalDetails(object); });
    tryRead([&] { (void)MedicalDetails::fromJson(object); });
    tryRead([&] { (void)CertificationItem::fromJson(object); });
    tryRead([&] { (void)PersonalDisclosure::fromJson(object); });
    tryRead([&] {
        for (const bj::object *item : json::objectList(object, "items")) {
            tryRead([&] { BuddyFiche::fromJson(*item); });
            tryRead([&] { ShareBuddyGroup::fromJson(*item); });
        }
    });
    return 0;
}
