#include "l10n/ui_copy.h"

#include "l10n/ui_copy_data.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

int languageIndex(std::string_view language)
{
    for (int i = 0; i < int(std::size(UiCopy::languages)); ++i) {
        if (UiCopy::languages[i] == language)
            return i;
    }
    return -1;
}

constexpr int kDutch = 0;
constexpr int kEnglish = 1;

int g_bound = kEnglish;

// Index of key in the sorted key array, or -1.
long keyIndex(std::string_view key)
{
    const std::string_view *begin = uicopy_data::keys;
    const std::string_view *end = begin + uicopy_data::keyCount;
    const std::string_view *it = std::lower_bound(begin, end, key);
    if (it == end || *it != key)
        return -1;
    return long(it - begin);
}

std::string_view textAt(int language, long index)
{
    return uicopy_data::texts[language][index];
}

QString fill(QString text, UiCopy::Params params)
{
    // The needle "{name}" is built on the stack: a lookup allocates only for
    // the text it returns.
    char16_t needle[66];
    for (const auto &[name, value] : params) {
        if (name.size() > 64)
            continue;
        qsizetype length = 0;
        needle[length++] = u'{';
        for (char c : name)
            needle[length++] = char16_t(static_cast<unsigned char>(c));
        needle[length++] = u'}';
        const QStringView placeholder(needle, length);
        if (text.contains(placeholder))
            text.replace(reinterpret_cast<const QChar *>(needle), length, value.constData(), value.size());
    }
    return text;
}

} // namespace

QString UiCopy::translate(std::string_view language, std::string_view key, Params params)
{
    int lang = languageIndex(language);
    if (lang < 0)
        lang = kEnglish;
    const long index = keyIndex(key);
    std::string_view text;
    if (index >= 0) {
        for (int candidate : {lang, kEnglish, kDutch}) {
            text = textAt(candidate, index);
            if (text.data())
                break;
        }
    }
    if (!text.data())
        return fill(QString::fromUtf8(key.data(), qsizetype(key.size())), params);
    return fill(QString::fromUtf8(text.data(), qsizetype(text.size())), params);
}

QString UiCopy::of(const QLocale &locale, std::string_view key, Params params)
{
    const QString code = QLocale::languageToCode(locale.language());
    const QByteArray ascii = code.toLatin1();
    return translate(std::string_view(ascii.constData(), size_t(ascii.size())), key, params);
}

QString UiCopy::t(std::string_view key, Params params)
{
    return translate(languages[g_bound], key, params);
}

void UiCopy::bind(const QString &code)
{
    QString language = code.trimmed().toLower();
    const qsizetype cut = language.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut >= 0)
        language.truncate(cut);
    const QByteArray ascii = language.toLatin1();
    const int index = languageIndex(std::string_view(ascii.constData(), size_t(ascii.size())));
    g_bound = index >= 0 ? index : kEnglish;
}

QString UiCopy::boundLanguage()
{
    return QString::fromLatin1(languages[g_bound].data(), qsizetype(languages[g_bound].size()));
}

bool UiCopy::has(std::string_view language, std::string_view key)
{
    const int lang = languageIndex(language);
    const long index = keyIndex(key);
    return lang >= 0 && index >= 0 && textAt(lang, index).data();
}

std::vector<std::string_view> UiCopy::keys()
{
    return {uicopy_data::keys, uicopy_data::keys + uicopy_data::keyCount};
}
