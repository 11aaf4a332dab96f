#include "shell/shell_destinations.h"

#include "shell/overlay_host.h"
#include "widgets/editor_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A titled placeholder page; "done" closes it with doneValue, "skip" (when
// given) with skipValue.
QWidget *placeholderPage(const QString &name, QVariant doneValue, std::optional<QVariant> skipValue = std::nullopt)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("placeholder-") + name);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 24);
    auto *top = new QHBoxLayout;
    auto *title = new QLabel(name, page);
    title->setObjectName(QStringLiteral("placeholder-title"));
    top->addWidget(title, 1);
    top->addWidget(new VelkoSheetCloseButton(QStringLiteral("placeholder-close")));
    layout->addLayout(top);
    auto *field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("placeholder-field"));
    field->setAccessibleName(name);
    layout->addWidget(field);
    auto *done = new QPushButton(QStringLiteral("OK"), page);
    done->setObjectName(QStringLiteral("placeholder-done"));
    done->setAccessibleName(QStringLiteral("OK"));
    QObject::connect(done, &QPushButton::clicked, page, [page, doneValue] { OverlayHost::close(page, doneValue); });
    layout->addWidget(done);
    if (skipValue) {
        auto *skip = new QPushButton(QStringLiteral("Skip"), page);
        skip->setObjectName(QStringLiteral("placeholder-skip"));
        skip->setAccessibleName(QStringLiteral("Skip"));
        QObject::connect(
            skip, &QPushButton::clicked, page, [page, value = *skipValue] { OverlayHost::close(page, value); });
        layout->addWidget(skip);
    }
    layout->addStretch();
    return page;
}

QCoro::Task<QVariant> openPlaceholder(QWidget *context, QWidget *page, OverlayOptions options)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        delete page;
        co_return QVariant();
    }
    co_return co_await host->open(page, options);
}

QCoro::Task<bool> openPlaceholderEditor(QWidget *context, const QString &name)
{
    auto *page = placeholderPage(name, true);
    const std::optional<bool> saved = co_await showEditorBottomSheet<bool>(context, page);
    co_return saved.value_or(false);
}

QWidget *placeholderArea(const QString &name)
{
    auto *label = new QLabel(name);
    label->setObjectName(QStringLiteral("placeholder-") + name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QWidget *PlaceholderDestinations::createGlobePage(HttpKestrovaneApi &, const Session &, GlobeSelectionController &)
{
    return placeholderArea(QStringLiteral("globe"));
}

QWidget *PlaceholderDestinations::createLogbookPage(HttpKestrovaneApi &, const Session &, GlobeSelectionController &)
{
    return placeholderArea(QStringLiteral("logbook"));
}

void PlaceholderDestinations::scrollLogbookToTop(QWidget *)
{
    ++m_logbookScrolls;
}

QWidget *PlaceholderDestinations::createSelectionPanel(HttpKestrovaneApi &, const Session &, GlobeSelectionController &)
{
    return placeholderArea(QStringLiteral("selection-panel"));
}

QCoro::Task<bool> PlaceholderDestinations::openNewDive(QWidget *context, HttpKestrovaneApi &, Session,
    QList<GlobeMarker>, std::optional<QString> siteId, std::optional<QString>)
{
    const QString name = siteId ? QStringLiteral("new-dive-at-") + *siteId : QStringLiteral("new-dive");
    co_return co_await openPlaceholderEditor(context, name);
}

QCoro::Task<bool> PlaceholderDestinations::openSiteEditor(
    QWidget *context, HttpKestrovaneApi &, Session, QList<GlobeMarker>)
{
    co_return co_await openPlaceholderEditor(context, QStringLiteral("site-editor"));
}

QCoro::Task<bool> PlaceholderDestinations::openBuddyEditor(QWidget *context, HttpKestrovaneApi &, Session)
{
    co_return co_await openPlaceholderEditor(context, QStringLiteral("buddy-editor"));
}

QCoro::Task<void> PlaceholderDestinations::openMoreSheet(QWidget *context, HttpKestrovaneApi &, Session)
{
    co_await openPlaceholder(context, placeholderPage(QStringLiteral("more"), true), OverlayOptions::sheet(640));
}

QCoro::Task<void> PlaceholderDestinations::openAccountSheet(
    QWidget *context, HttpKestrovaneApi &, Session, std::function<void(Session)>, std::function<void()>)
{
    co_await openPlaceholder(context, placeholderPage(QStringLiteral("account"), true), OverlayOptions::sheet(640));
}

QCoro::Task<void> PlaceholderDestinations::openComputerImport(QWidget *context, HttpKestrovaneApi &, Session)
{
    co_await openPlaceholder(
        context, placeholderPage(QStringLiteral("computer-import"), true), OverlayOptions::sheet(640));
}

void PlaceholderDestinations::openSearchPalette(QWidget *context, GlobeSelectionController &)
{
    if (OverlayHost *host = OverlayHost::of(context))
        host->show(placeholderPage(QStringLiteral("search-palette"), true), OverlayOptions::dialog());
}

QCoro::Task<std::optional<Session>> PlaceholderDestinations::openTermsPage(
    QWidget *context, HttpKestrovaneApi &, Session session)
{
    auto *page = placeholderPage(QStringLiteral("terms"), true, QVariant(false));
    page->findChild<QPushButton *>(QStringLiteral("placeholder-skip"))
        ->setObjectName(QStringLiteral("placeholder-sign-out"));
    OverlayOptions options = overlayGlassOptions();
    // The terms must be answered: accepting or signing out.
    options.dismissible = false;
    options.barrierDismissible = false;
    const QVariant answer = co_await openPlaceholder(context, page, options);
    if (answer.toBool() != true)
        co_return std::nullopt;
    session.termsOk = true;
    co_return session;
}

QCoro::Task<std::optional<bool>> PlaceholderDestinations::openSpotlight(QWidget *context, SpotlightDeck)
{
    const QVariant answer = co_await openPlaceholder(
        context, placeholderPage(QStringLiteral("spotlight"), true, QVariant(false)), overlayGlassOptions());
    if (answer.metaType() != QMetaType::fromType<bool>())
        co_return std::nullopt;
    co_return answer.toBool();
}

QCoro::Task<std::optional<IntentPrefs>> PlaceholderDestinations::openIntentWizard(QWidget *context, IntentPrefs current)
{
    const QVariant answer = co_await openPlaceholder(
        context, placeholderPage(QStringLiteral("intent-wizard"), true), overlayGlassOptions());
    if (!answer.toBool())
        co_return std::nullopt;
    current.done = true;
    co_return current;
}

QWidget *PlaceholderDestinations::wrapInHosts(QWidget *page, HttpKestrovaneApi &, const Session &)
{
    return page;
}

QWidget *PlaceholderDestinations::createInboxBell()
{
    return nullptr;
}
