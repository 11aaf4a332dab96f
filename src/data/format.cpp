#include "data/format.h"

#include <cmath>

namespace {

std::function<QString()> g_localeNameSource;

} // namespace

QString systemLocaleName()
{
    if (g_localeNameSource)
        return g_localeNameSource();
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

void setSystemLocaleNameSource(std::function<QString()> source)
{
    g_localeNameSource = std::move(source);
}

QLocale numberLocale()
{
    QString name = systemLocaleName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0)
        name.truncate(at);
    if (name.isEmpty())
        return QLocale::system();
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QLocale::c();
    return QLocale(name);
}

QString formatDecimal(double value, int maxFractionDigits, DecimalOptions options)
{
    QLocale locale = numberLocale();
    locale.setNumberOptions(options.grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    // Round halves away from zero at the largest precision, then drop zeros
    // that the minimum does not ask for.
    const double scale = std::pow(10.0, maxFractionDigits);
    const double rounded = std::round(value * scale) / scale;
    QString text = locale.toString(rounded, 'f', maxFractionDigits);
    const QString decimal = locale.decimalPoint();
    const qsizetype point = text.lastIndexOf(decimal);
    if (point >= 0) {
        qsizetype keep = text.size();
        const qsizetype minEnd = point + decimal.size() + options.minFractionDigits;
        while (keep > minEnd && text.at(keep - 1) == locale.zeroDigit().at(0))
            --keep;
        if (keep == point + decimal.size())
            keep = point;
        text.truncate(keep);
    }
    return text;
}

QString formatStorageBytes(qint64 bytes)
{
    constexpr double kib = 1024.0;
    constexpr double mib = 1024.0 * 1024.0;
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    const auto scaled = [](double value, const char *unit) {
        return formatDecimal(value, value < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(unit);
    };
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (double(bytes) < mib)
        return scaled(double(bytes) / kib, "kB");
    if (double(bytes) >= gib)
        return scaled(double(bytes) / gib, "GB");
    return scaled(double(bytes) / mib, "MB");
}

QString canonicalLocaleName(const QString &name)
{
    if (name == QLatin1String("C"))
        return QStringLiteral("en_ISO");
    if (name.size() <= 4)
        return name;
    for (const qsizetype at : {qsizetype(2), qsizetype(3)}) {
        const QChar c = name.at(at);
        if (c == QLatin1Char('-') || c == QLatin1Char('_')) {
            const QString rest = name.mid(at + 1);
            return name.left(at) + QLatin1Char('_') + (rest.size() < 4 ? rest.toUpper() : rest);
        }
    }
    return name;
}
