/*
 * Turns an open or save request into a D-Bus call on the portal's file chooser and waits for the
 * answer, which arrives later as a signal on a separate request object. The overloads without a
 * bus use the session bus; the others check the connection, register the filter types, build the
 * options and leave the exchange to portalChoose. PortalResponse records the first answer, be it
 * the Response signal or the portal leaving the bus, and its finished signal resumes the waiting
 * coroutine.
 */
#include "media/portal_file_chooser.h"

#include "app/desktop_portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <QCoro/QCoroSignal>

namespace {

const QString kChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// A filter of the portal: a name and rules of (0: glob, 1: MIME type, pattern).
struct PortalFilterRule
{
    uint type = 0;
    QString pattern;
};
struct PortalFilter
{
    QString name;
    QList<PortalFilterRule> rules;
};

// Qt derives the D-Bus signature from what these operators stream: a rule becomes (us) and a
// filter (sa(us)). Field order and types are therefore the wire format, and each reading operator
// must mirror its writing one.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilterRule &rule)
{
    argument.beginStructure();
    argument << rule.type << rule.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilterRule &rule)
{
    argument.beginStructure();
    argument >> rule.type >> rule.pattern;
    argument.endStructure();
    return argument;
}
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template;
// QVariant::fromValue and the D-Bus registration below rely on it.
Q_DECLARE_METATYPE(PortalFilterRule)
Q_DECLARE_METATYPE(PortalFilter)

void PortalResponse::onResponse(uint response, const QVariantMap &answer)
{
    // The first answer wins: a portal that leaves the bus after its Response cannot overwrite the
    // result, and finished is emitted once.
    if (done)
        return;
    done = true;
    code = response;
    results = answer;
    emit finished();
}

void PortalResponse::onOwnerChanged(const QString &, const QString &oldOwner, const QString &)
{
    // A portal started by the request itself only takes the name (no old
    // owner); one that held it and went away never answers.
    if (oldOwner.isEmpty())
        return;
    // A code other than 0 makes portalChoose return no paths while still available, just like a
    // cancelled dialog.
    onResponse(2, {});
}

QCoro::Task<PortalOpenResult> portalOpenFiles(PortalOpenRequest request)
{
    co_return co_await portalOpenFiles(std::move(request), QDBusConnection::sessionBus());
}

namespace {

// Has to run before a call carrying filters is sent, since QtDBus cannot marshal custom types it
// has not been told about. The list types need their own registration.
void registerFilterTypes()
{
    qDBusRegisterMetaType<PortalFilterRule>();
    qDBusRegisterMetaType<QList<PortalFilterRule>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

void addFilter(QVariantMap &options, const PortalFilter &filter)
{
    // Without rules both options are left out, so no filter is sent. Otherwise current_filter
    // repeats the one entry of filters, as the portal expects it to be among them.
    if (filter.rules.isEmpty())
        return;
    options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{filter}));
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
}

// One request of the chooser (OpenFile or SaveFile) and its answer.
QCoro::Task<PortalOpenResult> portalChoose(QString method, QString title, QVariantMap options, QDBusConnection bus)
{
    // The request object's path is known before the call, so its answer
    // cannot slip past: subscribe first.
    const QString token = QStringLiteral("kestrovane%1").arg(QRandomGenerator::global()->generate());
    // Builds the path the portal derives from the caller's unique name: ":1.42" loses its colon
    // and becomes "1_42", so token kestrovane7 gives kDesktopPortalPath +
    // "/request/1_42/kestrovane7".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = kDesktopPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    auto response = std::make_unique<PortalResponse>();
    // Watched from before the call, so a portal that goes away at any point
    // of the request ends the wait.
    QDBusServiceWatcher watcher(kDesktopPortalService, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(
        &watcher, &QDBusServiceWatcher::serviceOwnerChanged, response.get(), &PortalResponse::onOwnerChanged);
    bus.connect(kDesktopPortalService, handle, kRequest, QStringLiteral("Response"), response.get(),
        SLOT(onResponse(uint, QVariantMap)));

    // Must be the same token as in handle, or the portal answers on a path nobody subscribed to.
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    QDBusMessage call = QDBusMessage::createMethodCall(kDesktopPortalService, kDesktopPortalPath, kChooser, method);
    call << QString() << title << options;
    QDBusPendingCallWatcher pending(bus.asyncCall(call));
    // This reply carries just the request object's path; the user's choice comes with the Response
    // signal.
    co_await qCoro(&pending, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QDBusObjectPath> reply = pending;
    if (reply.isError()) {
        bus.disconnect(kDesktopPortalService, handle, kRequest, QStringLiteral("Response"), response.get(),
            SLOT(onResponse(uint, QVariantMap)));
        co_return PortalOpenResult{}; // no portal, or one without a file chooser
    }
    const QString path = reply.value().path();
    if (path != handle) {
        // An old portal picks its own path.
        bus.disconnect(kDesktopPortalService, handle, kRequest, QStringLiteral("Response"), response.get(),
            SLOT(onResponse(uint, QVariantMap)));
        bus.connect(kDesktopPortalService, path, kRequest, QStringLiteral("Response"), response.get(),
            SLOT(onResponse(uint, QVariantMap)));
    }
    // The answer may already have come while the reply was awaited. Its finished signal is then
    // past, and waiting for it would never end.
    if (!response->done)
        co_await qCoro(response.get(), &PortalResponse::finished);

    PortalOpenResult result;
    result.available = true;
    if (response->code != 0)
        co_return result; // cancelled or closed
    QStringList uris;
    // The list may arrive as a raw D-Bus argument or already converted, so both forms are read. A
    // missing entry gives an empty list.
    const QVariant value = response->results.value(QStringLiteral("uris"));
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> uris;
    else
        uris = value.toStringList();
    QStringList paths;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    result.paths = paths;
    co_return result;
}

} // namespace

QCoro::Task<PortalOpenResult> portalOpenFiles(PortalOpenRequest request, QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return PortalOpenResult{};
    registerFilterTypes();
    PortalFilter filter;
    filter.name = request.title;
    for (const QString &type : request.mimeTypes)
        filter.rules.append({1, type});
    for (const QString &glob : request.globs)
        filter.rules.append({0, glob});
    QVariantMap options;
    options.insert(QStringLiteral("multiple"), request.multiple);
    addFilter(options, filter);
    const QString method = QStringLiteral("OpenFile");
    co_return co_await portalChoose(method, request.title, options, bus);
}

QCoro::Task<PortalOpenResult> portalSaveFile(PortalSaveRequest request)
{
    co_return co_await portalSaveFile(std::move(request), QDBusConnection::sessionBus());
}

QCoro::Task<PortalOpenResult> portalSaveFile(PortalSaveRequest request, QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return PortalOpenResult{};
    registerFilterTypes();
    PortalFilter filter;
    filter.name = request.title;
    for (const QString &glob : request.globs)
        filter.rules.append({0, glob});
    QVariantMap options;
    if (!request.currentName.isEmpty())
        options.insert(QStringLiteral("current_name"), request.currentName);
    addFilter(options, filter);
    const QString method = QStringLiteral("SaveFile");
    co_return co_await portalChoose(method, request.title, options, bus);
}
