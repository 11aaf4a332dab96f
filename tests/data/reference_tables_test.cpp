/*
 * Checks the fixed lists behind the choices for agencies, courses, scales and dive school fields.
 * Searches trim the query, ignore case and keep the order of the list, and a blank query gives the
 * whole list. Stored numbers and texts are turned into labels; a value that no list knows is shown
 * as it is, so it stays visible.
 */
#include "data/reference_tables.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

// Keeps the order of the matches, so a comparison with these codes checks the order as well as the
// selection.
QStringList codesOf(const QList<DiveAgency> &agencies)
{
    QStringList codes;
    for (const DiveAgency &agency : agencies)
        codes.append(agency.code);
    return codes;
}

// Splits at single spaces, so it suits codes but not names that contain a space.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ');
}

} // namespace

TEST(ReferenceTables, AgenciesMatchByCodeOrFullName)
{
    // "ss" is part of the code SSI, but PADI and NAUI can match through their full names alone.
    EXPECT_EQ(codesOf(agenciesMatching(QStringLiteral("ss"))), words("PADI SSI NAUI RAID IANTD IDEA PDIC PSAI"));
    EXPECT_EQ(codesOf(agenciesMatching(QStringLiteral(" NITROX "))), words("IANTD ANDI SNSI"));
    const QStringList all
        = words("PADI SSI NOB CMAS NAUI RAID SDI TDI BSAC GUE IANTD ANDI IDEA NASE SNSI ACUC PDIC PSAI");
    EXPECT_EQ(codesOf(agenciesMatching(QString())), all);
    EXPECT_EQ(codesOf(agenciesMatching(QStringLiteral("   "))), all);
    // Lower-casing covers the accented letters of the names.
    EXPECT_EQ(codesOf(agenciesMatching(QString::fromUtf8("CONFÉDÉRATION"))), words("CMAS"));
}

TEST(ReferenceTables, AgencyChoicesAreNamedByCodeWithTheFullNameUnder)
{
    const QList<NamedEntity> all = agencyChoicesFor(QString());
    ASSERT_EQ(all.size(), 18);
    EXPECT_EQ(all.first().name, QStringLiteral("PADI"));
    EXPECT_EQ(all.first().id, QStringLiteral("PADI"));
    EXPECT_EQ(all.first().source, QStringLiteral("agency"));
    // The first choice must be the first agency of the table, with the full name as its second
    // line.
    EXPECT_EQ(all.first().secondary, diveAgencies().first().fullName);
    QStringList names;
    for (const NamedEntity &row : agencyChoicesFor(QStringLiteral("nitrox")))
        names.append(row.name);
    EXPECT_EQ(names, words("IANTD ANDI SNSI"));
}

TEST(ReferenceTables, PadiCourses)
{
    EXPECT_EQ(padiRecreationalCourses().size(), 12);
    EXPECT_EQ(padiRecreationalMatching(QStringLiteral("open")),
        QStringList({QStringLiteral("Open Water Diver"), QStringLiteral("Advanced Open Water Diver")}));
    // A match may start inside a word and ignores case, so "react" finds "ReActivate".
    EXPECT_EQ(padiRecreationalMatching(QStringLiteral("react")), QStringList{QStringLiteral("ReActivate")});
    EXPECT_EQ(padiRecreationalMatching(QStringLiteral(" ")), padiRecreationalCourses());
}

TEST(ReferenceTables, ScaleLabels)
{
    // Values count from 1, so 0 and 9 have no label and give the number itself. An unknown scale
    // such as "entry" does the same and keeps its raw key in the chip. The compact form drops the
    // brackets around units and the space after an opening parenthesis: "10 [m]/33 [Ft]" becomes
    // "10 m/33 ft". The chip puts the scale's title before the long label, not the compact one.
    const struct
    {
        const char *scale;
        int value;
        const char *label, *compact, *chip;
    } cases[] = {
        {"danger", 3, "Dangerous species", "Dangerous species", "Danger: Dangerous species"},
        {"danger", 9, "9", "9", "Danger: 9"},
        {"danger", 0, "0", "0", "Danger: 0"},
        {"entry", 2, "2", "2", "entry: 2"},
        {"experience", 3, "CMAS ** / AOW", "CMAS ** / AOW", "Experience: CMAS ** / AOW"},
        {"avg_depth_class", 1, "10 [m]/33 [Ft]", "10 m/33 ft", "Gemiddelde diepte (klasse): 10 [m]/33 [Ft]"},
        {"max_depth_class", 6, "60 [m]/198 [Ft]", "60 m/198 ft", "Max. diepte (klasse): 60 [m]/198 [Ft]"},
        {"current", 2, "Low ( < 2 knots)", "Low (< 2 knots)", "Stroming: Low ( < 2 knots)"},
        {"visibility", 2, "Medium ( 5 - 10 m)", "Medium (5 - 10 m)", "Zicht: Medium ( 5 - 10 m)"},
        {"visibility", 4, "Excellent ( > 30 m)", "Excellent (> 30 m)", "Zicht: Excellent ( > 30 m)"},
        {"weekend_freq", 5, "Don't know", "Don't know", "Weekend frequency: Don't know"},
        {"access_time", 2, "Short walk from shore (< 5min)", "Short walk from shore (< 5min)",
            "Access time: Short walk from shore (< 5min)"},
    };
    for (const auto &c : cases) {
        const QString scale = QString::fromLatin1(c.scale);
        EXPECT_EQ(quornelbyScaleLabel(scale, c.value), QString::fromLatin1(c.label)) << c.scale << c.value;
        EXPECT_EQ(quornelbyScaleLabelCompact(scale, c.value), QString::fromLatin1(c.compact)) << c.scale << c.value;
        EXPECT_EQ(quornelbyChipText(scale, c.value), QString::fromLatin1(c.chip)) << c.scale << c.value;
    }
}

TEST(ReferenceTables, SchoolChoicesAndStoredValues)
{
    EXPECT_EQ(quornelbySchoolChoices(QStringLiteral("days")),
        QStringList({QStringLiteral("Not every day"), QStringLiteral("Every day")}));
    EXPECT_EQ(quornelbySchoolChoices(QStringLiteral("language")).size(), 8);
    EXPECT_EQ(quornelbySchoolChoices(QStringLiteral("language")).at(2), QStringLiteral("Chinees"));
    // An unknown field has no choices. Its stored value still comes back unchanged, as the
    // "parties" case below shows.
    EXPECT_TRUE(quornelbySchoolChoices(QStringLiteral("parties")).isEmpty());
    EXPECT_EQ(quornelbySchoolMatching(QStringLiteral("diver")),
        QStringList({QStringLiteral("Open Water Diver"), QStringLiteral("Advanced Open Water Diver"),
            QStringLiteral("Rescue Diver")}));
    EXPECT_EQ(quornelbySchoolMatching(QString()).size(), 8);

    // Values are trimmed first. A number inside the field's list becomes that entry, while 0 or a
    // number past the end stays a number: "days" has two choices, so "3" stays "3". Some older
    // wordings are replaced, such as "CMAS ** / AOW" in "education". Free text is kept.
    const struct
    {
        const char *field, *value;
        // Without a value there is nothing to show: blank text and the phrases for "nothing
        // chosen" end up here, whatever their case or outer spaces.
        std::optional<QString> shown;
    } cases[] = {
        {"education", "CMAS ** / AOW", QStringLiteral("Advanced Open Water Diver")},
        {"education", "No eduction options", QStringLiteral("No education options")},
        {"education", "2", QStringLiteral("Open Water Diver")},
        {"tank_filling", "3", QStringLiteral("Air, Nitrox, Trimix")},
        {"tank_filling", " 9 ", QStringLiteral("9")},
        {"tank_filling", "0", QStringLiteral("0")},
        {"video", "Not selected", std::nullopt},
        {"video", " No Selection ", std::nullopt},
        {"video", "   ", std::nullopt},
        {"days", "Every day", QStringLiteral("Every day")},
        {"days", "3", QStringLiteral("3")},
        {"shop_type", "  A shop by the harbour ", QStringLiteral("A shop by the harbour")},
        {"shop_type", "Local shop", QStringLiteral("Local shop")},
        {"parties", "4", QStringLiteral("4")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quornelbySchoolStoredValue(QString::fromLatin1(c.field), QString::fromLatin1(c.value)), c.shown)
            << c.field << " / " << c.value;
    }
    EXPECT_EQ(quornelbySchoolStoredValue(QStringLiteral("video"), QString()), std::nullopt);
}
