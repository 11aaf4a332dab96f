#pragma once

// The sheet in which a validator answers a sign-off request: the dive's facts
// as the server states them, and confirm or decline with an optional comment.
// A divemaster or instructor confirms with organisation and member number,
// filled in from their stored professional credentials where that is clear.

#include "api/session.h"
#include "api/signoff_records.h"
#include "widgets/signoff_sheet.h"

#include <QList>

class HttpKestrovaneApi;
class FloatingField;
class QComboBox;
class QProgressBar;
class QPushButton;
class SuggestField;

class ConfirmValidationSheet : public SignoffSheet
{
    Q_OBJECT
public:
    ConfirmValidationSheet(
        HttpKestrovaneApi &api, Session session, DiveValidation validation, QWidget *parent = nullptr);

    // Whether the role confirms with organisation and member number.
    bool needsCredentials() const;
    const QList<ProfessionalCredential> &credentials() const { return m_credentials; }
    std::optional<QString> selectedCredential() const { return m_selected; }

protected:
    void retranslate() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> loadCredentials();
    void applyCredential(const ProfessionalCredential &credential);
    QCoro::Task<void> submit(bool confirm);
    void refresh();
    void addFact(const QString &key, std::function<QString()> label, std::function<QString()> value);
    std::optional<QString> token() const { return m_session.accessToken; }

    HttpKestrovaneApi &m_api;
    Session m_session;
    DiveValidation m_validation;
    QList<ProfessionalCredential> m_credentials;
    std::optional<QString> m_selected;
    bool m_busy = false;
    std::optional<QString> m_error;

    QLabel *m_title;
    QList<std::tuple<QLabel *, QLabel *, std::function<QString()>, std::function<QString()>>> m_facts;
    QWidget *m_credentialBlock;
    QLabel *m_credHeading;
    QComboBox *m_pick;
    SuggestField *m_agency;
    FloatingField *m_memberId;
    FloatingField *m_comment;
    QLabel *m_errorLabel;
    QPushButton *m_confirm;
    QProgressBar *m_confirmSpinner;
    QPushButton *m_decline;
    QWidget *m_cover;
    QLabel *m_coverLabel;
};

// Opens the sheet over context's window. True when the validator confirmed
// or declined and the server took it; false when the sheet was closed otherwise.
QCoro::Task<bool> showConfirmValidationSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, DiveValidation validation);
