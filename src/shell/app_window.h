#pragma once

#include "api/client_update.h"
#include "api/session.h"
#include "auth/session_store.h"
#include "l10n/language_controller.h"
#include "theme/theme_controller.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppLinksHub;
class AppWindow;
class ClientUpdateChecker;
class HttpKestrovaneApi;
class LoginPage;
class LogbookPrefs;
class OfflineEngine;
class OverlayHost;
class QLabel;
class QPushButton;
class QSettings;
class QTimer;
class QVBoxLayout;
class SignInClock;

// What the signed-in home is built with. The shell follows later changes of
// the session through AppWindow::sessionChanged.
struct ShellContext
{
    AppWindow &root;
    HttpKestrovaneApi &api;
    OfflineEngine &offline;
    Session session;
};
using ShellFactory = std::function<QWidget *(const ShellContext &context)>;

// The placeholder signed-in home: who is signed in and a way out.
class SignedInFrame : public QWidget
{
    Q_OBJECT
public:
    explicit SignedInFrame(const ShellContext &context, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void showSession(const Session &session);

    QWidget *m_backdrop = nullptr;
    QLabel *m_identity = nullptr;
    QLabel *m_cacheNote = nullptr;
    QPushButton *m_signOut = nullptr;
};

// The one top-level window and the root of the application's state. It owns
// the sign-in state, the theme and language controllers, the overlay layer,
// the session store and the update check, and shows one of three homes: a
// spinner while the stored sign-in is restored, the sign-in screen while
// signed out, and the shell while signed in.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Home { Restoring, SignIn, Shell };

    // sessions: where the sign-in survives between runs (main passes
    // createPersistentSessionStore(); without one it lives in memory only).
    // links: the app-link hub (AppLinksHub::instance() when none).
    AppWindow(HttpKestrovaneApi &api, OfflineEngine &offline, QSettings &settings,
        std::unique_ptr<SessionStore> sessions = nullptr, AppLinksHub *links = nullptr, QWidget *parent = nullptr);
    ~AppWindow() override;

    ThemeController &theme() { return m_theme; }
    LanguageController &languages() { return m_languages; }
    // The layer that pages, sheets, dialogs and toasts open on.
    OverlayHost &overlays() const { return *m_overlays; }
    SessionStore &sessions() { return *m_sessions; }

    const Session &session() const { return m_session; }
    Home home() const { return m_home; }
    QWidget *homeWidget() const { return m_homeWidget; }
    LogbookPrefs *logbookPrefs() const { return m_prefs; }
    // The desktop's setting to turn animations off, which the shell follows.
    bool animationsEnabled() const { return m_animations; }
    void setAnimationsEnabled(bool on);

    // The signed-in home; the placeholder frame until a shell is plugged in.
    static void setShellFactory(ShellFactory factory);

    // How long each call of the restore at start (credential store reads,
    // token refresh, store attach) may take before the root goes on without
    // it: a refresh that runs out counts as an unreachable server, and the
    // shell opens from the stored snapshot.
    static std::chrono::milliseconds restoreTimeLimit();
    static void setRestoreTimeLimit(std::chrono::milliseconds limit);
    // The clock that times those calls; nullptr is the system clock.
    static void setRestoreClock(SignInClock *clock);

    // Whether the settled home (the sign-in screen or the shell, not the
    // spinner) has been painted on the screen once.
    bool homeFramePainted() const { return m_homeFramed; }
    // Runs work once the settled home's first frame is on the screen (at once
    // when it already is): what that frame does not need waits for it.
    void afterHomeFrame(std::function<void()> work);

    // Runs the forced update check now and a check whenever the application
    // becomes active again.
    void startUpdateChecks(const AppBuild &build);

    // After any successful sign-in on the sign-in screen.
    void onSignedIn(const Session &session);
    // The shell's sign-out; the sign-in screen shows at once.
    QCoro::Task<void> signOut();
    // The shell's updated session (terms accepted, profile edited, ...).
    void onShellSessionChanged(const Session &session);
    // A link from the app-link hub: sign-in mail links.
    void acceptMailUri(const std::optional<QUrl> &uri);
    // A reset link while signed in: asked about first, then the reset on a
    // sign-in screen over the shell; the diver stays signed in until the new
    // password is set and signed in with.
    QCoro::Task<void> askResetSignOut(QString token);
    // The session signed in with a new password replaces the one before: the
    // same account goes on with its new tokens, another is switched to as a
    // sign-out and a sign-in would.
    QCoro::Task<void> replaceSession(Session before, Session after);
    // A join link from the app-link hub after the start: asked about once
    // signed in.
    void acceptJoinUri(const QUrl &uri);

signals:
    // The session changed while the shell shows; the shell follows it.
    void sessionChanged(const Session &session);
    void homeChanged(AppWindow::Home home);
    // The window's first frame is on the screen, whichever home it shows.
    void windowFramed(AppWindow::Home home);
    // The first frame of a settled home is on the screen.
    void homeFramed(AppWindow::Home home);
    void animationsEnabledChanged(bool on);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Hands the resolved UI language to the date formatting and the text
    // table, then has every widget set its texts again.
    void applyLanguage();
    void showHome();
    void takeClientSession(const Session &session);
    // Starts the restore's reads of the credential store once: after the
    // window's first frame when the window is on its way to the screen, at
    // once when it is not shown.
    void beginRestoreReads();
    QCoro::Task<void> restoreSession();
    // Makes what the first frame of the coming home paints while the start
    // waits for the server, one step per turn of the event loop.
    void prepareHomePictures(int step = 0);
    QCoro::Task<void> restoreFromCache(std::optional<QString> token, std::optional<Session> snapshot);
    // Attaches the account's file store within the restore time limit. False
    // when it ran out of time: the attach goes on and completes by itself.
    QCoro::Task<bool> attachWithinLimit(QString key);
    // A frame may have been drawn: the settled home's first one ends the wait
    // of afterHomeFrame.
    void noteFrame();
    void runFrameWork();
    void bindPrefs();
    QCoro::Task<void> hydrateProfile();
    QCoro::Task<void> consumeJoin();
    void openJoinedGroup(const QString &groupId);
    void bindMailLinks();
    void onApplicationStateChanged(Qt::ApplicationState state);
    // The one-dive list request of a resume: it lets the client re-check the
    // link to the server. The list call does not exist yet; this is its seam.
    QCoro::Task<void> pingOnResume();

    HttpKestrovaneApi &m_api;
    OfflineEngine &m_offline;
    ThemeController m_theme;
    LanguageController m_languages;
    // Shared with saves that run on after the window has gone.
    std::shared_ptr<SessionStore> m_sessions;
    AppLinksHub *m_links = nullptr;
    Session m_session;
    bool m_restoring = true;
    // The session a refresh remembered while the start was restoring.
    std::optional<Session> m_restoredLate;
    std::optional<QString> m_pendingJoinToken;
    std::optional<QString> m_pendingMailKind;
    std::optional<QString> m_pendingMailToken;
    LogbookPrefs *m_prefs = nullptr;
    bool m_animations = true;
    Home m_home = Home::Restoring;
    QPointer<QWidget> m_homeWidget;
    QPointer<LoginPage> m_login;
    QVBoxLayout *m_layout = nullptr;
    OverlayHost *m_overlays = nullptr;
    std::unique_ptr<ClientUpdateChecker> m_updates;
    bool m_windowFramed = false;
    bool m_restoreReadsBegun = false;
    bool m_homeFramed = false;
    std::vector<std::function<void()>> m_frameWork;
    QTimer *m_frameFallback = nullptr;
};
