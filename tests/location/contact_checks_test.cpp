// The contact fields' checks and the links built from them: mail, phone and
// web addresses only from checked text, directions to a postal address
// percent-encoded, everything through the URL launcher.

#include "api/deployment.h"
#include "data/contact_checks.h"
#include "location/contact_launch.h"
#include "location/directions.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/recording_launcher.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

// These are whole sentences rather than keys, so a change of wording has to be made here as well.
const QString kEmail = QStringLiteral("Enter a valid email address or leave the field empty.");
const QString kPhone = QStringLiteral("Enter a valid phone number or leave the field empty.");
const QString kWebsite = QStringLiteral("Enter a valid website or leave the field empty.");

// Turning a missing value into "none" lets one comparison cover both outcomes, and a failure
// prints readable text.
QString shown(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("none");
}

QString shown(const std::optional<QUrl> &url)
{
    // The encoded form keeps escapes such as %20 and %2C, which toString() may show decoded; the
    // expected links depend on them.
    return url ? QString::fromUtf8(url->toEncoded()) : QStringLiteral("none");
}

} // namespace

TEST(ContactChecks, ChecksLinksAndKeyboardsFollowTheTypedText)
{
    // Selects the function a row is run through and how its expected text is read: as a message, a
    // link, a keyboard or an opened address.
    enum Kind { Email, EmailLink, Phone, Website, WebsiteLink, First, Keyboard, Directions };
    // The phone check asks for little more than a digit: "call me 1" passes, "tel: +-()" does not.
    // A web address without a scheme is accepted and becomes https, while a scheme other than http
    // or https is refused. Blank fields raise no error, since they are optional.
    const struct
    {
        Kind kind;
        const char *text;
        const char *expected; // a message key's text, a link, or "none"
        // Rows of the kind First need exactly two bars here, because the three parts are read by
        // index.
        const char *more = ""; // First: e-mail, work phone and web site, joined by "|"
    } cases[] = {
        {Email, " anna@reef.example ", "none"},
        {Email, "", "none"},
        {Email, "   ", "none"},
        {Email, "anna@reef", "email"},
        {Email, "anna@@reef.example", "email"},
        {Email, "an na@reef.example", "email"},
        {Email, "anna@reef.", "email"},
        {EmailLink, " anna@reef.example ", "mailto:anna@reef.example"},
        // The text after "?" is part of the address, not a mail body.
        {EmailLink, "a@b.c?body=x", "mailto:a@b.c%3Fbody=x"},
        {EmailLink, "a@b.c&cc=x", "mailto:a@b.c%26cc=x"},
        {EmailLink, "a@b.c&cc=evil@x.y", "none"}, // a second "@"
        {EmailLink, "anna reef", "none"},
        {Phone, "+31 20 123", "none"},
        {Phone, "call me 1", "none"},
        {Phone, "", "none"},
        {Phone, "tel: +-()", "phone"},
        {Phone, "mobiel", "phone"},
        {Website, "reef.example", "none"},
        {Website, "ftp://reef.example", "website"},
        {Website, "http://", "website"},
        {Website, "", "none"},
        {WebsiteLink, " reef.example/dive ", "https://reef.example/dive"},
        {WebsiteLink, "HTTP://reef.example", "http://reef.example"},
        {WebsiteLink, "ftp://reef.example", "none"},
        {WebsiteLink, "javascript://alert(1)", "none"},
        // Order: e-mail, phone, work phone, web site.
        {First, "abc", "email", "bad mail|12|ftp://x"},
        {First, "abc", "phone", "a@b.co|12|ftp://x"},
        {First, "12", "phone", "a@b.co|no digits|ftp://x"},
        {First, "12", "website", "|34|ftp://x"},
        {First, "", "none", "||"},
        {Keyboard, "Mobiel", "phone"},
        {Keyboard, "TELEFOON werk", "phone"},
        {Keyboard, "E-mail or phone", "email"},
        {Keyboard, "Website", "url"},
        {Keyboard, "Naam", "text"},
        {Directions, "   ", "none"},
        {Directions, "Kaya Grandi 32, Kralendijk, Bonaire",
            "https://maps.example/maps/dir/?api=1&destination=Kaya%20Grandi%2032%2C%20Kralendijk%2C%20Bonaire"},
        {Directions, "A&B #1?x", "https://maps.example/maps/dir/?api=1&destination=A%26B%20%231%3Fx"},
    };
    // The variable must be set before the reload, which is what makes Deployment pick it up.
    qputenv("KESTROVANE_DIRECTIONS_BASE_URL", "https://maps.example/");
    Deployment::reload();
    // Turns a row's short name into the full message. Other text passes through unchanged, so
    // "none" still means that no error is expected.
    const auto message = [](const char *expected) {
        const QString key = QString::fromLatin1(expected);
        if (key == u"email")
            return kEmail;
        if (key == u"phone")
            return kPhone;
        if (key == u"website")
            return kWebsite;
        return key;
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString expected = QString::fromUtf8(c.expected);
        switch (c.kind) {
        case Email:
            EXPECT_EQ(shown(optionalEmailError(text)), message(c.expected)) << c.text;
            EXPECT_EQ(shown(optionalEmailValue(text)),
                expected == u"none" && !text.trimmed().isEmpty() ? text.trimmed() : QStringLiteral("none"))
                << c.text;
            break;
        case EmailLink: {
            const std::optional<QUrl> link = emailUriFrom(text);
            EXPECT_EQ(shown(link), expected) << c.text;
            if (link) {
                EXPECT_EQ(link->path(), text.trimmed()) << c.text;
                EXPECT_FALSE(link->hasQuery()) << c.text;
                // The launcher is not passed to launchContactUri(); the object only has to be
                // alive while the call runs to record what is opened.
                RecordingLauncher launcher;
                // mailUriFrom() is a second way to the same link. What the launcher receives is
                // compared with the result of emailUriFrom(), so the two must agree.
                const std::optional<QUrl> checked = mailUriFrom(text);
                ASSERT_TRUE(checked) << c.text;
                EXPECT_TRUE(run(launchContactUri(*checked))) << c.text;
                EXPECT_EQ(launcher.opened, QList<QUrl>{*link}) << c.text;
            }
            break;
        }
        case Phone:
            EXPECT_EQ(shown(optionalPhoneError(text)), message(c.expected)) << c.text;
            break;
        case Website:
            EXPECT_EQ(shown(optionalWebsiteError(text)), message(c.expected)) << c.text;
            break;
        case WebsiteLink:
            EXPECT_EQ(shown(httpUrlFrom(text)), expected) << c.text;
            break;
        case First: {
            // split() keeps empty parts, so "||" still yields three entries and the indexes below
            // stay in range.
            const QStringList more = QString::fromUtf8(c.more).split(u'|');
            // The phone number is the first argument, yet the e-mail is judged first: with "abc"
            // and "bad mail" both are wrong, and the e-mail's message is the one returned.
            EXPECT_EQ(shown(firstOptionalContactError(text, more[0], more[1], more[2])), message(c.expected))
                << c.text << " " << c.more;
            break;
        }
        case Keyboard: {
            // The label alone decides, whatever its case. "E-mail or phone" names both kinds and
            // gets the e-mail keyboard.
            const Qt::InputMethodHints hints = keyboardForContactLabel(text);
            // Compares the whole set of hints, so one extra flag ends in "?" and fails the row.
            const QString kind = hints == Qt::ImhEmailCharactersOnly ? QStringLiteral("email")
                : hints == Qt::ImhDialableCharactersOnly             ? QStringLiteral("phone")
                : hints == Qt::ImhUrlCharactersOnly                  ? QStringLiteral("url")
                : hints == Qt::ImhNone                               ? QStringLiteral("text")
                                                                     : QStringLiteral("?");
            EXPECT_EQ(kind, expected) << c.text;
            break;
        }
        case Directions: {
            RecordingLauncher launcher;
            const bool opened = run(openAddressDirections(text));
            // A blank address must report false and also open nothing, which the comparison with
            // "none" below confirms.
            EXPECT_EQ(opened, expected != u"none") << c.text;
            const QString sent = launcher.opened.isEmpty() ? QStringLiteral("none")
                                                           : QString::fromUtf8(launcher.opened[0].toEncoded());
            EXPECT_EQ(sent, expected) << c.text;
            EXPECT_LE(launcher.opened.size(), 1) << c.text;
            if (!launcher.opened.isEmpty()) {
                // Decoding has to give back the address as typed. In "A&B #1?x" an unescaped "&"
                // would end the parameter and "#" would start a fragment, so the destination would
                // be cut short.
                EXPECT_EQ(
                    QUrlQuery(launcher.opened[0]).queryItemValue(QStringLiteral("destination"), QUrl::FullyDecoded),
                    text.trimmed())
                    << c.text;
            }
            break;
        }
        }
    }
    // The environment and the loaded deployment belong to the whole process, so both are put back
    // for the tests that follow.
    qunsetenv("KESTROVANE_DIRECTIONS_BASE_URL");
    Deployment::reload();
}
