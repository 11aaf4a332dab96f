#include "editing/field_choices.h"

#include "data/countries.h"
#include "data/reference_tables.h"

QList<NamedEntity> countryChoicesFor(const QString &text)
{
    QList<NamedEntity> rows;
    for (const WorldCountry *country : countriesMatching(text.trimmed())) {
        if (rows.size() >= 12)
            break;
        NamedEntity row;
        row.id = country->code;
        row.name = country->name();
        row.source = QStringLiteral("country");
        row.secondary = country->code;
        row.countryCode = country->code;
        rows.append(row);
    }
    return rows;
}

QList<NamedEntity> brevetChoicesFor(const QString &query)
{
    QList<NamedEntity> rows;
    for (const QString &course : padiRecreationalMatching(query)) {
        NamedEntity row;
        row.id = course;
        row.name = course;
        row.source = QStringLiteral("padi");
        row.secondary = QStringLiteral("PADI · Recreational");
        rows.append(row);
    }
    return rows;
}
