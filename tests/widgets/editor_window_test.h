#pragma once

// The app's real window, signed in with the shell behind, for the screen
// tests of the shared editor widgets: a test opens its content in an editor
// sheet over the shell, in the light or the dark theme.

#include "shell/root_window_test.h"

#include "auth/session_store.h"
#include "data/onboarding_stores.h"
#include "l10n/ui_copy.h"
#include "shell/app_shell.h"
#include "shell/shell_destinations.h"
#include "theme/theme_controller.h"
#include "widgets/editor_sheet.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

class EditorWindowTest : public RootWindowTest, public ::testing::WithParamInterface<ThemeMode>
{
protected:
    void SetUp() override
    {
        RootWindowTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        AppWindow::setShellFactory([this](const ShellContext &context) -> QWidget * {
            return new AppShell({.api = context.api,
                                    .offline = context.offline,
                                    .destinations = destinations(),
                                    .theme = &context.root.theme(),
                                    .languages = &context.root.languages()},
                context.session);
        });
        const Session session = signIn();
        SpotlightStore(session.userId.value_or(QString())).mark();
        IntentStore(session.userId.value_or(QString())).save({.done = true});
        token = session.accessToken.value_or(QString());
        window = std::make_unique<AppWindow>(*api, *offline, settings, std::make_unique<MemorySessionStore>(), &hub);
        window->resize(1000, 800);
        // The theme is in place at once: a colour still moving would make
        // two pictures of the same state differ.
        window->theme().setTransitionDuration(0);
        window->theme().setMode(GetParam());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->onSignedIn(session);
        ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
        host = OverlayHost::of(window.get());
        ASSERT_TRUE(host);
    }

    void TearDown() override
    {
        RootWindowTest::TearDown();
        AppWindow::setShellFactory({});
    }

    // What the shell opens; a feature's test puts its own destinations here.
    virtual std::shared_ptr<ShellDestinations> destinations() { return std::make_shared<PlaceholderDestinations>(); }

    // Opens content in an editor sheet over the shell and waits until it shows.
    void openSheet(QWidget *content)
    {
        auto *padded = new QWidget;
        auto *column = new QVBoxLayout(padded);
        column->setContentsMargins(16, 24, 16, 0);
        column->addWidget(content);
        QWidget *sheet = editorSheetChrome(padded, QStringLiteral("test-editor-sheet"));
        sheetTask.emplace(collectInto(showEditorBottomSheet<bool>(window.get(), sheet), &sheetResult));
        ASSERT_TRUE(waitUntil([&] { return content->isVisible(); }));
    }

    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void click(QWidget *widget)
    {
        ASSERT_TRUE(widget && widget->isVisible());
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    // Scrolls the named scroll area to the target and clicks it. Whatever is
    // queued runs first: an answer arriving meanwhile may grow a list above
    // the target, and the click must land where the target stands now.
    void clickInScroll(QWidget *target, const QString &scrollKey = QStringLiteral("dive-form-scroll"))
    {
        ASSERT_TRUE(target);
        // A list closing above the target may move it after the first pass:
        // the click goes once the target is what stands under its centre,
        // seen after the last layout pass.
        const QPointer<QWidget> guard(target);
        QPointer<QWidget> hit;
        QPoint centre;
        const bool underCentre = waitUntil([&] {
            QCoreApplication::processEvents();
            settleLayout();
            if (!guard || !target->isVisible())
                return false;
            if (auto *scroll = shown<QScrollArea>(scrollKey); scroll && scroll->isAncestorOf(target))
                scroll->ensureWidgetVisible(target, 0, 40);
            settleLayout();
            centre = target->mapTo(window.get(), target->rect().center());
            hit = window->childAt(centre);
            return hit && (hit == target || target->isAncestorOf(hit));
        });
        ASSERT_TRUE(underCentre) << (guard ? guard->objectName().toStdString() : "(gone)");
        // Straight to the widget the window would pick there, with nothing
        // run in between: a click sent through the window system waits in
        // the queue behind timers and answers that may move the form first.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window.get(), centre));
        // What the click queued runs, as after a click through the window
        // (widgets it added to a layout show on the next pass).
        QCoreApplication::processEvents();
        settleLayout();
    }

    // Clicks into the named line edit of the form, clears it and types text.
    void typeInto(const QString &key, const QString &text)
    {
        auto *edit = shown<QLineEdit>(key);
        ASSERT_TRUE(edit) << key.toStdString();
        clickInScroll(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // With KESTROVANE_TEST_SHOTS set to a directory, saves what the window
    // shows now, for looking at the screen by eye.
    void saveShot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("KESTROVANE_TEST_SHOTS");
        if (dir.isEmpty())
            return;
        const QString theme = GetParam() == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        window->grab().save(dir + u'/' + name + u'-' + theme + QStringLiteral(".png"));
    }

    QString token;
    OverlayHost *host = nullptr;
    std::optional<std::optional<bool>> sheetResult;
    std::optional<QCoro::Task<void>> sheetTask;
};

inline std::string themeName(const ::testing::TestParamInfo<ThemeMode> &info)
{
    return info.param == ThemeMode::Dark ? "Dark" : "Light";
}
