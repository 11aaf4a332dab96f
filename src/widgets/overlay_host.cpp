#include "widgets/overlay_host.h"

#include "l10n/ui_copy.h"
#include "theme/app_theme.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace {

// The blur of the ground under sheets and dialogs, that of ordinary glass.
constexpr qreal kGroundBlurSigma = 12;

bool takesTabFocus(const QWidget *widget)
{
    return widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The next widget of root's subtree in the window's focus chain that takes Tab focus.
QWidget *nextFocusable(QWidget *root, QWidget *from, bool forward)
{
    QWidget *widget = from;
    // The chain is a ring over the whole window; one lap is enough.
    for (;;) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == from)
            return nullptr;
        if (root->isAncestorOf(widget) && takesTabFocus(widget))
            return widget;
    }
}

} // namespace

// One open overlay: a scrim over the whole window with the content placed on it.
class OverlayEntry : public QWidget
{
public:
    OverlayEntry(OverlayHost *host, QWidget *window, QWidget *content, OverlayOptions options)
        : QWidget(window)
        , m_host(host)
        , m_content(content)
        , m_options(std::move(options))
        , m_completion(std::make_shared<OverlayHost::Completion>())
    {
        setObjectName(QStringLiteral("overlay-layer"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        content->setParent(this);
        content->installEventFilter(this);
        m_contentGone = connect(content, &QObject::destroyed, this, [this] {
            // Content deleted by its owner: the overlay ends without a result.
            if (m_host)
                m_host->finish(this, {});
        });
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->setDuration(150);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_scrimOpacity = value.toReal();
            update();
        });
        // Anchored content follows its anchor wherever the anchor or one of
        // its ancestors moves or changes size.
        for (QWidget *w = m_options.anchor; w && w != window; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_watched.append(w);
        }
    }

    ~OverlayEntry() override
    {
        disconnect(m_contentGone);
        if (m_content)
            m_content->removeEventFilter(this);
        for (const QPointer<QWidget> &w : std::as_const(m_watched)) {
            if (w)
                w->removeEventFilter(this);
        }
        // The window went away with the overlay still open.
        OverlayHost::complete(m_completion, {});
        if (m_host)
            m_host->forget(this);
    }

    const OverlayOptions &options() const { return m_options; }
    QWidget *content() const { return m_content; }
    const std::shared_ptr<OverlayHost::Completion> &completion() const { return m_completion; }
    void detachHost() { m_host = nullptr; }
    QPointer<QWidget> previousFocus;
    QPointer<QWidget> lastFocus;

    void start()
    {
        setGeometry(parentWidget()->rect());
        placeContent();
        m_content->show();
        show();
        m_fade->start();
    }

    void placeContent()
    {
        if (!m_content)
            return;
        const QRect place = contentRect();
        m_content->setGeometry(place);
        if (m_options.placement == OverlayPlacement::Anchored) {
            // Hidden while the anchor is not laid out; the anchor itself stays
            // reachable by the mouse through the layer.
            m_content->setVisible(!place.isEmpty());
            const QRect anchor = anchorRect();
            if (anchor.isEmpty())
                clearMask();
            else
                setMask(QRegion(rect()).subtracted(QRegion(anchor)));
        }
    }

    // The anchor, where it lies on the layer; empty while it is hidden.
    QRect anchorRect() const
    {
        QWidget *anchor = m_options.anchor;
        if (!anchor || !anchor->isVisible() || anchor->size().isEmpty() || !parentWidget())
            return {};
        return {anchor->mapTo(parentWidget(), QPoint(0, 0)), anchor->size()};
    }

    // Whether widget belongs to this overlay: inside it, or its anchor.
    bool owns(const QWidget *widget) const
    {
        if (!widget)
            return false;
        if (widget == this || isAncestorOf(widget))
            return true;
        const QWidget *anchor = m_options.anchor;
        return anchor && (widget == anchor || anchor->isAncestorOf(widget));
    }
    QWidget *anchor() const { return m_options.anchor; }

    bool isTop() const { return m_host && !m_host->m_entries.empty() && m_host->m_entries.back() == this; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_content && event->type() == QEvent::LayoutRequest)
            placeContent();
        if (watched != m_content) {
            const QEvent::Type type = event->type();
            if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
                placeContent();
        }
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent *) override { placeContent(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_options.placement != OverlayPlacement::Page && m_content && m_content->isVisible())
            paintGround(painter, m_content->geometry());
        if (m_options.scrim.alpha() == 0)
            return;
        QColor scrim = m_options.scrim;
        scrim.setAlphaF(scrim.alphaF() * m_scrimOpacity);
        painter.fillRect(rect(), scrim);
    }

    // Sheets, dialogs and palettes are glass, and glass here blurs only the
    // backdrop, not the screens lying on it: a translucent body would let the
    // text below read through it. So every one of them lies on the window's
    // blurred backdrop (the theme's ground while there is none), and only
    // the backdrop can show at its rounded edge.
    void paintGround(QPainter &painter, const QRect &area)
    {
        const ThemeController *theme = ThemeScope::maybeOf(this);
        const Brightness brightness = theme ? theme->brightness() : Brightness::Light;
        // Rounded a little less than the bodies usually are, so their corners
        // cover the ground's.
        // A sheet's bottom edge, on the window's, is square.
        const bool sheet = m_options.placement == OverlayPlacement::Sheet;
        const qreal radius = sheet ? 24 : 12;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(area).adjusted(0, 0, 0, sheet ? radius : 0), radius, radius);
        shape = shape.intersected([&] {
            QPainterPath bounds;
            bounds.addRect(area);
            return bounds;
        }());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, AppTheme::forBrightness(brightness).scaffoldBackground);
        if (AtmosphereBackdrop *backdrop = windowBackdrop())
            backdrop->paintBlurredBehind(painter, this, shape, kGroundBlurSigma);
    }

    // A backdrop of a screen below this overlay; they all show the same picture.
    AtmosphereBackdrop *windowBackdrop() const
    {
        if (!parentWidget())
            return nullptr;
        for (AtmosphereBackdrop *backdrop : parentWidget()->findChildren<AtmosphereBackdrop *>()) {
            if (backdrop->isVisible() && !isAncestorOf(backdrop) && backdrop->size() == parentWidget()->size())
                return backdrop;
        }
        return nullptr;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isTop()) {
            if (m_options.dismissible)
                m_host->finish(this, {});
            return; // swallowed either way
        }
        // Keys the overlay's controls leave alone end here, not in the window.
        event->accept();
    }

    // Clicks that reach the scrim (or bubble up from inert parts of the content)
    // never fall through to the window below.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressOnScrim = event->button() == Qt::LeftButton && !contentRect().contains(event->position().toPoint());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool onScrim = !contentRect().contains(event->position().toPoint());
        if (m_pressOnScrim && onScrim && event->button() == Qt::LeftButton && m_options.barrierDismissible && isTop())
            m_host->finish(this, {});
        m_pressOnScrim = false;
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

    // Tab and Shift+Tab go round the overlay's own controls.
    bool focusNextPrevChild(bool next) override
    {
        if (!isVisible()) // closing: let focus leave
            return QWidget::focusNextPrevChild(next);
        QWidget *current = QApplication::focusWidget();
        if (!current || !isAncestorOf(current))
            current = this;
        if (QWidget *target = nextFocusable(this, current, next))
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QRect contentRect() const
    {
        if (!m_content)
            return {};
        const QSize area = size();
        const QSize hint = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
        const auto heightFor = [&](int width) {
            const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : hint.height();
            return std::clamp(h < 0 ? hint.height() : h, m_content->minimumHeight(), m_content->maximumHeight());
        };
        switch (m_options.placement) {
        case OverlayPlacement::Page:
            return rect();
        case OverlayPlacement::Dialog: {
            // Inset like a dialog: 40 at the sides and 24 above and below.
            const int availableWidth = std::max(0, area.width() - 80);
            const int availableHeight = std::max(0, area.height() - 48);
            const int limit = std::min(m_options.maxWidth > 0 ? m_options.maxWidth : 560, availableWidth);
            int width = std::clamp(hint.width(), std::min(280, limit), std::max(limit, 0));
            width = std::clamp(width, std::min(m_content->minimumWidth(), area.width()), m_content->maximumWidth());
            const int height = std::min(heightFor(width), availableHeight);
            return {(area.width() - width) / 2, (area.height() - height) / 2, width, height};
        }
        case OverlayPlacement::Sheet: {
            int width = m_options.maxWidth > 0 ? std::min(m_options.maxWidth, area.width()) : area.width();
            width = std::min(width, m_content->maximumWidth());
            const int height = std::min(heightFor(width), area.height());
            return {(area.width() - width) / 2, area.height() - height, width, height};
        }
        case OverlayPlacement::Anchored: {
            const QRect anchor = anchorRect();
            if (anchor.isEmpty())
                return {};
            const int top = anchor.bottom() + 1 + m_options.anchorGap;
            const int width = std::clamp(anchor.width(), m_content->minimumWidth(), m_content->maximumWidth());
            const int height = std::clamp(heightFor(width), 0, std::max(0, area.height() - top));
            return {anchor.left(), top, width, height};
        }
        }
        return rect();
    }

    QPointer<OverlayHost> m_host;
    QPointer<QWidget> m_content;
    OverlayOptions m_options;
    std::shared_ptr<OverlayHost::Completion> m_completion;
    QMetaObject::Connection m_contentGone;
    QList<QPointer<QWidget>> m_watched;
    QVariantAnimation *m_fade = nullptr;
    qreal m_scrimOpacity = 0.0;
    bool m_pressOnScrim = false;
};

// The toast on screen: its text, its action and, when it stays, a close button.
// Nothing in it takes the keyboard focus, so it never pulls focus out of a dialog.
class ToastView : public QWidget
{
public:
    ToastView(const Toast &toast, QWidget *window, std::function<void()> onAction, std::function<void()> onClose)
        : QWidget(window)
    {
        setObjectName(toast.key.isEmpty() ? QStringLiteral("toast") : toast.key);
        setAttribute(Qt::WA_NoSystemBackground);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, 8, 6);
        row->setSpacing(8);
        auto *text = new QLabel(toast.text, this);
        text->setObjectName(QStringLiteral("toast-text"));
        text->setWordWrap(true);
        text->setMinimumHeight(36);
        QFont font = text->font();
        font.setPixelSize(14);
        text->setFont(font);
        QPalette textPalette = text->palette();
        textPalette.setColor(QPalette::WindowText, QColor(0xF4, 0xF6, 0xF8));
        text->setPalette(textPalette);
        row->addWidget(text, 1);
        const auto flatButton = [this](const QString &label, const QColor &color) {
            auto *button = new QPushButton(label, this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(
                QStringLiteral("QPushButton { border: none; background: transparent; padding: 6px 10px;"
                               " font-weight: 600; color: %1; }"
                               "QPushButton:hover { background: rgba(255,255,255,0.08); border-radius: 6px; }")
                    .arg(color.name()));
            return button;
        };
        if (!toast.actionLabel.isEmpty()) {
            auto *action = flatButton(toast.actionLabel, QColor(0x5E, 0xEA, 0xD4));
            action->setObjectName(toast.actionKey.isEmpty() ? QStringLiteral("toast-action") : toast.actionKey);
            action->setAccessibleName(toast.actionLabel);
            connect(action, &QPushButton::clicked, this, std::move(onAction));
            row->addWidget(action);
        }
        if (toast.duration.count() <= 0) {
            auto *close = flatButton(QStringLiteral("\u2715"), QColor(0xF4, 0xF6, 0xF8));
            close->setObjectName(QStringLiteral("toast-close"));
            close->setAccessibleName(UiCopy::t("close"));
            close->setToolTip(UiCopy::t("close"));
            connect(close, &QPushButton::clicked, this, std::move(onClose));
            row->addWidget(close);
        }
        setAccessibleName(toast.text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, QColor(0x1F, 0x2A, 0x37));
    }
};

OverlayHost::OverlayHost(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("overlay-host"));
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &OverlayHost::onFocusChanged);
    m_toastTimer = new QTimer(this);
    m_toastTimer->setSingleShot(true);
    connect(m_toastTimer, &QTimer::timeout, this, &OverlayHost::endToast);
}

OverlayHost::~OverlayHost()
{
    qApp->removeEventFilter(this);
    // The entries outlive the host only while the window tears down its
    // children; each completes its awaiting coroutine as it goes.
    for (OverlayEntry *entry : m_entries)
        entry->detachHost();
}

OverlayHost *OverlayHost::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    return widget->window()->findChild<OverlayHost *>(QString(), Qt::FindDirectChildrenOnly);
}

void OverlayHost::complete(const std::shared_ptr<Completion> &completion, QVariant result)
{
    if (completion->done)
        return;
    completion->done = true;
    completion->result = std::move(result);
    if (const std::coroutine_handle<> waiter = completion->waiter) {
        // Resume from the event loop: the click that closed the overlay is
        // still on the stack, and the awaiting screen may delete its sender.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<QVariant> OverlayHost::open(QWidget *content, OverlayOptions options)
{
    // A named awaiter: GCC 12 destroys a temporary in a co_await expression twice.
    Awaiter awaiter{attach(content, std::move(options))->completion()};
    co_return co_await awaiter;
}

void OverlayHost::show(QWidget *content, OverlayOptions options)
{
    attach(content, std::move(options));
}

OverlayEntry *OverlayHost::attach(QWidget *content, OverlayOptions options)
{
    const bool topmost = options.topmost;
    QWidget *focused = QApplication::focusWidget();
    auto *entry = new OverlayEntry(this, m_window, content, std::move(options));
    if (focused && focused->window() == m_window)
        entry->previousFocus = focused;
    // Topmost overlays stay above those opened after them.
    auto at = m_entries.end();
    if (!topmost)
        at = std::find_if(m_entries.begin(), m_entries.end(), [](OverlayEntry *e) { return e->options().topmost; });
    m_entries.insert(at, entry);
    entry->start();
    restack();
    if (entry->isTop())
        focusInto(entry);
    return entry;
}

bool OverlayHost::close(const QWidget *widget, QVariant result)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *entry = dynamic_cast<const OverlayEntry *>(w)) {
            auto *mutableEntry = const_cast<OverlayEntry *>(entry);
            if (OverlayHost *host = of(mutableEntry)) {
                host->finish(mutableEntry, std::move(result));
                return true;
            }
            return false;
        }
    }
    return false;
}

bool OverlayHost::isInOverlay(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (dynamic_cast<const OverlayEntry *>(w))
            return true;
    }
    return false;
}

bool OverlayHost::isOpen(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *entry = dynamic_cast<const OverlayEntry *>(w)) {
            const OverlayHost *host = of(entry);
            return host && std::find(host->m_entries.begin(), host->m_entries.end(), entry) != host->m_entries.end();
        }
    }
    return false;
}

void OverlayHost::finish(OverlayEntry *entry, QVariant result)
{
    const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end())
        return; // already closed
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = !focused || entry->owns(focused);
    m_entries.erase(it);
    complete(entry->completion(), std::move(result));
    entry->detachHost();
    entry->hide();
    entry->deleteLater();
    restack();
    emit overlayClosed(entry->content());
    if (!hadFocus)
        return;
    // Focus goes back where it was before the overlay opened, when that is
    // still there and not under another overlay; else into the new top overlay.
    // An anchored overlay's own anchor does not get it back: the palette that
    // opened when its field took the focus is closed, and a field left
    // focused would go on running searches no one sees.
    OverlayEntry *top = m_entries.empty() ? nullptr : m_entries.back();
    QWidget *previous = entry->previousFocus;
    if (previous && entry->owns(previous))
        previous = nullptr;
    if (previous && previous->isVisible() && (!top || top->owns(previous)))
        previous->setFocus(Qt::OtherFocusReason);
    else if (top)
        focusInto(top);
    else if (m_window)
        m_window->setFocus(Qt::OtherFocusReason);
}

void OverlayHost::forget(OverlayEntry *entry)
{
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
}

void OverlayHost::restack()
{
    for (OverlayEntry *entry : m_entries) {
        if (!entry->options().topmost)
            entry->raise();
    }
    if (m_toast)
        m_toast->raise();
    for (OverlayEntry *entry : m_entries) {
        if (entry->options().topmost)
            entry->raise();
    }
}

void OverlayHost::focusInto(OverlayEntry *entry)
{
    // An anchored overlay types into its anchor (the search field under which
    // the palette hangs), even when the anchor lies under other overlays.
    if (QWidget *anchor = entry->anchor(); anchor && anchor->isVisible()) {
        if (!entry->owns(QApplication::focusWidget()))
            anchor->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (entry->lastFocus && entry->isAncestorOf(entry->lastFocus) && takesTabFocus(entry->lastFocus)) {
        entry->lastFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *first = nextFocusable(entry, entry, true))
        first->setFocus(Qt::OtherFocusReason);
    else
        entry->setFocus(Qt::OtherFocusReason);
}

void OverlayHost::onFocusChanged(QWidget *, QWidget *now)
{
    if (!now || !m_window || now->window() != m_window || m_entries.empty())
        return;
    OverlayEntry *top = m_entries.back();
    if (top->owns(now)) {
        top->lastFocus = now;
        return;
    }
    if (m_toast && m_toast->isAncestorOf(now))
        return;
    // Focus strayed below the top overlay (a click, a timer, a screen that
    // grabbed it): send it back up.
    focusInto(top);
}

QWidget *OverlayHost::topContent() const
{
    return m_entries.empty() ? nullptr : m_entries.back()->content();
}

void OverlayHost::back()
{
    if (m_entries.empty()) {
        emit backAtRoot();
        return;
    }
    OverlayEntry *top = m_entries.back();
    if (top->options().dismissible)
        finish(top, {});
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        for (OverlayEntry *entry : m_entries)
            entry->setGeometry(m_window->rect());
        placeToast();
        return false;
    }
    // Escape with no widget focused (a sheet whose content came after it
    // opened, nothing in it focusable) lands on the window: it still closes
    // the top overlay, as it does from inside it.
    if (watched == m_window && event->type() == QEvent::KeyPress && !m_entries.empty()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            OverlayEntry *top = m_entries.back();
            if (top->options().dismissible)
                finish(top, {});
            return true;
        }
    }
    const bool backButton
        = event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton;
    const bool backKey = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Back;
    if (backButton || backKey) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && m_window && widget->window() == m_window) {
            back();
            return true;
        }
    }
    return false;
}

void OverlayHost::showToast(Toast toast)
{
    m_toastQueue.push_back(std::move(toast));
    if (!m_toast)
        showNextToast();
    else if (m_toastStays)
        endToast(); // a toast that stays gives way to the next one
}

void OverlayHost::hideToast()
{
    if (m_toast)
        endToast();
}

QWidget *OverlayHost::currentToast() const
{
    return m_toast;
}

void OverlayHost::showNextToast()
{
    if (m_toastQueue.empty() || !m_window)
        return;
    Toast toast = std::move(m_toastQueue.front());
    m_toastQueue.pop_front();
    std::function<void()> action = std::move(toast.onAction);
    auto *view = new ToastView(
        toast, m_window,
        [this, action = std::move(action)] {
            endToast();
            if (action)
                action();
        },
        [this] { endToast(); });
    m_toast = view;
    m_toastStays = toast.duration.count() <= 0;
    placeToast();
    view->show();
    restack();
    if (!m_toastStays)
        m_toastTimer->start(toast.duration);
    emit toastChanged();
}

void OverlayHost::endToast()
{
    m_toastTimer->stop();
    if (m_toast) {
        m_toast->hide();
        m_toast->deleteLater();
        m_toast = nullptr;
    }
    showNextToast();
    if (!m_toast)
        emit toastChanged();
}

void OverlayHost::placeToast()
{
    if (!m_toast || !m_window)
        return;
    const QSize area = m_window->size();
    const int width = std::min({std::max(m_toast->sizeHint().width(), 280), 560, std::max(0, area.width() - 32)});
    const int height = m_toast->hasHeightForWidth() ? m_toast->heightForWidth(width) : m_toast->sizeHint().height();
    m_toast->setGeometry((area.width() - width) / 2, area.height() - height - 16, width, height);
}
