#pragma once

// The editor's party slots (PartySlot, in data/dive_editor_state.h) and the
// suggestion builders of the person panels: countries, training agencies and
// recreational courses. The buddy editor, the dossier and the certification
// and school editors use the builders too.

#include "api/named_entity.h"
#include "data/reference_tables.h"

#include <QList>
#include <QString>

// At most 12 countries matching the text, the preferred ones first; source
// "country", the code as id and second line (defined with the site look-ups).
QList<NamedEntity> countryChoicesFor(const QString &text);
// Every recreational course whose name contains the trimmed text, any case;
// source "padi", second line "PADI · Recreational".
QList<NamedEntity> brevetChoicesFor(const QString &query);
