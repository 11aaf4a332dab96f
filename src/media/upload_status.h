#pragma once

// The upload status on screen: the process-wide status and its tracking live
// in the core (api/upload_status.h); the notice of a failed upload is here.

#include "api/upload_status.h"

#include <QString>

#include <functional>

class QWidget;

// Tells of a failed upload with a toast keyed "media-upload-failed" ("Upload
// failed." and the detail) that offers "Try again" for 10 seconds. Nothing
// shows when context has no overlay layer (its window has gone).
void showUploadRetry(const QWidget *context, const QString &detail, std::function<void()> onRetry);
