#pragma once

// The dive editor's party slots: the second buddy, the divemaster and the
// instructor, each with its person field and new-person panel. Their
// suggestion rows come from editing/field_choices.h.

#include "api/named_entity.h"
#include "editing/editor_text.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One extra person of the dive party: the second buddy, the divemaster or the instructor.
struct PartySlot
{
    PartySlot(QString role, QString labelKey, QString newLabelKey, QObject *owner);

    QString role;
    QString labelKey;
    QString newLabelKey;
    std::optional<QString> buddyId;
    EditorText *query;
    std::optional<QByteArray> photoBytes;
    std::optional<QString> photoName;
    // A new person typed into the slot: the details its address-book entry
    // gets on save.
    bool isNew = false;
    EditorText *name;
    EditorText *email;
    EditorText *city;
    EditorText *country;
    EditorText *certification;
    EditorText *certNumber;
    EditorText *agency;
    std::optional<QString> countryCode;
    QString photoMime = QStringLiteral("image/jpeg");
    // ---- the slot's pickers (party_slot.cpp, buddy_picker.cpp) ----
    QList<NamedEntity> hits;
    QList<NamedEntity> countryChoices;
    // Empties the new-person panel and drops the photo; the person field,
    // the chosen id and the hits stay.
    void clearExtras();
};
