#include "api/json.h"

#include <QRegularExpression>

#include <cmath>

namespace json {

namespace {

[[noreturn]] void wrongKind(std::string_view key, const char *expected)
{
    throw JsonTypeError("JSON member '" + std::string(key) + "' is not " + expected);
}

} // namespace

bj::value parse(const QByteArray &text)
{
    boost::system::error_code ec;
    bj::value value = bj::parse(bj::string_view(text.constData(), size_t(text.size())), ec);
    if (ec)
        throw JsonTypeError("answer is not JSON: " + ec.message());
    return value;
}

bj::object parseObject(const QByteArray &text)
{
    bj::value value = parse(text);
    if (!value.is_object())
        throw JsonTypeError("answer is not a JSON object");
    return std::move(value.as_object());
}

const bj::object &asObject(const bj::value &value, std::string_view what)
{
    if (!value.is_object())
        throw JsonTypeError(std::string(what) + " is not a JSON object");
    return value.get_object();
}

const bj::value *member(const bj::object &object, std::string_view key)
{
    const bj::value *value = object.if_contains(key);
    if (!value || value->is_null())
        return nullptr;
    return value;
}

QString toQString(bj::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bj::string toJsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return bj::string(utf8.constData(), size_t(utf8.size()));
}

std::optional<QString> optString(const bj::object &object, std::string_view key)
{
    const bj::value *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key, "a text");
    return toQString(value->get_string());
}

QString stringOr(const bj::object &object, std::string_view key, const QString &fallback)
{
    return optString(object, key).value_or(fallback);
}

bool boolOr(const bj::object &object, std::string_view key, bool fallback)
{
    const bj::value *value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_bool())
        wrongKind(key, "a bool");
    return value->get_bool();
}

std::optional<qint64> optInt(const bj::object &object, std::string_view key)
{
    const bj::value *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64() && value->get_uint64() <= uint64_t(INT64_MAX))
        return qint64(value->get_uint64());
    wrongKind(key, "an integer");
}

qint64 intOr(const bj::object &object, std::string_view key, qint64 fallback)
{
    return optInt(object, key).value_or(fallback);
}

std::optional<qint64> optTruncatedInt(const bj::object &object, std::string_view key)
{
    const bj::value *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64())
        return qint64(std::min<uint64_t>(value->get_uint64(), uint64_t(INT64_MAX)));
    if (value->is_double()) {
        const double d = value->get_double();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            wrongKind(key, "a number in range");
        return qint64(std::trunc(d));
    }
    wrongKind(key, "a number");
}

std::optional<double> optNumber(const bj::object &object, std::string_view key)
{
    const bj::value *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongKind(key, "a number");
    return value->to_number<double>();
}

std::optional<QString> optId(const bj::object &object, std::string_view key)
{
    const bj::value *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return toQString(value->get_string());
    if (value->is_int64())
        return QString::number(value->get_int64());
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    wrongKind(key, "an identifier");
}

QStringList stringList(const bj::object &object, std::string_view key)
{
    QStringList out;
    const bj::value *value = member(object, key);
    if (!value)
        return out;
    if (!value->is_array())
        wrongKind(key, "a list");
    for (const bj::value &element : value->get_array()) {
        if (!element.is_string())
            wrongKind(key, "a list of texts");
        out.append(toQString(element.get_string()));
    }
    return out;
}

std::vector<const bj::object *> objectList(const bj::object &object, std::string_view key)
{
    std::vector<const bj::object *> out;
    const bj::value *value = member(object, key);
    if (!value)
        return out;
    if (!value->is_array())
        wrongKind(key, "a list");
    out.reserve(value->get_array().size());
    for (const bj::value &element : value->get_array()) {
        if (element.is_object())
            out.push_back(&element.get_object());
    }
    return out;
}

const bj::object *optObject(const bj::object &object, std::string_view key)
{
    const bj::value *value = member(object, key);
    if (!value)
        return nullptr;
    if (!value->is_object())
        wrongKind(key, "an object");
    return &value->get_object();
}

std::optional<QDateTime> jsonDate(const bj::value *value)
{
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    QString text = toQString(value->get_string()).trimmed();
    // Accept a blank between date and time, and fractions of any length.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    text.replace(longFraction, QStringLiteral("\\1"));
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<double> jsonDouble(const bj::value *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number())
        return value->to_number<double>();
    QString text;
    if (value->is_string())
        text = toQString(value->get_string()).trimmed();
    else
        text = QString::fromUtf8(json::serialize(*value));
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        throw JsonTypeError("JSON value '" + text.toStdString() + "' is not a number");
    return parsed;
}

bool flagOn(const bj::value *flags, std::string_view name)
{
    if (!flags || !flags->is_object())
        return false;
    const bj::value *flag = flags->get_object().if_contains(name);
    return flag && flag->is_bool() && flag->get_bool();
}

bool flagOn(const bj::object &flags, std::string_view name)
{
    const bj::value *flag = flags.if_contains(name);
    return flag && flag->is_bool() && flag->get_bool();
}

QString jsonDetail(const QByteArray &body)
{
    boost::system::error_code ec;
    const bj::value value = bj::parse(bj::string_view(body.constData(), size_t(body.size())), ec);
    if (ec || !value.is_object())
        return {};
    const bj::value *detail = member(value.get_object(), "detail");
    if (!detail)
        return {};
    if (detail->is_string())
        return toQString(detail->get_string());
    return QString::fromUtf8(json::serialize(*detail));
}

QByteArray serialize(const bj::value &value)
{
    const std::string text = bj::serialize(value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace json
