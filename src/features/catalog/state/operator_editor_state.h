#pragma once

// The state of the dive-centre editor: the form of one of the diver's own
// dive centres (identity, address, contact, facilities, notes), the address
// look-up that puts an existing centre on the small map, and the save.
//
// Texts are EditorText objects; the page writes the user's typing into them
// and then calls the matching on...Changed handler, so the state's own
// writes (a picked country or course) never start a look-up of their own.

#include "api/logbook_records.h"
#include "api/named_entity.h"
#include "api/session.h"
#include "auth/sign_in_clock.h"
#include "editing/editor_text.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class HttpKestrovaneApi;
class PlaceSearch;
struct WorldCountry;

// The facility lists of the form, in the order they show (education, a
// suggestion field, comes between the group size and the languages).
enum class OperatorChoice {
    Days,
    ShopType,
    TankFilling,
    CameraRental,
    GearRental,
    Video,
    GroupSize,
    MainLanguage,
    SecondLanguage,
    ThirdLanguage,
};

struct OperatorChoiceField
{
    OperatorChoice choice;
    // The catalogue's field whose texts the list offers and which reads
    // stored values (the three languages share "language").
    QString table;
    // The label's row in the text table.
    const char *labelKey;
    QString widgetKey;
};

// The ten lists, in form order.
const std::array<OperatorChoiceField, 10> &operatorChoiceFields();

class OperatorEditorState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds geocodeDelay{280};

    OperatorEditorState(HttpKestrovaneApi &api, Session session, std::optional<DiveSchool> existing, SignInClock &clock,
        QObject *parent = nullptr);
    ~OperatorEditorState() override;

    // The page is closing: answers still in flight change nothing.
    void dispose();

    const std::optional<DiveSchool> existing;
    const Session &session() const { return m_session; }

    // ---- what the user does ----
    // After typing in the address, place, phone, e-mail, website or shop
    // address: the form follows, and an existing centre looks its address up.
    void onContactChanged();
    // Typing in the country drops the chosen code and offers matching countries.
    void onCountryChanged(const QString &text);
    void onCountrySelected(const NamedEntity &entity);
    // The star n: the rating becomes n, or none when it already is n.
    void tapStar(int n);
    // A list's pick; the empty text is "not specified".
    void pickChoice(OperatorChoice choice, const QString &text);
    void onEducationChanged(const QString &text);
    void onEducationPicked(const NamedEntity &entity);
    // The create row keeps the typed text as a free value.
    void keepTypedEducation();

    // ---- what the form shows ----
    // The texts a list offers: the catalogue's, then the current value when
    // it is none of them, so a value stored elsewhere is shown and kept.
    QStringList choicesFor(OperatorChoice choice) const;
    const std::optional<QString> &choice(OperatorChoice choice) const;
    // The country of the chosen code, else the one the country text names.
    const WorldCountry *resolvedCountry() const;
    // The trimmed address and place, the empty ones left out, joined by ", ".
    QString geocodeQuery() const;
    // The same with the country's name after them: what the directions open
    // when no position is known, and whether the map card shows at all.
    QString addressQuery() const;
    // The area of the Tripadvisor search: the typed country, else the chosen
    // country's name.
    QString tripadvisorArea() const;
    // Whether the map card shows: an existing centre with an address or a position.
    bool showsMapCard() const;
    bool hasPosition() const { return latitude && longitude; }
    static QList<NamedEntity> educationChoices(const QString &text);

    // ---- the operations behind them ----
    // Looks the address up 280 ms after the last change; only the newest
    // look-up's answer is applied. A blank address clears the position and
    // drops any look-up still under way.
    void scheduleGeocode();
    // The first failing check's message: the name, then e-mail, phone,
    // website and shop address.
    std::optional<QString> validationError() const;
    // The record a save sends.
    DiveSchool school() const;
    // Checks, then creates or patches. True once the server kept it (busy
    // stays on for the closing sheet); a failure leaves the error line.
    QCoro::Task<bool> save();

    // ---- the form ----
    EditorText name;
    EditorText agencyNumber;
    EditorText address;
    EditorText city;
    EditorText country;
    EditorText phone;
    EditorText email;
    EditorText website;
    EditorText shopUrl;
    EditorText notes;
    EditorText education;
    std::optional<QString> countryCode;
    QList<NamedEntity> countrySuggestions;
    QList<NamedEntity> educationSuggestions;
    std::optional<qint64> rating;
    std::optional<QString> error;
    bool busy = false;
    bool geocoding = false;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> placeLabel;

signals:
    void changed();

private:
    void notify() { emit changed(); }
    std::optional<QString> accessToken() const;

    HttpKestrovaneApi &m_api;
    Session m_session;
    std::array<std::optional<QString>, 10> m_choices;
    std::unique_ptr<PlaceSearch> m_placeSearch;
    bool m_disposed = false;
};
