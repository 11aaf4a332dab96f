#pragma once

#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppExitScope;
class BrandLockup;
class IconButton;
class AppLocalizations;
class GlobeSearchController;
class GlobeSelectionController;
class HttpKestrovaneApi;
class LanguageController;
class MainArea;
class OfflineEngine;
class QLabel;
class ShellDestinations;
class ShellNavButton;
class ThemeController;
class GlassPanel;
class OfflineBanner;
class IdentityBlock;

enum class ShellDestination { Globe, Log };
enum class ShellAction { NewDive, NewSite, NewBuddy, More };
enum class ShellBreakpoint { Compact, Medium, Expanded };

// The width class of a shell w logical pixels wide.
ShellBreakpoint shellBreakpointFor(int width);
// A window less than 520 high.
bool shellIsShort(int height);

// One navigation entry.
struct ShellNavEntry
{
    QString id;
    QString label;
    char16_t icon = 0;
    std::optional<ShellDestination> destination;
    std::optional<ShellAction> action;
    bool create = false;
};

// The first five entries in order, and the sixth (More).
QList<ShellNavEntry> shellPrimaryNav(const AppLocalizations &texts);
ShellNavEntry shellMoreNav(const AppLocalizations &texts);
// The rail's label: the creating entries say what they create.
QString shellRailLabel(const ShellNavEntry &spec);

// The signed-in frame: the navigation (a rail from 1100 wide, else a top bar
// and a bottom navigation bar), the offline banner and the main area, the
// keyboard shortcuts and the back action; after its first showing it runs the
// after-login steps once. The root builds a new shell for every sign-in and
// hands it each later change of the session.
class AppShell : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        HttpKestrovaneApi &api;
        OfflineEngine &offline;
        std::shared_ptr<ShellDestinations> destinations;
        ThemeController *theme = nullptr; // the theme toggle of the top bar; none without
        LanguageController *languages = nullptr; // the language of the help pages; "nl" without
    };

    AppShell(Services services, Session session, QWidget *parent = nullptr);
    ~AppShell() override;

    const Session &session() const { return m_session; }
    // The root's answer to sessionChanged (or any other change of the session).
    void setSession(Session session);

    ShellDestination destination() const { return m_destination; }
    ShellBreakpoint breakpoint() const { return m_breakpoint; }
    GlobeSelectionController &selection() const { return *m_selection; }
    GlobeSearchController &search() const { return *m_search; }
    // What the shell opens; sheets of features reach each other through it.
    ShellDestinations *destinations() const { return m_destinations.get(); }
    // Whether layout changes animate (the desktop's setting to reduce motion turns it off).
    void setAnimationsEnabled(bool on);

    void select(ShellDestination destination);
    QCoro::Task<void> runAction(ShellAction action);
    QCoro::Task<void> openAccount();
    QCoro::Task<void> openHelp();
    // The sheet of the dive writes the server refused.
    QCoro::Task<void> openFailedOperations();

signals:
    // The user signed out (on the terms page or in the account sheet).
    void signOutRequested();
    // The session changed inside the shell (terms accepted, profile edited).
    void sessionChanged(const Session &session);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> afterLoginGates();
    QCoro::Task<void> pingActivity();
    QCoro::Task<void> maybeSpotlight();
    QCoro::Task<void> seedFirstRunIntentDefaults();
    QCoro::Task<void> maybeIntentWizard();
    QCoro::Task<void> patchDefaultLogLevel(QString level);
    QCoro::Task<bool> onBack();

    void buildNavigation();
    void retranslate();
    void applyColors();
    void relayout();
    void refreshNav();
    bool isSearchShortcut(const QKeyEvent *event) const;

    HttpKestrovaneApi &m_api;
    OfflineEngine &m_offline;
    std::shared_ptr<ShellDestinations> m_destinations;
    ThemeController *m_theme;
    LanguageController *m_languages;
    Session m_session;

    ShellDestination m_destination = ShellDestination::Globe;
    GlobeSelectionController *m_selection;
    GlobeSearchController *m_search;
    ShellBreakpoint m_breakpoint = ShellBreakpoint::Expanded;
    bool m_spotlightRunning = false;
    bool m_gatesStarted = false;
    bool m_failedSheetOpen = false;

    AppExitScope *m_exitScope = nullptr;
    QWidget *m_page = nullptr;
    GlassPanel *m_rail = nullptr;
    QWidget *m_railHeader = nullptr;
    QWidget *m_topBar = nullptr;
    GlassPanel *m_bottomNav = nullptr;
    OfflineBanner *m_banner = nullptr;
    MainArea *m_main = nullptr;
    IdentityBlock *m_railIdentity = nullptr;
    IdentityBlock *m_topIdentity = nullptr;
    QLabel *m_railFooter = nullptr;
    QList<ShellNavButton *> m_railTiles;
    QList<ShellNavButton *> m_bottomItems;
    QList<QWidget *> m_helpButtons;
    QWidget *m_topMore = nullptr;
    BrandLockup *m_topLockup = nullptr;
    QList<IconButton *> m_topButtons; // their tap targets shrink in the compact form
};

// Opens the help pages signed in: asks the service for a fresh address and
// opens it in the external browser. Only an https address on the service's
// hosts is opened; failures pass to the caller.
QCoro::Task<void> openAuthenticatedHelp(QString accessToken, HttpKestrovaneApi &api, QString language);
