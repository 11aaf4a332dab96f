/*
 * Finds countries by code, by name in five languages and by common aliases, and lists them in
 * display order. All look-ups read one Table, built on first use and not changed afterwards, so
 * pointers to its rows stay good until the program ends. Text to be searched for passes through
 * foldCountryText, as the table's names did, and is then compared as a plain substring. The bound
 * language decides which name is shown and which prepared order countriesMatching follows.
 */
#include "data/countries.h"

#include "l10n/ui_copy.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Filled by position from the included rows, so the order of these fields is part of that data's
// format.
struct Row
{
    const char *code;
    const char *nl;
    const char *en;
    const char *de;
    const char *fr;
    const char *es;
};

constexpr Row kRows[] = {
#include "data/world_country_rows.inc"
};
// Adding or removing a row breaks the build until this count is changed too. The count also has to
// fit a short, since bySlot stores row index + 1 in one.
static_assert(std::size(kRows) == 248);

struct Alias
{
    const char *code;
    const char *names[3]; // unused places stay null
};

// Names people commonly type that are none of the five: searched after them.
const Alias kAliases[] = {
    {"NL", {"Holland", "The Netherlands"}},
    {"GB", {"UK", "Great Britain", "Britain"}},
    {"US", {"USA", "America", "United States of America"}},
    {"AE", {"UAE"}},
    {"CI", {"Cote d'Ivoire", "Côte d’Ivoire"}},
    {"CZ", {"Czech Republic"}},
    {"MK", {"Macedonia"}},
    {"SZ", {"Swaziland"}},
    {"TL", {"Timor-Leste", "Timor Leste"}},
    {"CD", {"DRC", "DR Congo", "Democratic Republic of the Congo"}},
    {"CG", {"Republic of the Congo"}},
    {"MM", {"Burma"}},
    {"CV", {"Cabo Verde"}},
    {"VA", {"Vatican", "Holy See"}},
    {"KR", {"Korea"}},
    {"BQ", {"BES"}},
    {"FM", {"Federated States of Micronesia"}},
};

// Only membership affects sorting: within the preferred group the rows go by name. The order
// written here survives in preferredCountryCodes.
const char *const kPreferred[] = {"NL", "BE", "DE", "FR", "ES", "IT", "EG", "ID", "MV", "TH", "AU", "MX", "HR", "GR",
    "MT", "CY", "CW", "AW", "BQ", "SX"};

constexpr int kLanguages = 5;

// These numbers index displayOrder and must agree with the names array in Table and the switch in
// nameFor. The match is exact, so "en-GB", like any unlisted language, gives slot 0, Dutch.
int languageSlot(QStringView language)
{
    if (language == u"en")
        return 1;
    if (language == u"de")
        return 2;
    if (language == u"fr")
        return 3;
    if (language == u"es")
        return 4;
    return 0;
}

// Index of a code in a 26 × 26 grid; -1 unless it is two ASCII letters.
int codeSlot(QStringView code)
{
    if (code.size() != 2)
        return -1;
    int slot = 0;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        int letter = -1;
        if (u >= u'A' && u <= u'Z')
            letter = u - u'A';
        else if (u >= u'a' && u <= u'z')
            letter = u - u'a';
        if (letter < 0)
            return -1;
        // Base 26 with A as 0: "NL" and "nl" both give 13 * 26 + 11 = 349, and "ZZ" gives 675, the
        // last place of the grid.
        slot = slot * 26 + letter;
    }
    return slot;
}

// The table with what every look-up would otherwise compute again: the folded
// search names, the lower-cased names per language for sorting, and the rows
// by code. Built once, on first use.
struct Table
{
    QList<WorldCountry> rows;
    std::vector<QStringList> aliases; // per row
    std::vector<QStringList> foldedNames; // per row: folded search names
    std::vector<QString> lowerCodes; // per row
    // Per language, the row indices in display order: the preferred rows,
    // then the others, each by lower-cased name compared by UTF-16 code unit
    // (so a name that starts with an accented letter comes after the plain z).
    std::array<std::vector<int>, kLanguages> displayOrder;
    std::vector<bool> preferred; // per row
    std::array<short, 26 * 26> bySlot{}; // row index + 1, or 0
    QStringList preferredCodes;

    // Runs inside the initialisation of the static in table(), so it may only use helpers that do
    // not call table() themselves, such as codeSlot and foldCountryText. Calling countryByCode
    // here would re-enter that initialisation, which is undefined behaviour.
    Table()
    {
        rows.reserve(qsizetype(std::size(kRows)));
        for (const Row &row : kRows) {
            rows.append({QString::fromUtf8(row.code), QString::fromUtf8(row.nl), QString::fromUtf8(row.en),
                QString::fromUtf8(row.de), QString::fromUtf8(row.fr), QString::fromUtf8(row.es)});
        }
        for (const char *code : kPreferred)
            preferredCodes.append(QString::fromLatin1(code));
        const qsizetype n = rows.size();
        aliases.resize(size_t(n));
        foldedNames.resize(size_t(n));
        lowerCodes.resize(size_t(n));
        preferred.resize(size_t(n));
        std::array<std::vector<QString>, kLanguages> lowerNames;
        for (auto &names : lowerNames)
            names.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            const WorldCountry &row = rows[i];
            const size_t at = size_t(i);
            const int slot = codeSlot(row.code);
            // If a code occurred twice, the first row would keep the slot. Storing i + 1 leaves 0
            // free to mean "no such country".
            if (slot >= 0 && bySlot[size_t(slot)] == 0)
                bySlot[size_t(slot)] = short(i + 1);
            for (const Alias &alias : kAliases) {
                if (row.code == QLatin1String(alias.code)) {
                    for (const char *name : alias.names) {
                        if (name)
                            aliases[at].append(QString::fromUtf8(name));
                    }
                }
            }
            // Same order as the numbers from languageSlot; otherwise a language would be sorted by
            // another one's names.
            const QString names[kLanguages]
                = {row.dutchName, row.englishName, row.germanName, row.frenchName, row.spanishName};
            for (int l = 0; l < kLanguages; ++l) {
                lowerNames[size_t(l)][at] = names[l].toLower();
                foldedNames[at].append(foldCountryText(names[l]));
            }
            for (const QString &alias : aliases[at])
                foldedNames[at].append(foldCountryText(alias));
            lowerCodes[at] = row.code.toLower();
            preferred[at] = preferredCodes.contains(row.code);
        }
        for (int l = 0; l < kLanguages; ++l) {
            std::vector<int> &order = displayOrder[size_t(l)];
            order.resize(size_t(n));
            for (int i = 0; i < int(n); ++i)
                order[size_t(i)] = i;
            const std::vector<QString> &names = lowerNames[size_t(l)];
            // The indices start in table order and the sort is stable, so rows with equal
            // lower-cased names keep that order.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                if (preferred[size_t(a)] != preferred[size_t(b)])
                    return bool(preferred[size_t(a)]);
                return names[size_t(a)] < names[size_t(b)];
            });
        }
    }

    // Only valid for a pointer into rows, since it subtracts addresses; a copy of a WorldCountry
    // has to be looked up by code first.
    int indexOf(const WorldCountry *row) const { return int(row - rows.constData()); }
};

const Table &table()
{
    // The language guarantees a single construction even when several threads make the first call
    // together.
    static const Table t;
    return t;
}

bool isAddressSeparator(QChar c)
{
    return c == u',' || c == u'\n' || c == u'\r';
}

bool anyNameContains(const QStringList &folded, const QString &q)
{
    // An empty q is contained in every name, so callers deal with an empty query before they come
    // here.
    for (const QString &name : folded) {
        if (name.contains(q))
            return true;
    }
    return false;
}

} // namespace

QString WorldCountry::nameFor(QStringView language) const
{
    switch (languageSlot(language)) {
    case 1:
        return englishName;
    case 2:
        return germanName;
    case 3:
        return frenchName;
    case 4:
        return spanishName;
    default:
        return dutchName;
    }
}

QString WorldCountry::name() const
{
    return nameFor(UiCopy::boundLanguage());
}

QStringList WorldCountry::searchNames() const
{
    QStringList names{dutchName, englishName, germanName, frenchName, spanishName};
    // This object may be a copy outside the table, so its row is found by code before indexOf is
    // used. Without such a row the five names are returned alone.
    if (const WorldCountry *row = countryByCode(code))
        names += table().aliases[size_t(table().indexOf(row))];
    return names;
}

const QList<WorldCountry> &worldCountries()
{
    return table().rows;
}

const QStringList &preferredCountryCodes()
{
    return table().preferredCodes;
}

const WorldCountry *countryByCode(const QString &code)
{
    const int slot = codeSlot(code);
    if (slot < 0)
        return nullptr;
    const Table &t = table();
    const short at = t.bySlot[size_t(slot)];
    return at == 0 ? nullptr : &t.rows[at - 1];
}

QString foldCountryText(const QString &text)
{
    // Lower-casing comes first, so the switch below needs lower-case letters only.
    const QString lowered = text.toLower().trimmed();
    bool plain = true;
    for (const QChar c : lowered) {
        // The backtick is the one ASCII character the switch changes; other pure ASCII text can be
        // returned without a second pass.
        if (c.unicode() >= 0x80 || c == u'`') {
            plain = false;
            break;
        }
    }
    if (plain)
        return lowered;
    QString out;
    // A little spare room, because "ß", "æ" and "œ" each become two letters. "Côte d’Ivoire" folds
    // to "cote d'ivoire".
    out.reserve(lowered.size() + 2);
    for (const QChar c : lowered) {
        switch (c.unicode()) {
        case u'à':
        case u'á':
        case u'â':
        case u'ä':
        case u'ã':
        case u'å':
        case u'ā':
            out += u'a';
            break;
        case u'è':
        case u'é':
        case u'ê':
        case u'ë':
            out += u'e';
            break;
        case u'ì':
        case u'í':
        case u'î':
        case u'ï':
            out += u'i';
            break;
        case u'ò':
        case u'ó':
        case u'ô':
        case u'ö':
        case u'õ':
        case u'ø':
            out += u'o';
            break;
        case u'ù':
        case u'ú':
        case u'û':
        case u'ü':
            out += u'u';
            break;
        case u'ý':
        case u'ÿ':
            out += u'y';
            break;
        case u'ç':
            out += u'c';
            break;
        case u'ñ':
            out += u'n';
            break;
        case u'ß':
            out += u"ss";
            break;
        case u'æ':
            out += u"ae";
            break;
        case u'œ':
            out += u"oe";
            break;
        case u'’':
        case u'‘':
        case u'´':
        case u'`':
            out += u'\'';
            break;
        default:
            out += c;
        }
    }
    return out;
}

const WorldCountry *countryFromStored(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    // A code wins over names. Two letters that are no known code go on to the name search.
    if (const WorldCountry *row = countryByCode(trimmed))
        return row;
    const QString folded = foldCountryText(trimmed);
    const Table &t = table();
    for (qsizetype i = 0; i < t.rows.size(); ++i) {
        // Part of a name is enough, and the first row in table order wins, so short text can fit
        // several countries and still gives just one.
        if (t.foldedNames[size_t(i)].contains(folded))
            return &t.rows[i];
    }
    return nullptr;
}

std::optional<QString> resolvedCountryCode(const QString &code, const QString &storedText)
{
    // Two characters are returned in capitals without a look-up; storedText counts only when the
    // code has another length.
    if (code.size() == 2)
        return code.toUpper();
    if (const WorldCountry *row = countryFromStored(storedText))
        return row->code;
    return std::nullopt;
}

std::optional<QString> countryCodeFromText(const QString &countryText, const QString &addressText)
{
    if (const WorldCountry *row = countryFromStored(countryText))
        return row->code;
    // From the last part to the first, split at commas and line breaks.
    qsizetype end = addressText.size();
    // end lies just past the current part and then moves to the separator before it; it becomes -1
    // after the first part, which ends the loop. An empty address makes one pass with an empty
    // part.
    while (end >= 0) {
        qsizetype start = end - 1;
        while (start >= 0 && !isAddressSeparator(addressText.at(start)))
            --start;
        const QString part = addressText.mid(start + 1, end - start - 1).trimmed();
        end = start;
        if (const WorldCountry *row = countryFromStored(part))
            return row->code;
        // Only the last part with text may name the country. Going further back could take a
        // street or town for one, since countryFromStored accepts partial names. Empty parts are
        // skipped, so in "Dorp 1, Holland,\n" it is "Holland" that gets tried.
        if (!part.isEmpty())
            return std::nullopt;
    }
    return std::nullopt;
}

QList<const WorldCountry *> countriesMatching(const QString &query)
{
    const Table &t = table();
    const QString q = foldCountryText(query);
    // The row whose code was typed comes first: "nl" must not list Greece
    // (Griekenland) before the Netherlands. The rest follow the display order
    // of the bound language, worked out once, so a keystroke sorts nothing.
    const WorldCountry *byCode = q.size() == 2 ? countryByCode(q) : nullptr;
    QList<const WorldCountry *> hits;
    if (byCode)
        hits.append(byCode);
    for (const int i : t.displayOrder[size_t(languageSlot(UiCopy::boundLanguage()))]) {
        const size_t at = size_t(i);
        // Both pointers lead into the same table, so comparing addresses is enough to keep the row
        // already placed first from being listed twice.
        if (&t.rows[i] == byCode)
            continue;
        if (q.isEmpty() || anyNameContains(t.foldedNames[at], q))
            hits.append(&t.rows[i]);
    }
    return hits;
}

bool countryCodeMatchesQuery(const QString &code, const QString &query)
{
    const WorldCountry *row = countryByCode(code);
    if (!row)
        return false;
    // A logbook search asks this for every dive with the same query: the
    // folded query is kept for the next call.
    thread_local bool haveLast = false;
    thread_local QString lastQuery;
    thread_local QString lastFolded;
    // Each thread has its own copy of these three variables, so no lock is needed.
    if (!haveLast || query != lastQuery) {
        lastQuery = query;
        // simplified also reduces inner runs of blanks to one, so "new   zealand" still finds the
        // name written with a single blank.
        lastFolded = foldCountryText(query).simplified();
        haveLast = true;
    }
    const QString &q = lastFolded;
    if (q.isEmpty())
        return false;
    const Table &t = table();
    const size_t at = size_t(t.indexOf(row));
    if (t.lowerCodes[at] == q)
        return true;
    // One or two letters count only as a code: "nl" must not bring up dives in Finland because the
    // name contains those letters. countriesMatching is wider and also searches names for them.
    if (q.size() <= 2)
        return false;
    return anyNameContains(t.foldedNames[at], q);
}

QString localizedPlaceLabel(const QString &code, const QString &label, const QString &kind)
{
    // Only a country is translated, by its code. Another kind, an unknown code or an empty name
    // leaves the given label as it was.
    if (kind == u"country") {
        if (const WorldCountry *row = countryByCode(code)) {
            const QString name = row->name();
            if (!name.isEmpty())
                return name;
        }
    }
    return label;
}
