/*
 * Clicks through the language picker in its compact and full forms and follows a choice to the
 * signal, the language controller and the stored setting. The fixture gives a test its own
 * settings, while the interface texts are bound outside it and are therefore set to English before
 * and after.
 */
#include "l10n/ui_copy.h"
#include "support/qt_print.h"
#include "theme/language_picker.h"
#include "theme/velko_style.h"
#include "widgets/icon_button.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class LanguagePickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        // QApplication takes ownership of the style and deletes the one set before.
        QApplication::setStyle(new VelkoStyle);
    }
    void TearDown() override { UiCopy::bind(QStringLiteral("en")); }

    // What the root does when the language changes.
    static void retranslate(QWidget *widget, const char *language)
    {
        // The new texts must be bound before the event goes out, so that the picker finds them
        // while handling it. sendEvent() returns only after that, and a test can compare right
        // away.
        UiCopy::bind(QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
    }

    // The order of these members matters: the controller uses the settings and the settings lie in
    // the directory, so they must be destroyed in the reverse order.
    QTemporaryDir m_dir;
    QSettings m_settings{m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    LanguageController m_languages{m_settings};
};

} // namespace

TEST_F(LanguagePickerTest, CompactMenuOffersTheSixChoicesAndTakesOne)
{
    LanguagePicker picker(m_languages, LanguagePicker::Form::Compact);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    auto *button = picker.findChild<IconButton *>(QStringLiteral("language-menu"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Language"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Language"));

    QTest::mouseClick(button, Qt::LeftButton);
    QMenu *menu = picker.menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QStringList keys, labels;
    for (QAction *action : menu->actions()) {
        keys << action->objectName();
        labels << action->text();
    }
    EXPECT_EQ(keys,
        QStringList({"language-system", "language-nl", "language-en", "language-de", "language-fr", "language-es"}));
    EXPECT_EQ(labels, QStringList({"System", "Nederlands", "English", "Deutsch", "Français", "Español"}));
    EXPECT_TRUE(menu->actions().first()->isChecked());
    EXPECT_GE(menu->actionGeometry(menu->actions().at(1)).height(), 48);

    QSignalSpy chosen(&picker, &LanguagePicker::languageChosen);
    // Index 3 is German: system, nl, en and de stand at 0 to 3.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(3)).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().value<UiLanguage>(), UiLanguage::De);
    EXPECT_EQ(m_languages.language(), UiLanguage::De);
    EXPECT_EQ(m_settings.value(QStringLiteral("app_ui_language")).toString(), QStringLiteral("de"));
    EXPECT_TRUE(menu->actions().at(3)->isChecked());
    EXPECT_FALSE(menu->actions().first()->isChecked());

    // button and menu were found before the change, so the picker has to give these same objects
    // their new texts.
    retranslate(&picker, "nl");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Taal"));
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Systeem"));
}

TEST_F(LanguagePickerTest, FullFormShowsChipsAndReChoosingTheCurrentOneStillCounts)
{
    LanguagePicker picker(m_languages, LanguagePicker::Form::Full);
    picker.resize(420, 200);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    const auto labels = picker.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels.at(0)->text(), QStringLiteral("Language"));
    EXPECT_EQ(labels.at(1)->text(), QString::fromUtf8("Follows this device’s language"));

    auto *system = picker.findChild<QAbstractButton *>(QStringLiteral("language-system"));
    auto *french = picker.findChild<QAbstractButton *>(QStringLiteral("language-fr"));
    ASSERT_TRUE(system && french);
    EXPECT_EQ(system->text(), QStringLiteral("System"));
    EXPECT_TRUE(french->isVisible());

    QSignalSpy chosen(&picker, &LanguagePicker::languageChosen);
    EXPECT_TRUE(system->isChecked());
    // System is already in force here, yet the click must count: it emits the signal, keeps the
    // chip checked and turns a default into a stored choice, which isExplicit() reports.
    QTest::mouseClick(system, Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(system->isChecked());
    EXPECT_TRUE(m_languages.isExplicit());
    EXPECT_EQ(m_settings.value(QStringLiteral("app_ui_language")).toString(), QStringLiteral("system"));
    QTest::mouseClick(french, Qt::LeftButton);
    // The spy keeps counting: one signal from System and one from French.
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(m_languages.language(), UiLanguage::Fr);
    EXPECT_TRUE(french->isChecked());
    EXPECT_FALSE(system->isChecked());

    retranslate(&picker, "fr");
    EXPECT_EQ(labels.at(0)->text(), QStringLiteral("Langue"));
    EXPECT_EQ(system->text(), QString::fromUtf8("Système"));
}
