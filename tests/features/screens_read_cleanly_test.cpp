// Every main screen of the signed-in app, in both themes, read as a person
// (and a screen reader) would: each button has a name, no name or
// description holds markup or an icon font's glyph, and no visible text lies
// on another visible text. The screens: the shell, the logbook's tabs, the
// dive editor, a site page, a trip's dossier, the buddies sheet and a group's
// page.

#include "api/http_api.h"
#include "app_destinations.h"
#include "features/screen_waits.h"
#include "widgets/editor_window_test.h"
#include "widgets/fade_under_header.h"
#include "widgets/label_accessible.h"
#include "widgets/scroll_area_accessible.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The test runs on single UTF-16 units against the private use range U+E000 to U+F8FF, where icon
// fonts keep their glyphs. One such unit anywhere in the text is enough, and empty text holds
// none.
bool holdsPrivateUse(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

bool holdsMarkup(const QString &text)
{
    // A letter must follow the opening bracket, with at most blanks and a slash between. A
    // comparison such as "depth < 30 m" therefore passes as plain text, while opening, closing and
    // self-closed tags match, with attributes or without. The pattern is static so that it is
    // built once and not again for each name and description.
    static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*[A-Za-z][A-Za-z0-9]*(\\s[^<>]*)?/?>"));
    return tag.match(text).hasMatch();
}

// Whether a screen reader walking down from the window finds face: each
// interface on the way up lists the one below it among its children.
bool inAccessibleTree(QAccessibleInterface *face)
{
    // The cap of 64 steps ends the walk should the parents ever form a ring. A null face, or a
    // chain longer than the cap, counts as not reachable.
    for (int depth = 0; face && depth < 64; ++depth) {
        QAccessibleInterface *parent = face->parent();
        // Having no parent, or the application as parent, means the walk has come out at the top
        // with each link below confirmed.
        if (!parent || parent->role() == QAccessible::Application)
            return true;
        // A child may name a parent that does not list it. Walking up would still work, but a
        // reader coming down from the window would never meet it.
        if (parent->indexOfChild(face) < 0)
            return false;
        face = parent;
    }
    return false;
}

// What a widget reads as: a label's or button's text as plain words.
QString shownText(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        text = label->text();
        // An AutoText label decides by the same mightBeRichText() guess whether to render its text
        // as HTML, so the text is reduced to plain words just where the label would do so. Text of
        // a PlainText label stays as it is, brackets included.
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        text = button->text();
    }
    // Glyphs are dropped and blanks collapsed, so a widget showing nothing but an icon ends up
    // with empty text, and faultsOf() leaves it out of the overlap check.
    text.remove(QRegularExpression(QStringLiteral("[\\x{E000}-\\x{F8FF}]")));
    return text.simplified();
}

// Where the words of a text widget stand in the window, clipped to what its
// ancestors show: a scroll area's viewport, a row under the logbook header's
// fade (nothing of it shows above the fade's clear line).
QRect textRectInWindow(const QWidget *widget, const QString &text)
{
    const QFontMetrics metrics(widget->font());
    QRect area = widget->contentsRect();
    // Centred is the assumption for buttons; a label replaces it with its own alignment below. The
    // mnemonic flag keeps the ampersand of a button's shortcut from being measured as a character.
    Qt::Alignment alignment = Qt::AlignCenter;
    int flags = Qt::TextShowMnemonic;
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        alignment = label->alignment();
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        const int margin = label->margin();
        area = area.adjusted(margin, margin, -margin, -margin);
    }
    // The rectangle is that of the words, not of the widget: a short text in a wide label takes up
    // only its own width, so two wide labels may overlap without their words doing so. Words too
    // long for the widget are then cut to its area, since they are not painted beyond it.
    QRect words = metrics.boundingRect(area, flags | int(alignment), text);
    words = words.intersected(area);
    const QWidget *window = widget->window();
    QRect shown(widget->mapTo(window, words.topLeft()), words.size());
    // Each ancestor cuts away what lies outside it, so a row scrolled out of its viewport ends up
    // empty and the loop stops early.
    for (const QWidget *w = widget->parentWidget(); w && w != window && !shown.isEmpty(); w = w->parentWidget()) {
        shown = shown.intersected(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
        if (const auto *faded = qobject_cast<const FadeUnderHeader *>(w)) {
            const std::optional<double> top = faded->topInViewport();
            if (top) {
                // The fade's clear line is given in the viewport, so taking off the row's own top
                // turns it into a height within the row. With the line at 60 and the row's top at
                // 20, the first 40 pixels of the row are hidden. For a row further down the result
                // lies above the row, and the max() keeps its top unchanged.
                const int clearLine = w->mapTo(window, QPoint(0, int(faded->zone().transparentAt - *top))).y();
                shown.setTop(std::max(shown.top(), clearLine));
                if (shown.isEmpty())
                    return {};
            }
        }
    }
    return shown.isEmpty() ? QRect() : shown;
}

// What a person would find wrong on the screen that root shows.
QStringList faultsOf(const QWidget *root)
{
    QStringList faults;
    // Widgets without an object name are reported by class name, so that each fault still points
    // somewhere.
    const auto nameOf = [](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : w->objectName();
    };
    struct Text
    {
        const QWidget *widget;
        QString text;
        QRect rect;
    };
    QList<Text> texts;
    // findChildren() leaves out root itself, so it is put in first.
    QList<const QWidget *> widgets{root};
    for (QWidget *w : root->findChildren<QWidget *>())
        widgets.append(w);
    for (const QWidget *w : std::as_const(widgets)) {
        // Hidden widgets and those without any area are skipped whole, for their accessible text
        // as well as for overlaps.
        if (!w->isVisible() || w->size().isEmpty())
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(w));
        const QString name = face ? face->text(QAccessible::Name) : QString();
        const QString description = face ? face->text(QAccessible::Description) : QString();
        for (const QString &said : {name, description}) {
            if (holdsPrivateUse(said))
                faults << nameOf(w) + QStringLiteral(": an icon glyph in its accessible text");
            if (holdsMarkup(said))
                faults << nameOf(w) + QStringLiteral(": markup in its accessible text: ") + said;
        }
        // An icon button has no text to fall back on, so a name of nothing but blanks counts as
        // missing too.
        if (qobject_cast<const QAbstractButton *>(w) && name.trimmed().isEmpty())
            faults << nameOf(w) + QStringLiteral(": a button without a name");
        if (qobject_cast<const QAbstractButton *>(w) && face && !inAccessibleTree(face))
            faults << nameOf(w) + QStringLiteral(": a button a screen reader cannot reach");
        const QString text = shownText(w);
        if (text.isEmpty())
            continue;
        const QRect rect = textRectInWindow(w, text);
        // Clipping may leave a sliver of a line at a viewport's edge. Below 4 pixels in either
        // direction it is not taken as text that can be read.
        if (rect.height() >= 4 && rect.width() >= 4)
            texts.append({w, text, rect});
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const Text &a = texts[i];
            const Text &b = texts[j];
            // A button and a label inside it may both carry text in the same place by design, so a
            // widget is not compared with its own ancestors.
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            // A pixel or two of touching lines is no overlap a person sees.
            const QRect common = a.rect.intersected(b.rect);
            // Both directions must exceed 2 pixels: a common area of 40 by 2 passes, one of 40 by
            // 3 is reported.
            if (common.width() > 2 && common.height() > 2)
                faults << QStringLiteral("\"%1\" (%2) over \"%3\" (%4)")
                              .arg(a.text, nameOf(a.widget), b.text, nameOf(b.widget));
        }
    }
    // A glyph in both the name and the description of one widget gives the same line twice.
    faults.removeDuplicates();
    return faults;
}

class ScreensReadCleanlyTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    void SetUp() override
    {
        // Both go in before the base class sets up, because Qt keeps the interface it first made
        // for a widget; one made earlier would go on answering without them.
        installScrollAreaAccessible();
        installLabelAccessible();
        EditorWindowTest::SetUp();
        // A failed ASSERT in the base SetUp() only returns from that function, so without this
        // check the lines below would use a window that may not exist.
        if (HasFatalFailure())
            return;
        server->seedDemoLogbook(demoEmail);
        server->seedDemoGroups(demoEmail);
        // A fixed size keeps the layout, and with it the overlaps found, from depending on the
        // default size.
        window->resize(1280, 800);
        shellDestinations = window->findChild<AppShell *>()->destinations();
    }

    // The screen on top now: the top overlay's content, else the window.
    const QWidget *top() const
    {
        const QWidget *content = host->topContent();
        return content ? content : window.get();
    }

    void expectClean(const QString &screen)
    {
        // Faults are gathered only after pending layout passes, as rectangles from before them
        // could overlap for a moment. EXPECT rather than ASSERT lets the walk go on, so one run
        // lists the faults of every screen it reaches.
        settleQueued();
        const QStringList faults = faultsOf(top());
        EXPECT_TRUE(faults.isEmpty()) << screen.toStdString() << ":\n  " << faults.join(u"\n  ").toStdString();
    }

    // Waits until the screen's answers are in and it laid itself out.
    void settle()
    {
        ASSERT_TRUE(waitUntil(nothingInFlight));
        // An answer's handler may send a further request once its queued work runs, hence the
        // second wait and the second settling.
        settleQueued();
        ASSERT_TRUE(waitUntil(nothingInFlight));
        settleQueued();
    }

    void closeTop()
    {
        // The count is taken before the key press, since the overlay may leave later than the
        // press returns. The wait then compares against it.
        const int before = host->count();
        pressKey(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return host->count() < before; }));
        settle();
    }

    ShellDestinations *shellDestinations = nullptr;
    // Holds the coroutine that opened the latest screen. It is replaced at the next opening, after
    // closeTop() has ended the screen before.
    std::optional<QCoro::Task<void>> running;
};

TEST_P(ScreensReadCleanlyTest, EveryMainScreenNamesItsControlsAndKeepsItsTextsApart)
{
    const Session session = window->session();
    settle();
    expectClean(QStringLiteral("the globe home"));

    click(shown(QStringLiteral("nav-log")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("logbook-page")) != nullptr; }));
    for (const char *tab : {"logbook-tab-dives", "logbook-tab-trips", "logbook-tab-sites", "logbook-tab-buddies",
             "logbook-tab-groups", "logbook-tab-media", "logbook-tab-operators", "logbook-tab-categories"}) {
        QWidget *button = shown(QString::fromUtf8(tab));
        // A tab that is not shown is passed over without a failure.
        if (!button)
            continue;
        click(button);
        settle();
        expectClean(QString::fromUtf8(tab));
        // Scrolled, rows pass under the header.
        if (auto *list = shown<QAbstractScrollArea>(QStringLiteral("logbook-list"))) {
            // A short list scrolls as far as it can: with a maximum of 90 it goes to 90, and with
            // nothing to scroll it stays at 0.
            list->verticalScrollBar()->setValue(std::min(list->verticalScrollBar()->maximum(), 150));
            settle();
            expectClean(QString::fromUtf8(tab) + QStringLiteral(" scrolled"));
            list->verticalScrollBar()->setValue(0);
        }
    }

    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame, whereas captures live in the lambda object, a temporary that is gone
    // after this statement while the coroutine still waits for the page to close. The later
    // openings follow the same form.
    running.emplace([](ShellDestinations *to, HttpKestrovaneApi &api, QWidget *at, Session s) -> QCoro::Task<void> {
        co_await to->openNewDive(at, api, s, {}, std::nullopt, std::nullopt);
    }(shellDestinations, *api, window.get(), session));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("new-dive-page")) != nullptr; }));
    settle();
    expectClean(QStringLiteral("the dive editor"));
    closeTop();

    SiteSelection site;
    site.siteId = QStringLiteral("cat-aliwal");
    site.layer = QStringLiteral("catalog");
    site.name = QStringLiteral("Aliwal Shoal");
    site.position = {-30.259, 30.83};
    running.emplace([](ShellDestinations *to, HttpKestrovaneApi &api, QWidget *at, Session s,
                        SiteSelection pick) -> QCoro::Task<void> {
        co_await to->openSiteCard(at, api, s, pick, {});
    }(shellDestinations, *api, window.get(), session, site));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-page")) != nullptr; }));
    settle();
    expectClean(QStringLiteral("the site page"));
    closeTop();

    running.emplace([](ShellDestinations *to, HttpKestrovaneApi &api, QWidget *at, Session s) -> QCoro::Task<void> {
        co_await to->openSiteEditor(at, api, s, {}, {});
    }(shellDestinations, *api, window.get(), session));
    // This accepts whichever overlay shows, so it proves the opening only because closeTop() has
    // taken the previous one away.
    ASSERT_TRUE(waitUntil([&] { return host->count() > 0; }));
    settle();
    expectClean(QStringLiteral("the site editor"));
    closeTop();

    const QList<CatalogGroup> groups = run(api->listCatalogGroups(token));
    const auto trip = std::find_if(groups.begin(), groups.end(), [](const CatalogGroup &g) { return g.isTrip(); });
    // Checked before the iterator is dereferenced below: without a trip among the groups it would
    // be the end iterator.
    ASSERT_NE(trip, groups.end());
    running.emplace([](ShellDestinations *to, HttpKestrovaneApi &api, QWidget *at, Session s,
                        CatalogGroup pick) -> QCoro::Task<void> {
        co_await to->openTripDossier(at, api, s, pick, {});
    }(shellDestinations, *api, window.get(), session, *trip));
    ASSERT_TRUE(waitUntil([&] { return host->count() > 0; }));
    settle();
    expectClean(QStringLiteral("the trip dossier"));
    // Each sheet closes on Escape.
    closeTop();

    running.emplace([](ShellDestinations *to, HttpKestrovaneApi &api, QWidget *at, Session s) -> QCoro::Task<void> {
        co_await to->openBuddiesSheet(at, api, s, 0);
    }(shellDestinations, *api, window.get(), session));
    ASSERT_TRUE(waitUntil([&] { return host->count() > 0; }));
    settle();
    expectClean(QStringLiteral("the buddies sheet"));
    // A screen reader's action on a tab opens it, as a click or Space does.
    struct TabContent
    {
        const char *tab;
        const char *content;
        const char *orContent;
    };
    // Each tab names two possible contents, as what it shows depends on the data; one of them is
    // enough. The link tab has a single content and names it twice.
    for (const TabContent &to : {TabContent{"buddies-tab-share", "share-who-heading", "share-link-first"},
             TabContent{"buddies-tab-chat", "chat-inbox-heading", "chat-inbox-empty"},
             TabContent{"buddies-tab-link", "buddy-invite-block", "buddy-invite-block"}}) {
        QWidget *button = shown(QString::fromUtf8(to.tab));
        ASSERT_NE(button, nullptr) << to.tab;
        QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(button)->actionInterface();
        ASSERT_NE(actions, nullptr) << to.tab;
        ASSERT_FALSE(actions->actionNames().isEmpty()) << to.tab;
        // The first action is invoked through the accessible interface, with no mouse or key
        // event, so a tab that reacts only to input events would fail here.
        actions->doAction(actions->actionNames().first());
        EXPECT_TRUE(waitUntil([&] {
            return shown(QString::fromUtf8(to.content)) != nullptr || shown(QString::fromUtf8(to.orContent)) != nullptr;
        })) << to.tab;
        settle();
        expectClean(QString::fromUtf8(to.tab));
    }
    closeTop();

    const GroupListPage mine = run(api->listMyGroups(token));
    ASSERT_FALSE(mine.items.isEmpty());
    running.emplace(
        [](ShellDestinations *to, HttpKestrovaneApi &api, QWidget *at, Session s, QString id) -> QCoro::Task<void> {
            co_await to->openGroupHomePage(at, api, s, id);
        }(shellDestinations, *api, window.get(), session, mine.items.first().id));
    ASSERT_TRUE(waitUntil([&] { return host->count() > 0; }));
    settle();
    expectClean(QStringLiteral("a group's page"));
    closeTop();
    // Each opening was paired with a close, so an overlay left over means that one Escape did not
    // close its whole screen.
    EXPECT_EQ(host->count(), 0);
}

// The whole walk runs once per theme, and themeName puts the theme into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Themes, ScreensReadCleanlyTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
