/*
 * Builds the dialog in which dives are ticked for a trip and waits for its answer. Each row's
 * check box writes to one shared list of ids, which also decides whether the confirm button can be
 * pressed. The dialog itself answers only yes or no; the ids are read from the shared list once it
 * has closed.
 */
#include "features/catalog/trip_dive_picker.h"

#include "data/format.h"
#include "features/catalog/state/trip_journal_values.h"
#include "features/catalog/trip_share_section.h"
#include "l10n/ui_copy.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/overlay_host.h"
#include "widgets/plain_button_text.h"
#include "widgets/row_check_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Height of the list in pixels, whatever the number of dives; longer lists scroll inside it.
constexpr int kListHeight = 360;

} // namespace

QCoro::Task<std::optional<QStringList>> pickTripDives(QWidget *context, QString title, QList<DiveListItem> candidates)
{
    // Without an overlay host there is nowhere to show the dialog, and the caller gets the same
    // answer as after a cancel.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    const int width = tripShareDialogWidth(context->window()->width());
    auto *dialog = new AlertDialog(title, QString());
    dialog->setObjectName(QStringLiteral("trip-assign"));
    dialog->bodyLabel()->hide();

    auto *scroll = clearScrollArea(Qt::Vertical, dialog);
    scroll->setObjectName(QStringLiteral("trip-assign-dialog"));
    scroll->setFixedHeight(kListHeight);
    // As wide as the dialog may be, less its padding: a dialog keeps 40 px
    // from each side of the window, so a list any wider would lose its right
    // edge and its scroll bar there.
    const int dialogWidth = std::min(width, context->window()->width() - 80);
    // With a width of 560 in a 600 px window the dialog gets min(560, 520) = 520 and the list 520
    // - 48 = 472. The outer max keeps a very narrow window from asking for a negative width.
    scroll->setMinimumWidth(std::max(0, std::min(dialogWidth - 48, 640)));
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    const VelkoSurfaces surfaces = VelkoSurfaces::target(context);

    // The ticked ids in ticking order; they leave the dialog with its result.
    auto ticked = std::make_shared<QStringList>();
    QPushButton *confirm = nullptr;
    // The rows are connected before the confirm button exists, so they share a holder that is
    // filled further down. Its QPointer reads null once the button is deleted.
    auto confirmSlot = std::make_shared<QPointer<QPushButton>>();
    for (const DiveListItem &dive : std::as_const(candidates)) {
        auto *row = new QWidget(list);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 2, 0, 2);
        rowColumn->setSpacing(0);
        const QString title = tripPickerTitle(dive);
        auto *box = new RowCheckBox(plainButtonText(title), row);
        box->setObjectName(QStringLiteral("trip-assign-dive-") + dive.id);
        // Takes the title as it is, not the form prepared for the button's label.
        box->setAccessibleName(title);
        box->setCursor(Qt::PointingHandCursor);
        box->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
        rowColumn->addWidget(box);
        auto *when = new QLabel(formatDate(dive.startedAt.toLocalTime().date()), row);
        when->setTextFormat(Qt::PlainText);
        when->setContentsMargins(26, 0, 0, 0);
        QFont small = when->font();
        small.setPixelSize(12);
        when->setFont(small);
        when->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb)));
        rowColumn->addWidget(when);
        rows->addWidget(row);
        // A copy for the handler, which runs long after the loop's dive reference has ended.
        const QString id = dive.id;
        QObject::connect(box, &QCheckBox::toggled, box, [ticked, confirmSlot, id](bool on) {
            // Removing before appending keeps an id from standing twice and moves a dive that is
            // ticked again to the end: ticking A and B, then unticking and ticking A, gives B, A.
            ticked->removeAll(id);
            if (on)
                ticked->append(id);
            if (*confirmSlot)
                (*confirmSlot)->setEnabled(!ticked->isEmpty());
        });
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    dialog->addContent(scroll);
    dialog->addAction(QStringLiteral("trip-assign-cancel"), UiCopy::t("cancel"), QVariant());
    confirm = dialog->addAction(QStringLiteral("trip-assign-confirm"), UiCopy::t("tripAssignDives"), QVariant(true),
        AlertDialog::ActionStyle::Filled);
    // Disabled until a dive is ticked, and seen so.
    confirm->setStyleSheet(confirm->styleSheet()
        + QStringLiteral("QPushButton:disabled { background: rgba(127,127,127,0.35); color: rgba(255,255,255,0.8); }"));
    confirm->setEnabled(false);
    *confirmSlot = confirm;

    OverlayOptions placement = OverlayOptions::dialog();
    placement.maxWidth = width;
    // The coroutine holds its own share of ticked, so the list is still there after the dialog and
    // its handlers are gone.
    const std::optional<bool> chosen = co_await host->push<bool>(dialog, placement);
    // A dismissed dialog, an answer other than true and an empty list all come back as none, so a
    // caller that gets a list finds at least one id in it.
    if (!chosen || !*chosen || ticked->isEmpty())
        co_return std::nullopt;
    QStringList ids = *ticked;
    co_return ids;
}
