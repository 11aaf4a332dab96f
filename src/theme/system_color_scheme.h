#pragma once

#include "theme/app_theme.h"

#include <QObject>

class QDBusVariant;

// The desktop's light or dark preference, read from the XDG desktop portal and
// followed while the app runs. Without a portal the desktop counts as light.
class SystemColorScheme : public QObject
{
    Q_OBJECT
public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    Brightness brightness() const { return m_brightness; }

signals:
    void brightnessChanged(Brightness brightness);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(const QVariant &value);

    Brightness m_brightness = Brightness::Light;
};
