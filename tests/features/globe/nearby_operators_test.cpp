// The list of dive centres near a place, driven as a diver uses it: the
// search narrows the list, and adopting a centre from a searched list keeps
// the search and the open list while the row turns to "In logbook".

#include "features/globe/nearby_operators.h"

#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "widgets/panel_picker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Nine centres around Dahab: the directory's own Lighthouse Reef Divers,
// which the server can adopt, and eight more, enough for the search field.
std::string nineCentres()
{
    boost::json::array items;
    const auto add = [&](const char *id, const char *name, double distance) {
        items.push_back(
            boost::json::object{{"id", id}, {"kind", "dive_centre"}, {"name", name}, {"lat", 28.5}, {"lon", 34.5},
                {"distance_m", distance}, {"city", "Dahab"}, {"country_code", "EG"}, {"already_in_logbook", false}});
    };
    add("dir-dahab-lighthouse", "Lighthouse Reef Divers", 900);
    for (int i = 0; i < 8; ++i) {
        const std::string id = "dir-other-" + std::to_string(i);
        const std::string name = "Canyon Divers " + std::to_string(i);
        add(id.c_str(), name.c_str(), 1500 + 100 * i);
    }
    return boost::json::serialize(boost::json::object{
        {"items", items}, {"stale", false}, {"disabled", false}, {"attribution", "Kestrovane local directory"}});
}

template <typename T> T *shownChild(QWidget &root, const QString &key)
{
    for (T *child : root.findChildren<T *>(key)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

class NearbyOperatorsScreenTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session.accessToken = token;
    }

    QStringList visibleRowTitles(QWidget *list) const
    {
        QStringList titles;
        for (QLabel *label : list->findChildren<QLabel *>(QStringLiteral("panel-picker-row-title"))) {
            if (label->isVisibleTo(list))
                titles << label->text();
        }
        return titles;
    }

    Session session;
    FakeClock clock;
};

} // namespace

TEST_F(NearbyOperatorsScreenTest, AdoptingFromASearchedListKeepsTheSearchAndTheOpenList)
{
    localapi::ScriptedAnswer nearby;
    nearby.method = "GET";
    nearby.path = "/operators/directory/nearby";
    nearby.status = 200;
    nearby.body = nineCentres();
    server->script(nearby);
    NearbyOperators list(*api, session, QString(), clock);
    list.resize(420, 600);
    list.setOrigin(NearbyOrigin{28.5722, 34.5378, std::nullopt});
    list.show();
    ASSERT_TRUE(
        waitUntil([&] { return list.findChild<PanelPickerBase *>(QStringLiteral("nearby-operators-picker")); }));

    // Nine centres fold away behind their heading; the diver opens them and searches.
    auto *picker = list.findChild<PanelPickerBase *>(QStringLiteral("nearby-operators-picker"));
    ASSERT_FALSE(picker->isOpen());
    // Marked, since the new list may be made where the old one lay in memory.
    picker->setProperty("first-list", true);
    auto *toggle = list.findChild<QWidget *>(picker->options().title + QStringLiteral("-toggle"));
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(picker->isOpen());
    auto *search = list.findChild<QLineEdit *>(QStringLiteral("nearby-operators-search"));
    ASSERT_TRUE(search);
    ASSERT_TRUE(waitUntil([&] { return search->isVisible(); }));
    QTest::keyClicks(search, QStringLiteral("light"));
    ASSERT_EQ(visibleRowTitles(&list), QStringList{QStringLiteral("Lighthouse Reef Divers")});

    auto *adopt = list.findChild<QAbstractButton *>(QStringLiteral("operator-adopt-dir-dahab-lighthouse"));
    ASSERT_TRUE(adopt && adopt->isVisible());
    adopt->click();
    ASSERT_TRUE(waitUntil([&] {
        return list.findChild<QLabel *>(QStringLiteral("operator-in-logbook-dir-dahab-lighthouse")) != nullptr;
    }));
    settleQueued();

    // A new list, as the diver left the old one (the old one is hidden until it goes).
    auto *newPicker = shownChild<PanelPickerBase>(list, QStringLiteral("nearby-operators-picker"));
    ASSERT_TRUE(newPicker);
    EXPECT_FALSE(newPicker->property("first-list").toBool());
    EXPECT_TRUE(newPicker->isOpen());
    search = shownChild<QLineEdit>(list, QStringLiteral("nearby-operators-search"));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->text(), QStringLiteral("light"));
    EXPECT_EQ(visibleRowTitles(&list), QStringList{QStringLiteral("Lighthouse Reef Divers")});
    EXPECT_EQ(server->requests("POST", "/operators/adopt").size(), 1u);
}
