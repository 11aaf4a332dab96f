/*
 * Asks for confirmation before the application quits. Window close requests and back presses that
 * reach an AppExitScope both go through confirmAppExit, and a yes leads on to leaveApp. The open
 * question, the leaving flag and the leave handler are plain globals shared by the whole process,
 * so the calls belong on one thread.
 */
#include "shell/exit_guard.h"

#include "l10n/ui_copy.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include <optional>

namespace {

// The confirmation that is open now: its answer, and which request opened it.
std::optional<QFuture<bool>> g_pending;
quint64 g_pendingId = 0;

bool g_leaving = false;
std::function<void()> g_leaveHandler;

} // namespace

QCoro::Task<bool> confirmAppExit(QWidget *context)
{
    // A second request while the dialog is open waits for the same answer instead of stacking
    // another dialog. It awaits its own copy of the future, since g_pending is reset once the
    // first request is answered.
    if (g_pending)
        co_return co_await QFuture<bool>(*g_pending);
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return false;

    QPromise<bool> promise;
    promise.start();
    const quint64 id = ++g_pendingId;
    // Published before the first suspension, so a request arriving while the dialog is open finds
    // it.
    g_pending = promise.future();

    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("exit-app-dialog"));
    dialog->addAction(QStringLiteral("exit-app-cancel"), QString(), false);
    dialog->addAction(QStringLiteral("exit-app-confirm"), QString(), true, AlertDialog::ActionStyle::Filled);
    dialog->setRetranslate([](AlertDialog &d) {
        d.setTexts(UiCopy::t("exitAppTitle"), UiCopy::t("exitAppBody"));
        d.setActionText(QStringLiteral("exit-app-cancel"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("exit-app-confirm"), UiCopy::t("exitAppConfirm"));
    });
    OverlayOptions options = OverlayOptions::dialog();
    options.barrierDismissible = false;
    options.topmost = true;
    const std::optional<bool> answer = co_await host->push<bool>(dialog, options);

    // Closed without a choice (Escape, back, the window gone) means stay.
    const bool quit = answer.value_or(false);
    promise.addResult(quit);
    promise.finish();
    if (g_pendingId == id)
        g_pending.reset();
    co_return quit;
}

void leaveApp()
{
    // Two requests that shared one yes both arrive here; the first sets the flag and the second
    // returns.
    if (g_leaving)
        return;
    g_leaving = true;
    if (g_leaveHandler)
        g_leaveHandler();
    else
        QCoreApplication::quit();
}

bool isLeavingApp()
{
    return g_leaving;
}

// Also clears the leaving flag, so leaveApp acts again; an empty handler brings back
// QCoreApplication::quit.
void setLeaveAppHandler(std::function<void()> handler)
{
    g_leaveHandler = std::move(handler);
    g_leaving = false;
}

QCoro::Task<void> handleWindowCloseRequest(QWidget *window)
{
    const bool quit = co_await confirmAppExit(window);
    if (quit)
        leaveApp();
}

AppExitScope::AppExitScope(QWidget *child, BackHandler onBack, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_onBack(std::move(onBack))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

void AppExitScope::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window (and so its overlay layer) is only known once shown.
    OverlayHost *host = OverlayHost::of(this);
    // Each show looks the host up again; dropping the old connection keeps one back press from
    // being handled twice.
    disconnect(m_backConnection);
    if (host) {
        m_backConnection = connect(host, &OverlayHost::backAtRoot, this, [this] {
            if (isVisible())
                handleBack();
        });
    }
}

QCoro::Task<void> AppExitScope::handleBack()
{
    // The scope can be destroyed during either wait below, so self is checked before going on.
    QPointer self(this);
    if (m_onBack) {
        // A copy in this frame: a handler that captures keeps its captures
        // even when the scope goes away while it runs.
        const BackHandler onBack = m_onBack;
        const bool consumed = co_await onBack();
        if (consumed || !self)
            co_return;
    }
    const bool quit = co_await confirmAppExit(this);
    if (quit && self)
        leaveApp();
}
