// The anchor of bench/app_start_bench.cpp: a bare Qt Widgets window of the
// app window's size, linked against Qt Widgets alone. It prints "framed" once
// its first frame is on the screen, and quits.

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

void framed()
{
    std::fputs("framed\n", stdout);
    std::fflush(stdout);
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// The first frame of a plain window is drawn while its expose is handled.
class BareWindow : public QWidget
{
public:
    BareWindow() { resize(1200, 800); }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && windowHandle())
            windowHandle()->installEventFilter(this);
        return QWidget::event(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() && !m_done) {
            m_done = true;
            QTimer::singleShot(0, framed);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    BareWindow window;
    window.show();
    return application.exec();
}
