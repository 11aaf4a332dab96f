/*
 * Sets a place on the button, clicks it in a real window and reads the URL that RecordingLauncher
 * caught instead of a browser. A blank name must leave the button disabled and open nothing; a
 * full place must open one https search. A language change is then delivered to the same button to
 * see its text follow.
 */
#include "l10n/ui_copy.h"
#include "support/qt_print.h"
#include "support/recording_launcher.h"
#include "support/ui_test.h"
#include "widgets/tripadvisor_text_button.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(TripadvisorTextButton, OpensTheSearchForNameCityAndArea)
{
    UiCopy::bind(QStringLiteral("en"));
    RecordingLauncher browser;

    QWidget window;
    auto *button = new TripadvisorTextButton(&window);
    button->setPlace(QStringLiteral("   "), QStringLiteral("Netherlands"), QStringLiteral("Zeeland"));
    window.resize(320, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(button->text(), QStringLiteral("View on Tripadvisor"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("View on Tripadvisor"));
    EXPECT_FALSE(button->isEnabled()) << "disabled while the name is blank";
    clickOn(&window, centreOf(&window, button));
    QTest::qWait(20);
    EXPECT_TRUE(browser.opened.isEmpty());

    button->setPlace(QStringLiteral("Blue Lagoon"), QStringLiteral("Netherlands"), QStringLiteral("Zeeland"));
    EXPECT_TRUE(button->isEnabled());
    clickOn(&window, centreOf(&window, button));
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    const QUrl opened = browser.opened[0];
    EXPECT_EQ(opened.scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened.path(), QStringLiteral("/Search"));
    // The query runs name, third argument, second argument, so the area comes before the country.
    // QUrlQuery leaves a plus sign as it is, so pluses become spaces before the comparison.
    EXPECT_EQ(QUrlQuery(opened).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).replace(u'+', u' '),
        QStringLiteral("Blue Lagoon Zeeland Netherlands"));

    UiCopy::bind(QStringLiteral("de"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(button, &change);
    EXPECT_EQ(button->text(), QStringLiteral("Auf Tripadvisor ansehen"));
    UiCopy::bind(QStringLiteral("en"));
}
