// App links and mail links as they arrive on the command line or from a
// second launch.

#include "api/join_calls.h"
#include "auth/mail_link.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzz::text(data, size);
    for (const QUrl &address : {QUrl(text), QUrl(text, QUrl::StrictMode), QUrl::fromUserInput(text)}) {
        if (const std::optional<AuthMailLink> link = AuthMailLink::fromUri(address)) {
            FUZZ_CHECK(!link->token.trimmed().isEmpty());
            FUZZ_CHECK(!link->kind.isEmpty());
        }
        // A join link's token may come out empty ("j/" and nothing after it);
        // the app then accepts nothing.
        if (const std::optional<QString> token = joinTokenFromUri(address))
            FUZZ_CHECK(!token->contains(u'?') && !token->contains(u'#'));
    }
    return 0;
}
