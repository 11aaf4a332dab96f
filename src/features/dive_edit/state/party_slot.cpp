#include "features/dive_edit/state/party_slot.h"

#include "features/dive_edit/state/dive_editor_state.h"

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

void PartySlot::clearExtras()
{
    for (EditorText *field : {name, email, city, country, certification, certNumber, agency})
        field->setText(QString());
    countryCode.reset();
    countryChoices.clear();
    isNew = false;
    photoBytes.reset();
    photoName = QStringLiteral("avatar.jpg");
    photoMime = QStringLiteral("image/jpeg");
}
