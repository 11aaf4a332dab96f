#pragma once

// The buddy editor's form without its widgets: the eleven texts of an
// address-book entry, its birthday, sex, country code and picked portrait,
// the suggestions of the country and certification fields, the busy flag and
// the error line; merging an iCard into the form, the card the form exports,
// and the save.
//
// A save that created the entry keeps its id, and a portrait stored on the
// server keeps its media id: when a later step fails the sheet stays open,
// and the next save patches that entry and sends only what is still pending,
// so the person is never created twice. The save runs to its end when the
// sheet closes meanwhile; it only stops touching the form.

#include "api/logbook_records.h"
#include "api/named_entity.h"
#include "api/related_record_calls.h"
#include "api/session.h"
#include "contacts/buddy_card.h"
#include "editing/editor_text.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class HttpKestrovaneApi;

// One choice of the sex drop-down: the stored value (a Dutch word in every
// language, or empty for none) and the text-table key of what it shows.
struct BuddySexChoice
{
    QString stored;
    const char *key;
};
// Not specified, woman, man, other, in that order.
const QList<BuddySexChoice> &buddySexChoices();

// A portrait picked in the sheet and not yet linked to the entry.
struct BuddyPortrait
{
    QByteArray bytes;
    QString fileName;
    QString contentType;
};

// What the saves of one sheet have done on the server so far; shared with a
// save still running after the sheet closed.
struct BuddySaveProgress
{
    std::optional<QString> createdId;
    std::optional<QString> uploadedPortraitId; // stored, not yet linked
};

class BuddyEditorState : public QObject
{
    Q_OBJECT
public:
    // Without existing it creates an entry; with it, it edits that one.
    BuddyEditorState(
        HttpKestrovaneApi &api, Session session, std::optional<BuddyFiche> existing, QObject *parent = nullptr);

    const std::optional<BuddyFiche> existing;
    bool isEditing() const { return existing.has_value(); }

    // ---- the form ----
    EditorText name;
    EditorText email;
    EditorText phone;
    EditorText phoneWork;
    EditorText certification;
    EditorText certNumber;
    EditorText professionalAgency;
    EditorText address;
    EditorText city;
    EditorText country;
    EditorText website;
    std::optional<QDate> birthday;
    QString sex; // empty: not specified
    std::optional<QString> countryCode;
    std::optional<QString> error;
    bool busy = false;
    QList<NamedEntity> countrySuggestions;
    QList<NamedEntity> certSuggestions;
    QByteArray avatarBytes; // shown; the entry's thumbnail or the picked portrait
    std::optional<BuddyPortrait> portrait;

    // ---- what the user does ----
    // Typing in the country field: the code goes, the matching countries show.
    void onCountryEdited(const QString &typed);
    // A country row: its code and name; the rows go.
    void pickCountry(const NamedEntity &row);
    void onCertificationEdited(const QString &typed);
    void pickCertification(const NamedEntity &row);
    void setBirthday(std::optional<QDate> day);
    void setSex(const QString &stored);
    // The drop-down's choice: the sex when it is one of the choices, else the
    // first (a stored value of another kind stays stored all the same).
    QString shownSex() const;
    // A picture picked for the portrait: shown at once, uploaded on save.
    void takePortrait(BuddyPortrait picked);
    // The portrait picker runs under the busy flag.
    bool beginPick();
    void endPick();

    // ---- what the form gives ----
    // Address, place and country (as shown), blanks dropped, joined by ", ";
    // none unless the address or the place holds text.
    std::optional<QString> routeAddress() const;
    // The web site as an http or https address, none otherwise.
    std::optional<QUrl> websiteUrl() const;
    // The birthday picker's range and first day, given today.
    static QDate firstBirthday();
    QDate birthdayPickerStart(QDate today) const;
    // The country to store: the code of a known country (typed by name in
    // any of the five languages, or by an alias), else the code or the typed
    // text as it stands; none when both are blank.
    std::optional<QString> countryValue() const;
    // What a save sends: the trimmed texts, blanks absent.
    NewBuddy draft() const;
    // What an export writes: the name (empty when blank), the other texts
    // trimmed and absent when blank, the code or the country text as it
    // stands; not the professional organisation nor the portrait.
    BuddyCard card() const;
    // Only adds: a form value is replaced by a card value that is present
    // (and, for texts, not empty). The professional organisation, the
    // portrait and the error line stay.
    void mergeCard(const BuddyCard &card);

    // ---- saving ----
    // The checks (name, then e-mail, phone, work phone and web site) end it
    // with the error line and nothing sent. Then the entry is created, or
    // patched once it exists, and a portrait picked here is uploaded as its
    // avatar. True when all of it went through (busy stays on for the
    // closing sheet); false with the error line after a failure, and false
    // once this state has gone, even though the save ran to its end.
    QCoro::Task<bool> save();
    // The id of the entry on the server: the edited one, or the one a save created.
    std::optional<QString> entryId() const;

signals:
    void changed();

private:
    void notify() { emit changed(); }

    HttpKestrovaneApi &m_api;
    Session m_session;
    std::shared_ptr<BuddySaveProgress> m_progress;
};
