/*
 * Plays one video in a widget, from bytes in memory, a cached file or a network stream, behind a
 * poster until it is ready. AppVideoPlayer owns the player: its coroutine open() builds and adopts
 * one, and refresh() turns the ready, failed and idle flags into what is on screen. VideoSurface
 * draws a player it does not own and adds a control bar, so the inline widget and the full-screen
 * page can share one. A widget can vanish or get a new request during a wait, so the coroutines
 * recheck a QPointer, and open() also its counter, before touching members.
 */
#include "widgets/app_video.h"

#include "api/deployment.h"
#include "api/http_client.h"
#include "api/media_stream.h"
#include "api/media_urls.h"
#include "api/video_file_cache.h"
#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/mpv_player.h"
#include "widgets/overlay_host.h"
#include "widgets/video_file_io.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Alpha 179 of 255 is about 70 per cent.
const QColor white70(255, 255, 255, 179);

// Stored addresses resolve as every media address does.
std::optional<QString> resolveAgainstApi(const QString &address)
{
    return resolveRemoteUrl(address);
}

// The address with its query and fragment left out, so that a fresh signature
// of the same video does not reopen it.
QString sourceKey(const QString &url)
{
    const QString text = url.trimmed();
    const QUrl parsed(text);
    // Text without a scheme comes back whole, query included, so for a relative address a changed
    // query does count as another video. Two absolute addresses that differ only in ?sig=1 and
    // ?sig=2 give the same key.
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return text;
    QUrl bare = parsed;
    bare.setQuery(QString());
    bare.setFragment(QString());
    return bare.toString();
}

// No headers and an empty set of headers count as different, because only two absent sets are
// matched before the contents are compared.
bool sameHeaders(const std::optional<MediaHeaders> &a, const std::optional<MediaHeaders> &b)
{
    if (!a && !b)
        return true;
    if (!a || !b || a->size() != b->size())
        return false;
    // The sizes are equal by now, so finding each entry of a in b is enough; b can hold no extra
    // one.
    for (auto it = a->cbegin(); it != a->cend(); ++it) {
        const auto other = b->constFind(it.key());
        if (other == b->cend() || other.value() != it.value())
            return false;
    }
    return true;
}

// The very same byte array (sharing its data), or none on both sides: an array
// of equal content is another video to the widget.
bool sameBytes(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b)
{
    if (!a || !b)
        return !a && !b;
    // Comparing the data pointers avoids reading through a whole video, and implicit sharing keeps
    // the pointer equal when a request is copied around. The size is compared too, since arrays
    // can start at the same address and differ in length.
    return a->constData() == b->constData() && a->size() == b->size();
}

// The font and pen stay set on the painter afterwards, so shapes that need Qt::NoPen are drawn
// before the glyph.
void paintGlyph(QPainter &painter, const QRect &area, char16_t glyph, const QColor &colour, int pixelSize)
{
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter, QString(QChar(glyph)));
}

// The busy mark over a video: a 28 px ring that lets clicks through.
QWidget *videoSpinner(QWidget *parent)
{
    auto *spinner = new BusySpinner(28, 2, white70, parent);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    return spinner;
}

// A white play icon of 48 in a dark translucent circle; clicks pass through.
class PlayBadge : public QWidget
{
public:
    explicit PlayBadge(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // fromRgba() keeps the alpha byte: 0x66 is 102 of 255, a black of 40 per cent.
        painter.setBrush(QColor::fromRgba(0x66000000));
        painter.drawEllipse(rect());
        paintGlyph(painter, rect(), MaterialIcon::playArrow, Qt::white, 48);
    }
};

// A flat white icon button of the control bar.
class BarButton : public QAbstractButton
{
public:
    BarButton(char16_t glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    void setGlyph(char16_t glyph)
    {
        m_glyph = glyph;
        update();
    }
    char16_t glyph() const { return m_glyph; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, hasFocus() ? 60 : 30));
            painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
        }
        paintGlyph(painter, rect(), m_glyph, Qt::white, 24);
    }

private:
    char16_t m_glyph;
};

} // namespace

// The still shown until the video is ready: the poster image, or a dark box
// with a video camera when there is none or it fails to load. Fetched without
// request headers.
class VideoPoster : public QWidget
{
public:
    explicit VideoPoster(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Shows the fallback at once and starts a fetch for a new address. Repeating the current
    // address does nothing, which lets refresh() call this on every pass without fetching the
    // image again.
    void setAddress(const QString &address)
    {
        if (address == m_address)
            return;
        m_address = address;
        m_image = QImage();
        setObjectName(address.isEmpty() ? QString() : QStringLiteral("app-video-poster"));
        // Raised before load() gets its copy, so a reply to an earlier address no longer matches
        // and is dropped. An empty address raises it too, which keeps a late image from appearing
        // after the poster was removed.
        ++m_generation;
        update();
        if (!address.isEmpty()) [[maybe_unused]]
            auto loading = load(address, m_generation);
    }
    bool showsImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_image.isNull()) {
            painter.fillRect(rect(), QColor::fromRgba(0xFF0B1C2C));
            paintGlyph(painter, rect(), MaterialIcon::videocam, white70, 72);
            return;
        }
        // Covering the area: scaled to fill, centred, cut at the edges.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The offsets turn negative on the side that overflows. A 1600x900 image in a 300x300
        // widget scales to 533x300 and is drawn from x = -116, losing about the same on the left
        // and right.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    // Takes the address by value, because the coroutine runs on after setAddress() has returned
    // and a reference could dangle by then.
    QCoro::Task<void> load(QString address, int generation)
    {
        QPointer<VideoPoster> self(this);
        HttpRequest request;
        request.url = QUrl(address);
        request.timeout = std::chrono::seconds(30);
        QImage image;
        try {
            HttpClient client;
            const HttpResponse response = co_await client.send(std::move(request));
            if (response.status == 200)
                image = QImage::fromData(response.body);
        } catch (...) {
            // The fallback stays.
        }
        // The pointer has to be tested first: m_generation is a member, and the widget may have
        // been destroyed while the request was running.
        if (!self || generation != m_generation)
            co_return;
        // Any status but 200, an exception or a body that is no image leaves a null image here,
        // and paintEvent() then draws the camera box.
        m_image = image;
        update();
    }

    QString m_address;
    QImage m_image;
    int m_generation = 0;
};

// The current frame of a player, centred at the picture's aspect ratio (16:9
// while the player reports none), on black. Frames are rendered at the
// view's own size; clicks pass through.
class VideoView : public QWidget
{
public:
    VideoView(VideoPlayer *player, QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // This promises Qt that each paint covers the whole widget, so paintEvent() must go on
        // filling the full rectangle with black before it draws the frame.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setPlayer(player);
    }

    // Drops the connection to the former player first, so that only the current one triggers
    // repaints. Null is allowed and leaves a black view.
    void setPlayer(VideoPlayer *player)
    {
        QObject::disconnect(m_frameConnection);
        m_player = player;
        if (player)
            m_frameConnection
                = QObject::connect(player, &VideoPlayer::frameChanged, this, qOverload<>(&QWidget::update));
        claimSize();
    }

    // Asks the player for frames at this view's size.
    void claimSize()
    {
        // Sizes are asked for in device pixels: a picture of 800x450 on a screen of ratio 2 asks
        // for 1600x900. Before the first layout the rectangle can be empty, and then nothing is
        // asked.
        if (m_player && !pictureRect().isEmpty())
            m_player->setViewSize(pictureRect().size() * devicePixelRatio());
    }

    QRect pictureRect() const
    {
        const double aspect
            = m_player && m_player->state().aspectRatio > 0 ? m_player->state().aspectRatio : 16.0 / 9.0;
        // The ratio becomes a size 1000 high, which is then fitted into the widget. At 16:9 that
        // is 1778x1000; in a 400x400 view it shrinks to 400x224 and sits 88 pixels from the top.
        QSize fitted = QSize(clampedRound<int>(1000 * aspect), 1000).scaled(size(), Qt::KeepAspectRatio);
        return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }

protected:
    void resizeEvent(QResizeEvent *) override { claimSize(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_player)
            return;
        const QImage frame = m_player->frame();
        if (!frame.isNull())
            painter.drawImage(pictureRect(), frame);
    }

private:
    // Turns null by itself when the player is deleted, so a paint that comes later shows plain
    // black.
    QPointer<VideoPlayer> m_player;
    QMetaObject::Connection m_frameConnection;
};

// The full-screen page: the same player on black, with a close button.
class FullscreenVideoPage : public QWidget
{
public:
    // The page only borrows the player, which stays with the widget that opened it. It is built
    // without a parent and handed to the overlay host.
    explicit FullscreenVideoPage(VideoPlayer *player)
    {
        setObjectName(QStringLiteral("app-video-fullscreen-page"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::black);
        setPalette(palette);
        m_surface = new VideoSurface(
            player, true, [this] { OverlayHost::close(this); }, this);
        m_close = new BarButton(MaterialIcon::close, this);
        m_close->setObjectName(QStringLiteral("app-video-fullscreen-close"));
        QObject::connect(m_close, &QAbstractButton::clicked, this, [this] { OverlayHost::close(this); });
        // Has to follow the creation of m_close, whose accessible name it sets.
        retranslate();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_surface->setGeometry(rect());
        m_close->setGeometry(width() - 8 - 40, 8, 40, 40);
        // The surface fills the whole page, so the button must be lifted above it to be seen and
        // to get clicks.
        m_close->raise();
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate() { m_close->setAccessibleName(UiCopy::t("close")); }

    VideoSurface *m_surface;
    BarButton *m_close;
};

// Minutes are not split into hours and seconds get two digits: 65000 gives 1:05 and 3661000 gives
// 61:01. Negative times count as zero, and parts of a second are cut off, not rounded.
QString formatVideoTime(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Returns one shared, changeable instance, built on first use. Replacing a member affects later
// calls that read it; an open that is already running keeps the copy it took.
VideoEnvironment &VideoEnvironment::current()
{
    static VideoEnvironment environment = [] {
        VideoEnvironment defaults;
        defaults.makePlayer = [](const VideoSource &source) -> std::unique_ptr<VideoPlayer> {
            return std::make_unique<MpvPlayer>(source);
        };
        defaults.cache = &videoFileCache();
        defaults.clock = &SignInClock::system();
        defaults.resolveUrl = resolveAgainstApi;
        return defaults;
    }();
    return environment;
}

void VideoEnvironment::reset()
{
    // Writes into the shared instance instead of making a new one, so references handed out
    // earlier stay valid.
    VideoEnvironment &environment = current();
    environment.makePlayer
        = [](const VideoSource &source) -> std::unique_ptr<VideoPlayer> { return std::make_unique<MpvPlayer>(source); };
    environment.cache = &videoFileCache();
    environment.clock = &SignInClock::system();
    environment.resolveUrl = resolveAgainstApi;
}

// ---- AppVideoPlayer ----

namespace {

// Both arguments are taken by value so that they live in the coroutine's own frame until the page
// has closed. If the opening ends with an exception, then() is not called.
QCoro::Task<void> afterClosing(QCoro::Task<QVariant> opening, std::function<void()> then)
{
    co_await std::move(opening);
    then();
}

// initialise() as a task with a value, for the race against the time limit.
QCoro::Task<bool> initialised(VideoPlayer *player)
{
    co_await player->initialise();
    co_return true;
}

} // namespace

// Builds the children first and starts the open last. open() runs straight through to its first
// wait and calls refresh() on the way, which touches the poster, error box, badge and spinner, so
// all of them must exist by then.
AppVideoPlayer::AppVideoPlayer(VideoRequest spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    m_poster = new VideoPoster(this);

    m_error = new QWidget(this);
    m_error->setObjectName(QStringLiteral("app-video-error"));
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(12);
    m_errorIcon = new QLabel(m_error);
    m_errorIcon->setFont(materialIconFont(40));
    m_errorIcon->setText(QString(QChar(MaterialIcon::errorOutline)));
    m_errorIcon->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179);"));
    m_errorIcon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(m_errorIcon, 0, Qt::AlignHCenter);
    m_retry = new QPushButton(m_error);
    m_retry->setObjectName(QStringLiteral("app-video-retry"));
    m_retry->setIcon(materialIcon(MaterialIcon::refresh, Qt::white, 18));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background: #14B8A6; color: white; border: none; border-radius: 20px;"
                       " padding: 10px 20px; font-weight: 600; }"
                       "QPushButton:hover { background: #0F9E8E; }"
                       "QPushButton:focus { border: 2px solid white; }"));
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QPushButton::clicked, this, [this] { startOpen(); });

    m_badge = new PlayBadge(this);
    m_badge->setObjectName(QStringLiteral("site-photo-viewer-play"));
    m_spinner = videoSpinner(this);
    m_spinner->setObjectName(QStringLiteral("app-video-loading"));

    // The signal reports changes only, so the present state is read once here.
    m_appState = QGuiApplication::applicationState();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppVideoPlayer::applicationStateChanged);

    retranslate();
    refresh();
    startOpen();
}

AppVideoPlayer::~AppVideoPlayer()
{
    // A running open gives up at its next check; the player goes without waiting.
    ++m_openCounter;
    // The surface is a child and is destroyed only later, by the QWidget base, so it must let go
    // of the player before the player is given away.
    if (m_surface)
        m_surface->setPlayer(nullptr);
    if (m_player) {
        // Released from the unique_ptr because the player must outlive this destructor: dispose()
        // is started here, and the event loop deletes the object afterwards.
        VideoPlayer *player = m_player.release();
        player->setParent(nullptr);
        [[maybe_unused]] auto disposing = player->dispose();
        player->deleteLater();
    }
}

void AppVideoPlayer::retranslate()
{
    m_retry->setText(UiCopy::t("retry"));
    m_retry->setAccessibleName(UiCopy::t("retry"));
    m_spinner->setAccessibleName(UiCopy::t("videoLoading"));
    m_badge->setAccessibleName(UiCopy::t("video"));
    setAccessibleName(UiCopy::t("video"));
}

void AppVideoPlayer::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Gives the address to open. Empty text, the two clip names in any letter case and anything
// starting with "placeholder:" come back as they are; having no http prefix, they make open() show
// the idle badge unless the request brings bytes. If there is no resolver, or it yields nothing,
// the trimmed text is used.
QString AppVideoPlayer::resolved() const
{
    const QString url = m_spec.url.trimmed();
    if (url.isEmpty())
        return url;
    const QString lower = url.toLower();
    if (lower == QLatin1String("clip.mp4") || lower == QLatin1String("clip.mov")
        || url.startsWith(QLatin1String("placeholder:")))
        return url;
    const auto &resolve = VideoEnvironment::current().resolveUrl;
    const std::optional<QString> absolute = resolve ? resolve(url) : std::nullopt;
    return absolute.value_or(url);
}

// Reopens only when the address without its query, the byte array or the headers differ. A change
// of cache key, content type or autoplay alone is stored and takes effect at the next open.
void AppVideoPlayer::setRequest(VideoRequest spec)
{
    const bool sameSource = sourceKey(m_spec.url) == sourceKey(spec.url) && sameBytes(m_spec.bytes, spec.bytes)
        && sameHeaders(m_spec.headers, spec.headers);
    const bool mutedChanged = m_spec.muted != spec.muted;
    // The comparisons above need the old request and open() reads the new one, so the assignment
    // belongs between them.
    m_spec = std::move(spec);
    if (!sameSource) {
        startOpen();
        return;
    }
    if (mutedChanged && m_player)
        m_player->setVolume(m_spec.muted ? 0 : 1);
    refresh(); // a new poster shows at once
}

void AppVideoPlayer::startOpen()
{
    [[maybe_unused]] auto opening = open(); // runs on by itself; stale opens end on their own
}

// Replaces the current player in steps: dispose of the old one, choose a source in the order
// bytes, cached file, network, initialise within the time limit, adopt, and perhaps play. Any
// number of opens may overlap, but only the one with the highest number may change the widget. An
// open that finds itself overtaken disposes of the player it still holds and ends.
QCoro::Task<void> AppVideoPlayer::open()
{
    QPointer<AppVideoPlayer> self(this);
    const int number = ++m_openCounter;
    // Moved out before refresh(), which then finds no player and detaches the surface, so nothing
    // draws from the old player while it is being disposed of. Being a local, it is also cleaned
    // up if the widget goes away during the wait.
    std::unique_ptr<VideoPlayer> previous = std::move(m_player);
    m_ready = false;
    m_failed = false;
    m_idle = false;
    refresh();
    if (previous) {
        co_await previous->dispose();
        // Ownership passes to the event loop, which deletes the player later instead of in the
        // middle of this call.
        previous.release()->deleteLater();
    }
    // Tests self before m_openCounter, since reading the counter through a destroyed widget would
    // be invalid. It must be asked again after every wait that is followed by a use of members.
    const auto stale = [&self, number, this] { return !self || m_openCounter != number; };
    if (stale())
        co_return;

    // Everything the open needs, copied: the widget may be gone after any wait.
    const VideoEnvironment environment = VideoEnvironment::current();
    const QString address = resolved();
    const bool network = address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"));
    // An empty byte array counts as no bytes, so such a request falls through to the cache or the
    // network.
    const std::optional<QByteArray> bytes = m_spec.bytes && !m_spec.bytes->isEmpty() ? m_spec.bytes : std::nullopt;
    const QString key = m_spec.cacheKey.trimmed();
    const MediaHeaders headers = m_spec.headers.value_or(MediaHeaders{});
    const QString contentType = m_spec.contentType;
    const bool autoplay = m_spec.autoplay;
    const bool muted = m_spec.muted;
    const bool skipCache = m_skipCache;

    // Nothing here can be played, which is not a failure: the poster stays with the play badge,
    // and no retry button is offered.
    if (!bytes && !network) {
        m_idle = true;
        refresh();
        co_return;
    }

    std::unique_ptr<VideoPlayer> player;
    VideoPlayer *adopted = nullptr;
    bool fromCache = false;
    bool failed = false;
    try {
        if (bytes) {
            player = co_await videoControllerFromBytes(*bytes, address, environment.makePlayer);
            // The newer open cannot see this local player, so it has to be disposed of here before
            // leaving.
            if (stale()) {
                if (player) {
                    co_await player->dispose();
                    player.release()->deleteLater();
                }
                co_return;
            }
        }
        // A copy is looked up only for a request without bytes and with a key, and not after a
        // cached copy has failed in this widget.
        if (!bytes && !key.isEmpty() && !skipCache && environment.cache) {
            const std::optional<QString> cached = co_await environment.cache->lookup(key);
            // When the result is null, player stays empty and the network branch below takes over.
            player = videoControllerFromCached(cached, environment.makePlayer);
            fromCache = player != nullptr;
            if (stale()) {
                if (player) {
                    co_await player->dispose();
                    player.release()->deleteLater();
                }
                co_return;
            }
        }
        MediaStream stream{address, headers};
        if (!player && network) {
            // A content route that hands the video to another origin gets no bearer header there.
            MediaStream asked{address, headers};
            // The settled address and headers replace the asked ones, and the prefetch further
            // down uses them as well. No player exists yet at this point, so a stale open can
            // simply return.
            stream = co_await settleCredentialedStream(asked);
            if (stale())
                co_return;
            VideoSource source;
            source.kind = VideoSource::Kind::Network;
            source.location = stream.url;
            source.headers = stream.headers;
            player = environment.makePlayer(source);
        }
        // Reached when bytes gave no player and there is no network address, or when the factory
        // returned none. It is treated as idle, like a request with nothing to play.
        if (!player) {
            m_idle = true;
            refresh();
            co_return;
        }

        auto initialising = limitedStep(initialised(player.get()), *environment.clock,
            std::optional<std::chrono::milliseconds>(openTimeLimit), nullptr);
        co_await std::move(initialising);
        // initialise() can return normally and still leave an error in the state. Throwing sends
        // that case down the same path as an exception.
        if (!player->state().error.isEmpty())
            throw std::runtime_error("video init failed");
        // Set before the player is adopted and before play(), so a muted video makes no sound at
        // its start.
        player->setLooping(false);
        player->setVolume(muted ? 0 : 1);
        if (stale()) {
            co_await player->dispose();
            player.release()->deleteLater();
            co_return;
        }
        // From here on the widget owns the player. The raw pointer is kept so that the failure
        // path can tell whether m_player is still this one.
        m_player = std::move(player);
        adopted = m_player.get();
        // Only a video that was streamed and has a key is fetched for the cache, and only after it
        // initialised, so a stream that fails to start is not stored. Bytes and copies that came
        // from the cache are left out.
        if (!fromCache && !bytes && !key.isEmpty() && network && environment.cache)
            environment.cache->prefetch(key, stream.url, stream.headers, contentType);
        if (autoplay)
            co_await adopted->play();
        if (stale())
            co_return;
        // Set only after play() has returned, so with autoplay the poster and spinner stay until
        // then, and a failing play() leads to the error box without showing the surface first.
        m_ready = true;
        refresh();
        co_return;
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so only the flag is set here and the
        // clean-up that has to wait follows below.
        failed = true;
    }
    if (!failed)
        co_return;

    // The failed player leaves the state, unless the widget's disposal took it already.
    if (self && adopted && m_player.get() == adopted)
        player = std::move(m_player);
    // Holds the player if it was never adopted or has just been taken back. It is empty when none
    // was made, or when a newer open or the destructor already took the adopted one.
    if (player) {
        co_await player->dispose();
        player.release()->deleteLater();
    }
    if (stale())
        co_return;
    // The user sees no error for a bad copy: the second open skips the cache and streams. Since
    // fromCache is then false, another failure ends in the error box, so this cannot loop. An
    // address to stream from is certain, because a request without bytes or network address left
    // earlier.
    if (fromCache) {
        // A copy that does not play is dropped, and this widget streams from now on.
        co_await environment.cache->evict(key);
        if (stale())
            co_return;
        m_skipCache = true;
        startOpen();
        co_return;
    }
    m_ready = false;
    // Shows the error box, whose retry button calls startOpen() again; open() clears the flag.
    m_failed = true;
    refresh();
}

// Rebuilds the whole display from the flags and the player, so it can be called at any time and
// repeatedly. It creates, updates or removes the surface to match.
void AppVideoPlayer::refresh()
{
    const QString poster = m_spec.posterUrl.trimmed();
    QString posterAddress;
    if (!poster.isEmpty()) {
        const auto &resolve = VideoEnvironment::current().resolveUrl;
        posterAddress = (resolve ? resolve(poster) : std::nullopt).value_or(poster);
    }
    m_poster->setAddress(posterAddress);

    // All three are needed: m_ready alone says nothing once the player has been moved away.
    const bool showSurface = m_ready && m_player && m_player->state().initialised;
    if (showSurface && !m_surface) {
        m_surface = new VideoSurface(
            m_player.get(), false, [this] { openFullscreen(); }, this);
        m_surface->setObjectName(QStringLiteral("app-video-surface"));
        m_surface->setGeometry(rect());
        m_surface->show();
    } else if (showSurface) {
        m_surface->setPlayer(m_player.get());
    } else if (m_surface) {
        // Detached at once, because the caller may be about to dispose of the player, while the
        // widget itself is deleted later. Clearing the pointer makes the next ready player get a
        // new surface.
        m_surface->setPlayer(nullptr);
        m_surface->deleteLater();
        m_surface = nullptr;
    }
    m_poster->setVisible(!showSurface);
    // Without the surface exactly one of the next three is shown over the poster: a failure wins,
    // then idle, and otherwise the spinner. A new open clears both flags and so starts with the
    // spinner.
    m_error->setVisible(!showSurface && m_failed);
    m_badge->setVisible(!showSurface && !m_failed && m_idle);
    m_spinner->setVisible(!showSurface && !m_failed && !m_idle);
    // Changing visibility or creating children brings no resize event to this widget, so the
    // layout is run by hand.
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

void AppVideoPlayer::resizeEvent(QResizeEvent *)
{
    m_poster->setGeometry(rect());
    if (m_surface)
        m_surface->setGeometry(rect());
    const QSize errorSize = m_error->sizeHint();
    m_error->setGeometry(
        QRect(QPoint((width() - errorSize.width()) / 2, (height() - errorSize.height()) / 2), errorSize));
    m_badge->move((width() - m_badge->width()) / 2, (height() - m_badge->height()) / 2);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

// Opens a page with a second surface on the same player, so playback goes on without a new load.
// Without a player or an overlay host the click does nothing.
void AppVideoPlayer::openFullscreen()
{
    if (!m_player)
        return;
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    auto *page = new FullscreenVideoPage(m_player.get());
    OverlayOptions options = OverlayOptions::page();
    options.scrim = Qt::black;
    // The page can close after this widget has gone, so the callback holds a guarded pointer and
    // not a bare this.
    QPointer<AppVideoPlayer> self(this);
    // When the page has closed, the inline surface shows the same player, playing or paused.
    const std::function<void()> redraw = [self] {
        if (self)
            self->refresh();
    };
    [[maybe_unused]] auto waiting = afterClosing(host->open(page, options), redraw);
}

void AppVideoPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's own state tells a minimised window: minimising it while
    // another program has the focus changes no application state.
    QWindow *handle = window()->windowHandle();
    if (handle == m_watchedWindow)
        return;
    // The widget may be shown again inside another window; signals of the former one must no
    // longer pause or resume this video.
    if (m_watchedWindow)
        disconnect(m_watchedWindow, nullptr, this, nullptr);
    m_watchedWindow = handle;
    if (handle) {
        connect(handle, &QWindow::windowStateChanged, this, &AppVideoPlayer::followBackground);
        connect(handle, &QWindow::visibilityChanged, this, &AppVideoPlayer::followBackground);
    }
}

void AppVideoPlayer::applicationStateChanged(Qt::ApplicationState state)
{
    m_appState = state;
    followBackground();
}

bool AppVideoPlayer::inBackground() const
{
    // Another window taking the focus leaves the video in sight (the diver
    // may be reading beside it): only a hidden or suspended application or a
    // minimised or hidden window is out of sight.
    if (m_appState == Qt::ApplicationHidden || m_appState == Qt::ApplicationSuspended)
        return true;
    const QWindow *handle = m_watchedWindow;
    // Before a window is known only the application state decides, and the video counts as in
    // sight.
    return handle && ((handle->windowStates() & Qt::WindowMinimized) || handle->visibility() == QWindow::Hidden);
}

void AppVideoPlayer::followBackground()
{
    // No playback out of sight: pause there, and play on when it is back in
    // sight if it was playing before.
    if (!m_player)
        return;
    // Signals may repeat for one change. When the video is already paused the flag is left as it
    // is, so a second signal in the background does not lose the wish to resume. A video the user
    // paused beforehand never sets it and stays paused on return.
    if (inBackground()) {
        if (m_player->state().playing) {
            m_resumeOnActive = true;
            [[maybe_unused]] auto pausing = m_player->pause();
        }
    } else if (m_resumeOnActive) {
        // Cleared before playing, so that the next signal in the foreground does not start a video
        // the user has paused since.
        m_resumeOnActive = false;
        [[maybe_unused]] auto playing = m_player->play();
    }
}

// ---- VideoSurface ----

VideoSurface::VideoSurface(
    VideoPlayer *player, bool fullscreen, std::function<void()> fullscreenAction, QWidget *parent)
    : QWidget(parent)
    , m_fullscreen(fullscreen)
    , m_fullscreenAction(std::move(fullscreenAction))
{
    // Without tracking, Qt reports moves only while a button is held, and moving the pointer over
    // the video would not bring the bar back.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_view = new VideoView(nullptr, this);
    m_overlaySpinner = videoSpinner(this);
    m_overlayBadge = new PlayBadge(this);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("app-video-controls"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral("#app-video-controls { background: rgba(0, 0, 0, 153); }"
                                        "QLabel { color: white; font-size: 12px; }"));
    // The effect fades the bar together with its buttons, labels and slider; m_fade drives its
    // opacity property.
    m_barOpacity = new QGraphicsOpacityEffect(m_bar);
    m_barOpacity->setOpacity(1.0);
    m_bar->setGraphicsEffect(m_barOpacity);
    m_fade = new QPropertyAnimation(m_barOpacity, "opacity", this);
    m_fade->setDuration(200);

    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    m_playPause = new BarButton(MaterialIcon::playArrow, m_bar);
    QAbstractButton *playPause = m_playPause;
    playPause->setObjectName(QStringLiteral("app-video-play-pause"));
    row->addWidget(playPause);
    m_elapsed = new QLabel(m_bar);
    m_elapsed->setObjectName(QStringLiteral("app-video-elapsed"));
    row->addWidget(m_elapsed);
    m_seek = new QSlider(Qt::Horizontal, m_bar);
    m_seek->setObjectName(QStringLiteral("app-video-seek"));
    // The slider counts thousandths of the duration, not time. An arrow key moves it by 1 per cent
    // and a page step by 5 per cent, which is 10 seconds in a video of 200.
    m_seek->setRange(0, 1000);
    m_seek->setSingleStep(10);
    m_seek->setPageStep(50);
    row->addWidget(m_seek, 1);
    m_total = new QLabel(m_bar);
    m_total->setObjectName(QStringLiteral("app-video-total"));
    row->addWidget(m_total);
    m_fullscreenButton = new BarButton(fullscreen ? MaterialIcon::fullscreenExit : MaterialIcon::fullscreen, m_bar);
    QAbstractButton *fullscreenButton = m_fullscreenButton;
    fullscreenButton->setObjectName(QStringLiteral("app-video-fullscreen"));
    row->addWidget(fullscreenButton);

    connect(playPause, &QAbstractButton::clicked, this, [this] {
        showControls();
        [[maybe_unused]] auto toggling = toggle();
    });
    connect(fullscreenButton, &QAbstractButton::clicked, this, [this] {
        if (m_fullscreenAction)
            m_fullscreenAction();
    });
    connect(m_seek, &QSlider::sliderMoved, this, [this](int value) {
        // While dragging only the wanted fraction is kept and shown. The seek itself waits for
        // sliderReleased, so the player is not asked to seek at every pixel.
        m_drag = value / 1000.0;
        showControls();
        update_();
    });
    connect(m_seek, &QSlider::sliderReleased, this, [this] { [[maybe_unused]] auto seeking = seekToDrag(); });
    connect(m_seek, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Keys and clicks beside the handle move it in steps: seek there at once.
        if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
            return;
        // When this signal arrives Qt has already moved sliderPosition() but not yet value(), so
        // value() would still give the old place.
        m_drag = m_seek->sliderPosition() / 1000.0;
        showControls();
        [[maybe_unused]] auto seeking = seekToDrag();
    });

    // The three calls come last because they use the finished bar: setPlayer() runs update_(),
    // which writes to every control.
    retranslate();
    setPlayer(player);
    scheduleHide();
}

VideoSurface::~VideoSurface()
{
    m_hideTimer.reset();
    QObject::disconnect(m_changed);
}

void VideoSurface::retranslate()
{
    auto *playPause = static_cast<BarButton *>(m_playPause);
    // The name follows the glyph on the button, not the player, which is why update_() calls this
    // whenever the glyph changes.
    playPause->setAccessibleName(UiCopy::t(playPause->glyph() == MaterialIcon::pause ? "videoPause" : "videoPlay"));
    m_seek->setAccessibleName(UiCopy::t("videoSeek"));
    m_fullscreenButton->setAccessibleName(UiCopy::t(m_fullscreen ? "videoExitFullscreen" : "videoFullscreen"));
    setAccessibleName(UiCopy::t("video"));
}

void VideoSurface::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void VideoSurface::setPlayer(VideoPlayer *player)
{
    // A repeated player needs no new connection. Null is let through even when none is set, so the
    // controls are still put into their empty state.
    if (player == m_player && player)
        return;
    QObject::disconnect(m_changed);
    m_player = player;
    m_view->setPlayer(player);
    if (player)
        m_changed = connect(player, &VideoPlayer::changed, this, &VideoSurface::update_);
    update_();
}

double VideoSurface::controlsOpacity() const
{
    return m_barOpacity->opacity();
}

// Brings all controls in line with the player's state. It runs on each changed signal, so it has
// to be cheap to repeat and must not restart what is already under way.
void VideoSurface::update_()
{
    const VideoPlayerState state = m_player ? m_player->state() : VideoPlayerState{};
    const qint64 duration = state.durationMs;
    // Keeps the position within the video. With an unknown duration of 0 or less the upper bound
    // becomes 0, which also keeps std::clamp's bounds in order.
    const qint64 position = std::clamp<qint64>(state.positionMs, 0, std::max<qint64>(duration, 0));

    auto *playPause = static_cast<BarButton *>(m_playPause);
    const char16_t glyph = state.playing ? MaterialIcon::pause : MaterialIcon::playArrow;
    if (playPause->glyph() != glyph) {
        playPause->setGlyph(glyph);
        retranslate();
    }
    m_elapsed->setText(formatVideoTime(position));
    m_total->setText(formatVideoTime(duration));
    // A pending drag wins over the playing position, so the handle stays where the user put it.
    // Otherwise 30 seconds of 120 give 0.25, which is 250 on the slider.
    const double value = m_drag ? *m_drag : (duration >= 1 ? double(position) / double(duration) : 0.0);
    m_seek->setEnabled(duration > 0);
    // The handle is left alone while it is held, and signals are blocked so that following the
    // playback is not reported as a user's change.
    if (!m_seek->isSliderDown()) {
        const QSignalBlocker blocker(m_seek);
        m_seek->setValue(clampedRound<int>(std::clamp(value, 0.0, 1.0) * 1000));
    }

    m_overlaySpinner->setVisible(state.buffering);
    m_overlayBadge->setVisible(!state.buffering && !state.playing);

    // The bar stays up whenever the video is not playing, whatever m_controlsVisible says.
    const double target = (m_controlsVisible || !state.playing) ? 1.0 : 0.0;
    // During a fade the value it is heading for is compared, not the opacity of the moment;
    // otherwise every state change within those 200 ms would start the fade again.
    const double end
        = m_fade->state() == QAbstractAnimation::Running ? m_fade->endValue().toDouble() : m_barOpacity->opacity();
    // qFuzzyCompare() is unfit for comparing with zero, hence the 1 added on both sides.
    if (!qFuzzyCompare(end + 1, target + 1)) {
        m_fade->stop();
        // Starting from the present opacity lets a fade turn round halfway without a jump.
        m_fade->setStartValue(m_barOpacity->opacity());
        m_fade->setEndValue(target);
        m_fade->start();
    }
    // A transparent bar takes no clicks: the surface gets them and shows it.
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents, target == 0.0);
}

void VideoSurface::showControls()
{
    m_controlsVisible = true;
    update_();
    scheduleHide();
}

void VideoSurface::scheduleHide()
{
    QPointer<VideoSurface> self(this);
    // The new timer takes the place of the earlier one, so each call begins the wait afresh and
    // the bar stays while the pointer keeps moving.
    m_hideTimer = VideoEnvironment::current().clock->start(hideDelay, [self] {
        // Checked when the time is up, not when the timer starts: if the video is paused by then,
        // the bar is left in place.
        if (!self || !self->m_player || !self->m_player->state().playing)
            return;
        self->m_controlsVisible = false;
        self->update_();
    });
}

QCoro::Task<void> VideoSurface::toggle()
{
    QPointer<VideoSurface> self(this);
    // A guarded copy, because the surface may be given another player, or the player deleted,
    // during the waits below.
    QPointer<VideoPlayer> player = m_player;
    if (!player)
        co_return;
    try {
        if (player->state().playing) {
            co_await player->pause();
            if (!self)
                co_return;
            m_controlsVisible = true;
            m_hideTimer.reset(); // the bar stays while paused
            update_();
            co_return;
        }
        const qint64 duration = player->state().durationMs;
        // A position of 120000 in a video of 120000 ms counts as finished and goes back to 0
        // first. An unknown duration of 0 never does.
        if (duration > 0 && player->state().positionMs >= duration) {
            co_await player->seekTo(0); // a finished video starts again
            if (!self || !player)
                co_return;
        }
        co_await player->play();
        if (!self)
            co_return;
        // Starts the countdown only once playback has begun, since the timer leaves the bar alone
        // for a video that is not playing.
        scheduleHide();
    } catch (...) {
        // Failures of the controls are not shown.
    }
}

QCoro::Task<void> VideoSurface::seekToDrag()
{
    QPointer<VideoSurface> self(this);
    QPointer<VideoPlayer> player = m_player;
    // Releasing the handle without having moved it leaves no drag, and so causes no seek.
    if (!player || !m_drag)
        co_return;
    // The fraction is turned into time with the duration at this moment: 0.25 of 120000 ms gives
    // 30000.
    const qint64 target = clampedRound<qint64>(*m_drag * double(player->state().durationMs));
    try {
        co_await player->seekTo(target);
    } catch (...) {
        // Failures of the controls are not shown.
    }
    if (!self)
        co_return;
    // Cleared only after the seek has ended, well or badly; clearing it earlier would let the
    // handle jump back to the old position in between.
    m_drag.reset();
    update_();
}

// A left click on a hidden bar only brings it up; a click while the controls are visible plays or
// pauses. Other buttons go to the base class.
void VideoSurface::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (m_controlsVisible) {
        [[maybe_unused]] auto toggling = toggle();
    } else {
        showControls();
    }
}

void VideoSurface::mouseMoveEvent(QMouseEvent *event)
{
    showControls();
    QWidget::mouseMoveEvent(event);
}

void VideoSurface::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void VideoSurface::layoutChildren()
{
    m_view->setGeometry(rect());
    m_overlaySpinner->move((width() - m_overlaySpinner->width()) / 2, (height() - m_overlaySpinner->height()) / 2);
    m_overlayBadge->move((width() - m_overlayBadge->width()) / 2, (height() - m_overlayBadge->height()) / 2);
    const int barHeight = 44;
    m_bar->setGeometry(0, height() - barHeight, width(), barHeight);
    // The bar overlaps the view, which fills the whole surface, and must lie above it to be seen
    // and clicked.
    m_bar->raise();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The constructor declares this widget opaque, so the whole area has to be painted here.
    painter.fillRect(rect(), Qt::black);
}
