// The video back end is readied once, and the C library's number setting it
// needs leaves the app's own number formatting alone.

#include "app/video_backend.h"
#include "data/format.h"

#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

TEST(VideoBackend, StartsOnceWithCNumbersWhileTheAppKeepsTheSystemsNumbers)
{
    std::setlocale(LC_NUMERIC, "");
    EXPECT_TRUE(initVideoBackend());
    EXPECT_TRUE(initVideoBackend());
    EXPECT_EQ(videoBackendStarts(), 1);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

    setSystemLocaleNameSource([] { return QStringLiteral("de_DE.UTF-8"); });
    EXPECT_EQ(formatDecimal(1.5, 1), QStringLiteral("1,5"));
    setSystemLocaleNameSource(nullptr);
}
