// Sign-in mail links and the hub that passes app links on.

#include "auth/app_links_hub.h"
#include "auth/mail_link.h"

#include <gtest/gtest.h>

TEST(AuthMailLink, RecognisesKindAndToken)
{
    const struct
    {
        const char *address;
        const char *kind; // nullptr: not a sign-in mail link
        const char *token;
    } cases[] = {
        // The application's own scheme: kind in the path, token in fragment or query.
        {"kestrovane://auth/magic#token=ABC", "magic", "ABC"},
        {"kestrovane://auth/verify?token=XYZ", "verify", "XYZ"},
        {"kestrovane://auth/reset#k9", "reset", "k9"},
        {"kestrovane://auth/magic#token=%20A%2BB%26C%20&kind=verify", "magic", "A+B&C"},
        {"KESTROVANE://AUTH/magic?token=abc", "magic", "abc"},
        {"kestrovane://auth/?kind=verify&token=T1", "verify", "T1"},
        {"kestrovane://auth/other#kind=reset&token=T2", "reset", "T2"},
        {"kestrovane://join/magic#token=ABC", nullptr, nullptr},
        {"kestrovane://auth/other?token=ABC", nullptr, nullptr},
        // Web links end in /a/<kind>.
        {"https://kestrovane.com/nl/a/reset#k9", "reset", "k9"},
        {"http://localhost:8080/a/magic?token=Q", "magic", "Q"},
        {"https://kestrovane.com/a/verify/#token=V", "verify", "V"},
        {"https://kestrovane.com/b/reset#k9", nullptr, nullptr},
        {"https://kestrovane.com/b/reset?kind=reset&token=k9", "reset", "k9"},
        {"https://kestrovane.com/reset#k9", nullptr, nullptr},
        {"ftp://kestrovane.com/a/reset#k9", nullptr, nullptr},
        // Blank tokens give nothing.
        {"kestrovane://auth/magic", nullptr, nullptr},
        {"kestrovane://auth/magic#token=%20%20", nullptr, nullptr},
        {"kestrovane://auth/magic?token=", nullptr, nullptr},
        {"kestrovane://auth/magic#%20", nullptr, nullptr},
        // A fragment starting with "/" is a route, not a token: the query's token counts.
        {"kestrovane://auth/magic?token=fromQuery#/signin", "magic", "fromQuery"},
        {"https://kestrovane.com/a/reset#/route", nullptr, nullptr},
        // A fragment with "=" but no token falls back to the query.
        {"kestrovane://auth/verify?token=Q2#kind=verify", "verify", "Q2"},
    };
    for (const auto &c : cases) {
        const std::optional<AuthMailLink> link = AuthMailLink::fromUri(QUrl(QString::fromUtf8(c.address)));
        if (!c.kind) {
            EXPECT_FALSE(link) << c.address << " gave " << link->kind.toStdString() << " " << link->token.toStdString();
            continue;
        }
        ASSERT_TRUE(link) << c.address;
        EXPECT_EQ(link->kind, QString::fromUtf8(c.kind)) << c.address;
        EXPECT_EQ(link->token, QString::fromUtf8(c.token)) << c.address;
    }
}

namespace {

class ScriptedListener : public AppLinkListener
{
public:
    std::optional<QUrl> first;
    std::optional<QUrl> initialLink() const override { return first; }
    void arrive(const QUrl &link) { emit linkArrived(link); }
};

} // namespace

TEST(AppLinksHub, StartLinkWaitsInLastLinkAndLaterLinksArriveOnce)
{
    AppLinksHub hub;
    hub.ensureStarted();
    EXPECT_FALSE(hub.isStarted()) << "without a listener nothing starts, and a later call tries again";

    ScriptedListener listener;
    listener.first = QUrl(QStringLiteral("kestrovane://auth/magic#token=A"));
    hub.setListener(&listener);
    hub.ensureStarted();
    hub.ensureStarted();
    ASSERT_TRUE(hub.isStarted());

    // The subscriber attaches after the start link was emitted, as the app root does.
    QList<QUrl> received;
    QObject::connect(&hub, &AppLinksHub::linkReceived, [&](const QUrl &link) { received.append(link); });
    EXPECT_EQ(hub.lastLink(), listener.first);
    EXPECT_TRUE(received.isEmpty());

    const QUrl later(QStringLiteral("kestrovane://auth/reset#token=B"));
    listener.arrive(later);
    EXPECT_EQ(received, QList<QUrl>{later}) << "a second ensureStarted does not subscribe twice";
    EXPECT_EQ(hub.lastLink(), later);
}
