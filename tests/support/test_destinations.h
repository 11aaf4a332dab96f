/*
 * Answers the shell's requests for pages with small placeholder widgets, so a test can walk
 * through a flow by clicking known buttons. An opener builds its page with page(), shows it
 * through openEditor() or openPage(), and stays suspended until the page is closed. The page's
 * buttons close it with a QVariant, which the opener turns into the result type the shell awaits.
 */
#pragma once

#include "shell/shell_destinations.h"
#include "widgets/editor_sheet.h"
#include "widgets/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Destinations for the shell's tests: every after-login page exists, and each
// opener shows a page keyed "placeholder-" followed by its name, with a field
// ("placeholder-field"), a button "placeholder-done" that closes it with the
// success answer, for the steps "placeholder-skip" with the other answer, and
// a close button ("placeholder-close") that dismisses it.
class TestDestinations : public PlaceholderDestinations
{
public:
    bool hasPage(AfterLoginPage) const override { return true; }

    // The page comes back without a parent, so the caller must hand it to an overlay or delete it.
    // A skip value of false still makes the skip button; only an absent value leaves it out.
    static QWidget *page(const QString &name, QVariant doneValue, std::optional<QVariant> skipValue = std::nullopt)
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
        // Made without a parent: the button becomes a child of the page when addLayout() below
        // ties this row to the page's layout.
        top->addWidget(new VelkoSheetCloseButton(QStringLiteral("placeholder-close")));
        layout->addLayout(top);
        auto *field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("placeholder-field"));
        field->setAccessibleName(name);
        layout->addWidget(field);
        auto *done = new QPushButton(QStringLiteral("OK"), page);
        done->setObjectName(QStringLiteral("placeholder-done"));
        done->setAccessibleName(QStringLiteral("OK"));
        // The answer is captured by value because the click comes after page() has returned. With
        // the page as context object, the connection ends when the page does.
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

    // Takes over the page. Without an overlay host for the context the page would have no owner,
    // so it is deleted here and the answer is an invalid QVariant.
    static QCoro::Task<QVariant> openPage(QWidget *context, QWidget *page, OverlayOptions options)
    {
        OverlayHost *host = OverlayHost::of(context);
        if (!host) {
            delete page;
            co_return QVariant();
        }
        co_return co_await host->open(page, options);
    }

    // An empty answer from the sheet becomes false, the same as an editor that saved nothing.
    static QCoro::Task<bool> openEditor(QWidget *context, const QString &name)
    {
        QWidget *content = page(name, true);
        const std::optional<bool> saved = co_await showEditorBottomSheet<bool>(context, content);
        co_return saved.value_or(false);
    }

    QCoro::Task<bool> openNewDive(QWidget *context, HttpKestrovaneApi &, Session, QList<GlobeMarker>,
        std::optional<QString> siteId, std::optional<QString>) override
    {
        // A site id of "42" gives the object name "placeholder-new-dive-at-42", so a test can tell
        // which site was passed on.
        const QString name = siteId ? QStringLiteral("new-dive-at-") + *siteId : QStringLiteral("new-dive");
        co_return co_await openEditor(context, name);
    }
    QCoro::Task<bool> openSiteEditor(
        QWidget *context, HttpKestrovaneApi &, Session, QList<GlobeMarker>, SiteEditorRequest request) override
    {
        // Noted before the page opens, so a test can read it while the editor is still up.
        siteEditorSite = request.existing;
        co_return co_await openEditor(context, QStringLiteral("site-editor"));
    }
    QCoro::Task<bool> openSiteCard(
        QWidget *context, HttpKestrovaneApi &, Session, SiteSelection selection, QList<GlobeMarker>) override
    {
        siteCardSelection = selection;
        co_return co_await openEditor(context, QStringLiteral("site-card"));
    }
    // What the site openers were last asked to show.
    std::optional<UserSite> siteEditorSite;
    std::optional<SiteSelection> siteCardSelection;
    QCoro::Task<bool> openBuddyEditor(
        QWidget *context, HttpKestrovaneApi &, Session, std::optional<BuddyFiche>) override
    {
        co_return co_await openEditor(context, QStringLiteral("buddy-editor"));
    }
    QCoro::Task<void> openMoreSheet(QWidget *context, HttpKestrovaneApi &, Session) override
    {
        co_await openPage(context, page(QStringLiteral("more"), true), OverlayOptions::sheet(640));
    }
    QCoro::Task<void> openComputerImport(QWidget *context, HttpKestrovaneApi &, Session) override
    {
        co_await openPage(context, page(QStringLiteral("computer-import"), true), OverlayOptions::sheet(640));
    }
    QCoro::Task<std::optional<Session>> openTermsPage(QWidget *context, HttpKestrovaneApi &, Session session) override
    {
        // The false skip value makes the second button, which the next statement looks up and
        // renames; "placeholder-skip" finds nothing on this page.
        QWidget *terms = page(QStringLiteral("terms"), true, QVariant(false));
        terms->findChild<QPushButton *>(QStringLiteral("placeholder-skip"))
            ->setObjectName(QStringLiteral("placeholder-sign-out"));
        OverlayOptions options = overlayGlassOptions();
        options.dismissible = false;
        options.barrierDismissible = false;
        // Only the done button answers true. The sign-out button's false and an invalid answer
        // both end as no session.
        const QVariant answer = co_await openPage(context, terms, options);
        if (answer.toBool() != true)
            co_return std::nullopt;
        // session is the opener's own copy: the caller sees the accepted terms only in the
        // returned value.
        session.termsOk = true;
        co_return session;
    }
    QCoro::Task<std::optional<bool>> openSpotlight(QWidget *context, SpotlightDeck) override
    {
        const QVariant answer = co_await openPage(
            context, page(QStringLiteral("spotlight"), true, QVariant(false)), overlayGlassOptions());
        // Skip answers false, and toBool() on an invalid QVariant is false too. The type check
        // keeps them apart: true for done, false for skip, nothing for an answer that is no bool.
        if (answer.metaType() != QMetaType::fromType<bool>())
            co_return std::nullopt;
        co_return answer.toBool();
    }
    QCoro::Task<std::optional<IntentPrefs>> openIntentWizard(QWidget *context, IntentPrefs current) override
    {
        const QVariant answer
            = co_await openPage(context, page(QStringLiteral("intent-wizard"), true), overlayGlassOptions());
        if (!answer.toBool())
            co_return std::nullopt;
        current.done = true;
        co_return current;
    }
};
