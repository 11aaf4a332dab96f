// The video back end is readied once, the C library's number setting it
// needs leaves the app's own number formatting alone, and libmpv is mapped
// only when a video first needs it.

#include "app/mpv_library.h"
#include "app/video_backend.h"
#include "data/format.h"

#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

TEST(VideoBackend, StartsOnceWithCNumbersWhileTheAppKeepsTheSystemsNumbers)
{
    std::setlocale(LC_NUMERIC, "");
    initVideoBackend();
    initVideoBackend();
    EXPECT_EQ(videoBackendStarts(), 1);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

    setSystemLocaleNameSource([] { return QStringLiteral("de_DE.UTF-8"); });
    EXPECT_EQ(formatDecimal(1.5, 1), QStringLiteral("1,5"));
    setSystemLocaleNameSource(nullptr);
}

// Linked, libmpv would have the loader map its codecs and their stacks before
// main, and the window's first frame wait for them.
TEST(VideoBackend, LibmpvIsMappedOnlyOnceAVideoAsksForIt)
{
    if (mpvLibraryOpened())
        GTEST_SKIP() << "an earlier test in this process played a video";
    initVideoBackend();
    EXPECT_FALSE(mpvLibraryMapped());

    const MpvLibrary &library = mpvLibrary();
    ASSERT_TRUE(library.usable()) << library.error.toStdString();
    EXPECT_TRUE(mpvLibraryMapped());
    EXPECT_EQ(library.clientApiVersion() >> 16, MPV_CLIENT_API_VERSION >> 16);
    EXPECT_EQ(&mpvLibrary(), &library);
    EXPECT_STREQ(mpvSoname(), "libmpv.so.2");
}

TEST(VideoBackend, ALibmpvThatCannotServeIsReportedByName)
{
    const struct
    {
        const char *file;
        const char *reason;
    } cases[] = {
        {"libmpv-not-installed.so.2", "could not be loaded"},
        {"libz.so.1", "lacks mpv_client_api_version"}, // some other library under that name
    };
    for (const auto &c : cases) {
        const MpvLibrary library = MpvLibrary::open(c.file);
        EXPECT_FALSE(library.usable()) << c.file;
        EXPECT_TRUE(library.error.contains(QString::fromUtf8(c.file))) << library.error.toStdString();
        EXPECT_TRUE(library.error.contains(QString::fromUtf8(c.reason))) << library.error.toStdString();
    }
}
