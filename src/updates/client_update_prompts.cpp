/*
 * Shows the two update prompts on the overlay layer and opens the download. The soft prompt is a
 * coroutine that pushes a dialog, waits for its answer and then opens the browser if asked to. The
 * forced prompt puts up a card and returns at once; its button opens the browser and leaves the
 * card standing. Neither appears when the context has no overlay host, and neither has a download
 * button when the update carries no address.
 */
#include "updates/client_update_prompts.h"

#include "l10n/ui_copy.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The version is set into a sentence, where an empty one would leave a gap.
QString shownVersion(const ClientUpdateInfo &info)
{
    return info.latestVersion.isEmpty() ? QStringLiteral("?") : info.latestVersion;
}

} // namespace

bool openClientDownload(const QString &address)
{
    const std::optional<QUrl> url = clientDownloadUrl(address);
    // The test comes first, so an address that yields no URL is never dereferenced or opened.
    return url && QDesktopServices::openUrl(*url);
}

// info is taken by value because it is read after the wait, when an object of the caller's may be
// gone.
QCoro::Task<void> showClientUpdateSoft(QWidget *context, ClientUpdateInfo info)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    // The texts start empty, as setRetranslate fills them below.
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("update-soft-dialog"));
    dialog->addAction(QStringLiteral("update-later"), QString(), false);
    if (!info.downloadUrl.isEmpty())
        dialog->addAction(QStringLiteral("update-download-now"), QString(), true, AlertDialog::ActionStyle::Filled);
    // This must follow addAction, since it runs at once and finds the buttons by key. Without an
    // address there is no download button, and setting its text does nothing. The version is
    // copied in because the dialog keeps the callback.
    dialog->setRetranslate([version = shownVersion(info)](AlertDialog &d) {
        d.setTexts(UiCopy::t("updateSoftTitle"), UiCopy::t("updateSoftBody", {{"version", version}}));
        d.setActionText(QStringLiteral("update-later"), UiCopy::t("updateLater"));
        d.setActionText(QStringLiteral("update-download-now"), UiCopy::t("updateDownloadNow"));
    });
    const std::optional<bool> download = co_await host->push<bool>(dialog, OverlayOptions::dialog());
    // Closing without a value counts as no, like the false of the later button.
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

    m_title = AlertDialog::makeTitle(QStringLiteral("update-force-title"), this);
    column->addWidget(m_title);

    m_body = AlertDialog::makeBody(QStringLiteral("update-force-body"), this); // notes come from the server
    column->addWidget(m_body);

    // Without an address m_download stays null, which retranslate relies on.
    if (!m_info.downloadUrl.isEmpty()) {
        m_download = new QPushButton(this);
        m_download->setObjectName(QStringLiteral("update-download"));
        m_download->setAutoDefault(true);
        AlertDialog::styleAction(m_download, AlertDialog::ActionStyle::Filled);
        connect(m_download, &QPushButton::clicked, this, [this] { openClientDownload(m_info.downloadUrl); });
        column->addWidget(m_download, 0, Qt::AlignLeft);
    }
    retranslate();
}

void ClientUpdateForceBarrier::retranslate()
{
    const QString title = UiCopy::t("updateForceTitle");
    QString body;
    // With an address the body names the version and the notes are not shown. Without one the
    // notes take its place, and a fixed text stands in if they are empty too.
    if (!m_info.downloadUrl.isEmpty())
        body = UiCopy::t("updateForceBody", {{"version", shownVersion(m_info)}});
    else
        body = m_info.notes.isEmpty() ? UiCopy::t("updateForceNoUrl") : m_info.notes;
    m_title->setText(title);
    m_body->setText(body);
    // The card has no window title, so assistive tools get the same two texts here; they must
    // change along with the labels.
    setAccessibleName(title);
    setAccessibleDescription(body);
    if (m_download) {
        m_download->setText(UiCopy::t("updateDownload"));
        m_download->setAccessibleName(m_download->text());
    }
}

void ClientUpdateForceBarrier::changeEvent(QEvent *event)
{
    // The barrier stays for the rest of the run: it follows a language change.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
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
    // The scrim's first byte is its opacity: 0xCC is 204 of 255, or 80 %. maxWidth matches the
    // maximum the card sets for itself, so change both together.
    host->show(new ClientUpdateForceBarrier(info),
        {.placement = OverlayPlacement::Dialog,
            .scrim = QColor::fromRgba(0xCC0B1C2C),
            .dismissible = false,
            .barrierDismissible = false,
            .maxWidth = 420,
            .topmost = true});
}
