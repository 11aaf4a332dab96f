// Another diver's personal-data shares as the chat reads them, against the
// local API server: the records, the thumbnails fetched with them, the seen
// mark, who may read the card photos, and the chat list's share rows.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/logbook_row_records.h"
#include "api/media_bytes_cache.h"
#include "api/personal_records.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// Puts single quotes round the text and leaves its content as it is, so what is passed must hold
// no single quote itself. The JSON snapshots below keep to this by using double quotes.
std::string sqlText(const std::string &text)
{
    return "'" + text + "'";
}

} // namespace

// Holds both sides of a share: the signed-in diver is the one it is granted to, and a second
// account owns the record and the two photos. Shares are written straight into the table, so a
// test can start from a state such as revoked or already expired.
class PersonalRecordsTest : public SignedInServerTest
{
protected:
    // The base set-up has to run first, because the lines after it already use the server. The
    // photos belong to the other account, so the signed-in diver has no right to them until a
    // share gives one.
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        me = server->userId(demoEmail);
        owner = server->createUser("tobias@example.test", "a long password 1");
        server->exec("UPDATE users SET display_name = 'Tobias Reyes' WHERE id = '" + owner + "'");
        front = server->addMedia(owner, "image/png", "front-bytes");
        back = server->addMedia(owner, "image/png", "back-bytes");
    }

    // The expiry is given in seconds from now, so 3600 is an open share and -60 one that ended a
    // minute ago. The revoked and seen values go into the statement unquoted: pass NULL or a
    // number as text, such as "1".
    std::string addShare(const std::string &id, const std::string &grantee, const std::string &kind,
        const std::string &snapshot, qint64 expiresIn, const std::string &revoked = "NULL",
        const std::string &seen = "NULL")
    {
        // The clock is read once, so both times rest on the same moment: with 3600 the share
        // expires exactly 3660 seconds after its creation time.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        server->exec("INSERT INTO personal_disclosures(id, owner_id, grantee_id, kind, audience, snapshot, expires_at, "
                     "revoked_at, seen_at, created_at) VALUES ("
            + sqlText(id) + "," + sqlText(owner) + "," + sqlText(grantee) + "," + sqlText(kind) + ",'instructor',"
            + sqlText(snapshot) + "," + std::to_string(now + expiresIn) + "," + revoked + "," + seen + ","
            + std::to_string(now - 60) + ")");
        return id;
    }

    // Builds the snapshot of a single certification with a front photo, a back photo and a gallery
    // video. The photo ids come from the set-up, so this works only after it has run.
    std::string certificate() const
    {
        // The raw strings break off right after an opening quote and resume with the closing one,
        // so the ids land inside JSON strings.
        return R"({"certifications":[{"id":"c1","agency":"PADI","level":"Rescue Diver","number":"R-1","media":[{"id":")"
            + front + R"(","content_type":"image/png","role":"front"},{"id":")" + back
            + R"(","content_type":"image/png","role":"back"},{"id":"v1","content_type":"video/mp4","role":"gallery"}]}]})";
    }

    std::string me, owner, front, back;
};

TEST_F(PersonalRecordsTest, TheIncomingSharesComeWithTheirThumbnailsAndMarkSeen)
{
    addShare("cert", me, "certification", certificate(), 3600);
    addShare("med", me, "medical",
        R"({"medical":{"blood_type":"A","rhesus":"+","allergies":"Penicilline","medication":null}})", 3600);
    const QList<PersonalDisclosure> shares = run(listIncomingDisclosures(*api, token));
    ASSERT_EQ(shares.size(), 2);
    // The two shares are normally created within the same second, so they are picked by id and not
    // by their place in the list.
    const PersonalDisclosure &cert = shares[0].id == QStringLiteral("cert") ? shares[0] : shares[1];
    const PersonalDisclosure &med = shares[0].id == QStringLiteral("med") ? shares[0] : shares[1];
    EXPECT_EQ(cert.kind, QStringLiteral("certification"));
    EXPECT_EQ(cert.ownerName, QStringLiteral("Tobias Reyes"));
    EXPECT_EQ(cert.ownerUserId, QString::fromStdString(owner));
    EXPECT_EQ(cert.audienceLabel(), QStringLiteral("Instructor"));
    ASSERT_EQ(cert.certifications.size(), 1);
    const CertificationItem &item = cert.certifications[0];
    EXPECT_EQ(item.level, QStringLiteral("Rescue Diver"));
    // Both sides are dereferenced just below, so the test has to stop here if one is absent.
    ASSERT_TRUE(item.front() && item.back());
    // No media call was made here: the bytes were filled in while the list was loaded.
    EXPECT_EQ(item.front()->bytes, QByteArray("front-bytes"));
    EXPECT_EQ(item.back()->bytes, QByteArray("back-bytes"));
    EXPECT_EQ(item.media[2].bytes, std::nullopt) << "a video gets no thumbnail";
    EXPECT_TRUE(med.isMedical());
    ASSERT_TRUE(med.medical);
    EXPECT_EQ(med.medical->rhesus, QStringLiteral("+"));
    // A JSON null reads as no value, not as an empty text.
    EXPECT_EQ(med.medical->medication, std::nullopt);
    EXPECT_FALSE(med.seenAt);

    run(markDisclosureSeen(*api, token, QStringLiteral("med")));
    EXPECT_EQ(server->requests("POST", "/me/personal/disclosures/med/seen").size(), 1u);
    // The first list is a snapshot held by the test, so the mark can be seen only in a list loaded
    // anew. The share that was not marked must still have no seen time.
    const QList<PersonalDisclosure> after = run(listIncomingDisclosures(*api, token));
    for (const PersonalDisclosure &share : after)
        EXPECT_EQ(share.seenAt.has_value(), share.id == QStringLiteral("med"));

    // Someone else's share is not this diver's to mark.
    const std::string stranger = server->createUser("noor@example.test", "a long password 2");
    addShare("theirs", stranger, "medical", "{}", 3600);
    EXPECT_EQ(failureTextWithoutStatus(markDisclosureSeen(*api, token, QStringLiteral("theirs"))),
        QStringLiteral("Share could not be marked seen"));
}

TEST_F(PersonalRecordsTest, RefusedListsAndOddRecords)
{
    // The scripted answer stands in for the server's own, which is how a refusal is forced without
    // breaking any data.
    server->script({.method = "GET", .path = "/me/personal/disclosures/incoming", .status = 500, .body = "{}"});
    EXPECT_EQ(failureText(listIncomingDisclosures(*api, token)),
        QStringLiteral("Received certifications could not be loaded"));
    // An empty body with status 200 is enough for success; the mark reads nothing from the answer.
    server->script({.method = "POST", .path = "/me/personal/disclosures/x/seen", .status = 200, .body = ""});
    run(markDisclosureSeen(*api, token, QStringLiteral("x")));

    // A record with nothing but a numeric id shows the defaults: the number becomes the text "7",
    // the kind falls back to certification, and the expiry becomes second 0 of the epoch, which
    // makes the share count as expired and not as endless.
    const PersonalDisclosure bare = PersonalDisclosure::fromJson(boost::json::parse(R"({"id":7})").as_object());
    EXPECT_EQ(bare.id, QStringLiteral("7"));
    EXPECT_EQ(bare.kind, QStringLiteral("certification"));
    EXPECT_EQ(bare.expiresAt.toSecsSinceEpoch(), 0);
    EXPECT_TRUE(bare.isExpired());
    EXPECT_EQ(bare.audienceLabel(), QString());
    // The first four audiences have a label of their own; one that is not known, such as "club",
    // is shown as it came.
    const struct
    {
        const char *audience;
        const char *label;
    } labels[] = {{"instructor", "Instructor"}, {"divemaster", "Divemaster"}, {"school", "Dive centre"},
        {"doctor", "Doctor"}, {"club", "club"}};
    for (const auto &l : labels) {
        PersonalDisclosure share;
        share.audience = QString::fromLatin1(l.audience);
        EXPECT_EQ(share.audienceLabel(), QString::fromUtf8(l.label));
    }
}

TEST_F(PersonalRecordsTest, CardPhotosAreReadOnlyWhileTheShareIsOpenAndTheChatListNamesOpenShares)
{
    // The cached copy is dropped before the read, or bytes from an earlier successful read could
    // answer after the share has closed. An empty result and an exception both count as not
    // readable.
    const auto readable = [&](const std::string &media) {
        api->mediaCache().evict(QString::fromStdString(media));
        try {
            return run(api->getMediaBytes(token, QString::fromStdString(media), QStringLiteral("original")))
                .has_value();
        } catch (const std::exception &) {
            return false;
        }
    };
    EXPECT_FALSE(readable(front)) << "no share, no photo";
    addShare("open", me, "certification", certificate(), 3600);
    EXPECT_TRUE(readable(front));
    EXPECT_TRUE(readable(back));
    // The expiry is still an hour ahead, so the revocation alone must close the photo.
    server->exec("UPDATE personal_disclosures SET revoked_at = 1 WHERE id = 'open'");
    EXPECT_FALSE(readable(front));
    // The revocation is taken back in the same statement, which leaves the expiry as the one
    // reason for the refusal.
    server->exec("UPDATE personal_disclosures SET revoked_at = NULL, expires_at = 1 WHERE id = 'open'");
    EXPECT_FALSE(readable(front));

    // With the certificate share expired above, the table now holds five shares: two expired, one
    // revoked, one seen and this one. The seen share is neither expired nor revoked, so its mark
    // alone must keep it off the chat list.
    addShare("med", me, "medical", R"({"medical":{"blood_type":"0"}})", 3600);
    addShare("old", me, "medical", "{}", -60);
    addShare("gone", me, "certification", certificate(), 3600, "1");
    addShare("done", me, "certification", certificate(), 3600, "NULL", "1");
    QList<ChatSummary> shareRows;
    for (const ChatSummary &chat : run(api->listChats(token))) {
        // Share rows arrive mixed with the other chats and are told apart by having a disclosure
        // id.
        if (chat.disclosureId)
            shareRows.append(chat);
    }
    ASSERT_EQ(shareRows.size(), 1) << "only open shares are listed";
    EXPECT_EQ(shareRows[0].disclosureId, QStringLiteral("med"));
    // The row's kind is derived from the share's: "medical" becomes "medical_share". The link id
    // stays empty.
    EXPECT_EQ(shareRows[0].kind, QStringLiteral("medical_share"));
    EXPECT_EQ(shareRows[0].linkId, QString());
    EXPECT_EQ(shareRows[0].peerUserId, QString::fromStdString(owner));
    EXPECT_EQ(shareRows[0].peerDisplayName, QStringLiteral("Tobias Reyes"));
}
