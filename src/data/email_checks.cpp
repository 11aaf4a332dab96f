/*
 * Both optional-field checks defer to emailUriFrom, so non-blank text yields either a value or an
 * error, and blank text yields neither.
 */
#include "data/email_checks.h"

#include <QRegularExpression>

std::optional<QString> emailUriFrom(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    const QString trimmed = text.trimmed();
    if (!address.match(trimmed).hasMatch())
        return std::nullopt;
    return QStringLiteral("mailto:") + trimmed;
}

std::optional<QString> optionalEmailValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !emailUriFrom(trimmed))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> optionalEmailError(const QString &text)
{
    const QString trimmed = text.trimmed();
    // emailUriFrom rejects empty text too, so a blank field needs its own test here.
    if (trimmed.isEmpty() || emailUriFrom(trimmed))
        return std::nullopt;
    return QStringLiteral("Vul een geldig e-mailadres in of laat het veld leeg.");
}
