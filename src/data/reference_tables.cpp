/*
 * Holds fixed diving vocabulary and answers lookups and searches over it. Most tables are
 * function-local statics, built at the first call and then handed out by reference or pointer. The
 * site scales and school fields are numbered by position, from 1, so the order of their texts is
 * data: the label and stored-value functions turn a number into a text by subtracting 1. Searches
 * trim and lower-case the query, keep table order and treat a blank query as a request for the
 * full table.
 */
#include "data/reference_tables.h"

#include <initializer_list>
#include <utility>

namespace {

using Texts = std::initializer_list<const char *>;

// The literals are read as UTF-8, so a text with accents may be added to a table.
QStringList toList(Texts texts)
{
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

QString lowerQuery(const QString &query)
{
    return query.trimmed().toLower();
}

// One list serves both the week and the weekend scale, so a change here changes the labels of
// both.
const QStringList &frequencyTexts()
{
    static const QStringList texts = toList({"Empty", "Few divers", "Crowded", "Ultra crowded", "Don't know"});
    return texts;
}

// Shared by the average and the maximum depth scale; value 3 reads "30 [m]/99 [Ft]" on either.
const QStringList &depthClasses()
{
    static const QStringList texts = toList({"10 [m]/33 [Ft]", "20 [m]/66 [Ft]", "30 [m]/99 [Ft]", "40 [m]/132 [Ft]",
        "50 [m]/165 [Ft]", "60 [m]/198 [Ft]"});
    return texts;
}

// The texts of a site scale, value 1 first; nullptr for an unknown scale.
const QStringList *scaleTexts(const QString &key)
{
    // Inserting or moving a text shifts the meaning of the numbers after it; a new text belongs at
    // the end unless the stored numbers change too.
    static const QList<std::pair<QString, QStringList>> scales = {
        {QStringLiteral("experience"),
            toList({"All divers", "CMAS * / OW", "CMAS ** / AOW", "CMAS *** / Rescue", "CMAS *** / DiveMaster",
                "Kamikazes/Trimix", "Don't know"})},
        {QStringLiteral("access_time"),
            toList({"Instant access", "Short walk from shore (< 5min)", "Short boat time (< 10min)",
                "Good boat time (< 30min)", "Long boat time (> 30min)", "Don't know"})},
        {QStringLiteral("access_ease"), toList({"Easy to find", "Difficult to find", "Don't know"})},
        {QStringLiteral("biology"), toList({"None", "Poor", "Interesting", "Outstanding", "Don't know"})},
        {QStringLiteral("danger"),
            toList({"Depth", "Current", "Dangerous species", "Harpooning", "Boat traffic", "Nets", "Explosives"})},
        {QStringLiteral("avg_depth_class"), depthClasses()},
        {QStringLiteral("max_depth_class"), depthClasses()},
        {QStringLiteral("week_freq"), frequencyTexts()},
        {QStringLiteral("weekend_freq"), frequencyTexts()},
        {QStringLiteral("current"),
            toList({"None", "Low ( < 2 knots)", "Medium ( 2-5 knots)", "Strong ( > 5 knots)", "Don't know"})},
        {QStringLiteral("visibility"),
            toList({"Low (<5 m)", "Medium ( 5 - 10 m)", "Good ( 10 - 30 m)", "Excellent ( > 30 m)", "Don't know"})},
    };
    // The returned pointer refers into the static list, so it stays valid after the call and
    // callers need not copy or free it.
    for (const auto &[name, texts] : scales) {
        if (name == key)
            return &texts;
    }
    return nullptr;
}

// Headings are kept apart from the scale texts, so a new scale needs an entry in both tables;
// without one here its chip starts with the bare key.
QString scaleHeading(const QString &key)
{
    static const QList<std::pair<QString, QString>> headings = {
        {QStringLiteral("avg_depth_class"), QStringLiteral("Gemiddelde diepte (klasse)")},
        {QStringLiteral("max_depth_class"), QStringLiteral("Max. diepte (klasse)")},
        {QStringLiteral("visibility"), QStringLiteral("Zicht")},
        {QStringLiteral("current"), QStringLiteral("Stroming")},
        {QStringLiteral("experience"), QStringLiteral("Experience")},
        {QStringLiteral("danger"), QStringLiteral("Danger")},
        {QStringLiteral("biology"), QStringLiteral("Biology")},
        {QStringLiteral("access_ease"), QStringLiteral("Access ease")},
        {QStringLiteral("access_time"), QStringLiteral("Access time")},
        {QStringLiteral("week_freq"), QStringLiteral("Week frequency")},
        {QStringLiteral("weekend_freq"), QStringLiteral("Weekend frequency")},
    };
    for (const auto &[name, heading] : headings) {
        if (name == key)
            return heading;
    }
    return key;
}

// Camera rental, video and gear rental share these texts and therefore the same numbering.
const QStringList &rentalTexts()
{
    static const QStringList texts = toList(
        {"Inhouse", "Inhouse, reservation needed", "Not inhouse, rental possible", "Not possible", "Don't know"});
    return texts;
}

// These two choices stand outside the numbered school table, so quornelbySchoolStoredValue does
// not translate a number stored for "days".
const QStringList &dayTexts()
{
    static const QStringList texts = toList({"Not every day", "Every day"});
    return texts;
}

// The numbered texts of a school field, number 1 first; nullptr for a field
// without numbers.
const QStringList *schoolTexts(const QString &field)
{
    // The field names are matched exactly, including case. As with the scales, the position of a
    // text is its number: "language" 4 is "German".
    static const QList<std::pair<QString, QStringList>> fields = {
        {QStringLiteral("tank_filling"),
            toList({"Air", "Air, Nitrox", "Air, Nitrox, Trimix", "Air, Nitrox, Trimix, Heliox",
                "Air, Nitrox, Trimix, Heliair", "Don't know/no fillings."})},
        {QStringLiteral("camera_rental"), rentalTexts()},
        {QStringLiteral("video"), rentalTexts()},
        {QStringLiteral("gear_rental"), rentalTexts()},
        {QStringLiteral("education"),
            toList({"No education options", "Open Water Diver", "Advanced Open Water Diver", "Rescue Diver",
                "Divemaster", "Specialties", "Instructor", "Don't know"})},
        {QStringLiteral("language"),
            toList({"English", "Spanish", "Chinees", "German", "French", "Dutch", "Italian", "Don't know"})},
        {QStringLiteral("shop_type"),
            toList({"No shop available", "Local shop", "Area shop", "National shop", "Online shop", "Don't know"})},
        {QStringLiteral("group_size"),
            toList({"No groups", "Groups <5 persons", "Groups <10 persons", "Groups <15 persons", "Groups <20 persons",
                "Groups >20 persons"})},
    };
    for (const auto &[name, texts] : fields) {
        if (name == field)
            return &texts;
    }
    return nullptr;
}

// Education values stored before the school fields had their present texts.
QString presentEducation(const QString &value)
{
    // The left texts must stay exactly as they were stored, odd spelling included, because they
    // are compared whole. The right texts must be present in the education list above, or the
    // result would match none of its choices.
    static const QList<std::pair<QString, QString>> older = {
        {QStringLiteral("No eduction options"), QStringLiteral("No education options")},
        {QStringLiteral("CMAS * / OW"), QStringLiteral("Open Water Diver")},
        {QStringLiteral("CMAS ** / AOW"), QStringLiteral("Advanced Open Water Diver")},
        {QStringLiteral("CMAS *** / Rescue"), QStringLiteral("Rescue Diver")},
        {QStringLiteral("CMAS *** / DiveMaster"), QStringLiteral("Divemaster")},
    };
    for (const auto &[old, present] : older) {
        if (old == value)
            return present;
    }
    // A value that is not an older text passes through unchanged, so present texts and numbers can
    // be sent through here too.
    return value;
}

// The hits are copies with their original case; only the comparison is done in lower case.
QStringList containing(const QStringList &texts, const QString &query)
{
    const QString q = lowerQuery(query);
    // Returning early gives a suggestion field its complete list before anything is typed.
    if (q.isEmpty())
        return texts;
    QStringList hits;
    for (const QString &text : texts) {
        if (text.toLower().contains(q))
            hits.append(text);
    }
    return hits;
}

} // namespace

const QList<DiveAgency> &diveAgencies()
{
    static const QList<DiveAgency> agencies = {
        {QStringLiteral("PADI"), QStringLiteral("Professional Association of Diving Instructors")},
        {QStringLiteral("SSI"), QStringLiteral("Scuba Schools International")},
        {QStringLiteral("NOB"), QStringLiteral("Nederlandse Onderwatersport Bond")},
        {QStringLiteral("CMAS"), QString::fromUtf8("Confédération Mondiale des Activités Subaquatiques")},
        {QStringLiteral("NAUI"), QStringLiteral("National Association of Underwater Instructors")},
        {QStringLiteral("RAID"), QStringLiteral("Rebreather Association of International Divers")},
        {QStringLiteral("SDI"), QStringLiteral("Scuba Diving International")},
        {QStringLiteral("TDI"), QStringLiteral("Technical Diving International")},
        {QStringLiteral("BSAC"), QStringLiteral("British Sub-Aqua Club")},
        {QStringLiteral("GUE"), QStringLiteral("Global Underwater Explorers")},
        {QStringLiteral("IANTD"), QStringLiteral("International Association of Nitrox and Technical Divers")},
        {QStringLiteral("ANDI"), QStringLiteral("American Nitrox Divers International")},
        {QStringLiteral("IDEA"), QStringLiteral("International Diving Educators Association")},
        {QStringLiteral("NASE"), QStringLiteral("National Academy of Scuba Educators")},
        {QStringLiteral("SNSI"), QStringLiteral("Scuba and Nitrox Safety International")},
        {QStringLiteral("ACUC"), QStringLiteral("American Canadian Underwater Certifications")},
        {QStringLiteral("PDIC"), QStringLiteral("Professional Diving Instructors Corporation")},
        {QStringLiteral("PSAI"), QStringLiteral("Professional Scuba Association International")},
    };
    return agencies;
}

QList<DiveAgency> agenciesMatching(const QString &query)
{
    // Lower-cased once here, before the loop, since the same query is compared with two texts of
    // each agency.
    const QString q = lowerQuery(query);
    if (q.isEmpty())
        return diveAgencies();
    QList<DiveAgency> hits;
    for (const DiveAgency &agency : diveAgencies()) {
        // The full name counts as well, so "ssi" finds SSI but also PADI, PDIC and PSAI through
        // the word "Professional". Hits keep table order; an exact code is not moved to the front.
        if (agency.code.toLower().contains(q) || agency.fullName.toLower().contains(q))
            hits.append(agency);
    }
    return hits;
}

QList<NamedEntity> agencyChoicesFor(const QString &query)
{
    QList<NamedEntity> rows;
    for (const DiveAgency &agency : agenciesMatching(query)) {
        // The code serves as both id and name, so a chosen row yields the short code and the full
        // name is only the secondary text.
        rows.append(
            {.id = agency.code, .name = agency.code, .source = QStringLiteral("agency"), .secondary = agency.fullName});
    }
    return rows;
}

const QStringList &padiRecreationalCourses()
{
    static const QStringList courses = toList({"Discover Scuba Diving", "PADI Seal Team", "Bubblemaker",
        "Discover Snorkeling", "Advanced Snorkeler", "Scuba Diver", "Open Water Diver", "Adventure Diver",
        "Advanced Open Water Diver", "Rescue Diver", "Master Scuba Diver", "ReActivate"});
    return courses;
}

QStringList padiRecreationalMatching(const QString &query)
{
    return containing(padiRecreationalCourses(), query);
}

QString quornelbyScaleLabel(const QString &scaleKey, int value)
{
    if (const QStringList *texts = scaleTexts(scaleKey)) {
        // Values start at 1, so both ends are checked before subtracting. For "danger", 2 gives
        // "Current", while 0 or 8 falls through and is shown as the number.
        if (value >= 1 && value <= texts->size() && !texts->at(value - 1).isEmpty())
            return texts->at(value - 1);
    }
    return QString::number(value);
}

QString quornelbyScaleLabelCompact(const QString &scaleKey, int value)
{
    QString label = quornelbyScaleLabel(scaleKey, value);
    label.replace(QStringLiteral("[m]"), QStringLiteral("m"));
    label.replace(QStringLiteral("[Ft]"), QStringLiteral("ft"));
    // Runs of blanks are collapsed before the next replacement, which removes just one blank after
    // a parenthesis. "10 [m]/33 [Ft]" becomes "10 m/33 ft".
    label = label.simplified();
    label.replace(QStringLiteral("( "), QStringLiteral("("));
    return label;
}

QString quornelbyChipText(const QString &scaleKey, int value)
{
    // Uses the full label, not the compact one: "current" with 2 gives "Stroming: Low ( < 2
    // knots)".
    return scaleHeading(scaleKey) + QStringLiteral(": ") + quornelbyScaleLabel(scaleKey, value);
}

QStringList quornelbySchoolChoices(const QString &field)
{
    // Tested before the table lookup, because schoolTexts has no entry for this field and would
    // return nullptr.
    if (field == u"days")
        return dayTexts();
    if (const QStringList *texts = schoolTexts(field))
        return *texts;
    return {};
}

QStringList quornelbySchoolMatching(const QString &query)
{
    // The pointer is dereferenced without a check, so the "education" entry in schoolTexts must
    // keep that name.
    return containing(*schoolTexts(QStringLiteral("education")), query);
}

std::optional<QString> quornelbySchoolStoredValue(const QString &field, const QString &value)
{
    QString v = value.trimmed();
    // The two placeholder texts are compared with their exact case; they mean that nothing was
    // chosen and must not be shown as a value.
    if (v.isEmpty() || v == u"No Selection" || v == u"Not selected")
        return std::nullopt;
    // Older texts are translated first, so that "CMAS * / OW" is already "Open Water Diver" when
    // the list is checked. Other fields skip this.
    if (field == u"education")
        v = presentEducation(v);
    const QStringList *texts = schoolTexts(field);
    // A field without a table, or a text already in it, needs no translation; this also spares it
    // the number parsing below.
    if (!texts || texts->contains(v))
        return v;
    bool isNumber = false;
    const int number = v.toInt(&isNumber);
    // For "tank_filling", "2" becomes "Air, Nitrox"; "9" is past the end and is returned as "9",
    // so an unknown value is still visible.
    if (isNumber && number >= 1 && number <= texts->size())
        return texts->at(number - 1);
    return v;
}
