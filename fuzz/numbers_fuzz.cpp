// The parsers of typed, pasted and received numbers, coordinates and
// instants, with the round trips the app relies on: a number it writes reads
// back, an instant it reads writes back.

#include "api/json.h"
#include "data/format.h"
#include "fuzz_support.h"

#include <cmath>
#include <cstring>

namespace {

const char *const kLocales[] = {"en_US", "nl_NL", "de_DE", "de_CH", "fr_FR", "en_IN", "ar_EG", "fa_IR", "C", "hi_IN",
    "bn_BD", "my_MM", "ccp", "ff_Adlm_GN", "es_ES", "sv_SE"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString locale = QString::fromLatin1(kLocales[data[0] % std::size(kLocales)]);
    setSystemLocaleNameSource([locale] { return locale; });
    ++data;
    --size;

    const QString text = fuzz::text(data, size);
    if (const std::optional<double> number = parseLocaleNumber(text))
        FUZZ_CHECK(std::isfinite(*number));
    if (const std::optional<LatLonPair> pair = parseLatLonPair(text)) {
        FUZZ_CHECK(std::fabs(pair->latitude) <= 90);
        FUZZ_CHECK(std::fabs(pair->longitude) <= 180);
    }
    const QByteArray utf8 = text.toUtf8();
    if (const std::optional<QDateTime> instant = json::parseInstant(std::string_view(utf8.constData(), utf8.size()))) {
        const boost::json::string written = json::instantText(*instant);
        FUZZ_CHECK(!written.empty());
        FUZZ_CHECK(json::parseInstant(written) == instant);
    }

    // A value made of the first eight bytes: what the number locale writes of
    // it reads back at the written precision.
    if (size >= 9) {
        double value;
        std::memcpy(&value, data, sizeof value);
        const int digits = data[8] % 4;
        if (std::isfinite(value) && std::fabs(value) < 1e12) {
            const double scale = std::pow(10.0, digits);
            const double expected = std::round(value * scale) / scale;
            for (const QString &written : {formatInputDecimal(value, digits), formatDecimal(value, digits)}) {
                const std::optional<double> read = parseLocaleNumber(written);
                FUZZ_CHECK(read.has_value());
                FUZZ_CHECK(std::fabs(*read - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)));
            }
        }
    }
    setSystemLocaleNameSource(nullptr);
    return 0;
}
