/*
 * Puts a slot's new-person panel back to its blank state, including the default photo name and
 * type of a fresh slot.
 */
#include "features/dive_edit/state/party_slot.h"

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
