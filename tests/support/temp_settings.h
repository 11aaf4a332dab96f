#pragma once

// Points the default preference store (QSettings()) at a fresh directory for
// the life of the object, so tests neither see nor touch each other's values.

#include <QSettings>
#include <QTemporaryDir>

class TempSettings
{
public:
    TempSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    TempSettings(const TempSettings &) = delete;
    TempSettings &operator=(const TempSettings &) = delete;

private:
    QTemporaryDir m_dir;
};
