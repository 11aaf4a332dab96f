// The sign-off words: role names, status lines, countdowns, masked addresses
// and tokens out of pasted codes and links.

#include "features/dive_edit/state/validation_copy.h"

#include "api/dive_detail.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

using std::chrono::microseconds;
using std::chrono::seconds;

// Checks the pure text helpers behind dive sign-off by calling them with fixed inputs and
// comparing whole English strings, so any change of wording, spacing or punctuation fails here.
// The status, token and bad-address cases run through loops that name the failing case. The
// countdown helpers get their durations or instants as arguments, so no clock is read. The last
// test covers the choice of whom to ask next, from the saved party, the linked ids and the
// members' current statuses. The tests share only the bound copy language.
class ValidationCopyTest : public ::testing::Test
{
protected:
    // The expected strings are English, so the language is bound before each test body runs.
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
};

TEST_F(ValidationCopyTest, StatusLinesByRoleStatusAndCredentials)
{
    // A missing value, as opposed to the blank strings some rows use. Both must leave that part
    // out of the credentials, with no stray separator behind.
    const std::optional<QString> none;
    const struct
    {
        std::optional<QString> agency;
        std::optional<QString> memberId;
        QString name;
        // Matched exactly, including case: the row with "Divemaster" gets neither a role word nor
        // credentials, although agency and member id are both set.
        QString role;
        QString status;
        QString line;
    } cases[] = {
        {QStringLiteral(" PADI "), QStringLiteral(" 4711 "), QStringLiteral(" Karim "), QStringLiteral("divemaster"),
            QStringLiteral("confirmed"), QStringLiteral("Confirmed by divemaster Karim · PADI 4711")},
        // A blank name reads "buddy".
        {none, none, QStringLiteral("   "), QStringLiteral("buddy"), QStringLiteral("requested"),
            QStringLiteral("Requested — waiting for buddy")},
        // Either of agency or member id is enough for the credentials.
        {QStringLiteral("SSI"), QStringLiteral("  "), QStringLiteral("Pieter"), QStringLiteral("instructor"),
            QStringLiteral("confirmed"), QStringLiteral("Confirmed by instructor Pieter · SSI")},
        {none, QStringLiteral("77125"), QStringLiteral("Pieter"), QStringLiteral("instructor"),
            QStringLiteral("confirmed_guest"), QStringLiteral("Confirmed via email/QR · instructor Pieter · 77125")},
        {none, none, QStringLiteral("Pieter"), QStringLiteral("divemaster"), QStringLiteral("confirmed"),
            QStringLiteral("Confirmed by divemaster Pieter")},
        {QStringLiteral(" "), none, QStringLiteral("Pieter"), QStringLiteral("divemaster"),
            QStringLiteral("confirmed_guest"), QStringLiteral("Confirmed via email/QR · divemaster Pieter")},
        // A buddy never shows credentials.
        {QStringLiteral("PADI"), QStringLiteral("4711"), QStringLiteral("Mara"), QStringLiteral("buddy"),
            QStringLiteral("confirmed"), QStringLiteral("Confirmed by buddy Mara")},
        {QStringLiteral("PADI"), QStringLiteral("4711"), QStringLiteral("Mara"), QStringLiteral("Divemaster"),
            QStringLiteral("confirmed_guest"), QStringLiteral("Confirmed via email/QR · Mara")},
        {none, none, QStringLiteral("Mara"), QStringLiteral("buddy"), QStringLiteral("expired"),
            QStringLiteral("Link expired")},
        {none, none, QStringLiteral("Mara"), QStringLiteral("buddy"), QStringLiteral("declined"),
            QStringLiteral("Declined")},
        {none, none, QStringLiteral("Mara"), QStringLiteral("buddy"), QStringLiteral("revoked"),
            QStringLiteral("Revoked")},
        {none, none, QStringLiteral("Mara"), QStringLiteral("buddy"), QStringLiteral("superseded"),
            QStringLiteral("No longer valid (dive changed)")},
        {none, none, QStringLiteral("Mara"), QStringLiteral("buddy"), QStringLiteral("imported"),
            QStringLiteral("Imported from an old logbook")},
        // "none" and statuses nobody knows read "Not confirmed".
        {none, none, QStringLiteral("Mara"), QStringLiteral("buddy"), QStringLiteral("none"),
            QStringLiteral("Not confirmed")},
        {QStringLiteral("PADI"), none, QStringLiteral("Mara"), QStringLiteral("divemaster"),
            QStringLiteral("pending_review"), QStringLiteral("Not confirmed")},
    };
    // The expectation does not stop the loop, so one run reports each row that fails, and the
    // printed line tells which one it was.
    for (const auto &c : cases)
        EXPECT_EQ(validationStatusLabel(c.agency, c.memberId, c.name, c.role, c.status), c.line)
            << c.line.toStdString();
}

TEST_F(ValidationCopyTest, RoleNamesAndHintsFallBackToBuddy)
{
    EXPECT_EQ(validationRoleLabel(QStringLiteral("divemaster")), QStringLiteral("divemaster"));
    EXPECT_EQ(validationRoleLabel(QStringLiteral("instructor")), QStringLiteral("instructor"));
    // An unknown role is not echoed back but reads as the plain buddy role; the scan hint does the
    // same for a null string below.
    EXPECT_EQ(validationRoleLabel(QStringLiteral("captain")), QStringLiteral("buddy"));
    EXPECT_EQ(validationScanHint(QStringLiteral("instructor")),
        QStringLiteral("Have your instructor scan this QR to confirm the dive."));
    EXPECT_EQ(validationScanHint(QString()), QStringLiteral("Have your buddy scan this QR to confirm the dive."));
}

TEST_F(ValidationCopyTest, CountdownsOfLiveCodesAndMailedLinks)
{
    // 3725 s is 1 h, 2 min and 5 s. Once there are hours the seconds are dropped, while below an
    // hour they are shown, as 125 s gives 2m 5s.
    EXPECT_EQ(liveCountdownLeft(seconds(3725)), QStringLiteral("Live code valid for 1h 2m"));
    EXPECT_EQ(liveCountdownLeft(seconds(125)), QStringLiteral("Live code valid for 2m 5s"));
    EXPECT_EQ(liveCountdownLeft(seconds(59)), QStringLiteral("Live code valid for 59s"));
    // Zero still counts as valid; expiry starts one microsecond below it. The sign therefore has
    // to be tested before rounding to whole seconds, since -1 µs would truncate to 0 s and read as
    // valid.
    EXPECT_EQ(liveCountdownLeft(microseconds(0)), QStringLiteral("Live code valid for 0s"));
    EXPECT_EQ(liveCountdownLeft(microseconds(-1)), QStringLiteral("Live code expired"));
    // Whole seconds only: 59.9 s are 59 s.
    EXPECT_EQ(liveCountdownLeft(microseconds(59'900'000)), QStringLiteral("Live code valid for 59s"));

    // Mailed links show no seconds, so a remainder under a minute gets its own wording instead of
    // "0m".
    EXPECT_EQ(emailCountdownLeft(seconds(30)), QStringLiteral("Email link still valid for a moment"));
    EXPECT_EQ(emailCountdownLeft(seconds(59 * 60)), QStringLiteral("Email link valid for 59m"));
    EXPECT_EQ(emailCountdownLeft(seconds(90 * 60)), QStringLiteral("Email link valid for 1h 30m"));
    EXPECT_EQ(emailCountdownLeft(microseconds(-1)), QStringLiteral("Email link expired"));

    // The instant forms measure expiry minus now.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00Z"), Qt::ISODate);
    EXPECT_EQ(liveCountdown(now.addSecs(125), now), QStringLiteral("Live code valid for 2m 5s"));
    EXPECT_EQ(liveCountdown(now, now), QStringLiteral("Live code valid for 0s"));
    // One millisecond is the smallest step QDateTime holds, so this is the nearest instant past
    // expiry.
    EXPECT_EQ(liveCountdown(now.addMSecs(-1), now), QStringLiteral("Live code expired"));
    // Hours are not folded into days, and the zero minutes stay in the text.
    EXPECT_EQ(emailCountdown(now.addSecs(26 * 3600), now), QStringLiteral("Email link valid for 26h 0m"));
}

TEST_F(ValidationCopyTest, MaskedAddresses)
{
    // Keeps the first character and everything from the @ on. The stars are three whatever the
    // length, so "jan" and the much longer name below do not give away how long they are.
    EXPECT_EQ(maskEmail(QStringLiteral("jan@x.nl")), QStringLiteral("j***@x.nl"));
    EXPECT_EQ(maskEmail(QStringLiteral("  sanne.devries@example.com ")), QStringLiteral("s***@example.com"));
    // Without an @, or with nothing before or after it, no part of the input is shown. A null
    // string takes the same path.
    for (const QString &bad : {QStringLiteral("x"), QStringLiteral("@a"), QStringLiteral("a@"), QString()})
        EXPECT_EQ(maskEmail(bad), QStringLiteral("***")) << bad.toStdString();
}

TEST_F(ValidationCopyTest, TokensOutOfCodesAndLinks)
{
    // Text without a link is trimmed and used as it is. In a link the token follows the last "/v/"
    // and ends at a slash, "?" or "#", so "/v/old/v/NEW456" gives NEW456 and "/v/#only" gives
    // nothing.
    const struct
    {
        QString pasted;
        QString token;
    } cases[] = {
        {QStringLiteral("  ABC123  "), QStringLiteral("ABC123")},
        {QStringLiteral("https://kestrovane.app/v/ABC123?x=1#y"), QStringLiteral("ABC123")},
        {QStringLiteral("https://kestrovane.app/v/old/v/NEW456"), QStringLiteral("NEW456")},
        {QStringLiteral("https://kestrovane.app/v/ABC123/"), QStringLiteral("ABC123")},
        {QStringLiteral("https://kestrovane.app/v/"), QString()},
        {QStringLiteral("https://kestrovane.app/v/#only"), QString()},
        {QStringLiteral("   "), QString()},
    };
    // QString compares null and empty as equal, so the rows expecting QString() accept either one.
    for (const auto &c : cases)
        EXPECT_EQ(extractValidationToken(c.pasted), c.token) << c.pasted.toStdString();
}

TEST_F(ValidationCopyTest, OfferGoesToTheFirstLinkedPersonNotHandledForThatRole)
{
    // Sets just the person, the role and the status; the other fields keep their defaults.
    const auto member = [](const char *buddy, const char *role, const char *status) {
        PartyMember m;
        m.buddyId = QString::fromLatin1(buddy);
        m.role = QString::fromLatin1(role);
        m.validationStatus = QString::fromLatin1(status);
        return m;
    };
    // Order matters, as the first entry that qualifies is offered. Mara is listed twice because a
    // person can hold several roles, and each pair of person and role is handled separately.
    const QList<SignoffPartyEntry> saved = {
        {QStringLiteral("sanne"), QStringLiteral("Sanne"), QStringLiteral("buddy")},
        {QStringLiteral("mara"), QStringLiteral("Mara"), QStringLiteral("buddy")},
        {QStringLiteral("mara"), QStringLiteral("Mara"), QStringLiteral("instructor")},
    };
    const QSet<QString> linked = {QStringLiteral("mara")};
    // Sanne has no account and is never offered.
    auto offer = signoffOfferFor(saved, linked, {});
    // Stops the test here when there is no offer, because the lines below dereference it.
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->buddyId, QStringLiteral("mara"));
    EXPECT_EQ(offer->role, QStringLiteral("buddy"));
    // Once asked as buddy, the instructor role comes next.
    offer = signoffOfferFor(saved, linked, {member("mara", "buddy", "requested")});
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->role, QStringLiteral("instructor"));
    // A declined request counts as not handled.
    offer = signoffOfferFor(saved, linked, {member("mara", "buddy", "declined")});
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->role, QStringLiteral("buddy"));
    // Both confirmed forms count as handled, which uses up Mara's two entries. Sanne's entry is
    // still open but she is not in the linked set, so the result is empty.
    EXPECT_FALSE(signoffOfferFor(
        saved, linked, {member("mara", "buddy", "confirmed"), member("mara", "instructor", "confirmed_guest")}));
}
