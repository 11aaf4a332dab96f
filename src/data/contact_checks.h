#pragma once

// The checks of the optional contact fields of the editors (e-mail, phone,
// web site) and the keyboard a contact field asks for. An address is one or
// more characters other than "@" and blanks, an "@", and a domain of such
// characters with at least one point inside it. The messages are fixed Dutch
// texts of the text table, the same in every language.

#include <QString>
#include <QUrl>
#include <Qt>

#include <optional>

// The mail link of the trimmed text when it is an address, none otherwise.
// The address is the link's path, so a "?" or "&" typed into it stays part
// of the address and never adds a subject, body or header to the mail.
std::optional<QUrl> emailUriFrom(const QString &text);
// The trimmed text when it is a non-empty valid address, else none.
std::optional<QString> optionalEmailValue(const QString &text);
// None when the trimmed text is empty or a valid address, else the message.
std::optional<QString> optionalEmailError(const QString &text);
// None when the trimmed text is empty or holds at least one digit, else the
// message.
std::optional<QString> optionalPhoneError(const QString &text);
// The web address of the trimmed text ("https://" put in front when it names
// no scheme): only http or https with a host, none otherwise.
std::optional<QUrl> httpUrlFrom(const QString &text);
// None when the trimmed text is empty or httpUrlFrom accepts it, else the
// message.
std::optional<QString> optionalWebsiteError(const QString &text);
// The first message of: the e-mail, the phone, the work phone, the web site.
std::optional<QString> firstOptionalContactError(
    const QString &phone, const QString &email = {}, const QString &phoneWork = {}, const QString &website = {});
// The input-method hints of a contact field by its label: e-mail, phone, web
// address, or none (plain text).
Qt::InputMethodHints keyboardForContactLabel(const QString &label);
