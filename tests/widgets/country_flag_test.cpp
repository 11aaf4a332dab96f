// Country flags from the local server's stand-in for the flag-image service,
// and the emoji or empty square when there is no picture.

#include "api/deployment.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "widgets/country_flag.h"
#include "widgets/network_image_loader.h"

#include <gtest/gtest.h>

// Every test runs against the flag host of the local server and starts with an empty picture cache
// and an empty request log. The environment variable, the deployment settings and the loader
// outlive a single test, so TearDown has to undo what SetUp changed.
class CountryFlagTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        // The base class comes first: the server's address and log are used further down.
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        qputenv("KESTROVANE_FLAG_IMAGE_HOST", QByteArray::fromStdString(server->baseUrl()));
        // A changed variable takes effect through a reload, so each change of the host is followed
        // by one.
        Deployment::reload();
        // The loader is shared by the whole process. A picture kept from an earlier test would be
        // shown without a request, and the request counts below would come out too low.
        NetworkImageLoader::shared().clearCache();
        server->clearLog();
    }

    void TearDown() override
    {
        // Removed before the reload, which would otherwise pick up this test's server address
        // again.
        qunsetenv("KESTROVANE_FLAG_IMAGE_HOST");
        Deployment::reload();
        NetworkImageLoader::shared().clearCache();
        LocalServerTest::TearDown();
    }

    // Counts since SetUp cleared the log, so a test can compare with plain numbers.
    size_t flagRequests(const std::string &path) const { return server->requests("GET", path).size(); }
};

TEST_F(CountryFlagTest, AddressComesFromTheCodeOrTheServersImageUrl)
{
    const QString base = QString::fromStdString(server->baseUrl());
    EXPECT_EQ(countryFlagUrl(QStringLiteral("  NL ")), QUrl(base + QStringLiteral("/w40/nl.png")));
    // Only a two-letter code makes an address; three letters or none give an empty QUrl. Spaces
    // around the code and upper case do no harm.
    EXPECT_EQ(countryFlagUrl(QStringLiteral("NLD")), QUrl());
    EXPECT_EQ(countryFlagUrl(QString()), QUrl());
    EXPECT_EQ(countryFlagUrl(QStringLiteral("nl"), QStringLiteral("https://flags.example/x.png")),
        QUrl(QStringLiteral("https://flags.example/x.png")));
    qputenv("KESTROVANE_FLAG_IMAGE_HOST", "flags.example");
    Deployment::reload();
    EXPECT_EQ(countryFlagUrl(QStringLiteral("BE")), QUrl(QStringLiteral("https://flags.example/w40/be.png")));
}

TEST_F(CountryFlagTest, LoadsThePictureOfTheLowerCaseCodeWithoutTheAccountsToken)
{
    CountryFlag flag(QStringLiteral("  NL "), QString::fromUtf8("🇳🇱"), 20);
    flag.show();
    EXPECT_EQ(flag.accessibleName(), QStringLiteral("Netherlands"));
    ASSERT_TRUE(waitUntil([&] { return flag.shows() == CountryFlag::Shows::Picture; }));
    // The picture keeps its own 40 by 28 pixels; the widget is laid out from the size 20 alone,
    // 1.4 × 20 = 28 wide and 20 high.
    EXPECT_EQ(flag.picture().width(), 40);
    EXPECT_EQ(flag.picture().height(), 28);
    EXPECT_EQ(flag.size(), QSize(28, 20)) << "1.4 × size wide";
    const auto requests = server->requests("GET", "/w40/nl.png");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].header("authorization")) << "a flag never carries the bearer token";
    // The Dutch flag: red over white over blue.
    const QImage shot = flag.grab().toImage();
    // Each stripe is about 20 / 3 ≈ 6.7 rows high, so row 3 lies in the top one and row 17 in the
    // bottom one, both clear of the blended edges. The loose bounds leave room for scaling.
    EXPECT_GT(shot.pixelColor(14, 3).red(), 150);
    EXPECT_LT(shot.pixelColor(14, 3).blue(), 100);
    EXPECT_GT(shot.pixelColor(14, 17).blue(), 100);
    EXPECT_LT(shot.pixelColor(14, 17).red(), 100);

    UiCopy::bind(QStringLiteral("de"));
    // Sent directly, not posted, so the flag has handled it when the next line reads the name.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&flag, &change);
    EXPECT_EQ(flag.accessibleName(), QStringLiteral("Niederlande"));
    UiCopy::bind(QStringLiteral("en"));
}

TEST_F(CountryFlagTest, WithoutAnAddressOrAPictureShowsTheEmojiOrAnEmptySquare)
{
    // Without an address there is nothing to wait for: the emoji or the empty square is there
    // right after construction.
    CountryFlag threeLetters(QStringLiteral("NLD"), QString::fromUtf8("🇳🇱"), 20);
    EXPECT_EQ(threeLetters.shows(), CountryFlag::Shows::Emoji);
    CountryFlag none(QString(), QString(), 20);
    EXPECT_EQ(none.shows(), CountryFlag::Shows::Empty);
    // A square, not the 28 × 20 of a flag.
    EXPECT_EQ(none.sizeHint(), QSize(20, 20));

    // The server knows no flag for qq: its 404 shows the emoji in its place.
    CountryFlag unknown(QStringLiteral("qq"), QString::fromUtf8("🏳"), 20);
    CountryFlag unknownBare(QStringLiteral("qq"), QString(), 20);
    // No event loop has run since the constructor, so the answer cannot have arrived yet.
    EXPECT_EQ(unknown.shows(), CountryFlag::Shows::Loading);
    ASSERT_TRUE(waitUntil([&] { return unknown.shows() == CountryFlag::Shows::Emoji; }));
    ASSERT_TRUE(waitUntil([&] { return unknownBare.shows() == CountryFlag::Shows::Empty; }));
    EXPECT_EQ(flagRequests("/w40/qq.png"), 1u) << "both flags share one request";
}

TEST_F(CountryFlagTest, AServerAddressIsFetchedOnlyOverHttpsOrFromThisMachine)
{
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://flags.example/nl.png", true},
        {"http://127.0.0.1:8025/w40/nl.png", true},
        {"http://localhost/x.png", true},
        {"http://[::1]/x.png", true},
        {"http://flags.example/nl.png", false},
        {"ftp://flags.example/nl.png", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://10.0.0.1/x.png", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NetworkImageLoader::isAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    // The shared loader's count runs on from test to test, so only the difference says something.
    const int sent = NetworkImageLoader::shared().requestsSent();
    CountryFlag plain;
    plain.setFlag(QStringLiteral("nl"), QString::fromUtf8("🇳🇱"), QStringLiteral("http://flags.example/nl.png"));
    ASSERT_TRUE(waitUntil([&] { return plain.shows() == CountryFlag::Shows::Emoji; }));
    EXPECT_EQ(NetworkImageLoader::shared().requestsSent(), sent) << "plain http to another machine is never asked";
}

TEST_F(CountryFlagTest, OneRequestPerAddressAtATimeAndPicturesStayCached)
{
    // The delay keeps the first request open while the second flag asks for the same address. BE
    // and be lead to one address, and the sizes 16 and 24 play no part in it.
    server->script({.method = "GET", .path = "/w40/be.png", .delay = std::chrono::milliseconds(200)});
    CountryFlag first(QStringLiteral("BE"), QString(), 16);
    CountryFlag second(QStringLiteral("be"), QString(), 24);
    ASSERT_TRUE(waitUntil(
        [&] { return first.shows() == CountryFlag::Shows::Picture && second.shows() == CountryFlag::Shows::Picture; }));
    EXPECT_EQ(flagRequests("/w40/be.png"), 1u);
    CountryFlag later(QStringLiteral("BE"), QString(), 16);
    EXPECT_EQ(later.shows(), CountryFlag::Shows::Picture) << "from the memory cache, at once";
    EXPECT_EQ(flagRequests("/w40/be.png"), 1u);
}
