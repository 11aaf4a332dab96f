// QR images: the server's PNG or a drawn code, and the screen brightness held
// up while a code is on screen.

#include "support/render.h"
#include "support/png_bytes.h"
#include "widgets/mfa_qr_image.h"
#include "widgets/mfa_qr_panel.h"
#include "widgets/qr_screen_brightness.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A 4 by 4 picture of one colour, so a test can check any pixel after scaling without caring about
// position.
QString pngBase64(QColor colour)
{
    return QString::fromLatin1(pngBytes(colour, QSize(4, 4)).toBase64());
}

// The number of modules across a drawn code: the top-left finder pattern is 7
// modules of black, starting right after the 10 px quiet zone.
double modulesAcross(const QImage &image)
{
    // One pixel into the code, this row crosses the finder's solid top edge. Further down it would
    // meet the white ring and measure a single module.
    const int y = 11;
    int x = 10;
    while (x < image.width() && qGray(image.pixel(x, y)) < 128)
        ++x;
    // For a 272 px image with 12 px modules the dark run is 84 px, so 84 / 7 = 12 and 252 / 12 =
    // 21 modules. When modules are not whole pixels the result is slightly off, so callers compare
    // with a tolerance.
    const double module = (x - 10) / 7.0;
    return (image.width() - 20) / module;
}

// Counts calls instead of touching a screen. Neither coroutine waits for anything, so a count is
// up to date as soon as the call returns and tests need no event loop.
struct RecordingBrightness : ScreenBrightnessService
{
    int raised = 0;
    int reset = 0;
    QCoro::Task<void> setApplicationBrightness(double level) override
    {
        EXPECT_EQ(level, 1.0);
        ++raised;
        co_return;
    }
    QCoro::Task<void> resetApplicationBrightness() override
    {
        ++reset;
        co_return;
    }
};

} // namespace

TEST(MfaQrImage, DecodesDataUrlsAndPlainBase64Alike)
{
    const QString base64 = pngBase64(Qt::red);
    const auto plain = decodeQrPng(base64);
    ASSERT_TRUE(plain);
    // The start of the PNG signature, which shows that the result is the decoded bytes and not the
    // text.
    EXPECT_TRUE(plain->startsWith("\x89PNG"));
    EXPECT_EQ(decodeQrPng(QStringLiteral("data:image/png;base64,") + base64), plain);

    // A data URL with nothing after its comma is refused like malformed text, so callers get no
    // value instead of an empty picture.
    for (const char *bad : {"", "data:image/png;base64,", "not base64 at all!", "%%%%"})
        EXPECT_FALSE(decodeQrPng(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(decodeQrPng(std::nullopt));
}

TEST(MfaQrImage, ShowsTheServersImageElseDrawsTheCode)
{
    // Both an image and a text are given, to show that a decodable image wins.
    MfaQrImage fromServer(
        QStringLiteral("data:image/png;base64,") + pngBase64(Qt::red), QStringLiteral("ignored"), 120);
    EXPECT_EQ(fromServer.shows(), MfaQrImage::Shows::Image);
    EXPECT_TRUE(isColour(renderOf(&fromServer).pixel(60, 60), qRgb(255, 0, 0)));

    MfaQrImage drawn(QStringLiteral("@@not base64@@"), QStringLiteral("  otpauth://totp/Kestrovane:a@b.c  "), 248);
    EXPECT_EQ(drawn.shows(), MfaQrImage::Shows::DrawnCode) << "bad image data falls back to the text";
    const QImage image = renderOf(&drawn);
    // One point in each 10 px margin: at 248 px the right and bottom ones begin at 238. The
    // tolerance of 0 demands pure white.
    for (const QPoint p : {QPoint(2, 2), QPoint(9, 120), QPoint(245, 245), QPoint(120, 244)})
        EXPECT_TRUE(isColour(image.pixel(p), qRgb(255, 255, 255), 0)) << "the quiet zone is white at " << p.x();
    // Two pixels inside the code's corner; a module with rounded corners could leave this pixel
    // light.
    EXPECT_EQ(qGray(image.pixel(12, 12)), 0) << "square black finder pattern in the corner";

    // Text of spaces alone counts as no text, so no code is drawn for it.
    MfaQrImage nothing(QString(), QStringLiteral("   "), 120);
    EXPECT_EQ(nothing.shows(), MfaQrImage::Shows::Placeholder);
}

// Seventeen letters just fill version 1, which has 21 modules a side, and the eighteenth forces
// version 2 with 25. Forty digits still fit version 1, because three digits take only 10 bits.
TEST(MfaQrImage, DrawsTheSmallestVersionThatFits)
{
    // At error-correction level L version 1 holds 17 bytes, version 2 holds 32.
    const struct
    {
        QString text;
        int modules;
    } cases[] = {
        {QStringLiteral("abcdefghijklmnopq"), 21}, {QStringLiteral("abcdefghijklmnopqr"), 25},
        {QStringLiteral("0123456789012345678901234567890123456789"), 21}, // digits pack tighter
    };
    for (const auto &c : cases) {
        // The size leaves 252 px between the margins, exactly 12 px for each of version 1's 21
        // modules.
        MfaQrImage code(std::nullopt, c.text, 10 + 21 * 12 + 10);
        EXPECT_NEAR(modulesAcross(renderOf(&code)), c.modules, 0.5) << c.text.toStdString();
    }
}

// Runs the brightness holder, one instance for the whole process, against a recording service,
// with codes placed in a window that is really shown.
class QrBrightnessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QrScreenBrightness::instance().setService(recorder);
        screen.resize(600, 300);
        new QHBoxLayout(&screen);
        screen.show();
    }
    // The instance outlives the test, so the recorder is taken out again. This happens before the
    // window is destroyed, so codes still in it no longer reach the recorder.
    void TearDown() override { QrScreenBrightness::instance().setService(nullptr); }

    // The window is already visible, and a child added later stays hidden until it is shown
    // itself. The window owns the code unless the test deletes it first.
    MfaQrImage *addCode(const QString &data)
    {
        auto *code = new MfaQrImage(std::nullopt, data, 120, &screen);
        screen.layout()->addWidget(code);
        code->show();
        return code;
    }

    std::shared_ptr<RecordingBrightness> recorder = std::make_shared<RecordingBrightness>();
    QWidget screen;
};

// Follows the count of visible codes: only the step from none to one raises, and only the step
// from one to none resets. Hiding and deleting both count as leaving.
TEST_F(QrBrightnessTest, FirstCodeInRaisesLastCodeOutResets)
{
    MfaQrImage *first = addCode(QStringLiteral("one"));
    MfaQrImage *second = addCode(QStringLiteral("two"));
    EXPECT_EQ(recorder->raised, 1) << "two codes on screen raise it once";

    delete first;
    EXPECT_EQ(recorder->reset, 0);
    second->hide();
    EXPECT_EQ(recorder->reset, 1) << "the last code off screen gives the brightness back";
    second->show();
    EXPECT_EQ(recorder->raised, 2);
    delete second;
    EXPECT_EQ(recorder->reset, 2);

    // An extra release must not take the count below zero, or the next code shown would fail to
    // raise the brightness.
    QrScreenBrightness::instance().release();
    EXPECT_EQ(recorder->reset, 2) << "a release without holders changes nothing";
    EXPECT_EQ(QrScreenBrightness::instance().holders(), 0);

    MfaQrImage *placeholder = addCode(QString());
    EXPECT_EQ(recorder->raised, 2) << "the placeholder icon raises nothing";
    // The widget stays visible throughout, so gaining or losing a code has to move the count as
    // showing and hiding do.
    placeholder->setCode(std::nullopt, QStringLiteral("now a code"));
    EXPECT_EQ(recorder->raised, 3);
    placeholder->setCode(std::nullopt, QString());
    EXPECT_EQ(recorder->reset, 3);
}

TEST_F(QrBrightnessTest, BackgroundLiftsTheRaiseAndReturnBringsItBack)
{
    // The signals are emitted by hand and handled at once, so the counts can be read on the next
    // line.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(recorder->raised + recorder->reset, 0) << "without a code on screen nothing happens";

    std::unique_ptr<MfaQrImage> code(addCode(QStringLiteral("code")));
    EXPECT_EQ(recorder->raised, 1);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    // A second background state after the first must not reset again.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_EQ(recorder->reset, 1);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(recorder->raised, 2);
    // Taking the code away while active gives the brightness back, and nothing is left parked for
    // a later return.
    code.reset();
    EXPECT_EQ(recorder->reset, 2);
    EXPECT_FALSE(QrScreenBrightness::instance().parked());
}

TEST(MfaQrPanel, ManualKeyHidesBehindItsRowAndIsLeftOutWhenEmpty)
{
    MfaQrPanel panel(std::nullopt, QStringLiteral("otpauth://totp/x?secret=ABC"), QStringLiteral("ABCD EFGH"),
        QStringLiteral("Scan deze QR-code in je authenticator-app."));
    // A child is visible only if its parents are, so without this the check after the click could
    // not succeed.
    panel.show();
    auto *qr = panel.findChild<MfaQrImage *>(QStringLiteral("mfa-qr"));
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->shows(), MfaQrImage::Shows::DrawnCode);
    EXPECT_EQ(qr->size(), QSize(196, 196));
    auto *toggle = panel.findChild<QToolButton *>(QStringLiteral("mfa-secret-manual"));
    auto *value = panel.findChild<QLabel *>(QStringLiteral("mfa-secret-value"));
    ASSERT_TRUE(toggle && value);
    EXPECT_EQ(toggle->text(), QStringLiteral("Sleutel handmatig invoeren"));
    EXPECT_FALSE(value->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(value->isVisible());
    EXPECT_EQ(value->text(), QStringLiteral("ABCD EFGH"));
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse) << "it can be copied";

    MfaQrPanel bare(std::nullopt, QStringLiteral("otpauth://x"), QString(), QStringLiteral("hint"));
    // With an empty key the row is not built at all, rather than built and hidden.
    EXPECT_FALSE(bare.findChild<QWidget *>(QStringLiteral("mfa-secret-manual")));
}
