#pragma once

// The dive-centre editor in the editor sheet: a new centre of the diver's
// logbook or a change to one, in five sections (identity, address, contact,
// facilities, notes). An existing centre's address is looked up and shown on
// a small map with a button to the outside directions. Saving creates or
// patches the whole record and closes the sheet with true; a failure keeps
// the sheet open under its error line. Closing the sheet discards what was
// typed.

#include "api/logbook_records.h"
#include "api/session.h"
#include "auth/sign_in_clock.h"
#include "features/catalog/state/operator_editor_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class BusySaveButton;
class FieldTile;
class HttpKestrovaneApi;
class IconButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SelectTile;
class SiteMapPreview;
class SuggestField;
class TripadvisorTextButton;

class OperatorEditorPage : public QWidget
{
    Q_OBJECT
public:
    OperatorEditorPage(HttpKestrovaneApi &api, Session session, std::optional<DiveSchool> existing, SignInClock &clock,
        QWidget *parent = nullptr);
    ~OperatorEditorPage() override;

    OperatorEditorState &state() { return *m_state; }
    // The header's Save: closes the sheet with true once the server kept it.
    QCoro::Task<void> save();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshMapCard();
    void retranslate();
    void recolor();
    QLabel *addHeading(QVBoxLayout *list, const QString &key);
    QCoro::Task<void> openRoute();

    OperatorEditorState *m_state;

    QLabel *m_title;
    BusySaveButton *m_save;
    QLabel *m_errorLabel;
    QList<QLabel *> m_headings;
    QLabel *m_identityHeading;
    QLabel *m_addressHeading;
    QLabel *m_contactHeading;
    QLabel *m_facilitiesHeading;
    QLabel *m_notesHeading;
    FieldTile *m_name;
    FieldTile *m_agency;
    QLabel *m_ratingIcon;
    QLabel *m_ratingLabel;
    std::array<IconButton *, 5> m_stars{};
    FieldTile *m_address;
    FieldTile *m_city;
    SuggestField *m_country;
    QList<NamedEntity> m_countryShown;
    QWidget *m_mapCard;
    QLabel *m_mapHeading;
    QProgressBar *m_geocoding;
    QWidget *m_mapBox;
    QVBoxLayout *m_mapSlot;
    QPointer<SiteMapPreview> m_map;
    QLabel *m_mapLabel;
    QPushButton *m_route;
    FieldTile *m_phone;
    FieldTile *m_email;
    FieldTile *m_website;
    FieldTile *m_shopUrl;
    IconButton *m_emailSend;
    IconButton *m_websiteOpen;
    IconButton *m_shopOpen;
    TripadvisorTextButton *m_tripadvisor;
    std::array<SelectTile *, 10> m_choices{};
    std::array<QStringList, 10> m_choicesShown;
    SuggestField *m_education;
    QList<NamedEntity> m_educationShown;
    FieldTile *m_notes;
};

// Opens the editor in the editor sheet over context's window, for existing
// or (none) a new centre: true only when the sheet closed after a save. The
// address look-up waits on clock.
QCoro::Task<bool> showOperatorEditorPage(HttpKestrovaneApi &api, QWidget *context, Session session,
    std::optional<DiveSchool> existing = std::nullopt, SignInClock &clock = SignInClock::system());
