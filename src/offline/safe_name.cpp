/*
 * Escapes the UTF-8 bytes of a text into one file name and decodes it again; "%" is not among the
 * kept characters, so each "%" in the result starts an escape and decoding is unambiguous.
 */
#include "offline/safe_name.h"

#include <QByteArray>

namespace {

bool keptAsIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '-' || c == '@' || c == '+';
}

} // namespace

QString safeFileName(const QString &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // A leading dot is escaped too: that rules out "." and ".." and hidden names.
        if (keptAsIs(c) && !(i == 0 && c == '.')) {
            out.append(c);
        } else {
            // char may be signed, and a negative value would index before the table; "é", bytes C3
            // A9, becomes "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xF]);
        }
    }
    return QString::fromLatin1(out);
}

QString nameFromSafeFileName(const QString &fileName)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(fileName.toLatin1()));
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}
