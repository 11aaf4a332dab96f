// The desktop portal's file chooser against a portal of the test's own on a
// private message bus: an answer comes back as files, and a portal that
// leaves the bus while its chooser is open ends the request instead of
// holding every later pick.

#include "media/portal_file_chooser.h"

#include "support/ui_test.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A file chooser that takes every OpenFile and SaveFile request and answers none by
// itself: the test answers, or takes the portal off the bus. Qt calls a
// virtual object on its D-Bus thread: the request's handle is written before
// the count the test waits on.
class SilentPortal final : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if ((message.member() != QLatin1String("OpenFile") && message.member() != QLatin1String("SaveFile"))
            || message.arguments().size() < 3)
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(2));
        method = message.member();
        title = message.arguments().at(1).toString();
        currentName = options.value(QStringLiteral("current_name")).toString();
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        handle = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        ++requests;
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    std::atomic<int> requests = 0;
    QString handle;
    QString method;
    QString title;
    QString currentName;
};

class PortalFileChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }, 20000)) << "the private bus did not start";
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        client = QDBusConnection::connectToBus(address, QStringLiteral("portal-test-client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-test-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-test-client"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }

    // Puts the portal on the bus under its well-known name.
    void startPortal()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("portal-test-portal"));
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerVirtualObject(kPortalPath, &portal));
        ASSERT_TRUE(bus.registerService(kPortalService));
    }

    PortalOpenRequest request() const
    {
        PortalOpenRequest open;
        open.title = QStringLiteral("Pick a photo");
        open.mimeTypes = {QStringLiteral("image/*")};
        return open;
    }

    QProcess daemon;
    QString address;
    QDBusConnection client{QString()};
    SilentPortal portal;
};

} // namespace

TEST_F(PortalFileChooserTest, AnAnswerOfThePortalGivesTheChosenLocalFiles)
{
    startPortal();
    std::optional<PortalOpenResult> result;
    auto task = collectInto(portalOpenFiles(request(), client), &result);
    ASSERT_TRUE(waitUntil([&] { return portal.requests == 1; }));
    QDBusMessage answer = QDBusMessage::createSignal(
        portal.handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    QVariantMap results;
    results.insert(QStringLiteral("uris"),
        QStringList{QStringLiteral("file:///tmp/reef%20one.jpg"), QStringLiteral("https://example.test/x.jpg")});
    answer << uint(0) << results;
    ASSERT_TRUE(QDBusConnection(QStringLiteral("portal-test-portal")).send(answer));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->available);
    EXPECT_EQ(result->paths, std::optional<QStringList>(QStringList{QStringLiteral("/tmp/reef one.jpg")}));
}

TEST_F(PortalFileChooserTest, APortalThatLeavesTheBusEndsTheRequestAsCancelled)
{
    startPortal();
    std::optional<PortalOpenResult> result;
    auto task = collectInto(portalOpenFiles(request(), client), &result);
    ASSERT_TRUE(waitUntil([&] { return portal.requests == 1; }));
    EXPECT_FALSE(result.has_value()) << "the chooser is open";

    // The portal crashes with its chooser open.
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-test-portal"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000)) << "the request still waits";
    EXPECT_TRUE(result->available);
    EXPECT_EQ(result->paths, std::nullopt);

    // Without a portal the next request says so at once, so the picker falls
    // back to its own dialog.
    std::optional<PortalOpenResult> next;
    auto again = collectInto(portalOpenFiles(request(), client), &next);
    ASSERT_TRUE(waitUntil([&] { return next.has_value(); }, 10000));
    EXPECT_FALSE(next->available);
}

TEST_F(PortalFileChooserTest, ASaveRequestProposesTheNameAndGivesTheChosenPath)
{
    startPortal();
    PortalSaveRequest save;
    save.title = QStringLiteral("Export iCard");
    save.currentName = QStringLiteral("Tobias Reyes.vcf");
    save.globs = {QStringLiteral("*.vcf")};
    std::optional<PortalOpenResult> result;
    auto task = collectInto(portalSaveFile(save, client), &result);
    ASSERT_TRUE(waitUntil([&] { return portal.requests == 1; }));
    EXPECT_EQ(portal.method, QStringLiteral("SaveFile"));
    EXPECT_EQ(portal.title, QStringLiteral("Export iCard"));
    EXPECT_EQ(portal.currentName, QStringLiteral("Tobias Reyes.vcf"));
    QDBusMessage answer = QDBusMessage::createSignal(
        portal.handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    QVariantMap results;
    results.insert(QStringLiteral("uris"), QStringList{QStringLiteral("file:///tmp/cards/Tobias%20Reyes.vcf")});
    answer << uint(0) << results;
    ASSERT_TRUE(QDBusConnection(QStringLiteral("portal-test-portal")).send(answer));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->available);
    EXPECT_EQ(result->paths, std::optional<QStringList>(QStringList{QStringLiteral("/tmp/cards/Tobias Reyes.vcf")}));
}
