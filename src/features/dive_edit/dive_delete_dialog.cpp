/*
 * Asks the user about deleting a dive and carries the answer out in two separate steps.
 * showDiveDeleteDialog() pushes the dialog on the overlay host and awaits the answer, while the
 * dialog's own loadUsage() coroutine fetches the count of the dive's exclusive media and reveals
 * the checkbox when there is some. deleteDiveWithChoice() then takes the answer from its caller,
 * picks one of two delete calls and may report the freed space.
 */
#include "features/dive_edit/dive_delete_dialog.h"

#include "api/dive_records.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class DiveDeleteDialog : public AlertDialog
{
public:
    DiveDeleteDialog(HttpKestrovaneApi &api, QString accessToken, QString diveId, QString label)
        : AlertDialog(UiCopy::t("deleteDiveQ"), label)
        , m_media(new QCheckBox(this))
    {
        setObjectName(QStringLiteral("logbook-delete-confirm"));
        m_media->setObjectName(QStringLiteral("dive-delete-media"));
        m_media->hide();
        // Under the label, above the actions.
        if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
            column->insertWidget(3, m_media);
        connect(m_media, &QCheckBox::toggled, this, [this](bool on) { m_alsoMedia = on; });
        addAction(QStringLiteral("logbook-delete-cancel"), UiCopy::t("cancel"), QVariant());
        QPushButton *remove = addAction(
            QStringLiteral("logbook-delete-ok"), UiCopy::t("delete"), QVariant(), AlertDialog::ActionStyle::Filled);
        // The answer is the box's value at the moment of the press.
        disconnect(remove, &QPushButton::clicked, this, nullptr);
        connect(remove, &QPushButton::clicked, this, [this] { OverlayHost::close(this, QVariant(m_alsoMedia)); });
        [[maybe_unused]] QCoro::Task<void> loading = loadUsage(api, std::move(accessToken), std::move(diveId));
    }

private:
    QCoro::Task<void> loadUsage(HttpKestrovaneApi &api, QString accessToken, QString diveId)
    {
        // The dialog can be closed while the request runs, so the guard is taken before the await
        // and tested after it, before any member is touched.
        QPointer<DiveDeleteDialog> self(this);
        DiveMediaUsage usage;
        try {
            usage = co_await api.diveExclusiveMedia(accessToken, diveId);
        } catch (...) {
            // Without the count the dive alone can still be deleted.
            usage = {};
        }
        // A failed request also arrives here as a count of 0. The box then stays hidden and
        // m_alsoMedia false, so the answer is to delete the dive alone.
        if (!self || usage.count <= 0)
            co_return;
        m_media->setText(UiCopy::t(
            "deleteDiveAlsoMedia", {{"count", QString::number(usage.count)}, {"size", formatMb(usage.bytes)}}));
        m_media->setAccessibleName(m_media->text());
        m_media->show();
        adjustSize();
        updateGeometry();
    }

    QCheckBox *m_media;
    bool m_alsoMedia = false;
};

} // namespace

// 40,000 bytes are 0.04 MB and give "0.0"; 12,340,000 give "12.3".
QString formatMb(qint64 bytes)
{
    // Decimal megabytes, one decimal, always a point: the figure of the server's sizes.
    return QString::number(double(bytes) / 1'000'000.0, 'f', 1);
}

QCoro::Task<std::optional<bool>> showDiveDeleteDialog(
    QWidget *context, QString accessToken, HttpKestrovaneApi &api, QString label, QString diveId)
{
    OverlayHost *host = OverlayHost::of(context);
    // With no overlay host the question cannot be asked, which the caller sees as a cancel.
    if (!host)
        co_return std::nullopt;
    auto *dialog = new DiveDeleteDialog(api, std::move(accessToken), std::move(diveId), std::move(label));
    const OverlayOptions options = OverlayOptions::dialog();
    co_return co_await host->push<bool>(dialog, options);
}

QCoro::Task<void> deleteDiveWithChoice(
    QWidget *context, QString accessToken, HttpKestrovaneApi &api, bool withMedia, QString diveId)
{
    if (!withMedia) {
        co_await api.deleteDive(accessToken, diveId);
        co_return;
    }
    // The window's layer is looked up before the call: the row that asked may be gone after it.
    QPointer<OverlayHost> host(OverlayHost::of(context));
    QPointer<QWidget> self(context);
    const DiveMediaUsage freed = co_await api.deleteDiveWithMedia(accessToken, diveId);
    // The dive is already deleted at this point, so a window that closed meanwhile costs only the
    // toast.
    if (!host || !self || freed.count <= 0)
        co_return;
    host->showToast({.text
        = UiCopy::t("diveMediaFreed", {{"size", formatMb(freed.bytes)}, {"count", QString::number(freed.count)}}),
        .key = QStringLiteral("dive-delete-freed")});
}
