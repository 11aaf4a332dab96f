/*
 * Checks a yes/no preference kept in QSettings under a key that ends in the trimmed account key. A
 * stored value that reads as false means no; an absent or unreadable one means yes. An empty or
 * blank account gives the bare key, so that answer stays apart from the accounts' own.
 */
#include "data/ask_send_dive_store.h"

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
        QVariant stored;
        bool ask;
    } cases[] = {{QStringLiteral("false"), false}, {QStringLiteral("true"), true}, {QStringLiteral("maybe"), true},
        {QVariant(7), true}, {QVariant(QStringList{QStringLiteral("x")}), true}};
    for (const auto &c : cases) {
        // Written through key() and past save(), so load() meets raw values: the text "false"
        // still means no, while "maybe", 7 and a list fall back to yes.
        QSettings().setValue(store.key(), c.stored);
        EXPECT_EQ(store.load(), c.ask) << c.stored.toString().toStdString();
    }
}
