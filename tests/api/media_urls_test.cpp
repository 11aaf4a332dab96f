// Media address forms: resolving stored addresses, the remote image fallbacks,
// the size suffix and the bearer rule.

#include "api/media_urls.h"

#include <gtest/gtest.h>

namespace {

// Lets the tables below use plain literals, with nullptr for no value. An empty literal stays a
// present but empty string, so the two cases remain distinct.
std::optional<QString> opt(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

TEST(MediaUrls, ResolveRemoteUrl)
{
    const struct
    {
        const char *base;
        const char *raw;
        const char *resolved; // nullptr: none
    } cases[] = {
        {"https://api.example.test", nullptr, nullptr},
        {"https://api.example.test", "", nullptr},
        {"https://api.example.test", "   ", nullptr},
        {"https://api.example.test", "placeholder:m1", nullptr},
        {"https://api.example.test", "placeholder:", nullptr},
        {"https://api.example.test", "  data:image/png;base64,iVBO  ", "data:image/png;base64,iVBO"},
        {"https://api.example.test", " asset:assets/brand/logo.png", "asset:assets/brand/logo.png"},
        {"https://api.example.test", "/media/m1/content?variant=card",
            "https://api.example.test/media/m1/content?variant=card"},
        {"https://api.example.test", "media/m1/content?variant=card",
            "https://api.example.test/media/m1/content?variant=card"},
        {"http://127.0.0.1:8025", "/media/m1/content?variant=thumb",
            "http://127.0.0.1:8025/media/m1/content?variant=thumb"},
        {"https://api.example.test", "//cdn.example.test/p/a.jpg", "https://cdn.example.test/p/a.jpg"},
        {"http://api.example.test:8080", "//cdn.example.test/a.jpg", "http://cdn.example.test/a.jpg"},
        // A loopback address of the service moves to the base's origin...
        {"https://api.example.test", "http://LOCALHOST:8025/m.jpg?x=1", "https://api.example.test/m.jpg?x=1"},
        {"https://api.example.test:8443", "http://127.0.0.1:9/m.jpg#f", "https://api.example.test:8443/m.jpg#f"},
        {"https://api.example.test", "http://[::1]:8025/m.jpg", "https://api.example.test/m.jpg"},
        // ...unless the base itself is on loopback.
        {"http://localhost:8025", "http://LOCALHOST:8025/m.jpg?x=1", "http://localhost:8025/m.jpg?x=1"},
        {"http://127.0.0.1:8025", "http://localhost:9000/m.jpg", "http://localhost:9000/m.jpg"},
        {"https://api.example.test", "https://photos.example.org/a b.jpg", nullptr},
        {"https://api.example.test", "https://photos.example.org/a.jpg", "https://photos.example.org/a.jpg"},
    };
    for (const auto &c : cases) {
        const std::optional<QString> resolved = resolveRemoteUrl(opt(c.raw), QString::fromUtf8(c.base));
        // Compares optionals, so a result of none differs from an empty string. The message names
        // the raw address and the base, as several rows share one of them.
        EXPECT_EQ(resolved, opt(c.resolved)) << (c.raw ? c.raw : "(none)") << " on " << c.base;
    }
}

TEST(MediaUrls, StripWpImageSize)
{
    // The size is removed only when it stands right before a file extension, with a lower-case x
    // between the numbers; the query is kept. Where nothing is removed the result is none, not the
    // unchanged address, so a caller can tell that there is no second form to try.
    const struct
    {
        const char *url;
        const char *stripped;
    } cases[] = {
        {"https://x.test/w/reef-640x480.jpg?v=2", "https://x.test/w/reef.jpg?v=2"},
        {"https://x.test/w/reef-1024x768.webp", "https://x.test/w/reef.webp"},
        {"https://x.test/w/reef-640X480.jpg", nullptr},
        {"https://x.test/w/reef.jpg", nullptr},
        {"https://x.test/w/reef-640x480", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stripWpImageSize(QString::fromUtf8(c.url)), opt(c.stripped)) << c.url;
}

TEST(MediaUrls, RemoteImageFallbacks)
{
    const QString base = QStringLiteral("https://api.example.test");
    // The order matters, as this is the sequence of addresses to try: https with the size, the
    // address as given, then the form without the size, first with the given scheme and then with
    // https.
    EXPECT_EQ(remoteImageFallbacks(QStringLiteral("http://x.test/reef-640x480.jpg?v=2"), base),
        (QStringList{QStringLiteral("https://x.test/reef-640x480.jpg?v=2"),
            QStringLiteral("http://x.test/reef-640x480.jpg?v=2"), QStringLiteral("http://x.test/reef.jpg?v=2"),
            QStringLiteral("https://x.test/reef.jpg?v=2")}));
    // An https address without a size has no other form. It appears once, and no http variant is
    // added.
    EXPECT_EQ(remoteImageFallbacks(QStringLiteral("https://x.test/reef.jpg"), base),
        QStringList{QStringLiteral("https://x.test/reef.jpg")});
    EXPECT_EQ(remoteImageFallbacks(QStringLiteral("data:image/png;base64,AAAA"), base),
        QStringList{QStringLiteral("data:image/png;base64,AAAA")});
    // An address that resolves to none yields an empty list, so a caller must not assume a first
    // entry.
    EXPECT_TRUE(remoteImageFallbacks(QStringLiteral("placeholder:m1"), base).isEmpty());
    EXPECT_TRUE(remoteImageFallbacks(std::nullopt, base).isEmpty());
}

TEST(MediaUrls, OnlyTheApisOwnContentGetsTheToken)
{
    const QString base = QStringLiteral("https://api.example.test");
    // Scheme, host and port must all match the base. Case in the host does not count, and an
    // explicit 443 equals the https default, while 8443 does not. The whole host is compared, so
    // one that merely begins with the API's name fails. The path must be a content path too:
    // /media/m1/url gets no token. A relative address has no host to compare and is refused until
    // it is resolved.
    const struct
    {
        const char *url;
        bool bearer;
    } cases[] = {
        {"https://api.example.test/media/m1/content?variant=card", true},
        {"https://API.example.test:443/media/m1/content", true},
        {"http://api.example.test/media/m1/content", false},
        {"https://api.example.test:8443/media/m1/content", false},
        {"https://cdn.example.test/media/m1/content", false},
        {"https://api.example.test/media/m1/url", false},
        {"https://api.example.test.evil.test/media/m1/content", false},
        {"/media/m1/content", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(needsApiBearer(QString::fromUtf8(c.url), base), c.bearer) << c.url;
    // Resolving a relative content address never adds the token itself.
    const auto resolved = resolveRemoteUrl(QStringLiteral("/media/m1/content?variant=card"), base);
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(resolved);
    EXPECT_FALSE(resolved->contains(QLatin1String("token")));
    // The relative form was refused in the table above; resolved against the base, the same path
    // qualifies. Callers therefore have to resolve first and ask afterwards.
    EXPECT_TRUE(needsApiBearer(*resolved, base));
}
