#include "updates/client_update_prompts.h"

#include "l10n/ui_copy.h"
#include "shell/overlay_host.h"
#include "widgets/alert_dialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString shownVersion(const ClientUpdateInfo &info)
{
    return info.latestVersion.isEmpty() ? QStringLiteral("?") : info.latestVersion;
}

} // namespace

bool openClientDownload(const QString &address)
{
    const std::optional<QUrl> url = clientDownloadUrl(address);
    return url && QDesktopServices::openUrl(*url);
}

QCoro::Task<void> showClientUpdateSoft(QWidget *context, ClientUpdateInfo info)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    auto *dialog
        = new AlertDialog(UiCopy::t("updateSoftTitle"), UiCopy::t("updateSoftBody", {{"version", shownVersion(info)}}));
    dialog->setObjectName(QStringLiteral("update-soft-dialog"));
    dialog->addAction(QStringLiteral("update-later"), UiCopy::t("updateLater"), false);
    if (!info.downloadUrl.isEmpty()) {
        dialog->addAction(QStringLiteral("update-download-now"), UiCopy::t("updateDownloadNow"), true,
            AlertDialog::ActionStyle::Filled);
    }
    const std::optional<bool> download = co_await host->push<bool>(dialog, OverlayOptions::dialog());
    if (download.value_or(false))
        openClientDownload(info.downloadUrl);
}

ClientUpdateForceBarrier::ClientUpdateForceBarrier(ClientUpdateInfo info, QWidget *parent)
    : QWidget(parent)
    , m_info(std::move(info))
{
    setObjectName(QStringLiteral("client-update-force-barrier"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMaximumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);

    const QString titleText = UiCopy::t("updateForceTitle");
    auto *title = new QLabel(titleText, this);
    title->setObjectName(QStringLiteral("update-force-title"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);

    const bool hasAddress = !m_info.downloadUrl.isEmpty();
    QString bodyText;
    if (hasAddress)
        bodyText = UiCopy::t("updateForceBody", {{"version", shownVersion(m_info)}});
    else
        bodyText = m_info.notes.isEmpty() ? UiCopy::t("updateForceNoUrl") : m_info.notes;
    auto *body = new QLabel(bodyText, this);
    body->setObjectName(QStringLiteral("update-force-body"));
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText); // notes come from the server
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(14);
    body->setFont(bodyFont);
    column->addWidget(body);
    setAccessibleName(titleText);
    setAccessibleDescription(bodyText);

    if (hasAddress) {
        const QString label = UiCopy::t("updateDownload");
        auto *download = new QPushButton(label, this);
        download->setObjectName(QStringLiteral("update-download"));
        download->setAccessibleName(label);
        download->setAutoDefault(true);
        AlertDialog::styleAction(download, AlertDialog::ActionStyle::Filled);
        connect(download, &QPushButton::clicked, this, [this] { openClientDownload(m_info.downloadUrl); });
        column->addWidget(download, 0, Qt::AlignLeft);
    }
}

void ClientUpdateForceBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 24, 24);
    painter.fillPath(card, palette().color(QPalette::Window));
}

void showClientUpdateForceBarrier(QWidget *context, const ClientUpdateInfo &info)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return;
    host->show(new ClientUpdateForceBarrier(info),
        {.placement = OverlayPlacement::Dialog,
            .scrim = QColor::fromRgba(0xCC0B1C2C),
            .dismissible = false,
            .barrierDismissible = false,
            .maxWidth = 420,
            .topmost = true});
}
