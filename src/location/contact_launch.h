#pragma once

// Handing an address to the desktop: mail, telephone and web links of
// schools and buddies, directions and searches of outside services.

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// Whether an address may leave the application: https, http, mailto and tel
// only. A file, share or desktop handler address is never opened.
bool isLaunchableContactUri(const QUrl &uri);

// Opens uri in an outside application through the installed URL launcher
// (never a shell): the launcher's answer, false for a refused address.
QCoro::Task<bool> launchContactUri(QUrl uri);

// "tel:" and the number of the trimmed text: digits with an optional leading
// "+", blanks, dots, hyphens and brackets dropped; none when anything else is
// in it or fewer than three digits.
std::optional<QUrl> phoneUriFrom(const QString &text);
// The mail link of the trimmed text when it is a mail address (emailUriFrom);
// none otherwise.
std::optional<QUrl> mailUriFrom(const QString &text);
