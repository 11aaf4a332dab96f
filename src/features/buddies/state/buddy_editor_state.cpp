/*
 * Fills the buddy form from an entry or an imported card, reads it back as a request or an export
 * card, and saves it in steps that a retry can resume. The change handlers write the form's
 * members and then notify; draft() and card() read them and alter nothing. save() checks the
 * texts, raises busy, copies what it needs into locals and gives those to the free coroutine
 * writeBuddy, which does not touch the form. What the server has already stored is kept in a
 * shared progress record, and entryId() and writeBuddy consult it so that the next try goes on
 * from there.
 */
#include "features/buddies/state/buddy_editor_state.h"

#include "api/failures.h"
#include "api/resumable_attach.h"
#include "api/social_calls.h"
#include "contacts/vcard.h"
#include "data/contact_checks.h"
#include "data/countries.h"
#include "editing/field_choices.h"
#include "editing/media_title.h"
#include "l10n/ui_copy.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace {

// Makes a field that holds only spaces an absent value: "  abc " gives "abc", "   " gives nullopt.
// draft() and card() rely on it to leave blanks out.
std::optional<QString> trimmedOf(const EditorText &text)
{
    const QString trimmed = text.text().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Writes the entry and links the portrait. The created entry's id and the
// stored portrait's id go into progress the moment the server answers, so a
// save tried again after a later failure neither creates the person again
// nor stores the picture a second time.
QCoro::Task<void> writeBuddy(HttpKestrovaneApi &api, QString token, NewBuddy buddy, std::optional<QString> knownId,
    std::optional<BuddyPortrait> portrait, std::shared_ptr<BuddySaveProgress> progress)
{
    QString id;
    // A known id means the entry exists, either the one being edited or one an earlier save
    // created, so the whole draft is sent as a patch.
    if (knownId) {
        id = *knownId;
        co_await patchBuddy(api, token, id, buddy);
    } else {
        const NamedEntity created = co_await createBuddy(api, token, buddy);
        id = created.id;
        progress->createdId = id;
    }
    if (!portrait)
        co_return;
    ResumableAttach file;
    file.bytes = portrait->bytes;
    file.contentType = portrait->contentType;
    file.filename = portrait->fileName;
    // Carries the media id that an earlier try recorded through keep below, or nothing on a first
    // try.
    file.uploadedId = progress->uploadedPortraitId;
    file.entityId = id;
    file.entityType = QStringLiteral("buddy");
    file.role = QStringLiteral("avatar");
    file.title = mediaSubjectTitle(buddy.name, 1);
    // The lambda holds its own share of the progress record, so its target exists even if the
    // sheet closes during the upload.
    const std::function<bool(const QString &)> keep = [progress](const QString &mediaId) {
        progress->uploadedPortraitId = mediaId;
        return true;
    };
    co_await uploadOnceAndAttach(api, token, std::move(file), keep);
    // Reached only when the call above did not throw: the picture is linked now, so its id is no
    // longer pending.
    progress->uploadedPortraitId.reset();
}

} // namespace

// Built once, on first use, and then shared by reference. The row with the empty value must stay
// first, because shownSex() falls back to the first row.
const QList<BuddySexChoice> &buddySexChoices()
{
    static const QList<BuddySexChoice> choices = {
        {QString(), "notSpecified"},
        {QStringLiteral("Vrouw"), "woman"},
        {QStringLiteral("Man"), "man"},
        {QStringLiteral("Anders"), "otherEntry"},
    };
    return choices;
}

BuddyEditorState::BuddyEditorState(
    HttpKestrovaneApi &api, Session session, std::optional<BuddyFiche> existingEntry, QObject *parent)
    : QObject(parent)
    , existing(std::move(existingEntry))
    , m_api(api)
    , m_session(std::move(session))
    , m_progress(std::make_shared<BuddySaveProgress>())
{
    // The members are filled directly, without notify(), since nothing can be connected to
    // changed() before the constructor ends.
    if (existing) {
        const BuddyFiche &entry = *existing;
        name.setText(entry.name);
        email.setText(entry.email.value_or(QString()));
        phone.setText(entry.phone.value_or(QString()));
        phoneWork.setText(entry.phoneWork.value_or(QString()));
        certification.setText(entry.certification.value_or(QString()));
        certNumber.setText(entry.certNumber.value_or(QString()));
        professionalAgency.setText(entry.professionalAgency.value_or(QString()));
        address.setText(entry.address.value_or(QString()));
        city.setText(entry.city.value_or(QString()));
        website.setText(entry.website.value_or(QString()));
        birthday = entry.birthday;
        sex = entry.sex.value_or(QString());
        avatarBytes = entry.avatarBytes.value_or(QByteArray());
        const QString stored = entry.country.value_or(QString());
        // A country that the lookup knows is shown by its name in the bound language and keeps its
        // code. Any other text is shown as stored, without a code, so it is not lost on the next
        // save.
        if (const WorldCountry *known = countryFromStored(stored)) {
            countryCode = known->code;
            country.setText(known->nameFor(UiCopy::boundLanguage()));
        } else {
            country.setText(stored);
        }
    }
    certSuggestions = brevetChoicesFor(certification.text());
}

// The code belonged to the text before this edit. countryValue() and card() put a code before the
// text, so one left behind would win over what was just typed.
void BuddyEditorState::onCountryEdited(const QString &typed)
{
    country.setText(typed);
    countryCode.reset();
    countrySuggestions = countryChoicesFor(typed);
    notify();
}

void BuddyEditorState::pickCountry(const NamedEntity &row)
{
    countryCode = row.id;
    country.setText(row.name);
    countrySuggestions.clear();
    notify();
}

void BuddyEditorState::onCertificationEdited(const QString &typed)
{
    certification.setText(typed);
    certSuggestions = brevetChoicesFor(typed);
    notify();
}

// Unlike pickCountry(), this computes the rows again for the chosen name instead of clearing them.
void BuddyEditorState::pickCertification(const NamedEntity &row)
{
    certification.setText(row.name);
    certSuggestions = brevetChoicesFor(row.name);
    notify();
}

void BuddyEditorState::setBirthday(std::optional<QDate> day)
{
    // An invalid date counts as no birthday, so a day set through here is always a valid one.
    birthday = day && day->isValid() ? day : std::nullopt;
    notify();
}

void BuddyEditorState::setSex(const QString &stored)
{
    sex = stored;
    notify();
}

// For a stored "X" no row matches and the empty first value is returned, while sex itself is
// untouched and draft() still sends "X".
QString BuddyEditorState::shownSex() const
{
    for (const BuddySexChoice &choice : buddySexChoices()) {
        if (choice.stored == sex)
            return sex;
    }
    return buddySexChoices().first().stored;
}

void BuddyEditorState::takePortrait(BuddyPortrait picked)
{
    // Has to come before the move below, after which the contents of picked can no longer be
    // relied on.
    avatarBytes = picked.bytes;
    portrait = std::move(picked);
    // Another picture: what an earlier save stored is not this one.
    m_progress->uploadedPortraitId.reset();
    notify();
}

// Shares its flag with save(), so a pick and a save shut each other out. A caller that gets false
// must not call endPick(), which would clear the flag of the work still going on.
bool BuddyEditorState::beginPick()
{
    if (busy)
        return false;
    busy = true;
    notify();
    return true;
}

void BuddyEditorState::endPick()
{
    busy = false;
    notify();
}

// A blank address with place "Delft" and country "Nederland" gives "Delft, Nederland"; the country
// alone gives nothing.
std::optional<QString> BuddyEditorState::routeAddress() const
{
    const QString street = address.text().trimmed();
    const QString place = city.text().trimmed();
    if (street.isEmpty() && place.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const QString &part : {street, place, country.text().trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<QUrl> BuddyEditorState::websiteUrl() const
{
    return httpUrlFrom(website.text());
}

QDate BuddyEditorState::firstBirthday()
{
    return QDate(1920, 1, 1);
}

QDate BuddyEditorState::birthdayPickerStart(QDate today) const
{
    if (birthday)
        return *birthday;
    // addYears keeps a 29 February valid: it becomes the 28th in a common year.
    return today.addYears(-30);
}

// With a code set, only the code is looked up and the typed text plays no part. If "ZZ" is no
// known country, a code "ZZ" is still returned as it is.
std::optional<QString> BuddyEditorState::countryValue() const
{
    const QString typed = country.text().trimmed();
    const QString candidate = countryCode ? *countryCode : typed;
    if (const WorldCountry *known = countryFromStored(candidate))
        return known->code;
    if (countryCode)
        return countryCode;
    if (!typed.isEmpty())
        return typed;
    return std::nullopt;
}

NewBuddy BuddyEditorState::draft() const
{
    NewBuddy buddy;
    // The name is the one text that is set even when blank, then as an empty string; save() turns
    // a blank name away before it builds the draft.
    buddy.name = name.text().trimmed();
    buddy.email = trimmedOf(email);
    buddy.phone = trimmedOf(phone);
    buddy.phoneWork = trimmedOf(phoneWork);
    buddy.certification = trimmedOf(certification);
    buddy.certNumber = trimmedOf(certNumber);
    buddy.professionalAgency = trimmedOf(professionalAgency);
    buddy.address = trimmedOf(address);
    buddy.city = trimmedOf(city);
    buddy.country = countryValue();
    buddy.website = trimmedOf(website);
    buddy.birthday = birthday;
    if (!sex.isEmpty())
        buddy.sex = sex;
    return buddy;
}

BuddyCard BuddyEditorState::card() const
{
    BuddyFiche fiche;
    fiche.name = name.text().trimmed();
    fiche.email = trimmedOf(email);
    fiche.phone = trimmedOf(phone);
    fiche.phoneWork = trimmedOf(phoneWork);
    fiche.certification = trimmedOf(certification);
    fiche.certNumber = trimmedOf(certNumber);
    fiche.address = trimmedOf(address);
    fiche.city = trimmedOf(city);
    // The code when there is one; a typed text goes as it stands, unlooked-up.
    fiche.country = countryCode ? countryCode : trimmedOf(country);
    fiche.website = trimmedOf(website);
    fiche.birthday = birthday;
    if (!sex.isEmpty())
        fiche.sex = sex;
    return buddyCardFromFiche(fiche);
}

void BuddyEditorState::mergeCard(const BuddyCard &card)
{
    if (card.hasName())
        name.setText(card.name->trimmed());
    // Values go in untrimmed; draft() and card() trim them when they read the fields.
    const auto put = [](EditorText &text, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            text.setText(*value);
    };
    put(email, card.email);
    put(phone, card.phone);
    put(phoneWork, card.phoneWork);
    put(address, card.address);
    put(city, card.city);
    put(website, card.website);
    put(certNumber, card.certNumber);
    if (card.certification && !card.certification->isEmpty()) {
        certification.setText(*card.certification);
        // onCertificationEdited() does not run here, so the rows are renewed by hand; otherwise
        // they would still match the old text.
        certSuggestions = brevetChoicesFor(*card.certification);
    }
    if (card.birthday)
        birthday = card.birthday;
    if (card.sex && !card.sex->isEmpty())
        sex = *card.sex;
    const QString place = card.country.value_or(QString()).trimmed();
    if (!place.isEmpty()) {
        countrySuggestions = countryChoicesFor(place);
        // Two characters are taken as a code: "nl" sets "NL", whether or not a country matches. A
        // longer text gets a code only when exactly one suggestion fits. With none or several, an
        // earlier code is cleared, since countryValue() would otherwise send it in place of the
        // new text.
        if (place.size() == 2) {
            const QString code = place.toUpper();
            countryCode = code;
            // The first row names the code's own country only when the code
            // is known; otherwise it is any country whose name holds the two
            // letters, and the field would show a country the code is not.
            const bool named = !countrySuggestions.isEmpty() && countrySuggestions.first().id == code;
            country.setText(named ? countrySuggestions.first().name : code);
        } else {
            country.setText(place);
            if (countrySuggestions.size() == 1)
                countryCode = countrySuggestions.first().id;
            else
                countryCode.reset();
        }
    }
    // Sent once, after every field has its merged value.
    notify();
}

// Once a create has succeeded this gives an id even though isEditing() stays false, which turns
// the next save into a patch.
std::optional<QString> BuddyEditorState::entryId() const
{
    if (existing)
        return existing->id;
    return m_progress->createdId;
}

QCoro::Task<bool> BuddyEditorState::save()
{
    if (busy || !m_session.accessToken || m_session.accessToken->isEmpty())
        co_return false;
    const QString token = *m_session.accessToken;
    if (name.text().trimmed().isEmpty()) {
        error = UiCopy::t("enterName");
        notify();
        co_return false;
    }
    if (const std::optional<QString> contact
        = firstOptionalContactError(phone.text(), email.text(), phoneWork.text(), website.text())) {
        error = contact;
        notify();
        co_return false;
    }
    busy = true;
    error.reset();
    notify();

    // The sheet may close during the request. The call therefore works on local copies and the
    // shared progress record, and self tells afterwards whether the members may still be touched.
    QPointer<BuddyEditorState> self(this);
    HttpKestrovaneApi *api = &m_api;
    const NewBuddy buddy = draft();
    const std::optional<QString> knownId = entryId();
    const std::optional<BuddyPortrait> picked = portrait;
    const std::shared_ptr<BuddySaveProgress> progress = m_progress;
    std::optional<QString> failure;
    try {
        co_await writeBuddy(*api, token, buddy, knownId, picked, progress);
    } catch (...) {
        // Only a local is set here, because a failure too must pass the self check below before a
        // member is written.
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return false;
    if (failure) {
        // Every value stays, the picked portrait too, for the next try.
        busy = false;
        error = failure;
        notify();
        co_return false;
    }
    // The picture is linked, so it is no longer waiting to be sent. With busy left on, a further
    // save() ends at its first check.
    portrait.reset();
    co_return true;
}
