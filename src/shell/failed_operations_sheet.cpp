/*
 * Lists the writes the offline engine holds as failed and lets the user resend them or drop one.
 * The rows are never patched in place: rebuild() reads the engine's list afresh at construction,
 * on the engine's change signal, on a language change and around each action. tryAgain() and
 * discard() are coroutines sharing m_busy, which disables the buttons and holds back the automatic
 * close while a call runs. After a wait each checks that the sheet still exists before touching a
 * member.
 */
#include "shell/failed_operations_sheet.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/format.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/editor_sheet.h"
#include "widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kFailedRed = QColor::fromRgba(0xFFD32F2F);

// Text and colour are left to the caller, because both change later with the language and the
// theme while size and weight stay. The key becomes the object name.
QLabel *wrapped(QWidget *parent, const QString &key, int pixels, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

FailedOperationsSheet::FailedOperationsSheet(OfflineEngine &engine, HttpKestrovaneApi &api, QWidget *parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_api(api)
{
    setObjectName(QStringLiteral("failed-operations-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(12);
    auto *top = new QHBoxLayout;
    m_title = wrapped(this, QStringLiteral("failed-operations-title"), 18, true);
    top->addWidget(m_title, 1);
    top->addWidget(new VelkoSheetCloseButton(QStringLiteral("failed-operations-close")));
    layout->addLayout(top);
    m_body = wrapped(this, QStringLiteral("failed-operations-body"), 13);
    layout->addWidget(m_body);
    m_rows = new QWidget(this);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(12);
    layout->addWidget(m_rows);
    m_retry = new QPushButton(this);
    m_retry->setObjectName(QStringLiteral("failed-operations-retry"));
    AlertDialog::styleAction(m_retry, AlertDialog::ActionStyle::Filled);
    m_retry->setMinimumHeight(44);
    layout->addWidget(m_retry, 0, Qt::AlignRight);
    layout->addStretch();

    connect(m_retry, &QPushButton::clicked, this, [this] { tryAgain(); });
    // Both actions change the engine's list, so the rows follow this signal as well as the
    // explicit rebuild() calls.
    connect(&m_engine, &OfflineEngine::changed, this, &FailedOperationsSheet::rebuild);
    rebuild();
}

QSize FailedOperationsSheet::sizeHint() const
{
    // A short list still gets a sheet 200 high; a layout asking for 340 gets 340.
    return {560, std::max(200, QWidget::sizeHint().height())};
}

QString FailedOperationsSheet::kindText(const OutboxOp &op)
{
    // There is no default branch: Unknown breaks out to the return below, which also catches a
    // value outside the enum.
    switch (op.kind) {
    case OutboxKind::CreateDive:
        return UiCopy::t("outboxKindCreate");
    case OutboxKind::PatchDive:
        return UiCopy::t("outboxKindPatch");
    case OutboxKind::UploadMedia:
        return UiCopy::t("outboxKindMedia");
    case OutboxKind::AttachImport:
        return UiCopy::t("outboxKindImport");
    case OutboxKind::Unknown:
        break;
    }
    return UiCopy::t("outboxKindUnknown");
}

// Joins date and site with a middle dot and fills whichever is lacking with its placeholder. A
// dive with a valid start and a site name of blanks gives its date and the no-site text; an
// operation whose dive is not in the store gets both placeholders.
QString FailedOperationsSheet::diveLine(const OfflineEngine &engine, const OutboxOp &op)
{
    for (const DiveListItem &dive : engine.store().dives()) {
        if (dive.id != op.diveId)
            continue;
        const QString date = dive.startedAt.isValid() ? formatDate(dive.startedAt) : UiCopy::t("outboxNoDate");
        const QString site = dive.siteName.value_or(QString()).trimmed();
        return date + QStringLiteral(" · ") + (site.isEmpty() ? UiCopy::t("outboxNoSite") : site);
    }
    return UiCopy::t("outboxNoDate") + QStringLiteral(" · ") + UiCopy::t("outboxNoSite");
}

// Sets the texts again and replaces the rows, so one path serves new data, a new language and a
// changed busy state. With an empty list it also closes the sheet, but not while m_busy is set:
// the running action clears the flag and rebuilds, and that last call closes.
void FailedOperationsSheet::rebuild()
{
    m_title->setText(UiCopy::t("outboxFailedTitle"));
    m_title->setAccessibleName(m_title->text());
    m_body->setText(UiCopy::t("outboxFailedBody"));
    m_body->setAccessibleName(m_body->text());
    m_retry->setText(UiCopy::t("retry"));
    m_retry->setAccessibleName(m_retry->text());
    m_retry->setEnabled(!m_busy);

    const QList<std::shared_ptr<const OutboxOp>> failed = m_engine.failedOperations();
    // takeAt() hands over the layout item but not its widget, hence the separate delete. The row
    // goes through deleteLater() because a rebuild can start while one of its own buttons is still
    // handling a click; hide() takes it off the screen until then.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (const std::shared_ptr<const OutboxOp> &op : failed) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("failed-operation-") + op->id);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *kind = wrapped(row, QStringLiteral("failed-operation-kind"), 14, true);
        kind->setText(kindText(*op));
        QLabel *dive = wrapped(row, QStringLiteral("failed-operation-dive"), 12);
        dive->setText(diveLine(m_engine, *op));
        QLabel *error = wrapped(row, QStringLiteral("failed-operation-error"), 12);
        // An operation of unknown kind without an error of its own shows a standard text. For the
        // other kinds a missing error gives an empty string, and the label is hidden.
        const QString errorText = op->kind == OutboxKind::Unknown && !op->error ? OutboxOp::unknownOperationText()
                                                                                : op->error.value_or(QString());
        error->setText(errorText);
        error->setVisible(!errorText.isEmpty());
        for (QLabel *label : {kind, dive, error})
            label->setAccessibleName(label->text());
        setTextColor(kind, surfaces.ink);
        setTextColor(dive, surfaces.mutedInk);
        setTextColor(error, kFailedRed);
        texts->addWidget(kind);
        texts->addWidget(dive);
        texts->addWidget(error);
        rowLayout->addLayout(texts, 1);
        auto *discardButton = new QPushButton(UiCopy::t("outboxDiscard"), row);
        discardButton->setObjectName(QStringLiteral("failed-operation-discard"));
        discardButton->setAccessibleName(UiCopy::t("outboxDiscard") + QStringLiteral(": ") + kind->text());
        discardButton->setEnabled(!m_busy);
        AlertDialog::styleAction(discardButton, AlertDialog::ActionStyle::Text);
        // The click may come long after this loop, so the handler keeps a copy of the id instead
        // of the operation.
        const QString id = op->id;
        connect(discardButton, &QPushButton::clicked, this, [this, id] { discard(id); });
        rowLayout->addWidget(discardButton, 0, Qt::AlignTop);
        m_rowLayout->addWidget(row);
    }
    updateGeometry();
    // Nothing left to decide: the sheet has done its work.
    if (failed.isEmpty() && !m_busy)
        OverlayHost::close(this);
}

// Covers the two lasting labels; the row labels get their colours in rebuild(), where they are
// created.
void FailedOperationsSheet::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_body, surfaces.mutedInk);
}

QCoro::Task<void> FailedOperationsSheet::tryAgain()
{
    if (m_busy)
        co_return;
    QPointer<FailedOperationsSheet> self(this);
    m_busy = true;
    // Rebuilding with m_busy set disables the retry and discard buttons before the wait begins.
    rebuild();
    // Taken out of the member before the wait: the sheet can be closed and deleted while the
    // coroutine is suspended.
    HttpKestrovaneApi &api = m_api;
    try {
        co_await api.flushOffline();
    } catch (...) {
        // The engine keeps what stayed refused; the rows show it.
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

// The id is taken by value because the coroutine outlives the click that started it, and the row
// with its button may be gone after the first wait.
QCoro::Task<void> FailedOperationsSheet::discard(QString opId)
{
    if (m_busy)
        co_return;
    QPointer<FailedOperationsSheet> self(this);
    bool isCreate = false;
    // An id no longer in the list leaves isCreate false, so the discard goes on without a
    // question.
    for (const std::shared_ptr<const OutboxOp> &op : m_engine.failedOperations())
        if (op->id == opId)
            isCreate = op->kind == OutboxKind::CreateDive;
    if (isCreate) {
        // A new dive exists only here: giving up its create loses the dive.
        OverlayHost *host = OverlayHost::of(this);
        if (!host)
            co_return;
        auto *dialog = new AlertDialog(QString(), QString());
        dialog->setObjectName(QStringLiteral("discard-dive-dialog"));
        dialog->addAction(QStringLiteral("discard-dive-cancel"), QString(), false);
        dialog->addAction(QStringLiteral("discard-dive-confirm"), QString(), true, AlertDialog::ActionStyle::Filled);
        // The dialog and its actions are created with empty strings; this callback supplies the
        // texts, finding each button by its key.
        dialog->setRetranslate([](AlertDialog &d) {
            d.setTexts(UiCopy::t("outboxDiscardDiveTitle"), UiCopy::t("outboxDiscardDiveBody"));
            d.setActionText(QStringLiteral("discard-dive-cancel"), UiCopy::t("cancel"));
            d.setActionText(QStringLiteral("discard-dive-confirm"), UiCopy::t("outboxDiscard"));
        });
        const OverlayOptions options = OverlayOptions::dialog();
        const std::optional<bool> answer = co_await host->push<bool>(dialog, options);
        // A dialog closed without an answer yields an empty optional, which counts as a refusal.
        if (!self || !answer.value_or(false))
            co_return;
    }
    // Set after the question, so backing out of the dialog has no busy state to undo.
    m_busy = true;
    OfflineEngine &engine = m_engine;
    std::exception_ptr failure;
    try {
        co_await engine.discard(opId);
    } catch (...) {
        // Kept for later, so that the check for a deleted sheet and the rebuild come before the
        // toast.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
    if (failure) {
        if (OverlayHost *host = OverlayHost::of(this))
            host->showToast({.text = humanizeApiError(failure), .key = QStringLiteral("discard-failed")});
    }
}

void FailedOperationsSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelkoSurfaces::of(this).bezelFill);
    // The shape reaches 16 pixels below the widget, where painting is clipped. At a height of 200
    // it ends at 216, so its lower corners start curving at 188 and only the first 12 of their 28
    // pixels show.
    painter.drawRoundedRect(rect().adjusted(0, 0, 0, 16), 28, 28);
}

void FailedOperationsSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void FailedOperationsSheet::showEvent(QShowEvent *event)
{
    // The constructor runs before the sheet is in its final place, so the theme is looked up again
    // on showing.
    applyColors();
    QWidget::showEvent(event);
}
