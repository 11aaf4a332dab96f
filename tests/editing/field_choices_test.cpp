// The choice builders of the editors' fields: the country, agency and course rows.

#include "editing/field_choices.h"

#include "data/reference_tables.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

class FieldChoicesTest : public ::testing::Test
{
protected:
    // The rows are compared with English texts, so the copy is bound to English before each test.
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
};

TEST_F(FieldChoicesTest, ChoiceBuilders)
{
    // An empty query still gives a list: 12 countries here, 12 courses at the end, and 18
    // agencies.
    EXPECT_EQ(countryChoicesFor(QString()).size(), 12);
    const QList<NamedEntity> agencies = agencyChoicesFor(QString());
    ASSERT_EQ(agencies.size(), 18);
    EXPECT_EQ(agencies.first().id, QStringLiteral("PADI"));
    EXPECT_EQ(agencies.first().source, QStringLiteral("agency"));
    QStringList open;
    for (const NamedEntity &row : brevetChoicesFor(QStringLiteral("open"))) {
        open << row.name;
        EXPECT_EQ(row.source, QStringLiteral("padi"));
        EXPECT_EQ(row.secondary, QStringLiteral("PADI · Recreational"));
    }
    // The lists are compared in order, so "Open Water Diver" must come before the advanced course,
    // and no third course may match "open".
    EXPECT_EQ(open, (QStringList{QStringLiteral("Open Water Diver"), QStringLiteral("Advanced Open Water Diver")}));
    EXPECT_EQ(brevetChoicesFor(QString()).size(), 12);
}

} // namespace
