// The readers of refused answers: the retry delay, the error code and the
// text a failure shows.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // The first line doubles as a Retry-After header, the rest is the body.
    const qsizetype newline = input.indexOf('\n');
    HttpResponse response;
    response.status = 429;
    response.body = newline < 0 ? input : input.mid(newline + 1);
    if (newline >= 0)
        response.headers.append({QByteArrayLiteral("Retry-After"), input.left(newline)});
    if (const std::optional<int> seconds = retryAfterSeconds(response))
        FUZZ_CHECK(!formatWait(*seconds).isEmpty());
    validationCode(response.body);
    json::jsonDetail(response.body);

    const QString text = fuzz::text(data, size);
    const std::string message = text.toStdString();
    FUZZ_CHECK(!humanizeApiError(NetworkError(message)).isEmpty());
    FUZZ_CHECK(!humanizeApiError(std::runtime_error(message)).isEmpty());
    FUZZ_CHECK(humanizeApiError(ApiException(text)) == text);
    return 0;
}
