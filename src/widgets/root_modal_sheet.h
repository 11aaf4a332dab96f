#pragma once

// The sheet in which the editors' media-library pickers open: along the
// bottom of the window's overlay layer, as high as its content needs, on the
// theme's surface colour, without a drag handle.

#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// Opens the content builder makes (handed the sheet it sits in) and
// completes with the value the content closes it with (OverlayHost::close),
// or an invalid value when it was dismissed.
QCoro::Task<QVariant> showRootModalSheet(QWidget *context, std::function<QWidget *(QWidget *sheet)> builder);
