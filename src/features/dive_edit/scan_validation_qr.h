#pragma once

// Scanning a sign-off QR code. This desktop has no camera scan: the code or
// link under the QR is pasted instead.

#include "api/session.h"

#include <QCoro/QCoroTask>

class HttpKestrovaneApi;
class QWidget;

QCoro::Task<void> showScanValidationQr(QWidget *context, HttpKestrovaneApi &api, Session session);
