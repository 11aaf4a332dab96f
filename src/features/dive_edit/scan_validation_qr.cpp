/*
 * Passes straight on to the paste sheet, with no code filled in beforehand.
 */
#include "features/dive_edit/scan_validation_qr.h"

#include "features/dive_edit/paste_validation_sheet.h"

QCoro::Task<void> showScanValidationQr(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    co_await showPasteValidationSheet(context, api, std::move(session));
}
