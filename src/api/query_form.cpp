/*
 * Builds the query texts of the API's URLs from key and value pairs and writes real numbers in one
 * fixed notation. Encoding happens once, byte by byte, while the pairs are joined; the finished
 * text is then set on the URL in strict mode. Numbers are turned into text first and pass through
 * the same encoder as any other value, so the plus sign in "1e+21" travels as %2B.
 */
#include "api/query_form.h"

#include <charconv>
#include <cmath>

namespace {

void appendFormEncoded(QString &out, const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        // char may be signed, and a byte from 0x80 on would then give a negative index into hex.
        // As unsigned bytes, "é" becomes %C3%A9.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_' || byte == '~') {
            out += QLatin1Char(char(byte));
        } else if (byte == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
}

} // namespace

QString formEncodedQuery(const QueryPairs &pairs)
{
    QString out;
    for (const auto &[key, value] : pairs) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        appendFormEncoded(out, key);
        if (!value.isEmpty()) {
            out += QLatin1Char('=');
            appendFormEncoded(out, value);
        }
    }
    return out;
}

QUrl withFormQuery(QUrl url, const QueryPairs &pairs)
{
    if (!pairs.isEmpty())
        url.setQuery(formEncodedQuery(pairs), QUrl::StrictMode);
    return url;
}

QString queryReal(double value)
{
    char buffer[64];
    const double magnitude = std::abs(value);
    // Zero is excluded by name, as its magnitude lies below the lower bound and it would otherwise
    // be written with an exponent instead of as "0.0".
    const bool exponent = value != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    const auto [end, ec] = std::to_chars(
        buffer, buffer + sizeof buffer, value, exponent ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, ec == std::errc() ? end - buffer : 0);
    if (!exponent && !text.contains(u'.'))
        text += QStringLiteral(".0");
    if (exponent) {
        // The exponent without the leading zeros C++ pads it with: 1e-7, not 1e-07.
        const qsizetype digits = text.indexOf(u'e') + 2;
        // Stops before the last digit, so the exponent is never left empty.
        while (digits < text.size() - 1 && text.at(digits) == u'0')
            text.remove(digits, 1);
    }
    return text;
}
