// Saving from the dive editor in the real window against the local server,
// in both themes: Save with missing fields shows the dialog and the line
// above the button and writes nothing; a complete dive is saved and the
// editor closes; Save in the step question steps only after a successful save;
// a dive saved at a site with photos while the server is down arrives whole.

#include "features/dive_edit/dive_save_flow.h"

#include "api/http_api.h"
#include "api/media_records.h"
#include "api/named_entity.h"
#include "app_destinations.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/site_field.h"
#include "features/dive_edit/state/ask_send_dive_store.h"
#include "features/screen_waits.h"
#include "offline/offline_engine.h"
#include "offline/outbox_op.h"
#include "widgets/editor_window_test.h"
#include "widgets/suggest_field.h"

#include "support/png_bytes.h"
#include "support/temp_settings.h"

#include <QHash>
#include <QLabel>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class DiveSaveFlowTest : public EditorWindowTest
{
protected:
    TempSettings preferences;

    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    bool loaded(NewDivePage *editor) const
    {
        return editor && !editor->state().hydrating && editor->state().previewLoaded;
    }

    QString labelText(const QString &key) const
    {
        const auto *label = shown<QLabel>(key);
        return label ? label->text() : QString();
    }
};

TEST_P(DiveSaveFlowTest, SaveChecksTheFormThenStoresTheDiveAndCloses)
{
    std::optional<bool> saved;
    auto opened = collectInto(showNewDivePage(*api, window.get(), window->session(), NewDiveOptions{}), &saved);
    NewDivePage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return loaded(editor = shown<NewDivePage>(QStringLiteral("new-dive-page"))); }));
    server->clearLog();

    // Nothing filled in: the dialog names the three items, the line stays above Save.
    click(shown(QStringLiteral("dive-save")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-missing-fields")) != nullptr; }));
    const QWidget *dialog = shown(QStringLiteral("dive-missing-fields"));
    bool bodyShown = false;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        bodyShown = bodyShown
            || label->text() == QLatin1String("Fill in at least dive site, maximum depth and duration before saving.");
    EXPECT_TRUE(bodyShown);
    saveShot(QStringLiteral("dive-save-missing-fields"));
    click(shown(QStringLiteral("dive-missing-fields-ok")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-missing-fields")); }));
    EXPECT_EQ(labelText(QStringLiteral("editor-footer-error")),
        QStringLiteral("Fill in at least dive site, maximum depth and duration."));
    for (const localapi::LoggedRequest &r : server->requestLog())
        EXPECT_EQ(r.method, "GET") << r.path;

    // The site, depth and duration controls come with the form's groups; set on the state here.
    DiveEditorState &state = editor->state();
    state.siteQuery.setText(QStringLiteral("Blue Hole"));
    state.newSite = true;
    state.depth.setText(QStringLiteral("21"));
    state.minutes.setText(QStringLiteral("48"));
    state.notify();
    click(shown(QStringLiteral("dive-save")));
    // The diver has linked buddies: the new dive is offered to them. Turning
    // "ask again" off and skipping still stores the answer.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-share-buddy-dialog")) != nullptr; }, 15000))
        << state.sheetMessage.value_or(QStringLiteral("(no message)")).toStdString();
    saveShot(QStringLiteral("dive-save-send-to-buddies"));
    // The dialog's column shows its rows once laid out, and may scroll.
    QWidget *ask = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ask = shown(QStringLiteral("share-ask-after-save"))) != nullptr; }));
    clickInScroll(ask, QStringLiteral("share-buddy-scroll"));
    click(shown(QStringLiteral("share-targets-skip")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }, 15000));
    EXPECT_TRUE(*saved);
    EXPECT_FALSE(shown(QStringLiteral("new-dive-page")));
    EXPECT_EQ(server->requests("POST", "/sites").size(), 1u);
    ASSERT_EQ(server->requests("POST", "/dives").size(), 1u);
    const DiveListResult dives = run(api->listDives(token));
    ASSERT_FALSE(dives.items.isEmpty());
    EXPECT_EQ(dives.items.first().siteName, QStringLiteral("Blue Hole"));
    EXPECT_FALSE(AskSendDiveStore(window->session().userId).load());

    // The next new dive asks nothing and closes.
    std::optional<bool> next;
    auto again = collectInto(showNewDivePage(*api, window.get(), window->session(), NewDiveOptions{}), &next);
    NewDivePage *second = nullptr;
    ASSERT_TRUE(waitUntil([&] { return loaded(second = shown<NewDivePage>(QStringLiteral("new-dive-page"))); }));
    second->state().siteId = dives.items.first().siteId;
    second->state().depth.setText(QStringLiteral("12"));
    second->state().minutes.setText(QStringLiteral("30"));
    second->state().startedAt = second->state().startedAt.addDays(-3);
    click(shown(QStringLiteral("dive-save")));
    ASSERT_TRUE(waitUntil([&] { return next.has_value(); }, 15000))
        << second->state().sheetMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(*next);
    EXPECT_FALSE(shown(QStringLiteral("dive-share-buddy-dialog")));
}

TEST_P(DiveSaveFlowTest, SaveInTheStepQuestionStepsOnlyAfterASuccessfulSave)
{
    QList<DiveListItem> dives;
    for (int i = 0; i < 2; ++i) {
        DiveDraft draft;
        draft.startedAt = QDateTime(QDate(2031, 7, 1 + i), QTime(9, 0)).toUTC();
        draft.durationS = 2400;
        draft.maxDepthM = 12.0 + i;
        draft.notes = QStringLiteral("Dive %1").arg(i + 1);
        dives.prepend(run(api->createDive(token, draft)));
    }
    std::optional<bool> saved;
    QStringList steppedTo;
    NewDiveOptions options;
    options.existingDiveId = dives.at(0).id;
    options.seed = dives.at(0);
    options.stepDives = dives;
    options.onStepTo = [&](const DiveListItem &dive) { steppedTo << dive.id; };
    auto opened = collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved);
    const auto page = [&] { return shown<NewDivePage>(QStringLiteral("edit-dive-page")); };
    ASSERT_TRUE(waitUntil([&] { return loaded(page()); }));

    // A typed change the save refuses (no site): no step.
    page()->state().notes.setText(QStringLiteral("Dive 2 with a turtle"));
    page()->state().siteId.reset();
    page()->state().siteQuery.setText({});
    click(shown(QStringLiteral("dive-step-down")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-save")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-save")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-missing-fields")) != nullptr; }));
    click(shown(QStringLiteral("dive-missing-fields-ok")));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-missing-fields")); }));
    EXPECT_TRUE(steppedTo.isEmpty());
    EXPECT_EQ(page()->state().notes.text(), QStringLiteral("Dive 2 with a turtle"));

    // With the site filled in the save goes through and the editor steps on.
    page()->state().siteQuery.setText(QStringLiteral("Step Reef"));
    click(shown(QStringLiteral("dive-step-down")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-step-save")) != nullptr; }));
    click(shown(QStringLiteral("dive-step-save")));
    ASSERT_TRUE(waitUntil([&] { return steppedTo.size() == 1; }, 15000));
    EXPECT_EQ(steppedTo.first(), dives.at(1).id);
    EXPECT_EQ(run(api->getDive(token, dives.at(0).id)).notes, QStringLiteral("Dive 2 with a turtle"));

    click(shown(QStringLiteral("new-dive-close")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
}

INSTANTIATE_TEST_SUITE_P(Themes, DiveSaveFlowTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

// The server stops while the diver logs a dive at a site with photos: Save
// closes the editor as it does online, the outbox holds the dive and every
// photo, nothing is called a failure; once the server is back (the same port
// and data) it holds the dive once with each photo once.
class DiveSaveOfflineTest : public DiveSaveFlowTest
{
protected:
    DiveSaveOfflineTest() { fileDatabase = true; }
};

TEST_P(DiveSaveOfflineTest, SavedWhileTheServerIsDownTheDiveAndEverySitePhotoArriveOnce)
{
    server->seedDemoSitePhotos(demoEmail);
    QString site;
    for (const NamedEntity &hit : run(api->searchSites(token, QStringLiteral("Thistlegorm"))))
        site = hit.source == QLatin1String("own") ? hit.id : site;
    ASSERT_FALSE(site.isEmpty());
    const QList<DiveMediaItem> sitePhotos = run(api->listEntityMedia(token, site, QStringLiteral("site")));
    ASSERT_GE(sitePhotos.size(), 2);
    const qint64 divesBefore = run(api->listDives(token)).total;

    std::optional<bool> saved;
    auto opened = collectInto(showNewDivePage(*api, window.get(), window->session(), NewDiveOptions{}), &saved);
    NewDivePage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return loaded(editor = shown<NewDivePage>(QStringLiteral("new-dive-page"))) && !editor->state().listsLoading;
    }));
    DiveEditorState &state = editor->state();

    // The diver picks the site from the field's list: its photos are staged.
    typeInto(QStringLiteral("dive-location"), QStringLiteral("SS Thistle"));
    const auto row = [&]() -> SuggestRow * {
        for (SuggestRow *r : editor->siteRows()->siteField()->rows())
            if (r->title() == QStringLiteral("SS Thistlegorm") && r->isVisible())
                return r;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return row() && nothingInFlight(); }));
    settleQueued();
    clickInScroll(row());
    ASSERT_TRUE(waitUntil([&] { return state.pendingMedia.size() == sitePhotos.size() && nothingInFlight(); }));
    const QByteArray deck = pngBytes(QColor(20, 80, 140), QSize(16, 10));
    state.appendPickedMedia({PendingMedia{
        std::nullopt, QStringLiteral("deck.png"), deck, QStringLiteral("image/png"), QStringLiteral("pick")}});
    typeInto(QStringLiteral("dive-depth"), QStringLiteral("12"));
    typeInto(QStringLiteral("dive-duration"), QStringLiteral("40"));

    // The server goes once the form's look-ups are answered: a request cut
    // off by the stop would be under way for good.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    stopServer();
    // Save pressed twice, as an impatient diver does: one save runs.
    QWidget *save = shown(QStringLiteral("dive-save"));
    ASSERT_TRUE(save);
    clickInScroll(save);
    if (save->isVisible())
        QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }, 15000));
    EXPECT_TRUE(*saved);
    EXPECT_FALSE(shown(QStringLiteral("new-dive-page")));

    // What the diver sees: where the dive is, and what waits. No failure.
    QWidget *toast = host->currentToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->objectName(), QStringLiteral("dive-save-snack"));
    const int waiting = int(sitePhotos.size()) + 2;
    EXPECT_EQ(labelText(QStringLiteral("offline-banner-text")),
        QStringLiteral("Not connected — %1 waiting to send").arg(waiting));
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        const bool failure
            = label->text().contains(QStringLiteral("failed")) || label->text().contains(QStringLiteral("unreachable"));
        EXPECT_FALSE(label->isVisible() && failure) << label->objectName().toStdString();
    }
    // The outbox: the dive, then each photo in the order shown.
    const QList<std::shared_ptr<const OutboxOp>> outbox = offline->store().outbox();
    ASSERT_EQ(outbox.size(), waiting);
    EXPECT_EQ(outbox.front()->kind, OutboxKind::CreateDive);
    const QString diveId = outbox.front()->diveId;
    for (qsizetype i = 1; i < outbox.size(); ++i) {
        EXPECT_EQ(outbox.at(i)->kind, OutboxKind::UploadMedia);
        EXPECT_EQ(outbox.at(i)->diveId, diveId);
        EXPECT_EQ(
            outbox.at(i)->mediaId, i <= sitePhotos.size() ? std::optional(sitePhotos.at(i - 1).id) : std::nullopt);
    }
    EXPECT_TRUE(offline->failedOperations().isEmpty());

    // The server comes back: one dive, each photo once, titled.
    restartServer();
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    const DiveListResult dives = run(api->listDives(token));
    EXPECT_EQ(dives.total, divesBefore + 1);
    EXPECT_EQ(std::count_if(dives.items.cbegin(), dives.items.cend(),
                  [&](const DiveListItem &dive) { return dive.id == diveId && dive.siteId == site; }),
        1);
    EXPECT_EQ(server->requests("POST", "/dives").size(), 1u);
    const QList<DiveMediaItem> held = run(api->listDiveMedia(token, diveId));
    ASSERT_EQ(held.size(), sitePhotos.size() + 1);
    QHash<QString, QString> titles;
    for (const LogbookMedia &item : run(api->listLibraryMedia(token, 200)).items)
        titles.insert(item.id, item.title.value_or(QString()));
    QSet<QString> seen;
    for (const DiveMediaItem &item : held) {
        EXPECT_FALSE(seen.contains(item.id));
        seen.insert(item.id);
        EXPECT_FALSE(titles.value(item.id).isEmpty()) << item.id.toStdString();
    }
    for (const DiveMediaItem &photo : sitePhotos)
        EXPECT_TRUE(seen.contains(photo.id));
    EXPECT_TRUE(titles.values().contains(QStringLiteral("SS Thistlegorm %1").arg(sitePhotos.size() + 1)));
}

INSTANTIATE_TEST_SUITE_P(Themes, DiveSaveOfflineTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
