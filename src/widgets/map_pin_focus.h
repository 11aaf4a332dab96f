#pragma once

// Painted pins reached without a mouse: a map widget that draws its pins
// itself (the software globe, the flat map) takes the keyboard focus, walks
// its visible pins in reading order with the arrow keys and Tab, picks the
// focused one with Return or Space and lets the selection go with Escape; a
// ring marks the focused pin. For a screen reader the widget's accessible
// interface has one child per visible pin, with its spoken name and its
// rectangle.

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QPainter;
class QWidget;

// One pin as the keyboard and the screen reader meet it.
struct FocusablePin
{
    QString key; // stable while the pin shows
    QString name; // what a screen reader says
    QRectF rect; // in the widget's coordinates
};

// What a map widget offers its keyboard walk and accessible interface.
class PinFocusHost
{
public:
    virtual ~PinFocusHost() = default;
    // The pins that show now, in reading order (top to bottom, then left to right).
    virtual QList<FocusablePin> focusablePins() const = 0;
    // The pin whose ring shows, if any.
    virtual std::optional<QString> focusedPinKey() const = 0;
    virtual void activatePin(const QString &key) = 0;
};

// Pins sorted into reading order: rows of 24 px from the top, left to right
// within a row.
void sortPinsForReading(QList<FocusablePin> &pins);

// The keyboard walk over a widget's pins. The widget hands its key presses
// and Tab moves here and repaints when the focus moved.
class PinKeyboard
{
public:
    const std::optional<QString> &focused() const { return m_focused; }
    // The focused pin among pins, if it still shows.
    std::optional<int> focusedIndex(const QList<FocusablePin> &pins) const;
    // One pin on (forward) or back; false at the end of the list (Tab then
    // leaves the widget) or without pins.
    bool step(const QList<FocusablePin> &pins, bool forward);
    // The focus comes in: the first pin (backwards: the last) unless one is
    // focused and still shows.
    void enter(const QList<FocusablePin> &pins, bool backwards);
    void clear() { m_focused.reset(); }
    // Arrows step, Return, Enter and Space activate, Escape clears; answers
    // whether the key was the walk's. escape runs after Escape.
    bool handleKey(QKeyEvent *event, PinFocusHost &host, const std::function<void()> &escape);

private:
    std::optional<QString> m_focused;
};

// The ring around a focused pin: a white band under a navy one, seen on the
// sea, on land and on either theme's map alike.
void paintPinFocusRing(QPainter &painter, const QRectF &rect);

// Tells a screen reader which pin has the focus now.
void announcePinFocus(QWidget *widget, const PinFocusHost &host);

// Makes the accessible interfaces of PinFocusHost widgets the ones with a
// child per pin; called once by every such widget.
void installPinMapAccessible();
