// The dive editor's start picking, hearts and suggested temperatures: the
// operations the form's header and rows call beyond loading.

#include "api/failures.h"
#include "api/http_api.h"
#include "features/dive_edit/state/dive_editor_state.h"

#include <QPointer>

#include <algorithm>

void DiveEditorState::watchSuggestedTemperatures()
{
    // Only the diver's typing removes the mark; the editor's own write keeps it.
    connect(&air, &EditorText::textChanged, this, [this] {
        if (airSuggested && !m_settingAir) {
            airSuggested = false;
            notify();
        }
    });
    connect(&surface, &EditorText::textChanged, this, [this] {
        if (surfaceSuggested && !m_settingSurface) {
            surfaceSuggested = false;
            notify();
        }
    });
}

// The flag must surround the write, because textChanged fires inside it and the handler from
// watchSuggestedTemperatures would otherwise take the suggestion for typing.
void DiveEditorState::suggestAir(double celsius, std::optional<QString> label)
{
    m_settingAir = true;
    writeTemp(air, celsius, fahrenheit());
    m_settingAir = false;
    airSuggested = true;
    airSource = std::move(label);
    notify();
}

// Same bracket as in suggestAir, with the surface field's own flag, so each field loses its mark
// independently.
void DiveEditorState::suggestSurface(double celsius, std::optional<QString> label)
{
    m_settingSurface = true;
    writeTemp(surface, celsius, fahrenheit());
    m_settingSurface = false;
    surfaceSuggested = true;
    surfaceSource = std::move(label);
    notify();
}

// Without a time the present clock time is kept, cut to the minute: 14:35:20 moved to another date
// becomes 14:35:00. A given time loses its seconds too.
void DiveEditorState::setStartDate(QDate date, std::optional<QTime> time)
{
    const QTime old = startedAt.toLocalTime().time();
    const QTime chosen = time ? QTime(time->hour(), time->minute()) : QTime(old.hour(), old.minute());
    // This constructor reads its parts as local time, which is why the old time is converted with
    // toLocalTime first.
    startedAt = QDateTime(date, chosen);
    notify();
}

QCoro::Task<void> DiveEditorState::refreshPreview()
{
    QPointer<DiveEditorState> self(this);
    if (!m_session.accessToken)
        co_return;
    const QString token = *m_session.accessToken;
    const std::optional<QString> exclude = editorDiveId();
    const QDateTime at = startedAt;
    const std::optional<qint64> duration = durationSeconds();
    try {
        const DivePreview answer = co_await m_api.divePreview(token, exclude, at, duration);
        if (!self || !m_mounted)
            co_return;
        preview = answer;
        previewLoaded = true;
    } catch (...) {
        // The previous preview stays.
        co_return;
    }
    // Reached only with a fresh preview, since a failed request has already returned.
    recalcSurfaceInterval();
    [[maybe_unused]] auto dayLoading = loadDayPosition(m_loadGeneration);
}

// Shows the new heart at once, then takes over the server's answer or puts the old values back.
// heartBusy refuses a second toggle meanwhile, so the values saved for the way back stay the right
// ones.
QCoro::Task<void> DiveEditorState::toggleHeart()
{
    QPointer<DiveEditorState> self(this);
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_args.existingDiveId || heartBusy)
        co_return;
    const QString token = *m_session.accessToken;
    const QString diveId = *m_args.existingDiveId;
    const bool oldHearted = hearted;
    const qint64 oldCount = heartCount;
    const bool hearting = !oldHearted;
    heartBusy = true;
    hearted = hearting;
    // Removing a heart at a count of 0 stays at 0 instead of showing -1.
    heartCount = hearting ? oldCount + 1 : std::max<qint64>(0, oldCount - 1);
    notify();
    std::optional<QString> failure;
    DiveHeart answer;
    try {
        QCoro::Task<DiveHeart> request
            = hearting ? m_api.setDiveHeart(token, diveId) : m_api.clearDiveHeart(token, diveId);
        answer = co_await std::move(request);
    } catch (const std::exception &error) {
        // Kept for later, so that one liveness check covers both outcomes before any member is
        // touched.
        failure = humanizeApiError(error);
    }
    if (!self || !m_mounted)
        co_return;
    heartBusy = false;
    if (failure) {
        hearted = oldHearted;
        heartCount = oldCount;
        // The old values are back before heartFailed goes out, so a listener reads the restored
        // state.
        notify();
        emit heartFailed(*failure);
        co_return;
    }
    heartCount = answer.heartCount;
    hearted = answer.hearted;
    notify();
    emit heartSaved(answer);
}
