/*
 * Builds the retry toast and moves it, with its callback, into the overlay host found from the
 * context widget; with a null context or no host, onRetry is dropped without being called.
 */
#include "media/upload_status.h"

#include "l10n/ui_copy.h"
#include "widgets/overlay_host.h"

void showUploadRetry(const QWidget *context, const QString &detail, std::function<void()> onRetry)
{
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    if (!host)
        return;
    Toast toast;
    toast.text = UiCopy::t("uploadFailed") + QLatin1Char(' ') + detail;
    toast.key = QStringLiteral("media-upload-failed");
    toast.actionLabel = UiCopy::t("retry");
    toast.actionKey = QStringLiteral("media-upload-retry");
    toast.onAction = std::move(onRetry);
    toast.duration = std::chrono::seconds(10);
    host->showToast(std::move(toast));
}
