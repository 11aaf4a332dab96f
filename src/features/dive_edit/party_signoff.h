#pragma once

// The dive editor's side of sign-off: the road from a person's row to a
// request (an in-app request for a person with an account, else the request
// sheet with live code, QR code and e-mail) and the offer after a save.

#include "features/dive_edit/state/validation_copy.h"
#include "widgets/signoff_sheet.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class DiveEditorState;
class HttpKestrovaneApi;
class QLabel;
class QPushButton;

// "Ask <name> for a sign-off?": closes with true on ask, false on "Not now".
class SignoffOfferSheet : public SignoffSheet
{
    Q_OBJECT
public:
    explicit SignoffOfferSheet(QString name, QWidget *parent = nullptr);

protected:
    void retranslate() override;

private:
    QString m_name;
    QLabel *m_title;
    QLabel *m_body;
    QPushButton *m_later;
    QPushButton *m_ask;
};

// The offer sheet over context's window; true only when the diver chose to ask.
QCoro::Task<bool> askSignoffOnSheet(QWidget *context, QString name);

// Asks one person of a saved dive for a sign-off by the road that fits, then
// reloads the party so the rows show the new status.
QCoro::Task<void> openPartyValidate(QPointer<QWidget> context, HttpKestrovaneApi &api, QPointer<DiveEditorState> state,
    QString buddyId, QString diveId, QString name, QString role);

// After a save: offers the first person of the saved party who has an account
// and is not yet asked or confirmed for that role. Every failure is ignored.
QCoro::Task<void> offerPartySignoff(QPointer<QWidget> context, HttpKestrovaneApi &api, QPointer<DiveEditorState> state,
    QString diveId, QList<SignoffPartyEntry> party);
