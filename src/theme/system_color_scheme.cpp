/*
 * Asks the desktop portal over D-Bus for two settings, the colour scheme and whether animations
 * are enabled, and listens for changes to them. First replies and later signals end in the same
 * two methods, take and takeAnimations, which unwrap the value, compare it with the one held and
 * emit only on a real change.
 */
#include "theme/system_color_scheme.h"

#include "app/desktop_portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// The portal wraps the value in one or two variants, depending on its age.
QVariant unwrap(QVariant value)
{
    // Stops at the first value that is no variant, so one or two layers both come out, and the
    // limit of three keeps the loop bounded. A value still in its D-Bus wire form is read out as
    // one more variant afterwards.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    if (value.canConvert<QDBusArgument>()) {
        QDBusVariant inner;
        value.value<QDBusArgument>() >> inner;
        value = inner.variant();
    }
    return value;
}

} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the defaults of the members stay in effect.
    if (!bus.isConnected())
        return;
    // Subscribing before the first reads keeps a change made in between from being missed. QtDBus
    // finds the slot by this string, so its signature must match onSettingChanged.
    bus.connect(kDesktopPortalService, kDesktopPortalPath, kInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(kGroup, kKey);
    read(kInterfaceGroup, kAnimationsKey);
}

void SystemColorScheme::read(const QString &group, const QString &key)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(kDesktopPortalService, kDesktopPortalPath, kInterface, QStringLiteral("Read"));
    message << group << key;
    // The call does not block. The watcher is a child of this object, so it goes with it if no
    // reply has come by then.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    const bool animations = key == kAnimationsKey;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, animations](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // On an error the value held so far stays.
        if (!reply.isError()) {
            if (animations)
                takeAnimations(reply.value().variant());
            else
                take(reply.value().variant());
        }
        call->deleteLater();
    });
}

void SystemColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The signal is sent for other settings too, so both group and key have to match.
    if (group == kGroup && key == kKey)
        take(value.variant());
    else if (group == kInterfaceGroup && key == kAnimationsKey)
        takeAnimations(value.variant());
}

bool SystemColorScheme::animationsFromPortal(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    // The type is checked before the value: a number 0 or a text "false" is no boolean and leaves
    // animations on.
    return !(inner.metaType() == QMetaType::fromType<bool>() && !inner.toBool());
}

void SystemColorScheme::takeAnimations(const QVariant &value)
{
    const bool enabled = animationsFromPortal(value);
    if (enabled == m_animations)
        return;
    m_animations = enabled;
    emit animationsEnabledChanged(enabled);
}

void SystemColorScheme::take(const QVariant &value)
{
    // 1 asks for dark; 0 (no preference) and 2 (light) give the light look.
    const Brightness brightness = unwrap(value).toUInt() == 1 ? Brightness::Dark : Brightness::Light;
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    emit brightnessChanged(brightness);
}
