#include "shell/app_window.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "auth/app_links_hub.h"
#include "auth/mail_link.h"
#include "auth/session_store.h"
#include "auth/sign_in_clock.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "data/settings_lock.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "shell/exit_guard.h"
#include "shell/login_page.h"
#include "shell/shell_destinations.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/material_icons.h"
#include "updates/client_update_checker.h"
#include "widgets/alert_dialog.h"
#include "widgets/brand_lockup.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

ShellFactory &shellFactory()
{
    static ShellFactory factory;
    return factory;
}

std::chrono::milliseconds g_restoreLimit{10000};
SignInClock *g_restoreClock = nullptr;

SignInClock &restoreClock()
{
    return g_restoreClock ? *g_restoreClock : SignInClock::system();
}

// When no frame comes (a window not shown, a display that never exposes it),
// the work waiting for the first frame runs after this long all the same.
constexpr std::chrono::milliseconds kFrameFallback{1500};

// How long the restore runs before its spinner shows. Most restores end well
// within it, and a spinner that appears only to vanish again is a flicker;
// worse, each of its animation frames waits for the X server to finish the
// window's first frame, holding up the restore that answers meanwhile.
constexpr std::chrono::milliseconds kSpinnerGrace{600};

// The task's outcome within the restore time limit; SignInTimeout after it.
template <typename T> QCoro::Task<T> withinRestoreLimit(QCoro::Task<T> task)
{
    return limitedStep(std::move(task), restoreClock(), g_restoreLimit, nullptr);
}

QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// A credential store read within the limit; a read that runs out reads as
// nothing stored, while a failing store still fails.
template <typename T> QCoro::Task<std::optional<T>> readWithinLimit(QCoro::Task<std::optional<T>> read)
{
    try {
        co_return co_await withinRestoreLimit(std::move(read));
    } catch (const SignInTimeout &) {
        co_return std::nullopt;
    }
}

// The stored snapshot, or none when the credential store could not give it.
QCoro::Task<std::optional<Session>> snapshotOrNone(QCoro::Task<std::optional<Session>> read)
{
    try {
        co_return co_await std::move(read);
    } catch (...) {
        co_return std::nullopt;
    }
}

// A save that may outlive the window: the store is kept alive by the task.
QCoro::Task<void> saveDetached(std::shared_ptr<SessionStore> store, Session session)
{
    try {
        co_await store->save(std::move(session));
    } catch (...) {
        // Without a working credential store the user signs in again next time.
    }
}

QCoro::Task<void> setAccountDetached(OfflineEngine &offline, QString key)
{
    try {
        co_await offline.setAccount(std::move(key));
    } catch (...) { }
}

QCoro::Task<void> attachDetached(OfflineEngine &offline, QString key)
{
    try {
        co_await offline.attachFileStore(std::move(key));
    } catch (...) {
        // The memory store stands in; nothing the user did is lost.
    }
}

} // namespace

// ---- SignedInFrame ----

SignedInFrame::SignedInFrame(const ShellContext &context, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("app-shell"));
    m_backdrop = new AtmosphereBackdrop(this);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    m_identity = new QLabel(this);
    m_identity->setObjectName(QStringLiteral("shell-identity"));
    m_identity->setAlignment(Qt::AlignCenter);
    QFont big = m_identity->font();
    big.setPixelSize(24);
    big.setBold(true);
    m_identity->setFont(big);
    m_cacheNote = new QLabel(this);
    m_cacheNote->setObjectName(QStringLiteral("shell-from-cache"));
    m_cacheNote->setAlignment(Qt::AlignCenter);
    m_signOut = new QPushButton(this);
    m_signOut->setObjectName(QStringLiteral("sign-out-button"));
    layout->addWidget(m_identity);
    layout->addWidget(m_cacheNote);
    layout->addWidget(m_signOut, 0, Qt::AlignHCenter);
    layout->addStretch();
    m_backdrop->lower();

    AppWindow *root = &context.root;
    connect(m_signOut, &QPushButton::clicked, root, [root] { root->signOut(); });
    connect(root, &AppWindow::sessionChanged, this, &SignedInFrame::showSession);
    showSession(context.session);
    retranslate();
}

void SignedInFrame::showSession(const Session &session)
{
    m_identity->setText(session.identityName());
    m_identity->setAccessibleName(session.identityName());
    m_cacheNote->setVisible(session.fromCache);
}

void SignedInFrame::resizeEvent(QResizeEvent *event)
{
    m_backdrop->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void SignedInFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SignedInFrame::retranslate()
{
    m_signOut->setText(UiCopy::t("signOut"));
    m_signOut->setAccessibleName(m_signOut->text());
    m_cacheNote->setText(AppLocalizations::forLanguage(UiCopy::boundLanguage()).offlineDisconnected());
}

// ---- AppWindow ----

void AppWindow::setShellFactory(ShellFactory factory)
{
    shellFactory() = std::move(factory);
}

AppWindow::AppWindow(HttpKestrovaneApi &api, OfflineEngine &offline, QSettings &settings,
    std::unique_ptr<SessionStore> sessions, AppLinksHub *links, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_offline(offline)
    , m_theme(settings)
    , m_languages(settings)
    , m_sessions(sessions ? std::move(sessions) : std::unique_ptr<SessionStore>(std::make_unique<MemorySessionStore>()))
    , m_links(links ? links : &AppLinksHub::instance())
{
    setObjectName(QStringLiteral("app-window"));
    setWindowTitle(QStringLiteral("Kestrovane"));
    resize(1200, 800);
    // Before anything writes a preference: a lock left by a killed instance
    // would hold every write (and the UI thread) for half a minute.
    clearStaleSettingsLock(settings.fileName());
    m_frameFallback = new QTimer(this);
    m_frameFallback->setSingleShot(true);
    m_frameFallback->setInterval(kFrameFallback);
    connect(m_frameFallback, &QTimer::timeout, this, &AppWindow::runFrameWork);

    ThemeScope::install(this, &m_theme);
    connect(&m_languages, &LanguageController::languageChanged, this, &AppWindow::applyLanguage);
    m_theme.load();
    m_languages.load();
    applyLanguage();

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_overlays = new OverlayHost(this);

    // A session the client remembers (a token refresh) reaches the root here.
    QPointer<AppWindow> self(this);
    m_api.onSessionChanged = [self](const Session &session) {
        if (self)
            self->takeClientSession(session);
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppWindow::onApplicationStateChanged);

    // The start link (a join link or a sign-in mail link) is the hub's first.
    m_links->ensureStarted();
    if (const std::optional<QUrl> &start = m_links->lastLink())
        m_pendingJoinToken = joinTokenFromUri(*start);

    showHome();
    // The restore starts here: the spinner is the home, and the connection
    // the refresh will use opens while the window comes up. The credential
    // store's first read loads its library and opens its bus connection on
    // this thread, a few milliseconds that would hold up the window's first
    // frame: it waits for that frame, or runs at once for a window not shown.
    m_api.preconnect();
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            beginRestoreReads();
        else
            QTimer::singleShot(kFrameFallback, this, &AppWindow::beginRestoreReads);
    });
    bindMailLinks();
}

AppWindow::~AppWindow()
{
    m_api.onSessionChanged = nullptr;
    m_updates.reset();
    // The child widgets hold on to the controllers: they go first.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void AppWindow::startUpdateChecks(const AppBuild &build)
{
    m_updates = std::make_unique<ClientUpdateChecker>(this, m_api, build);
    // The check, its prompts and its bookkeeping in the preferences wait for
    // the first frame of the restored home.
    QPointer<AppWindow> self(this);
    afterHomeFrame([self] {
        if (self && self->m_updates)
            self->m_updates->start();
    });
}

std::chrono::milliseconds AppWindow::restoreTimeLimit()
{
    return g_restoreLimit;
}

void AppWindow::setRestoreTimeLimit(std::chrono::milliseconds limit)
{
    g_restoreLimit = limit;
}

void AppWindow::setRestoreClock(SignInClock *clock)
{
    g_restoreClock = clock;
}

void AppWindow::afterHomeFrame(std::function<void()> work)
{
    if (m_homeFramed) {
        work();
        return;
    }
    m_frameWork.push_back(std::move(work));
}

bool AppWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A repaint of the window has been drawn and flushed by now.
    if (event->type() == QEvent::UpdateRequest)
        noteFrame();
    else if (event->type() == QEvent::WinIdChange && windowHandle())
        windowHandle()->installEventFilter(this);
    return handled;
}

bool AppWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The first frame of a window comes from its expose, which paints it
    // before the event returns: look once it has.
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &AppWindow::noteFrame, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void AppWindow::noteFrame()
{
    if (!m_windowFramed && windowHandle() && windowHandle()->isExposed()) {
        m_windowFramed = true;
        emit windowFramed(m_home);
        beginRestoreReads();
        // The restore waits for the credential store and the server from here
        // on: the pictures of the home to come are made meanwhile.
        if (m_restoring)
            QTimer::singleShot(0, this, [this] { prepareHomePictures(); });
    }
    if (m_homeFramed || m_home == Home::Restoring || !m_homeWidget || !m_homeWidget->isVisible())
        return;
    if (!windowHandle() || !windowHandle()->isExposed())
        return;
    runFrameWork();
}

void AppWindow::runFrameWork()
{
    if (m_homeFramed || m_home == Home::Restoring)
        return;
    m_homeFramed = true;
    m_frameFallback->stop();
    emit homeFramed(m_home);
    // Work may queue more work or close the window.
    QPointer<AppWindow> self(this);
    std::vector<std::function<void()>> work = std::exchange(m_frameWork, {});
    for (auto &step : work) {
        step();
        if (!self)
            return;
    }
}

void AppWindow::applyLanguage()
{
    const QString code = QLocale::languageToCode(m_languages.resolve().language());
    syncSystemLocale(code);
    UiCopy::bind(code);
    QEvent change(QEvent::LanguageChange);
    for (QWidget *window : QApplication::topLevelWidgets())
        QCoreApplication::sendEvent(window, &change);
}

void AppWindow::setAnimationsEnabled(bool on)
{
    if (on == m_animations)
        return;
    m_animations = on;
    emit animationsEnabledChanged(on);
}

void AppWindow::changeEvent(QEvent *event)
{
    // The operating system's locale changed: numbers and dates follow at once,
    // and in the system language mode so do the texts.
    if (event->type() == QEvent::LocaleChange) {
        if (m_languages.language() == UiLanguage::System)
            applyLanguage();
        else
            syncSystemLocale(QLocale::languageToCode(m_languages.resolve().language()));
    }
    QWidget::changeEvent(event);
}

void AppWindow::closeEvent(QCloseEvent *event)
{
    if (isLeavingApp()) {
        event->accept();
        return;
    }
    // Never close without asking; the answer quits the application.
    event->ignore();
    handleWindowCloseRequest(this);
}

void AppWindow::showHome()
{
    const Home want = m_restoring ? Home::Restoring : (m_session.isSignedIn() ? Home::Shell : Home::SignIn);
    if (want == m_home && m_homeWidget) {
        if (want == Home::SignIn && m_login && m_pendingMailToken) {
            m_login->setMailLink(m_pendingMailKind, m_pendingMailToken);
            m_pendingMailKind.reset();
            m_pendingMailToken.reset();
        }
        return;
    }
    if (m_homeWidget) {
        // The old home may be the sender of what brought us here (a click).
        m_layout->removeWidget(m_homeWidget);
        m_homeWidget->hide();
        m_homeWidget->deleteLater();
    }
    m_home = want;
    QWidget *home = nullptr;
    switch (want) {
    case Home::Restoring: {
        home = new QWidget(this);
        home->setObjectName(QStringLiteral("restoring-page"));
        auto *layout = new QVBoxLayout(home);
        auto *spinner = new QProgressBar(home);
        spinner->setObjectName(QStringLiteral("restoring-spinner"));
        spinner->setAccessibleName(UiCopy::t("busy"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(160);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        spinner->hide();
        QTimer::singleShot(kSpinnerGrace, spinner, &QWidget::show);
        break;
    }
    case Home::SignIn: {
        auto *login = new LoginPage(m_api, m_theme, m_languages);
        connect(login, &LoginPage::signedIn, this, &AppWindow::onSignedIn);
        m_login = login;
        home = new AppExitScope(login, {}, this);
        break;
    }
    case Home::Shell: {
        const ShellContext context{*this, m_api, m_offline, m_session};
        home = shellFactory() ? shellFactory()(context) : new SignedInFrame(context);
        home->setParent(this);
        break;
    }
    }
    m_homeWidget = home;
    m_layout->addWidget(home);
    home->show();
    home->lower(); // below any overlay that is open
    if (want != Home::Restoring && !m_homeFramed)
        m_frameFallback->start();
    if (want == Home::SignIn && m_pendingMailToken) {
        // Handed over once: a later sign-in screen must not apply it again.
        m_login->setMailLink(m_pendingMailKind, m_pendingMailToken);
        m_pendingMailKind.reset();
        m_pendingMailToken.reset();
    }
    emit homeChanged(want);
}

void AppWindow::takeClientSession(const Session &incoming)
{
    // A refresh that completes after sign-out must not sign the user back in.
    // One that completes while the start restores is kept for the restore.
    if (!m_session.isSignedIn()) {
        if (m_restoring)
            m_restoredLate = incoming;
        return;
    }
    const Session session = incoming.preservingAvatarFrom(m_session);
    saveDetached(m_sessions, session);
    setAccountDetached(m_offline, session.accountKey());
    m_session = session;
    if (m_prefs)
        m_prefs->setSession(session);
    showHome();
    emit sessionChanged(m_session);
}

void AppWindow::beginRestoreReads()
{
    if (m_restoreReadsBegun)
        return;
    m_restoreReadsBegun = true;
    restoreSession();
}

QCoro::Task<void> AppWindow::restoreSession()
{
    QPointer<AppWindow> self(this);
    std::optional<QString> token;
    std::optional<Session> snapshot;
    // Both reads start at once, but the credential store answers them one
    // after the other, and only a restore without the server needs the
    // snapshot: the refresh starts as soon as the token is there.
    QCoro::Task<std::optional<Session>> snapshotRead;
    try {
        QCoro::Task<std::optional<QString>> tokenRead = readWithinLimit(m_sessions->readRefreshToken());
        snapshotRead = readWithinLimit(m_sessions->readSnapshot());
        token = co_await std::move(tokenRead);
        if (!self || !m_restoring)
            co_return;
    } catch (...) {
        if (self) {
            m_restoring = false;
            showHome();
        }
        co_return;
    }
    if (!token) {
        QCoro::Task<std::optional<Session>> reading = snapshotOrNone(std::move(snapshotRead));
        snapshot = co_await std::move(reading);
        if (!self || !m_restoring)
            co_return;
        if (!snapshot) {
            m_restoring = false;
            showHome();
            co_return;
        }
        co_await restoreFromCache(token, snapshot);
        co_return;
    }

    bool rejected = false;
    try {
        // A refresh that does not answer in time counts as an unreachable
        // server; its late answer still reaches the root as a remembered session.
        QCoro::Task<Session> refreshing = withinRestoreLimit(m_api.refresh(*token));
        const Session session = co_await std::move(refreshing);
        if (!self || !m_restoring)
            co_return;
        // Past the limit the attach goes on and the shell opens meanwhile.
        QCoro::Task<bool> attaching = attachWithinLimit(session.accountKey());
        co_await std::move(attaching);
        if (!self || !m_restoring)
            co_return;
        m_session = session;
        m_restoredLate.reset();
        m_restoring = false;
        bindPrefs();
        showHome();
        // The rotated token is written once the shell is on the screen: the
        // credential store's writes cost more than the whole first frame.
        QPointer<AppWindow> window(this);
        afterHomeFrame([window, sessions = m_sessions, session] {
            saveDetached(sessions, session);
            if (!window || window->m_session.accessToken != session.accessToken)
                return;
            window->hydrateProfile();
            window->consumeJoin();
        });
        co_return;
    } catch (const ApiException &error) {
        const std::optional<int> status = error.status();
        rejected = status && (*status == 400 || *status == 401 || *status == 403);
    } catch (...) { }
    if (!self || !m_restoring)
        co_return;
    if (rejected) {
        // The server no longer knows the sign-in: forget it.
        try {
            QCoro::Task<void> clearing = m_sessions->clear();
            co_await withinRestoreLimit(completed(std::move(clearing)));
        } catch (...) { }
        if (!self || !m_restoring)
            co_return;
        m_restoring = false;
        showHome();
        co_return;
    }
    m_offline.markWaiting();
    QCoro::Task<std::optional<Session>> reading = snapshotOrNone(std::move(snapshotRead));
    snapshot = co_await std::move(reading);
    if (!self || !m_restoring)
        co_return;
    co_await restoreFromCache(token, snapshot);
}

void AppWindow::prepareHomePictures(int step)
{
    // Both homes that can follow (the shell, or the sign-in screen when the
    // server refuses the sign-in) show text, icons and the wordmark in their
    // first frame. Loading the fonts and the picture while the credential
    // store and the server answer takes them off that frame; one piece per
    // step, so an answer that arrives meanwhile waits for one piece at most.
    // Once the home is there it loads what it still lacks.
    if (!m_restoring)
        return;
    switch (step) {
    case 0:
        // The first text of the process reads the system's fonts.
        QFontMetrics(font()).horizontalAdvance(u'K');
        break;
    case 1:
        QFontMetrics(materialIconFont(24)).horizontalAdvance(QChar(0xe88f));
        break;
    default:
        BrandLockup::prepare();
        return;
    }
    QTimer::singleShot(0, this, [this, step] { prepareHomePictures(step + 1); });
}

QCoro::Task<bool> AppWindow::attachWithinLimit(QString key)
{
    try {
        QCoro::Task<void> attaching = m_offline.attachFileStore(std::move(key));
        co_return co_await withinRestoreLimit(completed(std::move(attaching)));
    } catch (const SignInTimeout &) {
        co_return false;
    }
}

QCoro::Task<void> AppWindow::restoreFromCache(std::optional<QString> token, std::optional<Session> snapshot)
{
    QPointer<AppWindow> self(this);
    Session session;
    // A refresh that answered after all (past the time limit, or before a later
    // step failed) rotated the tokens: the client holds the new ones, and the
    // stored token no longer works. Its session is the one to go on with.
    const std::optional<Session> answered = std::exchange(m_restoredLate, std::nullopt);
    const bool refreshed = answered && answered->isSignedIn();
    if (refreshed) {
        session = *answered;
    } else if (snapshot) {
        session = *snapshot;
        session.refreshToken = token ? token : snapshot->refreshToken;
        session.fromCache = true;
    } else {
        session.refreshToken = token;
        session.fromCache = true;
    }
    // A token alone names no account: the sign-in screen shows and the token
    // stays stored. Nothing is attached for it.
    if (session.isSignedIn()) {
        try {
            co_await attachWithinLimit(session.accountKey());
        } catch (...) {
            if (self) {
                m_restoring = false;
                showHome();
            }
            co_return;
        }
        if (!self || !m_restoring)
            co_return;
    }
    // Without this the client would know no refresh token, and the first
    // refused call after the server is back would end the session for good.
    if (session.isSignedIn() && !refreshed)
        m_api.adoptTokens(session);
    m_session = session;
    m_restoring = false;
    if (m_session.isSignedIn())
        bindPrefs();
    showHome();
    if (m_session.isSignedIn()) {
        QPointer<AppWindow> window(this);
        afterHomeFrame([window, sessions = m_sessions, session, refreshed] {
            if (refreshed)
                saveDetached(sessions, session);
            if (window)
                window->consumeJoin();
        });
    }
}

void AppWindow::bindPrefs()
{
    if (!m_prefs)
        m_prefs = new LogbookPrefs(m_api, m_session, this);
    LogbookPrefsScope::install(this, m_prefs);
    m_prefs->setSession(m_session);
    m_prefs->load();
}

QCoro::Task<void> AppWindow::hydrateProfile()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<AppWindow> self(this);
    const QString token = *m_session.accessToken;
    // The profile belongs to the session it was asked for: after a sign-out or
    // another sign-in meanwhile it is dropped.
    const auto stillSameSession = [&] { return self && m_session.isSignedIn() && m_session.accessToken == token; };
    try {
        const ProfileMe profile = co_await m_api.getProfile(token);
        if (!self)
            co_return;
        if (m_languages.isExplicit()) {
            // The choice made on this device wins and is written to the profile.
            const QString code = uiLanguageCode(m_languages.language());
            if (profile.locale != code) {
                ProfilePatch patch;
                patch.locale = code;
                try {
                    co_await m_api.patchProfile(token, patch);
                } catch (...) { }
                if (!self)
                    co_return;
            }
        } else {
            m_languages.applyFromProfile(profile.locale);
        }
        if (!stillSameSession())
            co_return;
        m_session = m_session.withProfile(profile);
        emit sessionChanged(m_session);
    } catch (...) {
        // The session stays as it is.
    }
}

QCoro::Task<void> AppWindow::consumeJoin()
{
    if (!m_pendingJoinToken || m_pendingJoinToken->isEmpty() || !m_session.isSignedIn() || !m_session.accessToken)
        co_return;
    // Taken before the question: a token is asked about and tried once,
    // however often this runs.
    const QString join = *std::exchange(m_pendingJoinToken, std::nullopt);
    QPointer<AppWindow> self(this);
    // A link from a mail or a web page links the account or joins a group
    // only after the diver says yes; no answer is a no.
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("join-confirm"));
    dialog->addAction(QStringLiteral("join-confirm-cancel"), QString(), false);
    dialog->addAction(QStringLiteral("join-confirm-accept"), QString(), true, AlertDialog::ActionStyle::Filled);
    dialog->setRetranslate([](AlertDialog &d) {
        d.setTexts(UiCopy::t("joinLinkConfirmQ"), UiCopy::t("joinLinkConfirmBody"));
        d.setActionText(QStringLiteral("join-confirm-cancel"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("join-confirm-accept"), UiCopy::t("accept"));
    });
    const std::optional<bool> answer = co_await m_overlays->push<bool>(dialog, OverlayOptions::dialog());
    if (!self || !answer.value_or(false))
        co_return;
    // Signed out meanwhile: nothing is sent.
    if (!m_session.isSignedIn() || !m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QString failure;
    try {
        const JoinAccept accepted = co_await m_api.acceptJoin(*m_session.accessToken, join);
        if (!self)
            co_return;
        if (!accepted.groupId.isEmpty())
            openJoinedGroup(accepted.groupId);
        co_return;
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (...) {
        failure = UiCopy::t("errBuddyLink");
    }
    if (!self)
        co_return;
    m_overlays->showToast(Toast{.text = failure, .key = QStringLiteral("join-failed-toast")});
}

void AppWindow::openJoinedGroup(const QString &groupId)
{
    if (!m_session.groups)
        return;
    // The shell's group page; the plain page where no shell is shown.
    if (ShellDestinations *destinations = ShellDestinations::of(this)) {
        [[maybe_unused]] QCoro::Task<void> opening
            = destinations->openGroupHomePage(this, m_api, m_session, groupId, std::nullopt);
        return;
    }
    m_overlays->show(groupHomePlaceholder(groupId), OverlayOptions::page());
}

void AppWindow::bindMailLinks()
{
    connect(m_links, &AppLinksHub::linkReceived, this, [this](const QUrl &link) {
        acceptMailUri(link);
        acceptJoinUri(link);
    });
    acceptMailUri(m_links->lastLink());
}

void AppWindow::acceptJoinUri(const QUrl &uri)
{
    // A join link of a later launch goes the way of the start link: kept while
    // signed out, asked about once signed in.
    std::optional<QString> token = joinTokenFromUri(uri);
    if (!token || token->isEmpty())
        return;
    m_pendingJoinToken = std::move(token);
    consumeJoin();
}

void AppWindow::acceptMailUri(const std::optional<QUrl> &uri)
{
    if (!uri)
        return;
    const std::optional<AuthMailLink> link = AuthMailLink::fromUri(*uri);
    if (!link)
        return;
    if (m_session.isSignedIn()) {
        // Signed in, only a reset link acts: it leads to the sign-in screen.
        if (link->kind == QLatin1String("reset"))
            askResetSignOut(link->token);
        return;
    }
    m_pendingMailKind = link->kind;
    m_pendingMailToken = link->token;
    showHome();
}

QCoro::Task<void> AppWindow::askResetSignOut(QString token)
{
    QPointer<AppWindow> self(this);
    // Any page or program can open the app's links: the reset is asked about
    // first, and no answer is a no.
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("reset-link-confirm"));
    dialog->addAction(QStringLiteral("reset-link-cancel"), QString(), false);
    dialog->addAction(QStringLiteral("reset-link-go-on"), QString(), true, AlertDialog::ActionStyle::Filled);
    dialog->setRetranslate([](AlertDialog &d) {
        d.setTexts(UiCopy::t("resetLinkAskQ"), UiCopy::t("resetLinkAskBody"));
        d.setActionText(QStringLiteral("reset-link-cancel"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("reset-link-go-on"), UiCopy::t("mailLinkReset"));
    });
    const std::optional<bool> answer = co_await m_overlays->push<bool>(dialog, OverlayOptions::dialog());
    if (!self || !answer.value_or(false) || !m_session.isSignedIn())
        co_return;
    // The reset runs on a sign-in screen over the shell: a refused code or a
    // change of mind (its Cancel, Escape) leaves the diver signed in as before.
    auto *reset = new LoginPage(m_api, m_theme, m_languages);
    reset->setObjectName(QStringLiteral("reset-link-page"));
    reset->setEmail(m_session.email.value_or(QString()));
    reset->setMailLink(QStringLiteral("reset"), token);
    if (auto *cancel = reset->findChild<QPushButton *>(QStringLiteral("login-reset-cancel")))
        connect(cancel, &QPushButton::clicked, reset, [reset] { OverlayHost::close(reset); });
    const auto signedIn = std::make_shared<std::optional<Session>>();
    connect(reset, &LoginPage::signedIn, reset, [reset, signedIn](const Session &session) {
        *signedIn = session;
        OverlayHost::close(reset);
    });
    const Session before = m_session;
    co_await m_overlays->open(reset, OverlayOptions::page());
    if (!self || !*signedIn || !m_session.isSignedIn())
        co_return;
    co_await replaceSession(before, **signedIn);
}

QCoro::Task<void> AppWindow::replaceSession(Session before, Session after)
{
    if (after.accountKey() == before.accountKey()) {
        // The client has handed the new tokens on already, as after a refresh.
        if (m_session.accessToken != after.accessToken)
            takeClientSession(after);
        co_return;
    }
    QPointer<AppWindow> self(this);
    m_session = before; // its token is the one to log out
    co_await signOut();
    if (self)
        onSignedIn(after);
}

void AppWindow::onSignedIn(const Session &session)
{
    // Only the first success of a sign-in screen signs in.
    if (m_session.isSignedIn())
        return;
    // A sign-in ends a restore still under way: what it would restore is older.
    m_restoring = false;
    m_restoreReadsBegun = true;
    m_session = session;
    // The preferences exist before the shell that reads them is built.
    bindPrefs();
    showHome();
    consumeJoin();
    saveDetached(m_sessions, session);
    attachDetached(m_offline, session.accountKey());
}

QCoro::Task<void> AppWindow::signOut()
{
    const std::optional<QString> token = m_session.accessToken;
    LogbookPrefsScope::install(this, nullptr);
    delete m_prefs;
    m_prefs = nullptr;
    m_session = Session::signedOut();
    showHome();
    // The rest runs to its end even when the window goes meanwhile.
    std::shared_ptr<SessionStore> sessions = m_sessions;
    OfflineEngine &offline = m_offline;
    HttpKestrovaneApi &api = m_api;
    try {
        co_await sessions->clear();
    } catch (...) { }
    try {
        co_await offline.clearAccount();
    } catch (...) { }
    if (token && !token->isEmpty()) {
        try {
            co_await api.logout(*token);
        } catch (...) { }
    }
}

void AppWindow::onShellSessionChanged(const Session &incoming)
{
    const Session session = incoming.preservingAvatarFrom(m_session);
    saveDetached(m_sessions, session);
    if (m_prefs)
        m_prefs->setSession(session);
    m_session = session;
    showHome();
    emit sessionChanged(m_session);
    consumeJoin();
}

void AppWindow::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        pingOnResume();
}

QCoro::Task<void> AppWindow::pingOnResume()
{
    // A one-dive list on every return is the wake-up: a successful list sends
    // whatever the outbox still holds. Its answer and failures are of no use here.
    if (!m_session.isSignedIn())
        co_return;
    const QString token = m_session.accessToken.value_or(QString());
    try {
        co_await m_api.listDives(token, 1, 0);
    } catch (...) { }
}
