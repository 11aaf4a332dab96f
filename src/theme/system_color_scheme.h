#pragma once

#include "theme/app_theme.h"

#include <QObject>

class QDBusVariant;

// The desktop's light or dark preference and its setting to turn animations
// off, read from the XDG desktop portal and followed while the app runs.
// Without a portal the desktop counts as light, with animations on.
class SystemColorScheme : public QObject
{
    Q_OBJECT
public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    Brightness brightness() const { return m_brightness; }
    bool animationsEnabled() const { return m_animations; }

    // What a portal value of "enable-animations" says; anything but a
    // boolean false leaves animations on.
    static bool animationsFromPortal(const QVariant &value);

signals:
    void brightnessChanged(Brightness brightness);
    void animationsEnabledChanged(bool enabled);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &group, const QString &key);
    void take(const QVariant &value);
    void takeAnimations(const QVariant &value);

    Brightness m_brightness = Brightness::Light;
    bool m_animations = true;
};
