#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OverlayEntry;
class ToastView;
class QTimer;
class QWidget;

// Where an overlay's content sits over the window.
enum class OverlayPlacement {
    Page, // fills the window; pages that should not cover everything frame themselves
    Dialog, // centred, at its preferred size, 280 to maxWidth wide
    Sheet, // along the bottom edge, centred, at most maxWidth wide, at its preferred height
    // Under the anchor widget, as wide as it, following it; the anchor stays
    // clickable through the layer and its focus counts as the overlay's.
    Anchored,
};

struct OverlayOptions
{
    OverlayPlacement placement = OverlayPlacement::Dialog;
    // Painted over everything below the overlay.
    QColor scrim = QColor(0, 0, 0, 138);
    // Escape and the back action close it without a result.
    bool dismissible = true;
    // A click on the scrim closes it without a result.
    bool barrierDismissible = true;
    // Dialog: the widest it may be (0: 560). Sheet: the widest it may be (0: the window's width).
    int maxWidth = 0;
    // Stays above overlays opened later (the forced-update barrier, the exit confirmation).
    bool topmost = false;
    // Anchored: the widget the content hangs under, and the gap between them.
    QPointer<QWidget> anchor;
    int anchorGap = 8;

    static OverlayOptions dialog() { return {}; }
    static OverlayOptions sheet(int maxWidth = 0)
    {
        return {.placement = OverlayPlacement::Sheet, .scrim = QColor(0, 0, 0, 115), .maxWidth = maxWidth};
    }
    static OverlayOptions page() { return {.placement = OverlayPlacement::Page, .scrim = Qt::transparent}; }
    static OverlayOptions anchored(QWidget *anchor, int gap = 8)
    {
        return {.placement = OverlayPlacement::Anchored, .scrim = Qt::transparent, .anchor = anchor, .anchorGap = gap};
    }
};

// A short message along the bottom of the window. Toasts queue: one shows at a time.
struct Toast
{
    QString text;
    QString key; // objectName of the toast
    QString actionLabel;
    QString actionKey; // objectName of the action button
    std::function<void()> onAction;
    // Zero: it stays until its action or close button is pressed, or the next toast arrives.
    std::chrono::milliseconds duration{4000};
};

// The one overlay layer of a top-level window: pages, sheets, dialogs and
// toasts open over the window's content as child widgets, each over a scrim.
//
// The result of an overlay goes to the coroutine that opened it:
//
//     auto *dialog = new ConfirmDialog(...);
//     const std::optional<bool> ok = co_await host->push<bool>(dialog, OverlayOptions::dialog());
//     if (!self) co_return; // the screen may be gone
//
// and content closes itself with OverlayHost::close(this, value). The content
// is deleted after it closes; values leave through the result only.
//
// While any overlay is open the content below takes no input: the scrim takes
// the mouse, the keyboard focus moves into the top overlay, Tab stays inside
// it, and focus that strays below is sent back. Escape and the back action
// (mouse Back button, Back key) close the top overlay when it is dismissible
// and are swallowed when it is not; with no overlay open the back action is
// announced as backAtRoot(). Window-wide shortcuts of the content still fire,
// so the content's own shortcuts use Qt::WidgetWithChildrenShortcut.
class OverlayHost : public QObject
{
    Q_OBJECT
public:
    explicit OverlayHost(QWidget *window);
    ~OverlayHost() override;

    // The layer of the widget's top-level window, or nullptr.
    static OverlayHost *of(const QWidget *widget);

    // Opens content (the host takes it over) and completes with the value it
    // was closed with; an invalid value when it was dismissed or the window
    // went away. The coroutine resumes from the event loop, never inside the
    // click that closed the overlay.
    QCoro::Task<QVariant> open(QWidget *content, OverlayOptions options = {});
    // open() with a typed result: nothing unless the value has exactly type T.
    template <typename T> QCoro::Task<std::optional<T>> push(QWidget *content, OverlayOptions options = {});
    // Opens content without anyone awaiting its result.
    void show(QWidget *content, OverlayOptions options = {});

    // Closes the overlay that holds widget with result. False when the widget
    // sits in no overlay (nothing is closed).
    static bool close(const QWidget *widget, QVariant result = {});
    static bool isInOverlay(const QWidget *widget);
    // Whether the widget sits in an overlay that is still open. A closed
    // overlay's content lives on until it is deleted later, and work that
    // ends meanwhile asks this, not whether the content still exists.
    static bool isOpen(const QWidget *widget);

    // The back action: closes the top overlay when it is dismissible, is
    // swallowed by one that is not, and emits backAtRoot() when none is open.
    void back();

    int count() const { return int(m_entries.size()); }
    // The content of the top overlay, or nullptr.
    QWidget *topContent() const;

    void showToast(Toast toast);
    // Takes the toast on screen away at once; the next queued one shows.
    void hideToast();
    // The toast on screen, or nullptr.
    QWidget *currentToast() const;

signals:
    // A back action with no overlay open; the root screen decides.
    void backAtRoot();
    // An overlay closed (its content is deleted later); content that lives
    // on without an awaiter (an anchored palette) learns of it here.
    void overlayClosed(QWidget *content);
    // A toast showed or went (currentToast() says which): what a screen
    // keeps along the window's bottom edge makes room for it.
    void toastChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class OverlayEntry;

    struct Completion
    {
        bool done = false;
        QVariant result;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter
    {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { completion->waiter = handle; }
        QVariant await_resume() const { return completion->result; }
    };
    static void complete(const std::shared_ptr<Completion> &completion, QVariant result);

    OverlayEntry *attach(QWidget *content, OverlayOptions options);
    void finish(OverlayEntry *entry, QVariant result);
    void forget(OverlayEntry *entry);
    void restack();
    void focusInto(OverlayEntry *entry);
    void onFocusChanged(QWidget *old, QWidget *now);

    void showNextToast();
    void endToast();
    void placeToast();

    QPointer<QWidget> m_window;
    std::vector<OverlayEntry *> m_entries; // bottom to top
    std::deque<Toast> m_toastQueue;
    QPointer<ToastView> m_toast;
    bool m_toastStays = false;
    QTimer *m_toastTimer = nullptr;
};

template <typename T> QCoro::Task<std::optional<T>> OverlayHost::push(QWidget *content, OverlayOptions options)
{
    const QVariant value = co_await open(content, std::move(options));
    if (value.metaType() != QMetaType::fromType<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}
