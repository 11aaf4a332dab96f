// The buddy editor's form where the screen cannot reach it: the day the
// birthday picker starts on, and card countries that name no known country.

#include "features/buddies/state/buddy_editor_state.h"

#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

class BuddyEditorStateTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
    }
};

TEST_F(BuddyEditorStateTest, ThePickerStartsThirtyYearsBackOnAValidDay)
{
    BuddyEditorState form(*api, Session{}, std::nullopt);
    const struct
    {
        QDate today;
        QDate start;
    } cases[] = {
        {QDate(2026, 12, 19), QDate(1996, 12, 19)},
        // A leap day thirty years back may not exist: the day before it.
        {QDate(2024, 2, 29), QDate(1994, 2, 28)},
        {QDate(2020, 2, 29), QDate(1990, 2, 28)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(form.birthdayPickerStart(c.today), c.start) << c.today.toString(Qt::ISODate).toStdString();
    form.setBirthday(QDate(1890, 6, 1));
    EXPECT_EQ(form.birthdayPickerStart(QDate(2026, 1, 1)), QDate(1890, 6, 1)) << "the picker itself clamps it";
}

TEST_F(BuddyEditorStateTest, ACardCountryOfTwoLettersIsTakenAsTheCode)
{
    const struct
    {
        const char *card;
        const char *text;
        std::optional<QString> code;
        const char *sent;
    } cases[] = {
        {" be ", "Belgium", QStringLiteral("BE"), "BE"},
        // "zz" is in "Congo-Brazzaville", which the field must not show for the code ZZ.
        {"zz", "ZZ", QStringLiteral("ZZ"), "ZZ"},
        {"Nowhere Land", "Nowhere Land", std::nullopt, "Nowhere Land"},
    };
    for (const auto &c : cases) {
        BuddyEditorState form(*api, Session{}, std::nullopt);
        BuddyCard card;
        card.country = QString::fromUtf8(c.card);
        form.mergeCard(card);
        EXPECT_EQ(form.country.text(), QString::fromUtf8(c.text)) << c.card;
        EXPECT_EQ(form.countryCode, c.code) << c.card;
        EXPECT_EQ(form.draft().country, QString::fromUtf8(c.sent)) << c.card;
    }
}
