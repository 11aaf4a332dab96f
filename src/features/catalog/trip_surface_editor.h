#pragma once

// The editor of a moment above water: a title, a time, a note and up to six
// photos. It creates the moment on its first save and patches it on every
// later one, then sends the new photos one after another; a failed upload
// keeps the editor open with the photos that have not gone up yet.

#include "api/logbook_records.h"
#include "api/session.h"
#include "api/trip_journal_records.h"
#include "features/catalog/state/surface_editor_state.h"

#include <QCoro/QCoroTask>

#include <QMetaType>
#include <QWidget>

#include <optional>

class BusySaveButton;
class FloatingField;
class HttpKestrovaneApi;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SatelliteChip;

Q_DECLARE_METATYPE(TripMoment)

class TripSurfaceEditorPage : public QWidget
{
    Q_OBJECT
public:
    TripSurfaceEditorPage(HttpKestrovaneApi &api, Session session, CatalogGroup trip, SurfaceEditorOptions options,
        QWidget *parent = nullptr);

    SurfaceEditorState *state() const { return m_state; }
    bool picking() const { return m_picking; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildPhotos();
    QCoro::Task<void> pickWhen();
    QCoro::Task<void> pickPhotos();
    QCoro::Task<void> save();

    HttpKestrovaneApi &m_api;
    Session m_session;
    SurfaceEditorState *m_state;
    bool m_picking = false;

    QLabel *m_barTitle = nullptr;
    QLabel *m_error = nullptr;
    FloatingField *m_title = nullptr;
    QPushButton *m_when = nullptr;
    QLabel *m_whenTitle = nullptr;
    QLabel *m_whenValue = nullptr;
    QLabel *m_bodyLabel = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QWidget *m_photoRow = nullptr;
    BusySaveButton *m_save = nullptr;
    // What the photo row shows now, so that a change of texts alone keeps it.
    QStringList m_shownPhotos;
};

// Opens the editor over context's window. Completes with the moment the
// server stored once every new photo went up, or none when it was left
// without a complete save.
QCoro::Task<std::optional<TripMoment>> showTripSurfaceEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip, SurfaceEditorOptions options = {});
