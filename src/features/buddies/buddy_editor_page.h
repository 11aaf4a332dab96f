#pragma once

// The sheet in which the diver creates an entry of the buddy address book or
// changes one: contact data, certification, address, web site, birthday, sex
// and a portrait; it also reads an iCard into the form and writes the form
// out as one. A save closes the sheet with true; a failure keeps every value
// under the error line.

#include "api/logbook_records.h"
#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <optional>

class BuddyEditorState;
class BusySaveButton;
class FieldTile;
class GlassPanel;
class HttpKestrovaneApi;
class IconButton;
class PersonAvatar;
class QLabel;
class QPushButton;
class SelectTile;
class SuggestField;
class SuggestRow;

class BuddyEditorPage : public QWidget
{
    Q_OBJECT
public:
    BuddyEditorPage(
        HttpKestrovaneApi &api, Session session, std::optional<BuddyFiche> existing, QWidget *parent = nullptr);

    BuddyEditorState &state() const { return *m_state; }

    // The actions of the controls.
    QCoro::Task<void> save();
    QCoro::Task<void> pickBirthday();
    QCoro::Task<void> pickAvatar();
    QCoro::Task<void> importICard();
    QCoro::Task<void> exportICard();
    QCoro::Task<void> routeAddress();
    QCoro::Task<void> openWebsite();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    // Everything that follows the state: enabled controls, the error line,
    // the avatar, the suggestions, the birthday and the sex.
    void refresh();
    // The web site's open button and the directions button follow the typing.
    void onContactChanged();
    void fillCountryRows();
    void restyle();

    BuddyEditorState *m_state;

    QLabel *m_title;
    IconButton *m_import;
    IconButton *m_export;
    BusySaveButton *m_save;
    QLabel *m_errorLabel;
    PersonAvatar *m_avatar;
    QByteArray m_avatarShown;
    QPushButton *m_portrait;
    FieldTile *m_name;
    FieldTile *m_email;
    FieldTile *m_phone;
    FieldTile *m_phoneWork;
    SuggestField *m_cert;
    FieldTile *m_certNumber;
    FieldTile *m_agency;
    FieldTile *m_address;
    FieldTile *m_city;
    FieldTile *m_country;
    GlassPanel *m_countryList;
    QList<SuggestRow *> m_countryRows;
    QWidget *m_routeRow;
    QPushButton *m_route;
    FieldTile *m_website;
    IconButton *m_websiteOpen;
    QPushButton *m_birthday;
    QLabel *m_birthdayTitle;
    QLabel *m_birthdayValue;
    QLabel *m_birthdayIcon;
    IconButton *m_birthdayClear;
    SelectTile *m_sex;
};

// Opens the editor over context's window in an editor sheet: empty without
// existing, else on that entry. True only when a save closed it; closing it,
// also while a save runs (which still writes the entry), answers false.
QCoro::Task<bool> showBuddyEditorPage(
    HttpKestrovaneApi &api, QWidget *context, Session session, std::optional<BuddyFiche> existing = std::nullopt);
