#pragma once

// The root window against the in-process local server, for the screen tests
// of the root and the sign-in screen.

#include "api/http_client.h"
#include "auth/app_links_hub.h"
#include "data/format.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "support/local_server.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"

#include <QSettings>

#include <memory>

// App links a test hands in: the start link, and links while the app runs.
class TestLinks : public AppLinkListener
{
public:
    std::optional<QUrl> initialLink() const override { return start; }
    std::optional<QUrl> start;
    void send(const QUrl &link) { emit linkArrived(link); }
};

class RootWindowTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        setSystemLocaleNameSource([] { return QStringLiteral("en_GB.UTF-8"); });
        offline->setOfflineBase(m_dir.filePath(QStringLiteral("offline")));
        hub.setListener(&links);
    }

    void TearDown() override
    {
        // Requests still under way (preferences, profile, look-ups) finish
        // first, and those the window's screens had sent when it closed; a
        // request the test's script holds is let go. A coroutine whose reply
        // goes away with the server would never end.
        EXPECT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
        window.reset();
        // Overlays closed with the window hand their awaiters an answer from
        // the event loop.
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        setSystemLocaleNameSource(nullptr);
        LocalServerTest::TearDown();
    }

    bool waitForHome(AppWindow::Home home)
    {
        return waitUntil([&] { return window->home() == home; }, 15000);
    }

    TempSettings tempSettings;
    QSettings settings;
    TestLinks links;
    AppLinksHub hub;
    std::unique_ptr<AppWindow> window;
};
