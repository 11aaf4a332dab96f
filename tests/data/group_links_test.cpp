// The link of a news post: what is stored for what was typed, and which
// stored links may ever open as a web address.

#include "data/group_links.h"

#include <gtest/gtest.h>

TEST(GroupLinks, StoresAndOpensOnlyWebAddressesWithAHost)
{
    const struct
    {
        const char *typed;
        const char *stored;
        const char *opened; // nullptr: never opened
    } cases[] = {
        {"", "", nullptr},
        {"   ", "", nullptr},
        {"HTTPS://Example.ORG/A", "HTTPS://Example.ORG/A", "https://example.org/A"},
        {"  http://example.org/x?q=1#top  ", "http://example.org/x?q=1#top", "http://example.org/x?q=1#top"},
        {"example.org/path", "https://example.org/path", "https://example.org/path"},
        {"Example.ORG", "https://example.org", "https://example.org"},
        {"example.org/a b", "https://example.org/a%20b", "https://example.org/a%20b"},
        {"localhost:8080", "localhost:8080", nullptr},
        {"https:", "https:", nullptr},
        {"ftp://x", "ftp://x", nullptr},
        {"javascript:alert(1)", "javascript:alert(1)", nullptr},
        {"JavaScript:alert(document.cookie)", "JavaScript:alert(document.cookie)", nullptr},
        {"file:///etc/passwd", "file:///etc/passwd", nullptr},
        {"mailto:club@example.org", "mailto:club@example.org", nullptr},
        {"http:///nohost", "http:///nohost", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(normalizeGroupLinkUrl(typed), QString::fromUtf8(c.stored));
        const std::optional<QUrl> opened = groupHttpUri(typed);
        ASSERT_EQ(opened.has_value(), c.opened != nullptr);
        if (c.opened) {
            EXPECT_EQ(opened->toString(QUrl::FullyEncoded), QString::fromUtf8(c.opened));
        }
        // A stored link opens as the typed one does: storing changes nothing.
        EXPECT_EQ(groupHttpUri(normalizeGroupLinkUrl(typed)), opened);
    }
}
