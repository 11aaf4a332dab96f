#pragma once

// The XDG desktop portal on the session bus: the service and object path
// that the file chooser and the system's colour scheme both ask.

#include <QString>

inline const QString kDesktopPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kDesktopPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
