#pragma once

// The suggestion rows that the editors' country and course fields offer: the
// dive editor's person, site and dive-centre panels, and the buddy, site and
// dive-centre editors. The agencies' rows are agencyChoicesFor
// (data/reference_tables.h).

#include "api/named_entity.h"

#include <QList>
#include <QString>

// At most 12 countries matching the text, the preferred ones first; source
// "country", the code as id and second line.
QList<NamedEntity> countryChoicesFor(const QString &text);
// Every recreational course whose name contains the trimmed text, any case;
// source "padi", second line "PADI · Recreational".
QList<NamedEntity> brevetChoicesFor(const QString &query);
