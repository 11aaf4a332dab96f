/*
 * Judges typed contact fields and turns addresses into links. emailUriFrom and httpUrlFrom decide
 * what is acceptable, and the e-mail and web site checks call them, so a message and a link follow
 * the same rule.
 */
#include "data/contact_checks.h"

#include "l10n/ui_copy.h"

#include <QRegularExpression>

std::optional<QUrl> emailUriFrom(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    const QString trimmed = text.trimmed();
    if (!address.match(trimmed).hasMatch())
        return std::nullopt;
    // Written out by hand, "mailto:" + text would let "a@b.c?body=x" carry a
    // mail body: the whole text is the path, its "?" and "&" encoded.
    QUrl uri;
    uri.setScheme(QStringLiteral("mailto"));
    const QByteArray encoded = QUrl::toPercentEncoding(trimmed, "@!$'()*+,;=:-._~");
    uri.setPath(QString::fromLatin1(encoded), QUrl::StrictMode);
    if (!uri.isValid())
        return std::nullopt;
    return uri;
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
    if (trimmed.isEmpty() || emailUriFrom(trimmed))
        return std::nullopt;
    return UiCopy::t("contactEmailInvalid");
}

std::optional<QString> optionalPhoneError(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        // One digit anywhere is enough: "ext. 5" passes and "none" does not. QChar::isDigit also
        // accepts the decimal digits of other scripts.
        if (c.isDigit())
            return std::nullopt;
    }
    return UiCopy::t("contactPhoneInvalid");
}

std::optional<QUrl> httpUrlFrom(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Without a scheme "example.org" would be parsed as a path and fail the host test below.
    if (!trimmed.contains(QLatin1String("://")))
        trimmed.prepend(QLatin1String("https://"));
    const QUrl uri(trimmed, QUrl::TolerantMode);
    if (!uri.isValid() || uri.host().isEmpty())
        return std::nullopt;
    const QString scheme = uri.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return uri;
}

std::optional<QString> optionalWebsiteError(const QString &text)
{
    if (text.trimmed().isEmpty() || httpUrlFrom(text))
        return std::nullopt;
    return UiCopy::t("contactWebsiteInvalid");
}

std::optional<QString> firstOptionalContactError(
    const QString &phone, const QString &email, const QString &phoneWork, const QString &website)
{
    // The e-mail is checked before the phone although it is the second parameter; this order
    // decides which message appears when several fields are wrong.
    if (auto error = optionalEmailError(email))
        return error;
    if (auto error = optionalPhoneError(phone))
        return error;
    if (auto error = optionalPhoneError(phoneWork))
        return error;
    return optionalWebsiteError(website);
}

Qt::InputMethodHints keyboardForContactLabel(const QString &label)
{
    const QString lower = label.toLower();
    const auto any = [&](std::initializer_list<const char *> words) {
        for (const char *word : words) {
            if (lower.contains(QLatin1String(word)))
                return true;
        }
        return false;
    };
    // The first group that fits wins, so a label naming both e-mail and phone gets the e-mail
    // keyboard.
    if (any({"e-mail", "email"}))
        return Qt::ImhEmailCharactersOnly;
    if (any({"telefoon", "mobiel", "phone"}))
        return Qt::ImhDialableCharactersOnly;
    if (any({"website", "url", "http"}))
        return Qt::ImhUrlCharactersOnly;
    return Qt::ImhNone;
}
