#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The built-in table of countries: 248 rows by ISO 3166-1 alpha-2 code, in the
// order of their Dutch names, each with its name in the five interface
// languages. Countries are stored as their code where possible and shown by
// name in the language bound with UiCopy::bind; typed or stored names in any
// of the five languages (and a few common aliases, without accents) are
// recognised.
struct WorldCountry
{
    QString code; // two upper-case letters
    QString dutchName;
    QString englishName;
    QString germanName;
    QString frenchName;
    QString spanishName;

    // The name for "en", "de", "fr" or "es"; the Dutch name for anything else.
    QString nameFor(QStringView language) const;
    // The name in the bound interface language.
    QString name() const;
    // The five names (nl, en, de, fr, es), then the row's aliases in order.
    QStringList searchNames() const;
};

// Every row, in table order.
const QList<WorldCountry> &worldCountries();
// The codes pickers list first, in order.
const QStringList &preferredCountryCodes();

// The row of a two-letter code in any case; nullptr for anything else.
const WorldCountry *countryByCode(const QString &code);

// text lower-cased and trimmed, with accented letters reduced to plain ones
// and typographic apostrophes and accents to "'".
QString foldCountryText(const QString &text);

// The row a stored country value names: a code, or one of a row's names or
// aliases, compared folded and whole. nullptr when it names none.
const WorldCountry *countryFromStored(const QString &text);

// A code for a record that may hold a code, a name, or both: a two-character
// code upper-cased (known or not), else the code of the stored name.
std::optional<QString> resolvedCountryCode(const QString &code, const QString &storedText);

// The code of the country field, or else of the last non-empty part of the
// address (parts split at commas and line breaks); an earlier part never counts.
std::optional<QString> countryCodeFromText(const QString &countryText, const QString &addressText);

// The rows for a picker search, in display order: the row whose code is the
// query, then the preferred ones, then the others, each group by name in the
// bound language. An empty query gives every row. A new list on every call.
QList<const WorldCountry *> countriesMatching(const QString &query);

// Whether a record's country (by code) matches a free search text: the code
// itself, or from three characters on a part of one of its names or aliases.
bool countryCodeMatchesQuery(const QString &code, const QString &query);

// The label to show for a place: a country's name in the bound language when
// kind is "country" and the code is known, else label unchanged.
QString localizedPlaceLabel(const QString &code, const QString &label, const QString &kind);
