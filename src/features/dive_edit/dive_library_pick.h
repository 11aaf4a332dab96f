#pragma once

// The dive editor's pick from the media library: loads the library, opens the
// shared sheet (widgets/library_media_picker.h) and adds the chosen items as
// pending media of the dive.

#include <QCoro/QCoroTask>

class DiveEditorState;
class HttpKestrovaneApi;
class QWidget;

// A library that cannot be loaded says why in the editor's message line.
QCoro::Task<void> pickLibraryMediaForDive(QWidget *context, DiveEditorState &state, HttpKestrovaneApi &api);
