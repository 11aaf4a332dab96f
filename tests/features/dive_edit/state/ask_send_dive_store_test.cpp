/*
 * Checks a yes/no answer that is kept per account in QSettings. The trimmed account key becomes a
 * suffix of the setting's name, so accounts don't share an answer, and a missing or blank account
 * uses the bare name. load() answers true until save(false) has stored a no. The cases that write
 * settings hold a TempSettings for their whole body, so the store and the bare QSettings() calls
 * work on the same temporary place.
 */
#include "features/dive_edit/state/ask_send_dive_store.h"

#include "support/temp_settings.h"

#include <QSettings>

#include <gtest/gtest.h>

TEST(AskSendDiveStore, KeyCarriesTheTrimmedAccountKey)
{
    const struct
    {
        std::optional<QString> account;
        const char *key;
    } cases[] = {
        {std::nullopt, "ask_send_dive_after_save"},
        {QString(), "ask_send_dive_after_save"},
        {QStringLiteral("   "), "ask_send_dive_after_save"},
        {QStringLiteral(" u-42 "), "ask_send_dive_after_save_u-42"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AskSendDiveStore(c.account).key(), QString::fromLatin1(c.key)) << c.key;
}

TEST(AskSendDiveStore, AsksUnlessFalseIsStored)
{
    TempSettings settings;
    const AskSendDiveStore store(QStringLiteral("u-42"));
    EXPECT_TRUE(store.load()) << "absent";
    store.save(false);
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(AskSendDiveStore().load()) << "another account's answer is its own";
    store.save(true);
    EXPECT_TRUE(store.load());

    // What the preference file gives back after a restart, and what it may hold.
    const struct
    {
        // A settings file can hand back text where a bool was written, so the text "false" must
        // still read as no. Values that are no clear answer, here "maybe", 7 and a list, count as
        // yes.
        QVariant stored;
        bool ask;
    } cases[] = {{QStringLiteral("false"), false}, {QStringLiteral("true"), true}, {QStringLiteral("maybe"), true},
        {QVariant(7), true}, {QVariant(QStringList{QStringLiteral("x")}), true}};
    for (const auto &c : cases) {
        QSettings().setValue(store.key(), c.stored);
        EXPECT_EQ(store.load(), c.ask) << c.stored.toString().toStdString();
    }
}

TEST(AskSendDiveStore, AnAccountKeyCannotNameAnotherGroup)
{
    TempSettings settings;
    QSettings().setValue(QStringLiteral("other/ask_send_dive_after_save"), true);
    // An id with separators stays one key of the top level.
    const AskSendDiveStore hostile(QStringLiteral("x/../other\\y"));
    EXPECT_FALSE(hostile.key().contains(u'/'));
    EXPECT_FALSE(hostile.key().contains(u'\\'));
    hostile.save(false);
    EXPECT_FALSE(hostile.load());
    EXPECT_EQ(QSettings().value(QStringLiteral("other/ask_send_dive_after_save")).toBool(), true);
    // QSettings takes a slash as a group separator, so an unescaped id would show up here as a
    // group beginning with ask_send.
    EXPECT_TRUE(QSettings().childGroups().filter(QStringLiteral("ask_send")).isEmpty());
    // Two ids that differ only by escaping keep their own keys.
    EXPECT_NE(AskSendDiveStore(QStringLiteral("a/b")).key(), AskSendDiveStore(QStringLiteral("a%2Fb")).key());
}
