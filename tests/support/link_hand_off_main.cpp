// A second launch in miniature: link_hand_off <socket path> <link> hands the
// link to the running instance the way the application does, and exits 0 when
// one took it.

#include "auth/single_instance.h"

#include <QCoreApplication>

namespace {

QCoro::Task<void> handOff(SingleInstance &instance)
{
    const bool handed = co_await instance.handToRunningInstance();
    QMetaObject::invokeMethod(
        qApp, [handed] { QCoreApplication::exit(handed ? 0 : 1); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    SingleInstance instance(arguments.at(1), SingleInstance::linkFromArguments({arguments.at(0), arguments.at(2)}));
    [[maybe_unused]] auto running = handOff(instance);
    return app.exec();
}
