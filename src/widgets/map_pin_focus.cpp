/*
 * Moves a keyboard focus over pins that are painted instead of being widgets, and presents the
 * same pins to screen readers. PinKeyboard stores just the key of the focused pin and looks it up
 * in the list it is handed, so the focus survives pins moving or changing order. The accessible
 * classes likewise ask the PinFocusHost for its pins on each question and match them by key. Child
 * numbers and the announced focus are both indices into focusablePins(), so they agree only while
 * that list keeps its order between calls.
 */
#include "widgets/map_pin_focus.h"

#include "theme/brand_colours.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

// Rows are fixed bands of the centre's y, not distances between pins: centres at y 25 and 47 share
// band 1 and go left to right, while one at 23 is in band 0 and comes before both. Comparing band
// numbers gives the sort a consistent order; a test for being less than 24 px apart would not,
// since closeness does not carry over from one pair to the next. Pins equal in row and x keep
// their incoming order.
void sortPinsForReading(QList<FocusablePin> &pins)
{
    constexpr double row = 24;
    std::stable_sort(pins.begin(), pins.end(), [](const FocusablePin &a, const FocusablePin &b) {
        const double rowA = std::floor(a.rect.center().y() / row);
        const double rowB = std::floor(b.rect.center().y() / row);
        if (rowA != rowB)
            return rowA < rowB;
        return a.rect.center().x() < b.rect.center().x();
    });
}

// A focused key whose pin is not in the list gives nullopt, just as no focus does, but m_focused
// keeps the key, so the pin is found again if it comes back.
std::optional<int> PinKeyboard::focusedIndex(const QList<FocusablePin> &pins) const
{
    if (!m_focused)
        return std::nullopt;
    for (int i = 0; i < pins.size(); ++i) {
        if (pins[i].key == *m_focused)
            return i;
    }
    return std::nullopt;
}

bool PinKeyboard::step(const QList<FocusablePin> &pins, bool forward)
{
    if (pins.isEmpty())
        return false;
    const std::optional<int> at = focusedIndex(pins);
    int next = 0;
    if (!at)
        next = forward ? 0 : int(pins.size()) - 1;
    else
        next = *at + (forward ? 1 : -1);
    // At either end the focus stays where it is: with 3 pins, a step forward from index 2 gives 3
    // and answers false.
    if (next < 0 || next >= pins.size())
        return false;
    m_focused = pins[next].key;
    return true;
}

void PinKeyboard::enter(const QList<FocusablePin> &pins, bool backwards)
{
    if (focusedIndex(pins) || pins.isEmpty())
        return;
    m_focused = backwards ? pins.last().key : pins.first().key;
}

bool PinKeyboard::handleKey(QKeyEvent *event, PinFocusHost &host, const std::function<void()> &escape)
{
    // Keypad arrows carry KeypadModifier, so it has to pass; with Ctrl, Alt or Meta held the key
    // is left to the caller.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up: {
        const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
        // An arrow counts as handled even when step finds no further pin, so at the end of the
        // list the focus just stays.
        step(host.focusablePins(), forward);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        const QList<FocusablePin> pins = host.focusablePins();
        if (const std::optional<int> at = focusedIndex(pins)) {
            // A copy: picking lays the pins out anew.
            const QString key = pins[*at].key;
            host.activatePin(key);
        }
        return true;
    }
    case Qt::Key_Escape:
        // Cleared before the callback runs, so escape already finds focused() empty.
        m_focused.reset();
        if (escape)
            escape();
        return true;
    default:
        return false;
    }
}

void paintPinFocusRing(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Both pens follow this one ellipse, 4 px outside rect. The navy 2.5 covers the middle of the
    // white 5, leaving 1.25 px of white on either side, and the whole ring reaches 4 + 2.5 = 6.5
    // px beyond rect; a repaint of less would cut it.
    const QRectF ring = rect.adjusted(-4, -4, 4, 4);
    painter.setPen(QPen(QColor(Qt::white), 5));
    painter.drawEllipse(ring);
    painter.setPen(QPen(kNavy, 2.5));
    painter.drawEllipse(ring);
    painter.restore();
}

namespace {

// One pin of a map widget, for a screen reader. It reads the widget's pins
// afresh on every question: the pins move with every frame of the map.
class PinAccessible : public QAccessibleInterface
{
public:
    PinAccessible(QWidget *widget, PinFocusHost *host, QString key)
        : m_widget(widget)
        , m_host(host)
        , m_key(std::move(key))
    { }

    // A pin that leaves the map makes its interface invalid without deleting it; it is valid again
    // once the key is back in the list.
    bool isValid() const override { return m_widget && pin(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_widget ? QAccessible::queryAccessibleInterface(m_widget) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const std::optional<FocusablePin> shown = pin();
        if (!shown)
            return {};
        return t == QAccessible::Name ? shown->name : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        const std::optional<FocusablePin> shown = pin();
        if (!shown || !m_widget)
            return {};
        const QRect local = shown->rect.toAlignedRect();
        return QRect(m_widget->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        // The host can hold a focused key while the widget itself lacks the keyboard focus, so
        // both are asked.
        state.focused = m_widget && m_widget->hasFocus() && m_host->focusedPinKey() == m_key;
        state.invisible = !pin();
        return state;
    }
    const QString &key() const { return m_key; }

private:
    std::optional<FocusablePin> pin() const
    {
        if (!m_widget)
            return std::nullopt;
        for (const FocusablePin &p : m_host->focusablePins()) {
            if (p.key == m_key)
                return p;
        }
        return std::nullopt;
    }

    QPointer<QWidget> m_widget;
    // The same object as m_widget, reached through its other base class: a null m_widget means
    // this pointer is dead too, so check that one first.
    PinFocusHost *m_host;
    QString m_key;
};

// The map widget: its pins are its children.
class PinMapAccessible : public QAccessibleWidget
{
public:
    PinMapAccessible(QWidget *widget, PinFocusHost *host)
        : QAccessibleWidget(widget, QAccessible::Graphic)
        , m_host(host)
    { }
    // The pin interfaces have no QObject whose end would remove them from Qt's registry, so they
    // are deleted here by their ids.
    ~PinMapAccessible() override
    {
        for (QAccessibleInterface *pin : std::as_const(m_pins))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(pin));
    }

    int childCount() const override { return int(m_host->focusablePins().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<FocusablePin> pins = m_host->focusablePins();
        if (index < 0 || index >= pins.size())
            return nullptr;
        return pinInterface(pins[index].key);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *pin = dynamic_cast<const PinAccessible *>(child);
        if (!pin)
            return -1;
        const QList<FocusablePin> pins = m_host->focusablePins();
        for (int i = 0; i < pins.size(); ++i) {
            if (pins[i].key == pin->key())
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const QList<FocusablePin> pins = m_host->focusablePins();
        // Searched from the back, so where rectangles overlap the pin later in reading order
        // answers.
        for (auto it = pins.crbegin(); it != pins.crend(); ++it) {
            if (it->rect.contains(local))
                return pinInterface(it->key);
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        if (!widget()->hasFocus())
            return nullptr;
        const std::optional<QString> key = m_host->focusedPinKey();
        return key ? pinInterface(*key) : nullptr;
    }

private:
    // One interface per pin key, registered once and kept while the map lives.
    QAccessibleInterface *pinInterface(const QString &key) const
    {
        // Reusing the interface gives a pin the same accessible id each time a screen reader asks.
        // Entries of pins that left the map stay until the destructor.
        if (QAccessibleInterface *known = m_pins.value(key))
            return known;
        auto *pin = new PinAccessible(widget(), m_host, key);
        QAccessible::registerAccessibleInterface(pin);
        m_pins.insert(key, pin);
        return pin;
    }

    PinFocusHost *m_host;
    mutable QHash<QString, QAccessibleInterface *> m_pins;
};

QAccessibleInterface *pinMapAccessibleFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // A cross-cast from QObject to the host interface, which works for a widget class that
    // inherits both; for other widgets the null result leaves Qt to build its usual interface.
    auto *host = dynamic_cast<PinFocusHost *>(object);
    return host ? new PinMapAccessible(static_cast<QWidget *>(object), host) : nullptr;
}

} // namespace

void announcePinFocus(QWidget *widget, const PinFocusHost &host)
{
    widget->update();
    if (!QAccessible::isActive() || !widget->hasFocus())
        return;
    QList<FocusablePin> pins = host.focusablePins();
    const std::optional<QString> key = host.focusedPinKey();
    for (int i = 0; key && i < pins.size(); ++i) {
        if (pins[i].key == *key) {
            QAccessibleEvent focus(widget, QAccessible::Focus);
            // The event names the pin by its index, which Qt resolves through
            // PinMapAccessible::child, so i must count the same list as that method does.
            focus.setChild(i);
            QAccessible::updateAccessibility(&focus);
            return;
        }
    }
}

void installPinMapAccessible()
{
    // The static initialiser runs once per process, so later calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(pinMapAccessibleFactory);
        return true;
    }();
    (void)installed;
}
