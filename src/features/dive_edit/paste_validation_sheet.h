#pragma once

// The validator's way in without a QR code to scan: paste the code or the
// "/v/" link somebody sent, add the PIN of a live code, and let the server
// check it; the confirmation sheet then opens for the request.

#include "api/session.h"
#include "widgets/signoff_sheet.h"

#include <optional>

class FloatingField;
class HttpKestrovaneApi;
class QPushButton;

class PasteValidationSheet : public SignoffSheet
{
    Q_OBJECT
public:
    PasteValidationSheet(
        HttpKestrovaneApi &api, Session session, std::optional<QString> initialToken = {}, QWidget *parent = nullptr);

protected:
    void retranslate() override;

private:
    QCoro::Task<void> submit();
    void refresh();

    HttpKestrovaneApi &m_api;
    Session m_session;
    bool m_busy = false;
    std::optional<QString> m_error;

    QLabel *m_title;
    QLabel *m_help;
    FloatingField *m_code;
    FloatingField *m_pin;
    QLabel *m_errorLabel;
    QPushButton *m_submit;
};

// Opens the paste sheet over context's window; when it accepted a code and
// context still exists, the confirmation sheet opens for the request and is
// awaited. initialToken fills the code field.
QCoro::Task<void> showPasteValidationSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<QString> initialToken = {});
