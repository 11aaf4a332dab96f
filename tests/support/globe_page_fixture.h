#pragma once

// A globe page's state against the local server: a signed-in session, a
// recording globe view, a fake clock and settings of its own. open() makes
// the page and starts it; the test's tear-down waits for every answer before
// the page goes.

#include "features/globe/state/globe_page_state.h"
#include "map/globe_selection.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/recording_globe_view.h"
#include "support/temp_settings.h"
#include "support/wait_until.h"

#include <memory>

class GlobePageServerTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        session.accessToken = token;
        session.userId = QStringLiteral("demo-user");
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntilAnswered());
        page.reset();
        SignedInServerTest::TearDown();
    }

    void open(std::shared_ptr<LocationSource> location = nullptr)
    {
        page.reset();
        page = std::make_unique<GlobePageState>(*api, session, selection, view, clock, std::move(location));
        page->start();
    }

    TempSettings temp;
    Session session;
    FakeClock clock;
    GlobeSelectionController selection;
    RecordingGlobeView view;
    std::unique_ptr<GlobePageState> page;
};
