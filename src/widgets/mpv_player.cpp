/*
 * Plays one video source through libmpv and mirrors its properties into a state object that
 * listeners read after changed(). The constructor configures the handle, observes properties and
 * installs two callbacks; initialise() then queues the file and waits for loadSettled(). Callbacks
 * from libmpv only queue drainEvents() and renderFrame() on the player's thread, so m_state,
 * m_frame and the load flags are touched there without locks. A failure in the constructor leaves
 * a null handle, which initialise() turns into an exception and the other methods treat as nothing
 * to do. destroyHandle() ends it all, from dispose() or the destructor.
 */
#include "widgets/mpv_player.h"

#include "app/mpv_library.h"

#include <QMetaObject>
#include <QPointer>

#include <QCoro/QCoroSignal>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Property ids of the observed properties.
enum Observed : quint64 { Pause = 1, PausedForCache, TimePos, Duration, DisplayWidth, DisplayHeight, EofReached };

// The temporary UTF-8 buffer lives until the end of the full expression, so the pointer stays
// valid for the whole call.
void setOption(const MpvLibrary &lib, mpv_handle *mpv, const char *name, const QString &value)
{
    lib.setOptionString(mpv, name, value.toUtf8().constData());
}

} // namespace

MpvPlayer::Options &MpvPlayer::defaultOptions()
{
    // One mutable object shared by the process: a change affects players constructed later with
    // the default argument, while existing players keep their own copy.
    static Options options;
    return options;
}

MpvPlayer::MpvPlayer(VideoSource source, Options options, QObject *parent)
    : VideoPlayer(parent)
    , m_source(std::move(source))
    , m_options(std::move(options))
    , m_lib(m_options.library ? m_options.library : &mpvLibrary())
{
    if (!m_lib->usable())
        return; // initialise() reports it
    // libmpv refuses to start under a locale that writes numbers with a comma.
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale acts on the whole process, so it is called only when needed and only for the
    // numeric category; dates, text and the rest keep their locale.
    if (!numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");

    m_mpv = m_lib->create();
    if (!m_mpv)
        return; // initialise() reports it
    // These options go in before initialize(), because libmpv reads several of them, such as
    // config and load-scripts, only while it starts up.
    setOption(*m_lib, m_mpv, "vo", m_options.renderFrames ? QStringLiteral("libmpv") : QStringLiteral("null"));
    if (!m_options.audioOutput.isEmpty())
        setOption(*m_lib, m_mpv, "ao", m_options.audioOutput);
    setOption(*m_lib, m_mpv, "hwdec", QStringLiteral("no"));
    setOption(*m_lib, m_mpv, "keep-open", QStringLiteral("yes")); // stop on the last frame at the end
    setOption(*m_lib, m_mpv, "pause", QStringLiteral("yes")); // the widget decides when to play
    setOption(*m_lib, m_mpv, "idle", QStringLiteral("yes"));
    setOption(*m_lib, m_mpv, "terminal", QStringLiteral("no"));
    setOption(*m_lib, m_mpv, "input-default-bindings", QStringLiteral("no"));
    setOption(*m_lib, m_mpv, "osc", QStringLiteral("no"));
    setOption(*m_lib, m_mpv, "ytdl", QStringLiteral("no"));
    setOption(*m_lib, m_mpv, "load-scripts", QStringLiteral("no"));
    setOption(*m_lib, m_mpv, "config", QStringLiteral("no"));
    if (m_options.untimed)
        setOption(*m_lib, m_mpv, "untimed", QStringLiteral("yes"));
    if (m_source.kind == VideoSource::Kind::Network && !m_source.headers.isEmpty()) {
        // As a list node: a value may hold commas, which the text form would split.
        std::vector<QByteArray> lines;
        for (auto it = m_source.headers.cbegin(); it != m_source.headers.cend(); ++it)
            lines.push_back(it.key().toUtf8() + ": " + it.value().toUtf8());
        // The items point into the strings in lines, so lines must be complete before this loop
        // and both vectors must outlive the setOption call below. Adding to lines after taking the
        // pointers could leave them dangling.
        std::vector<mpv_node> items(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            items[i].format = MPV_FORMAT_STRING;
            items[i].u.string = lines[i].data();
        }
        mpv_node_list list{int(items.size()), items.data(), nullptr};
        mpv_node node;
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
        m_lib->setOption(m_mpv, "http-header-fields", MPV_FORMAT_NODE, &node);
    }
    // A handle that failed to initialise still has to be destroyed. Setting m_mpv to null keeps
    // destroyHandle() from freeing it a second time and lets initialise() report the failure.
    if (m_lib->initialize(m_mpv) < 0) {
        m_lib->terminateDestroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    // The id passed here comes back as reply_userdata, which is how drainEvents() tells the
    // properties apart. The format asked for must match the type that drainEvents() casts the data
    // to.
    m_lib->observeProperty(m_mpv, Pause, "pause", MPV_FORMAT_FLAG);
    m_lib->observeProperty(m_mpv, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_lib->observeProperty(m_mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_lib->observeProperty(m_mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    m_lib->observeProperty(m_mpv, DisplayWidth, "dwidth", MPV_FORMAT_INT64);
    m_lib->observeProperty(m_mpv, DisplayHeight, "dheight", MPV_FORMAT_INT64);
    m_lib->observeProperty(m_mpv, EofReached, "eof-reached", MPV_FORMAT_FLAG);

    // Called on libmpv's threads: only queue a call to the UI thread. A call
    // queued for a player that is gone by then is dropped with it.
    m_lib->setWakeupCallback(
        m_mpv,
        [](void *self) {
            auto *player = static_cast<MpvPlayer *>(self);
            QMetaObject::invokeMethod(
                player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
        },
        this);

    if (m_options.renderFrames) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        // On failure the mpv handle stays alive but m_render is null; initialise() treats that
        // pair as an error when frames were wanted.
        if (m_lib->renderContextCreate(&m_render, m_mpv, params) < 0) {
            m_render = nullptr;
        } else {
            m_lib->renderContextSetUpdateCallback(
                m_render,
                [](void *self) {
                    auto *player = static_cast<MpvPlayer *>(self);
                    QMetaObject::invokeMethod(
                        player, [player] { player->renderFrame(false); }, Qt::QueuedConnection);
                },
                this);
        }
    }
}

MpvPlayer::~MpvPlayer()
{
    destroyHandle();
}

void MpvPlayer::destroyHandle()
{
    // The order matters: libmpv requires the render context to be freed before its handle is
    // destroyed. Each callback is cleared first, since it holds a raw pointer to this player.
    // Nulling both pointers makes a second call harmless, as happens when the destructor follows
    // dispose().
    if (m_render) {
        m_lib->renderContextSetUpdateCallback(m_render, nullptr, nullptr);
        m_lib->renderContextFree(m_render);
        m_render = nullptr;
    }
    if (m_mpv) {
        m_lib->setWakeupCallback(m_mpv, nullptr, nullptr);
        m_lib->terminateDestroy(m_mpv);
        m_mpv = nullptr;
    }
}

QCoro::Task<void> MpvPlayer::initialise()
{
    if (!m_lib->usable())
        throw std::runtime_error(m_lib->error.toStdString());
    if (!m_mpv || (m_options.renderFrames && !m_render))
        throw std::runtime_error("video player could not be created");
    const QByteArray location = m_source.location.toUtf8();
    const char *command[] = {"loadfile", location.constData(), nullptr};
    // A result of 0 or more means only that the command was accepted. Whether the file opens is
    // learnt later from the events in drainEvents().
    if (m_lib->commandAsync(m_mpv, 0, command) < 0)
        throw std::runtime_error("video could not be opened");
    if (!m_loadSettled) {
        // The player may be deleted while this coroutine is suspended, so no member may be read
        // after the wait until the guard has been checked.
        QPointer<MpvPlayer> self(this);
        co_await qCoro(this, &MpvPlayer::loadSettled);
        if (!self)
            throw std::runtime_error("video player was disposed");
    }
    // Covers both a failed load and a dispose() during the wait, since each stores its text before
    // emitting loadSettled().
    if (!m_loadError.isEmpty())
        throw std::runtime_error(m_loadError.toStdString());
    m_state.initialised = true;
    emit changed();
}

void MpvPlayer::setLooping(bool looping)
{
    if (m_mpv)
        m_lib->setPropertyString(m_mpv, "loop-file", looping ? "inf" : "no");
}

void MpvPlayer::setVolume(double volume)
{
    if (!m_mpv)
        return;
    // The caller's scale of 0 to 1 becomes libmpv's percentage: 0.25 gives 25, while 1.7 is
    // clamped and gives 100.
    double value = qBound(0.0, volume, 1.0) * 100.0;
    m_lib->setProperty(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value);
}

QCoro::Task<void> MpvPlayer::play()
{
    if (m_mpv) {
        int flag = 0;
        m_lib->setProperty(m_mpv, "pause", MPV_FORMAT_FLAG, &flag);
        // Set at once so that listeners need not wait for libmpv; the observed pause property
        // later writes the value libmpv reports into the same field.
        m_state.playing = true;
        emit changed();
    }
    co_return;
}

QCoro::Task<void> MpvPlayer::pause()
{
    if (m_mpv) {
        int flag = 1;
        m_lib->setProperty(m_mpv, "pause", MPV_FORMAT_FLAG, &flag);
        m_state.playing = false;
        emit changed();
    }
    co_return;
}

QCoro::Task<void> MpvPlayer::seekTo(qint64 positionMs)
{
    if (m_mpv) {
        // QByteArray::number writes a decimal point whatever the locale, as libmpv expects: 1500
        // ms becomes "1.500".
        const QByteArray seconds = QByteArray::number(double(positionMs) / 1000.0, 'f', 3);
        const char *command[] = {"seek", seconds.constData(), "absolute", nullptr};
        m_lib->command(m_mpv, command);
        m_state.positionMs = positionMs;
        // Cleared right away, because drainEvents() would otherwise see the old end flag and move
        // the position back to the duration.
        m_reachedEnd = false;
        emit changed();
    }
    co_return;
}

QCoro::Task<void> MpvPlayer::dispose()
{
    // After this every method guarded by m_mpv or m_render does nothing. The last frame and state
    // remain readable.
    destroyHandle();
    if (!m_loadSettled) {
        // An initialise still waiting ends now, as a failure.
        m_loadSettled = true;
        // The error must be stored before the signal, because the waiting initialise() reads it
        // when it resumes.
        m_loadError = QStringLiteral("video player was disposed");
        emit loadSettled();
    }
    co_return;
}

void MpvPlayer::setViewSize(QSize size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    // Forced because a paused video has no new frame to announce; without it the picture would
    // keep the old size until playback moves on.
    renderFrame(true);
}

void MpvPlayer::drainEvents()
{
    // A call queued before dispose() can still arrive after it, when the handle is already gone.
    if (!m_mpv)
        return;
    bool stateChanged = false;
    // Empties the whole queue, since one wake-up may stand for several events. The timeout of 0
    // never blocks the thread, and an event's data is valid only until the next waitEvent, so
    // values are copied out at once.
    while (m_mpv) {
        mpv_event *event = m_lib->waitEvent(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<mpv_event_property *>(event->data);
            const bool has = property->data != nullptr;
            switch (event->reply_userdata) {
            case Pause:
                if (has && property->format == MPV_FORMAT_FLAG)
                    m_state.playing = *static_cast<int *>(property->data) == 0;
                break;
            case PausedForCache:
                m_state.buffering = has && property->format == MPV_FORMAT_FLAG && *static_cast<int *>(property->data);
                break;
            case TimePos:
                // A position that becomes unavailable keeps its last value, unlike the duration
                // below, which falls back to 0. Adding 0.5 rounds to the nearest millisecond:
                // 0.0416 s is 41.6 ms and becomes 42.
                if (has && property->format == MPV_FORMAT_DOUBLE)
                    m_state.positionMs = qint64(*static_cast<double *>(property->data) * 1000.0 + 0.5);
                break;
            case Duration:
                m_state.durationMs = has && property->format == MPV_FORMAT_DOUBLE
                    ? qint64(*static_cast<double *>(property->data) * 1000.0 + 0.5)
                    : 0;
                break;
            case DisplayWidth:
                m_width = has && property->format == MPV_FORMAT_INT64 ? *static_cast<int64_t *>(property->data) : 0;
                break;
            case DisplayHeight:
                m_height = has && property->format == MPV_FORMAT_INT64 ? *static_cast<int64_t *>(property->data) : 0;
                break;
            case EofReached:
                m_reachedEnd = has && property->format == MPV_FORMAT_FLAG && *static_cast<int *>(property->data);
                break;
            default:
                break;
            }
            // Width and height arrive as separate events, so the ratio stays 0 until both are
            // known: 1920 alone gives 0, then with 1080 about 1.78.
            m_state.aspectRatio = m_width > 0 && m_height > 0 ? double(m_width) / double(m_height) : 0;
            stateChanged = true;
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            m_fileLoaded = true;
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_state.error = QString::fromUtf8(m_lib->errorString(end->error));
                // Only an error before the file has loaded fails initialise(); a later one is
                // reported through m_state.error alone.
                if (!m_fileLoaded)
                    m_loadError = m_state.error;
                stateChanged = true;
            }
            break;
        }
        default:
            break;
        }
    }
    // At the end libmpv keeps the last frame, whose time lies a frame before
    // the duration; the playback position is the end all the same.
    if (m_reachedEnd && m_state.durationMs > 0 && m_state.positionMs != m_state.durationMs) {
        m_state.positionMs = m_state.durationMs;
        stateChanged = true;
    }
    if (!m_loadSettled && m_mpv) {
        bool settled = !m_loadError.isEmpty();
        if (!settled && m_fileLoaded) {
            // Ready once the picture size is known, or at once for a file without a picture.
            char *video = m_lib->getPropertyString(m_mpv, "vid");
            // The comparison has to come before free(), which releases the string that libmpv
            // allocated.
            const bool noVideo = !video || std::strcmp(video, "no") == 0;
            m_lib->free(video);
            settled = noVideo || (m_width > 0 && m_height > 0);
        }
        if (settled) {
            // Set before the signal so that loading settles once, even if a listener causes
            // another drain.
            m_loadSettled = true;
            emit loadSettled();
        }
    }
    if (stateChanged)
        emit changed();
}

void MpvPlayer::renderFrame(bool force)
{
    if (!m_render)
        return;
    // Asked even for a forced draw, as libmpv expects an update call after its callback; the flag
    // tells whether a new frame is due.
    const uint64_t flags = m_lib->renderContextUpdate(m_render);
    if (!(flags & MPV_RENDER_UPDATE_FRAME) && !force)
        return;
    // Without a view, draw small: libmpv waits for its frames to be taken.
    const QSize size = m_viewSize.isEmpty() ? QSize(64, 36) : m_viewSize;
    // The image is reallocated only when the size changes. Copies handed out by frame() stay
    // intact all the same, because bits() below detaches from shared pixels before libmpv writes.
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGB32); // rows of width * 4 bytes, "bgr0" in memory
    int pixels[2] = {size.width(), size.height()};
    size_t stride = size_t(m_frame.bytesPerLine());
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, pixels},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (m_lib->renderContextRender(m_render, params) < 0)
        return;
    ++m_framesRendered;
    emit frameChanged();
}
