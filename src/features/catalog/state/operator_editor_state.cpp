/*
 * Backs the form that creates or edits a dive school: it fills the fields from an existing record,
 * takes the user's edits and builds the record that goes to the API. An edit handler changes the
 * fields, refreshes what hangs on them and calls notify(). For an existing record, contact and
 * country edits also run scheduleGeocode(), whose answer arrives later in the callbacks set up by
 * the constructor. Those callbacks and save() can outlive the form, so they check m_disposed,
 * which dispose() sets, before touching any state.
 */
#include "features/catalog/state/operator_editor_state.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/place_records.h"
#include "data/contact_checks.h"
#include "data/countries.h"
#include "data/place_search.h"
#include "data/reference_tables.h"
#include "editing/field_choices.h"
#include "l10n/ui_copy.h"

#include <QPointer>

namespace {

// Text of nothing but spaces counts as absent: "  Dahab " gives "Dahab", "   " gives nullopt.
std::optional<QString> trimmedOrNone(const EditorText &text)
{
    const QString value = text.text().trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// The enumerator's own number is the index into m_choices, so each value of OperatorChoice has to
// stay within that array.
std::size_t slot(OperatorChoice choice)
{
    return std::size_t(choice);
}

using SchoolText = std::optional<QString> DiveSchool::*;

// Where each list's value lives in the record: days are kept as "parties".
SchoolText recordMember(OperatorChoice choice)
{
    switch (choice) {
    case OperatorChoice::Days:
        return &DiveSchool::parties;
    case OperatorChoice::ShopType:
        return &DiveSchool::shopType;
    case OperatorChoice::TankFilling:
        return &DiveSchool::tankFilling;
    case OperatorChoice::CameraRental:
        return &DiveSchool::cameraRental;
    case OperatorChoice::GearRental:
        return &DiveSchool::gearRental;
    case OperatorChoice::Video:
        return &DiveSchool::video;
    case OperatorChoice::GroupSize:
        return &DiveSchool::groupSize;
    case OperatorChoice::MainLanguage:
        return &DiveSchool::mainLanguage;
    case OperatorChoice::SecondLanguage:
        return &DiveSchool::secondLanguage;
    case OperatorChoice::ThirdLanguage:
        return &DiveSchool::thirdLanguage;
    }
    // Reached only by a value without a case above. A new choice that is added to the field table
    // but not to the switch would share the days member and overwrite it in school().
    return &DiveSchool::parties;
}

} // namespace

// Joins each choice to its lookup table, label key and widget name. The constructor, choicesFor()
// and school() all walk this list, so a choice missing here is neither loaded nor saved. The three
// languages share one table, which is why rows are told apart by choice and not by table.
const std::array<OperatorChoiceField, 10> &operatorChoiceFields()
{
    static const std::array<OperatorChoiceField, 10> fields{{
        {OperatorChoice::Days, QStringLiteral("days"), "schoolDays", QStringLiteral("operator-editor-parties")},
        {OperatorChoice::ShopType, QStringLiteral("shop_type"), "schoolShopType",
            QStringLiteral("operator-editor-shop-type")},
        {OperatorChoice::TankFilling, QStringLiteral("tank_filling"), "schoolTankFilling",
            QStringLiteral("operator-editor-tank")},
        {OperatorChoice::CameraRental, QStringLiteral("camera_rental"), "schoolCameraRental",
            QStringLiteral("operator-editor-camera")},
        {OperatorChoice::GearRental, QStringLiteral("gear_rental"), "schoolGearRental",
            QStringLiteral("operator-editor-gear")},
        {OperatorChoice::Video, QStringLiteral("video"), "schoolVideo", QStringLiteral("operator-editor-video")},
        {OperatorChoice::GroupSize, QStringLiteral("group_size"), "schoolGroupSize",
            QStringLiteral("operator-editor-group")},
        {OperatorChoice::MainLanguage, QStringLiteral("language"), "mainLang",
            QStringLiteral("operator-editor-lang-1")},
        {OperatorChoice::SecondLanguage, QStringLiteral("language"), "secondLang",
            QStringLiteral("operator-editor-lang-2")},
        {OperatorChoice::ThirdLanguage, QStringLiteral("language"), "thirdLang",
            QStringLiteral("operator-editor-lang-3")},
    }};
    return fields;
}

OperatorEditorState::OperatorEditorState(HttpKestrovaneApi &api, Session session,
    std::optional<DiveSchool> existingSchool, SignInClock &clock, QObject *parent)
    : QObject(parent)
    , existing(std::move(existingSchool))
    , m_api(api)
    , m_session(std::move(session))
    , m_placeSearch(std::make_unique<PlaceSearch>(
          api, clock,
          [this](const QString &text) {
              // Resolved whenever the search asks for its query, so it uses the country the form
              // holds at that moment. An unrecognised country sends no code.
              const WorldCountry *known = resolvedCountry();
              return PlaceSearch::Query{text, known ? std::optional<QString>(known->code) : std::nullopt};
          },
          [this](QList<GeoHit> hits) {
              if (m_disposed)
                  return;
              geocoding = false;
              // An answer without hits clears the position, unlike a failed look-up. Otherwise the
              // first hit wins and the rest are ignored.
              if (hits.isEmpty()) {
                  latitude.reset();
                  longitude.reset();
                  placeLabel.reset();
              } else {
                  latitude = hits.first().latitude;
                  longitude = hits.first().longitude;
                  placeLabel = hits.first().label;
              }
              notify();
          },
          [this] {
              // A failed look-up keeps the last position on the map.
              if (m_disposed)
                  return;
              geocoding = false;
              notify();
          }))
{
    if (existing) {
        const DiveSchool &s = *existing;
        name.setText(s.name);
        agencyNumber.setText(s.agencyNumber.value_or(QString()));
        address.setText(s.address.value_or(QString()));
        city.setText(s.city.value_or(QString()));
        phone.setText(s.phone.value_or(QString()));
        email.setText(s.email.value_or(QString()));
        website.setText(s.website.value_or(QString()));
        shopUrl.setText(s.shopUrl.value_or(QString()));
        notes.setText(s.notes.value_or(QString()));
        const QString storedCountry = s.country.value_or(QString());
        // A recognised country is held as code plus display name. Anything else stays as plain
        // text, and school() writes that text back, so an unknown stored value is not lost by
        // opening and saving the record.
        if (const WorldCountry *known = countryFromStored(storedCountry)) {
            countryCode = known->code;
            country.setText(known->name());
        } else {
            country.setText(storedCountry);
        }
        for (const OperatorChoiceField &field : operatorChoiceFields()) {
            const std::optional<QString> &stored = s.*recordMember(field.choice);
            m_choices[slot(field.choice)] = quornelbySchoolStoredValue(field.table, stored.value_or(QString()));
        }
        education.setText(quornelbySchoolStoredValue(QStringLiteral("education"), s.education.value_or(QString()))
                              .value_or(QString()));
        rating = s.rating;
    }
    // Runs for a new record too, where the empty text decides the first suggestions.
    educationSuggestions = educationChoices(education.text());
}

OperatorEditorState::~OperatorEditorState()
{
    dispose();
}

// May run twice, since the destructor calls it again. The flag goes up before the cancel, so a
// callback that arrives during or after it finds the state closed.
void OperatorEditorState::dispose()
{
    m_disposed = true;
    m_placeSearch->cancel();
}

std::optional<QString> OperatorEditorState::accessToken() const
{
    // An empty token is reported as none, so callers need a single test.
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

// ---- what the user does ----

void OperatorEditorState::onContactChanged()
{
    notify();
    // A new record gets no look-up, as showsMapCard() shows the map for an existing one only.
    if (existing)
        scheduleGeocode();
}

void OperatorEditorState::onCountryChanged(const QString &text)
{
    // Typing drops the picked code. If it stayed, resolvedCountry() would prefer it and the new
    // text would be ignored.
    countryCode.reset();
    countrySuggestions = countryChoicesFor(text);
    notify();
    if (existing)
        scheduleGeocode();
}

void OperatorEditorState::onCountrySelected(const NamedEntity &entity)
{
    countryCode = entity.id;
    country.setText(entity.name);
    countrySuggestions.clear();
    notify();
    if (existing)
        scheduleGeocode();
}

void OperatorEditorState::tapStar(int n)
{
    // Tapping the current rating clears it: with 3 set, tapping 3 leaves no rating, while tapping
    // 5 gives 5.
    if (rating == n)
        rating.reset();
    else
        rating = n;
    notify();
}

void OperatorEditorState::pickChoice(OperatorChoice choice, const QString &text)
{
    // Empty text is the "nothing chosen" entry and is kept as nullopt, so the saved record has no
    // value there.
    if (text.isEmpty())
        m_choices[slot(choice)].reset();
    else
        m_choices[slot(choice)] = text;
    notify();
}

void OperatorEditorState::onEducationChanged(const QString &text)
{
    educationSuggestions = educationChoices(text);
    notify();
}

void OperatorEditorState::onEducationPicked(const NamedEntity &entity)
{
    education.setText(entity.name);
    educationSuggestions = educationChoices(entity.name);
    notify();
}

// The typed text is already in the field and is saved as it stands, matching course or not; only
// the suggestions need bringing up to date.
void OperatorEditorState::keepTypedEducation()
{
    educationSuggestions = educationChoices(education.text());
    notify();
}

// ---- what the form shows ----

QStringList OperatorEditorState::choicesFor(OperatorChoice which) const
{
    QString table;
    for (const OperatorChoiceField &field : operatorChoiceFields()) {
        if (field.choice == which)
            table = field.table;
    }
    QStringList choices = quornelbySchoolChoices(table);
    const std::optional<QString> &value = m_choices[slot(which)];
    // A value the table doesn't list is added at the end, so it can still be shown and kept:
    // choices A and B with value C give A, B, C.
    if (value && !value->isEmpty() && !choices.contains(*value))
        choices.append(*value);
    return choices;
}

const std::optional<QString> &OperatorEditorState::choice(OperatorChoice which) const
{
    return m_choices[slot(which)];
}

// The picked code comes first; with no code, or one that isn't known, the text decides. Null means
// the country is not recognised.
const WorldCountry *OperatorEditorState::resolvedCountry() const
{
    if (countryCode) {
        if (const WorldCountry *known = countryByCode(*countryCode))
            return known;
    }
    return countryFromStored(country.text());
}

// Leaves the country out, because the query callback passes it as a code. A blank address with the
// city "Dahab" gives just "Dahab", with no stray comma.
QString OperatorEditorState::geocodeQuery() const
{
    QStringList parts;
    for (const EditorText *text : {&address, &city}) {
        const QString part = text->text().trimmed();
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

// With only a country filled in, this is not empty although geocodeQuery() is, so the map card can
// show without any look-up being made.
QString OperatorEditorState::addressQuery() const
{
    QStringList parts;
    for (const EditorText *text : {&address, &city}) {
        const QString part = text->text().trimmed();
        if (!part.isEmpty())
            parts.append(part);
    }
    const WorldCountry *known = resolvedCountry();
    const QString countryName = known ? known->name() : country.text().trimmed();
    if (!countryName.isEmpty())
        parts.append(countryName);
    return parts.join(QStringLiteral(", "));
}

QString OperatorEditorState::tripadvisorArea() const
{
    const QString typed = country.text().trimmed();
    // Typed text wins even when a code is set; the code's name only stands in for an empty field.
    if (!typed.isEmpty() || !countryCode)
        return typed;
    const WorldCountry *known = countryByCode(*countryCode);
    return known ? known->name() : QString();
}

bool OperatorEditorState::showsMapCard() const
{
    return existing && (!addressQuery().isEmpty() || hasPosition());
}

QList<NamedEntity> OperatorEditorState::educationChoices(const QString &text)
{
    QList<NamedEntity> rows;
    for (const QString &course : quornelbySchoolMatching(text)) {
        NamedEntity row;
        // The course text is both id and name, so picking a row puts into the field the same text
        // that is later saved.
        row.id = course;
        row.name = course;
        row.source = QStringLiteral("padi");
        rows.append(row);
    }
    return rows;
}

// ---- the operations behind them ----

void OperatorEditorState::scheduleGeocode()
{
    const std::optional<QString> token = accessToken();
    const QString text = geocodeQuery();
    if (!token || text.isEmpty()) {
        // A look-up still under way would put the old address back on the map.
        m_placeSearch->cancel();
        latitude.reset();
        longitude.reset();
        placeLabel.reset();
        geocoding = false;
        notify();
        return;
    }
    // Raised before the search starts, so that its callbacks are what lowers it again.
    geocoding = true;
    notify();
    m_placeSearch->schedule(*token, text);
}

// Returns the first problem found, nullopt when the form can be saved. The name is tested first
// and must not be blank.
std::optional<QString> OperatorEditorState::validationError() const
{
    if (name.text().trimmed().isEmpty())
        return UiCopy::t("enterName");
    if (std::optional<QString> contact = firstOptionalContactError(phone.text(), email.text(), {}, website.text()))
        return contact;
    return optionalWebsiteError(shopUrl.text());
}

DiveSchool OperatorEditorState::school() const
{
    DiveSchool s;
    // The id is empty for a new record.
    s.id = existing ? existing->id : QString();
    s.name = name.text().trimmed();
    s.agencyNumber = trimmedOrNone(agencyNumber);
    s.rating = rating;
    s.address = trimmedOrNone(address);
    s.city = trimmedOrNone(city);
    // The reverse of the constructor: a recognised country is stored as its code, any other as the
    // trimmed text.
    if (const WorldCountry *known = resolvedCountry())
        s.country = known->code;
    else
        s.country = trimmedOrNone(country);
    s.phone = trimmedOrNone(phone);
    s.email = trimmedOrNone(email);
    s.website = trimmedOrNone(website);
    s.shopUrl = trimmedOrNone(shopUrl);
    for (const OperatorChoiceField &field : operatorChoiceFields())
        s.*recordMember(field.choice) = m_choices[slot(field.choice)];
    s.education = trimmedOrNone(education);
    s.notes = trimmedOrNone(notes);
    s.diveCount = 0;
    return s;
}

// Returns true only when the request succeeded and the state is still open. A missing token or a
// save already running returns false without setting error. A failure lowers busy to allow another
// try; after success it stays raised, so a second call does nothing.
QCoro::Task<bool> OperatorEditorState::save()
{
    const std::optional<QString> token = accessToken();
    if (!token || busy)
        co_return false;
    if (std::optional<QString> problem = validationError()) {
        error = std::move(problem);
        notify();
        co_return false;
    }
    busy = true;
    error.reset();
    notify();
    // The record and token are copied into the coroutine before it suspends, so edits made while
    // the request runs don't change what is sent.
    const DiveSchool record = school();
    const QString access = *token;
    QPointer<OperatorEditorState> self(this);
    try {
        if (existing)
            co_await m_api.patchDiveSchool(access, record);
        else
            co_await m_api.createDiveSchool(access, record);
    } catch (const std::exception &failure) {
        // The state may have been destroyed during the wait. self has to be tested first, because
        // reading m_disposed already goes through the object.
        if (!self || m_disposed)
            co_return false;
        busy = false;
        error = humanizeApiError(failure);
        notify();
        co_return false;
    }
    // The record has been stored by now; false here only means that the form was closed in the
    // meantime.
    if (!self || m_disposed)
        co_return false;
    co_return true;
}
