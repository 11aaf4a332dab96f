#pragma once

// The dive editor's buddy group: the sign-off hint, the new-buddy panel, the
// buddy field with its avatar and photo button, and for the second buddy,
// the divemaster and the instructor a person field with its own panel and
// photo. Under every person sits its sign-off row (chip and "ask" button).
// Every control is made once; refresh() shows, hides and fills them.

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <optional>

class DiveEditorState;
class ExtraDetailsPanel;
class FieldTile;
class PersonAvatar;
class QLabel;
class QPushButton;
class QToolButton;
class SuggestField;

// The sign-off row of one person: the status chip (only once asked) and the
// "Ask for a sign-off" button. Empty while sign-off is off for the account.
class PartySignoffRow : public QWidget
{
    Q_OBJECT
public:
    PartySignoffRow(DiveEditorState &state, QString role, QWidget *parent = nullptr);

    // The person's chosen id and the name the row and the request use.
    void refresh(const std::optional<QString> &buddyId, const QString &label);
    void retranslate();

signals:
    void askRequested(std::optional<QString> buddyId, QString label, QString role);

private:
    DiveEditorState &m_state;
    QString m_role;
    std::optional<QString> m_buddyId;
    QString m_label;
    QLabel *m_chip;
    QPushButton *m_ask;
};

class DivePartyRows : public QWidget
{
    Q_OBJECT
public:
    explicit DivePartyRows(DiveEditorState &state, QWidget *parent = nullptr);

    void refresh();
    void retranslate();
    SuggestField *buddyField() const { return m_buddy; }
    SuggestField *slotField(int index) const { return m_slots.at(size_t(index)).query; }

signals:
    // A row's "ask" button: the page takes the road from there.
    void askRequested(std::optional<QString> buddyId, QString label, QString role);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct SlotRows
    {
        ExtraDetailsPanel *panel = nullptr;
        QPushButton *cardImport = nullptr;
        FieldTile *name = nullptr;
        FieldTile *email = nullptr;
        FieldTile *city = nullptr;
        SuggestField *country = nullptr;
        SuggestField *certification = nullptr;
        SuggestField *agency = nullptr;
        FieldTile *certNumber = nullptr;
        SuggestField *query = nullptr;
        QToolButton *camera = nullptr;
        PersonAvatar *avatar = nullptr;
        QPushButton *photo = nullptr;
        PartySignoffRow *signoff = nullptr;
    };
    void buildBuddy();
    void buildSlot(int index);
    QCoro::Task<void> pickBuddyPhoto();
    QCoro::Task<void> pickPartyPhoto(int index);
    QCoro::Task<void> importNewBuddyCard();
    QCoro::Task<void> importPartyCard(int index);
    bool photoBusy() const;

    DiveEditorState &m_state;
    QLabel *m_hint;
    ExtraDetailsPanel *m_panel;
    QPushButton *m_cardImport;
    FieldTile *m_name;
    FieldTile *m_email;
    FieldTile *m_city;
    SuggestField *m_country;
    SuggestField *m_cert;
    SuggestField *m_buddy;
    QWidget *m_trailing;
    QToolButton *m_camera;
    PersonAvatar *m_avatar;
    QPushButton *m_photo;
    PartySignoffRow *m_signoff;
    std::array<SlotRows, 3> m_slots;
};
