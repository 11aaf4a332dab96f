// The rules of the editor's photos and videos without a display: the hero,
// the header photo's bytes, viewer addresses, the map pin, the cap of six,
// the strip's scrolling and the collapsing header's arithmetic.

#include "features/dive_edit/state/dive_media_rules.h"

#include "features/dive_edit/state/dive_editor_state.h"

#include <gtest/gtest.h>

#include <functional>

using namespace divemedia;

namespace {

// The scan status defaults to "pending", so a case that needs a scanned item has to say "clean"
// itself. The address and the bytes stay unset; the viewer cases below add them by hand.
DiveMediaItem attached(QString id, QString type, QString scan = QStringLiteral("pending"))
{
    DiveMediaItem item;
    item.id = std::move(id);
    item.contentType = std::move(type);
    item.scanStatus = std::move(scan);
    return item;
}

// PendingMedia is filled by position as source id, name, bytes, type, while this helper takes the
// type before the bytes. Without an id the item is a file picked on the device; with one it refers
// to media that already exists.
PendingMedia pending(QString name, QString type, QByteArray bytes = {}, std::optional<QString> id = std::nullopt)
{
    return PendingMedia{std::move(id), std::move(name), std::move(bytes), std::move(type)};
}

const QString jpeg = QStringLiteral("image/jpeg");
const QString mp4 = QStringLiteral("video/mp4");

// One table row. The result is a callable, so it runs in the loop at the end of the test, and
// every rule's answer is turned into text so that indexes, addresses and bytes fit the same table.
struct Case
{
    const char *what;
    std::function<QString()> actual;
    QString expected;
};

// "(none)" keeps a missing value apart from bytes that are present but empty, which would give an
// empty text.
QString text(const std::optional<QByteArray> &bytes)
{
    return bytes ? QString::fromLatin1(*bytes) : QStringLiteral("(none)");
}

// Keeps "no index" apart from index 0, which is a valid tile.
QString text(const std::optional<int> &index)
{
    return index ? QString::number(*index) : QStringLiteral("(none)");
}

} // namespace

TEST(DiveMediaRules, HeroBytesAddressesAndPin)
{
    const QByteArray early("EARLY");
    const QString earlyId = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QList<Case> cases = {
        {"no media: index 0", [] { return QString::number(heroIndex({}, {}, false, 3)); }, QStringLiteral("0")},
        {"only videos: the header falls back to the early still",
            [] {
                // Neither the attached nor the pending list holds an image, so there is no index
                // to show, while heroIndex answers 0 even for two empty lists.
                return text(bannerIndex(
                    {attached(QStringLiteral("v"), mp4)}, {pending(QStringLiteral("c.mp4"), mp4)}, false, 0));
            },
            QStringLiteral("(none)")},
        {"pending then clean image: the clean one",
            [] {
                // With nothing pinned, the clean scan at index 1 beats the earlier image at index
                // 0 whose scan is still pending.
                return QString::number(heroIndex(
                    {attached(QStringLiteral("a"), jpeg), attached(QStringLiteral("b"), jpeg, QStringLiteral("clean"))},
                    {}, false, 0));
            },
            QStringLiteral("1")},
        {"pinned 5 and only 4 left: the last",
            [] {
                // Attached and pending items share one numbering, attached first. Two attached and
                // four pending make indexes 0 to 5, so pin 5 is the last tile. Two removals leave
                // 0 to 3, and the stale pin is brought down to 3.
                QList<DiveMediaItem> a{attached(QStringLiteral("a"), jpeg), attached(QStringLiteral("b"), jpeg)};
                QList<PendingMedia> p{pending(QStringLiteral("1.jpg"), jpeg, "1"),
                    pending(QStringLiteral("2.jpg"), jpeg, "2"), pending(QStringLiteral("3.jpg"), jpeg, "3"),
                    pending(QStringLiteral("4.jpg"), jpeg, "4")};
                p.removeLast();
                p.removeLast();
                return QString::number(heroIndex(a, p, true, 5));
            },
            QStringLiteral("3")},
        {"a video pinned: the header shows the first image",
            [] {
                // The pin stays on index 0, but a video cannot fill the header, so the banner
                // moves on to the image at index 1.
                return text(bannerIndex(
                    {attached(QStringLiteral("v"), mp4), attached(QStringLiteral("i"), jpeg)}, {}, true, 0));
            },
            QStringLiteral("1")},
        {"early bytes go to the item with the early media id",
            [&] { return text(heroBytesFor(earlyId, std::nullopt, false, early, earlyId)); }, QStringLiteral("EARLY")},
        {"but not to another item",
            [&] { return text(heroBytesFor(QStringLiteral("other"), std::nullopt, true, early, earlyId)); },
            QStringLiteral("(none)")},
        {"without an early id: to the first image",
            [&] { return text(heroBytesFor(std::nullopt, std::nullopt, true, early, std::nullopt)); },
            QStringLiteral("EARLY")},
        {"without an early id: not to the second image",
            [&] { return text(heroBytesFor(std::nullopt, std::nullopt, false, early, std::nullopt)); },
            QStringLiteral("(none)")},
        {"own bytes win once they are there",
            [&] { return text(heroBytesFor(earlyId, QByteArray("OWN"), true, early, earlyId)); },
            QStringLiteral("OWN")},
        {"a pending .MOV plays as clip.mov",
            [] { return pendingViewerUrl(pending(QStringLiteral("DIVE.MOV"), QStringLiteral("video/quicktime"))); },
            QStringLiteral("clip.mov")},
        {"a pending .mp4 plays as clip.mp4", [] { return pendingViewerUrl(pending(QStringLiteral("a.mp4"), mp4)); },
            QStringLiteral("clip.mp4")},
        {"a library image without bytes: placeholder of its id",
            [] { return pendingViewerUrl(pending(QStringLiteral("Reef"), jpeg, {}, QStringLiteral("m-1"))); },
            QStringLiteral("placeholder:m-1")},
        {"a content address with bytes: a data address",
            [] {
                // The content type carries a parameter on purpose: only "image/png" may reach the
                // data address. The bytes "hi" are "aGk=" in Base64, and they win over the item's
                // address.
                DiveMediaItem item = attached(QStringLiteral("m"), QStringLiteral("image/png; q=1"));
                item.url = QStringLiteral("http://127.0.0.1:1/media/m/content");
                item.bytes = QByteArray("hi");
                return attachedViewerUrl(item);
            },
            QStringLiteral("data:image/png;base64,aGk=")},
        {"a content address without bytes: the content address",
            [] {
                DiveMediaItem item = attached(QStringLiteral("m"), jpeg);
                item.url = QStringLiteral("http://127.0.0.1:1/media/m/content");
                return attachedViewerUrl(item);
            },
            QStringLiteral("http://127.0.0.1:1/media/m/content")},
        {"an attached item without any address", [] { return attachedViewerUrl(attached(QStringLiteral("m"), jpeg)); },
            QStringLiteral("placeholder:m")},
        {"a chosen site with coordinates: a map pin",
            [] { return QString::number(hasKnownSitePin(false, 1.0, 2.0, QStringLiteral("s"))); }, QStringLiteral("1")},
        {"a new site: no map pin", [] { return QString::number(hasKnownSitePin(true, 1.0, 2.0, QStringLiteral("s"))); },
            QStringLiteral("0")},
        {"an unplaced site: no map pin",
            [] { return QString::number(hasKnownSitePin(false, std::nullopt, 2.0, QStringLiteral("s"))); },
            QStringLiteral("0")},
        {"location line: the site text, else the site name",
            [] { return heroLocationLabel(QStringLiteral("  "), QStringLiteral(" Blue Hole ")).value_or(QString()); },
            QStringLiteral("Blue Hole")},
        {"media content id",
            [] {
                // The id is the path segment between "media" and "content"; the query after it
                // must not end up in the result.
                return mediaContentId(
                    QStringLiteral("http://h/media/abcdefab-1234-5678-9abc-def012345678/content?v=hero"))
                    .value_or(QString());
            },
            QStringLiteral("abcdefab-1234-5678-9abc-def012345678")},
        {"no media content id in another address",
            [] { return mediaContentId(QStringLiteral("https://example.org/p.jpg")).value_or(QStringLiteral("-")); },
            QStringLiteral("-")},
    };
    // EXPECT and not ASSERT, so one wrong row does not hide the rows after it; the label tells
    // which one failed.
    for (const Case &c : cases)
        EXPECT_EQ(c.actual(), c.expected) << c.what;
}

TEST(DiveMediaRules, TheCapOfSix)
{
    // The names restart at f0.jpg with every call, so in a merged list they show where the newly
    // picked files begin.
    const auto files = [](int n) {
        QList<PendingMedia> out;
        for (int i = 0; i < n; ++i)
            out << pending(QStringLiteral("f%1.jpg").arg(i), jpeg, "x");
        return out;
    };
    // 4 attached and 2 pending: full, a drop adds nothing.
    EXPECT_EQ(capLabel(6), QStringLiteral("6/6"));
    EXPECT_FALSE(takesMore(6));
    EXPECT_TRUE(takesMore(5));
    // Six minus 4 attached and 2 pending leaves no room. The result is the pending list alone,
    // hence 2 and not 6.
    EXPECT_EQ(withPicked(4, files(2), files(1)).size(), 2);
    // 3 present and 5 picked add 3.
    const QList<PendingMedia> grown = withPicked(1, files(2), files(5));
    // One attached and two pending leave room for three of the five picked, so the pending list
    // grows from 2 to 5. ASSERT, because the reads below need index 4 to exist.
    ASSERT_EQ(grown.size(), 5);
    EXPECT_EQ(grown.at(2).fileName, QStringLiteral("f0.jpg"));
    // Picked files are taken from the front: f0 to f2 fit, f3 and f4 are left out.
    EXPECT_EQ(grown.at(4).fileName, QStringLiteral("f2.jpg"));
    // Library and site items count pending only: next to 4 attached, 6 more.
    QList<PendingMedia> library;
    // Eight items, id-0 to id-7. With id-1 skipped seven remain, and the cap cuts them to six:
    // id-0 and id-2 to id-6.
    for (int i = 0; i < 8; ++i)
        library << pending(QStringLiteral("L%1").arg(i), jpeg, {}, QStringLiteral("id-%1").arg(i));
    const QList<PendingMedia> inherited = withInherited({}, {QStringLiteral("id-1")}, library);
    ASSERT_EQ(inherited.size(), 6);
    EXPECT_EQ(inherited.at(0).sourceMediaId, QStringLiteral("id-0"));
    EXPECT_EQ(inherited.at(1).sourceMediaId, QStringLiteral("id-2")) << "an id already there is skipped";
    EXPECT_EQ(capLabel(4 + int(inherited.size())), QStringLiteral("10/6"));
}

TEST(DiveMediaRules, StripStepsAndScrolling)
{
    // The arguments are the current index, the step and the number of items. A step that would
    // leave the range gives no target.
    EXPECT_EQ(stepTarget(0, -1, 1), std::nullopt);
    EXPECT_EQ(stepTarget(0, -1, 3), std::nullopt) << "no wrap on the first";
    EXPECT_EQ(stepTarget(2, 1, 3), std::nullopt) << "no wrap on the last";
    EXPECT_EQ(stepTarget(1, 1, 3), 2);
    // A strip showing 4 tiles (4 x 144 - 8 wide) at offset 0, 12 tiles in all.
    const qreal visible = 4 * 144 - 8;
    // A tile is 136 wide with a gap of 8, and the last has no gap after it. Twelve tiles take
    // 1720, the view shows 568, so the strip can scroll by 1152 at most.
    const qreal maxOffset = 12 * 144 - 8 - visible;
    // Tile 7 covers 1008 to 1144 and lies right of the view, so its right edge is brought to the
    // view's right edge: 1144 - 568 = 576.
    EXPECT_DOUBLE_EQ(revealStripOffset(7, 0, visible, maxOffset), 7 * 144 + 136 - visible);
    EXPECT_DOUBLE_EQ(revealStripOffset(2, 0, visible, maxOffset), 0) << "a tile in view does not scroll";
    // Tile 1 starts at 144, left of the view that begins at 500, so the strip goes back just far
    // enough to put its left edge first.
    EXPECT_DOUBLE_EQ(revealStripOffset(1, 500, visible, maxOffset), 144);
}
