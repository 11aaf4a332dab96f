#pragma once

// What the features' screen tests wait for instead of a span of time: no
// request under way, a control laid out and scrolled into sight, an animated
// scroll at rest, and each toast's text as it showed.

#include "api/http_client.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <algorithm>
#include <functional>

// Whether no client of the process has a request under way: every answer has
// reached the code that awaited it.
inline bool nothingInFlight()
{
    return HttpClient::requestsInFlightEverywhere() == 0;
}

// Runs what the event loop holds already (answers read, zero timers, layout
// passes) a few rounds deep, as a rebuilt row lays itself out on the pass
// after the one that built it. Rounds, not a span of time: a loaded machine
// may spend any span on one round.
inline void settleQueued()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Lets the answers and layout passes queued so far run, then scrolls every
// scroll area around target until target shows: an answer arriving meanwhile
// may grow a list above it, and a click must land where it stands now. Two
// rounds, as scrolling an outer area may lay an inner one out anew.
inline void bringIntoView(QWidget *target, int xMargin = 8, int yMargin = 40)
{
    const QPointer<QWidget> guard(target);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (int round = 0; round < 2 && guard; ++round) {
        for (QWidget *up = target->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                scroll->ensureWidgetVisible(target, xMargin, yMargin);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Brings target into view and clicks its centre through window; false when
// it is hidden or stays outside the window.
inline bool clickInView(QWidget *window, QWidget *target, int xMargin = 8, int yMargin = 40)
{
    const QPointer<QWidget> guard(target);
    bringIntoView(target, xMargin, yMargin);
    if (!guard || !target->isVisible())
        return false;
    const QPoint centre = centreOf(window, target);
    if (!window->rect().adjusted(4, 4, -4, -4).contains(centre))
        return false;
    clickOn(window, centre);
    return true;
}

// Waits until the widget keyed key shows and takes input, then clicks it in
// view; false when it never does or stays outside the window.
inline bool pressWhenReady(QWidget *window, const QString &key)
{
    QWidget *widget = nullptr;
    if (!waitUntil(
            [&] { return (widget = window->findChild<QWidget *>(key)) && widget->isVisible() && widget->isEnabled(); }))
        return false;
    return clickInView(window, widget);
}

// Whether the animations owner holds directly (an animated scroll, a fade)
// have all stopped, once the zero timers that start them have run.
inline bool animationsAtRest(const QObject *owner)
{
    QCoreApplication::processEvents();
    const auto animations = owner->findChildren<QAbstractAnimation *>(Qt::FindDirectChildrenOnly);
    return std::all_of(animations.cbegin(), animations.cend(),
        [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Stopped; });
}

// The widget set on a row of list, with the row scrolled to the middle of the
// view: once the animated scroll of owner (the page) has ended, or it would
// carry the list elsewhere, and once the list has laid the row out in sight.
// index() names the row anew at each look, as a reload may reset the model
// and lay the rows out again elsewhere.
inline QWidget *rowWidgetInView(
    const QObject *owner, QAbstractItemView *list, const std::function<QModelIndex()> &index)
{
    if (!waitUntil([&] { return animationsAtRest(owner); }) || !index().isValid())
        return nullptr;
    list->scrollTo(index(), QAbstractItemView::PositionAtCenter);
    QWidget *box = nullptr;
    waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QModelIndex row = index();
        if (!row.isValid())
            return false;
        if (!list->viewport()->rect().contains(list->visualRect(row).center())) {
            list->scrollTo(row, QAbstractItemView::PositionAtCenter);
            return false;
        }
        box = list->indexWidget(row);
        return box && box->isVisible();
    });
    return box;
}

// The text of every toast of a window's overlay layer, noted as it shows: a
// toast leaves after a few seconds, which a loaded machine may spend on the
// work that follows it before the test reads it.
class ToastLog : public QObject
{
public:
    explicit ToastLog(OverlayHost *host)
        : m_host(host)
    {
        qApp->installEventFilter(this);
    }
    ~ToastLog() override { qApp->removeEventFilter(this); }

    const QStringList &texts() const { return m_texts; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }
    bool contains(const QString &text) const { return m_texts.contains(text); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_host && watched == m_host->currentToast()) {
            const auto *text = m_host->currentToast()->findChild<QLabel *>(QStringLiteral("toast-text"));
            m_texts.append(text ? text->text() : QString());
        }
        return false;
    }

private:
    QPointer<OverlayHost> m_host;
    QStringList m_texts;
};
