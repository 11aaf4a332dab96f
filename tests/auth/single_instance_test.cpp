// One running application per user: a second launch hands its link over.

#include "auth/single_instance.h"
#include "support/local_server.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

// Checks how a launched application finds a running one through a socket path and passes its link
// over. Each fixture test gets a temporary directory of its own, so instances share a socket name
// within a test but not between tests. One instance has to listen before another can hand over,
// and what it then signals is gathered in links and activations while the event loop runs.
// Separate tests cover the default socket path and the choice of a link from the command line.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Constructing the instance does not make it listen. Tests call listen() themselves, so
        // they can also look at the state before it.
        running = std::make_unique<SingleInstance>(socketPath(), std::nullopt);
        QObject::connect(running.get(), &SingleInstance::linkArrived, [this](const QUrl &l) { links.append(l); });
        QObject::connect(running.get(), &SingleInstance::activationRequested, [this] { ++activations; });
    }

    QString socketPath() const { return dir.filePath(QStringLiteral("app.sock")); }

    // Declared before running and therefore destroyed after it: the instance is gone before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<SingleInstance> running;
    QList<QUrl> links;
    int activations = 0;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsLinkToTheRunningOne)
{
    EXPECT_FALSE(run(running->handToRunningInstance())) << "nobody runs yet";
    ASSERT_TRUE(running->listen());

    const QUrl link(QStringLiteral("kestrovane://auth/magic#token=A%2BB"));
    SingleInstance second(socketPath(), link);
    EXPECT_TRUE(run(second.handToRunningInstance()));
    // A handover with a link also asks for activation, so the count is 1 here and 2 after the
    // launch without a link. The links are compared without a wait of their own, so the link must
    // have arrived by the time the activation is counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 20000));
    EXPECT_EQ(links, QList<QUrl>{link});

    // Without a link a second launch only brings the window forward.
    SingleInstance third(socketPath(), std::nullopt);
    EXPECT_TRUE(run(third.handToRunningInstance()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations == 2; }, 20000));
    EXPECT_EQ(links.size(), 1);
}

TEST_F(SingleInstanceTest, ARealSecondProcessDeliversItsLinkThroughTheHub)
{
    ASSERT_TRUE(running->listen());
    AppLinksHub hub;
    hub.setListener(running.get());
    hub.ensureStarted();
    QList<QUrl> received;
    QObject::connect(&hub, &AppLinksHub::linkReceived, [&](const QUrl &l) { received.append(l); });

    QProcess second;
    second.start(
        QStringLiteral(LINK_HAND_OFF_PATH), {socketPath(), QStringLiteral("https://kestrovane.com/nl/a/reset#k9")});
    // qWaitFor keeps this process's event loop turning, so the running instance can serve the
    // socket while the second process is still busy. A blocking wait on the process would stop
    // that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 20000));
    EXPECT_EQ(received, QList<QUrl>{QUrl(QStringLiteral("https://kestrovane.com/nl/a/reset#k9"))});
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedInstanceIsTakenOver)
{
    // A plain file takes the place of the dead socket. Nobody answers behind it, so the handover
    // reports false, and listen() has to replace it.
    QFile leftover(socketPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_FALSE(run(running->handToRunningInstance()));
    EXPECT_TRUE(running->listen());

    // A live instance keeps its name: a newcomer does not take it away.
    SingleInstance newcomer(socketPath(), std::nullopt);
    EXPECT_FALSE(newcomer.listen());
    EXPECT_TRUE(run(newcomer.handToRunningInstance()));
}

TEST(SingleInstanceSocket, WithoutARuntimeDirectoryTheNameLivesInAPrivateFolderOfItsOwn)
{
    // A null array means the variable was not set, which differs from set but empty. The restore
    // at the end depends on that difference.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString path = SingleInstance::defaultSocketPath();
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    EXPECT_TRUE(path.startsWith(cache + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(folder.isDir() && !folder.isSymLink());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    // Qt reports the current user's rights in the User bits besides the Owner bits. With those
    // masked out, exactly read, write and execute for the owner must remain, and nothing for group
    // or others.
    EXPECT_EQ(folder.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The name works there: a second launch hands its link over.
    SingleInstance running(path, std::nullopt);
    ASSERT_TRUE(running.listen());
    QList<QUrl> received;
    QObject::connect(&running, &SingleInstance::linkArrived, [&](const QUrl &l) { received.append(l); });
    SingleInstance second(path, QUrl(QStringLiteral("kestrovane://auth/verify?token=T1")));
    EXPECT_TRUE(run(second.handToRunningInstance()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 20000));

    // With a runtime directory the name is there.
    QTemporaryDir own;
    qputenv("XDG_RUNTIME_DIR", own.path().toLocal8Bit());
    QFile::setPermissions(own.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The path follows the variable's value at the time of the call, so the change made above
    // counts at once.
    EXPECT_EQ(SingleInstance::defaultSocketPath(), own.path() + QStringLiteral("/kestrovane.sock"));
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(SingleInstanceArguments, OnlyLinksOfOurSchemesCount)
{
    const struct
    {
        // The first entry is the program's own name. The last row shows that a bare word equal to
        // the scheme's name is not a link.
        QStringList arguments;
        const char *link; // nullptr: none
    } cases[] = {
        {{"kestrovane", "kestrovane://auth/magic#token=A"}, "kestrovane://auth/magic#token=A"},
        {{"kestrovane", "https://kestrovane.com/a/reset#k9"}, "https://kestrovane.com/a/reset#k9"},
        {{"kestrovane"}, nullptr},
        {{"kestrovane", "--help"}, nullptr},
        {{"kestrovane", "file:///etc/passwd"}, nullptr},
        {{"kestrovane", "javascript:alert(1)"}, nullptr},
        {{"kestrovane", "kestrovane"}, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QUrl> link = SingleInstance::linkFromArguments(c.arguments);
        if (!c.link) {
            EXPECT_FALSE(link) << c.arguments.join(QLatin1Char(' ')).toStdString();
            continue;
        }
        ASSERT_TRUE(link) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(*link, QUrl(QString::fromUtf8(c.link)));
    }
}
