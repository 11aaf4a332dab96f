#include "l10n/ui_copy.h"

#include "l10n/ui_copy_data.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>

namespace {

int languageIndex(std::string_view language)
{
    // Every lookup names its language: two letters compared as one number.
    if (language.size() != 2)
        return -1;
    const auto code = [](std::string_view two) { return (unsigned(two[0]) << 8) | unsigned(two[1]); };
    const unsigned wanted = code(language);
    for (int i = 0; i < int(std::size(UiCopy::languages)); ++i) {
        if (code(UiCopy::languages[i]) == wanted)
            return i;
    }
    return -1;
}

constexpr int kDutch = 0;
constexpr int kEnglish = 1;

int g_bound = kEnglish;

// Up to eight bytes as a little-endian number, zero-padded.
constexpr std::uint64_t littleEndian(const char *bytes, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

// Must match key_hash in gen_ui_copy.py: the length and the first and last
// eight bytes, mixed. Keys are short identifiers that differ at their ends.
constexpr std::uint64_t keyHash(std::string_view key)
{
    const std::size_t n = key.size();
    const std::uint64_t first = littleEndian(key.data(), std::min<std::size_t>(n, 8));
    const std::uint64_t last = n >= 8 ? littleEndian(key.data() + n - 8, 8) : 0;
    std::uint64_t hash = (first ^ (n * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ last) * 0x94D049BB133111EBull;
    return hash ^ (hash >> 31);
}

// Index of key in the key array, or -1. Screens look texts up while they
// paint, so this is one hash and, nearly always, one comparison.
long keyIndex(std::string_view key)
{
    const std::size_t mask = uicopy_data::slotCount - 1;
    for (std::size_t at = keyHash(key) & mask;; at = (at + 1) & mask) {
        const std::uint16_t slot = uicopy_data::keySlots[at];
        if (slot == 0)
            return -1;
        if (uicopy_data::keys[slot - 1] == key)
            return long(slot - 1);
    }
}

std::u16string_view textAt(int language, long index)
{
    return uicopy_data::texts[language][index];
}

// The text as a QString over the table's own constant data: nothing is
// converted, allocated or copied until a placeholder is filled in.
QString tableText(std::u16string_view text)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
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
    std::u16string_view text;
    if (index >= 0) {
        for (int candidate : {lang, kEnglish, kDutch}) {
            text = textAt(candidate, index);
            if (text.data())
                break;
        }
    }
    if (!text.data())
        return fill(QString::fromUtf8(key.data(), qsizetype(key.size())), params);
    if (params.size() == 0)
        return tableText(text);
    return fill(tableText(text), params);
}

QString UiCopy::of(const QLocale &locale, std::string_view key, Params params)
{
    // The locale's language picks the column directly: no code text is made.
    std::string_view language = "en";
    switch (locale.language()) {
    case QLocale::Dutch:
        language = "nl";
        break;
    case QLocale::German:
        language = "de";
        break;
    case QLocale::French:
        language = "fr";
        break;
    case QLocale::Spanish:
        language = "es";
        break;
    default:
        break;
    }
    return translate(language, key, params);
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
