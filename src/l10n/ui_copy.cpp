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

// Fills placeholders by searching the text, one parameter after the other, so
// a value holding a later parameter's placeholder is filled as well. What the
// split pieces cannot take goes this way: a key that is its own text, a text
// with a stray brace, a value with a brace in it, a name that is no identifier.
QString fillInOrder(QString text, UiCopy::Params params)
{
    // The needle "{name}" is built on the stack.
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

constexpr std::uint8_t kIrregular = 0xff;

bool isIdentifier(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

// The parameter a placeholder piece ("{name}", braces included) takes: the
// first one of that name, as filling in order would.
const QString *valueFor(std::u16string_view placeholder, UiCopy::Params params)
{
    const std::u16string_view name = placeholder.substr(1, placeholder.size() - 2);
    for (const auto &[candidate, value] : params) {
        if (candidate.size() == name.size() && std::equal(candidate.begin(), candidate.end(), name.begin()))
            return &value;
    }
    return nullptr;
}

// The text's pieces copied once into a result of the exact size. With no brace
// in any value and only identifiers as names, no filled value can make a new
// placeholder, so this gives what filling in order gives.
QString fill(std::u16string_view text, uicopy_data::PieceRun run, UiCopy::Params params)
{
    if (run.count == 0)
        return tableText(text);
    for (const auto &[name, value] : params) {
        if (!isIdentifier(name) || value.contains(u'{'))
            return fillInOrder(tableText(text), params);
    }
    const uicopy_data::TextPiece *pieces = uicopy_data::pieces + run.first;
    const QString *values[kIrregular];
    qsizetype size = 0;
    for (int i = 0; i < run.count; ++i) {
        const uicopy_data::TextPiece &piece = pieces[i];
        values[i] = piece.placeholder ? valueFor(text.substr(piece.begin, piece.length), params) : nullptr;
        size += values[i] ? values[i]->size() : piece.length;
    }
    QString out(size, Qt::Uninitialized);
    QChar *at = out.data();
    for (int i = 0; i < run.count; ++i) {
        if (values[i]) {
            at = std::copy_n(values[i]->constData(), values[i]->size(), at);
        } else {
            const uicopy_data::TextPiece &piece = pieces[i];
            at = std::copy_n(reinterpret_cast<const QChar *>(text.data() + piece.begin), piece.length, at);
        }
    }
    return out;
}

} // namespace

QString UiCopy::translate(std::string_view language, std::string_view key, Params params)
{
    int lang = languageIndex(language);
    if (lang < 0)
        lang = kEnglish;
    const long index = keyIndex(key);
    std::u16string_view text;
    int found = lang;
    if (index >= 0) {
        for (int candidate : {lang, kEnglish, kDutch}) {
            text = textAt(candidate, index);
            found = candidate;
            if (text.data())
                break;
        }
    }
    if (!text.data())
        return fillInOrder(QString::fromUtf8(key.data(), qsizetype(key.size())), params);
    if (params.size() == 0)
        return tableText(text);
    const uicopy_data::PieceRun run = uicopy_data::pieceRuns[found][index];
    if (run.count == kIrregular)
        return fillInOrder(tableText(text), params);
    return fill(text, run, params);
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

QString diveCountText(qint64 count)
{
    return count == 1 ? UiCopy::t("nDivesPlainOne") : UiCopy::t("nDivesPlain", {{"count", QString::number(count)}});
}
