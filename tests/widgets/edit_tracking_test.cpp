// Edit tracking of stepped editors: the normal form of field texts, and a
// small editor whose load waits for a slow answer of the local server and
// fills its fields after the wait.

#include "data/edit_tracking.h"

#include "support/local_server.h"
#include "support/ui_test.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(NormEditText, NumbersHaveOneFormOtherTextsStayAsTyped)
{
    // Numbers are rounded to three decimals and lose plus signs, leading zeros and trailing zeros.
    // Texts such as "1.2.3" and "1e3" do not count as numbers and are only trimmed.
    const struct
    {
        const char *typed, *normal;
    } cases[] = {
        {" 12 ", "12"},
        {"12.50", "12.5"},
        {"12,5", "12.5"},
        {"007", "7"},
        {"+5", "5"},
        {"3,14159", "3.142"},
        {"1.0", "1"},
        {"12,500", "12.5"}, // a comma is always the decimal separator
        {"0.0005", "0.001"}, // halves away from zero
        {"-0.0005", "-0.001"},
        {"-0.0004", "0"}, // never "-0"
        {"-18,25", "-18.25"},
        {"1.2.3", "1.2.3"},
        {"1e3", "1e3"},
        {"  Blue Hole ", "Blue Hole"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normEditText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.normal)) << c.typed;
}

namespace {

// A form of two texts and a list of tanks, filled by a load that waits for
// the server.
class TestEditor : public QWidget, public HydrationEditTracking
{
public:
    explicit TestEditor(bool tracking)
        : m_tracking(tracking)
    {
        auto *column = new QVBoxLayout(this);
        a = new QLineEdit(this);
        b = new QLineEdit(this);
        column->addWidget(a);
        column->addWidget(b);
    }

    EditSnapshot editSnapshot() const override
    {
        // Both texts are stored in their normal form, so a different way of writing the same
        // number is no difference between two snapshots.
        EditSnapshot snapshot{
            {QStringLiteral("text.a"), normEditText(a->text())}, {QStringLiteral("text.b"), normEditText(b->text())}};
        // A row has a key only while it exists. Two tanks give tank.0 and tank.1; after the second
        // is removed, tank.1 is missing, and that is how a removal shows.
        for (qsizetype i = 0; i < tanks.size(); ++i)
            snapshot.insert(QStringLiteral("tank.%1").arg(i), tanks.at(i));
        return snapshot;
    }
    bool tracksEdits() const override { return m_tracking; }

    // Waits for the server, then runs fill as the slice after the wait.
    QCoro::Task<void> load(TestApi *api, QString token, std::function<void(TestEditor &)> fill)
    {
        // The editor may be deleted while the coroutine waits, and the QPointer then turns null.
        // The token and fill are taken by value, so they live in the coroutine and not in the
        // caller.
        QPointer<TestEditor> self(this);
        const QUrl url = api->endpoint(QStringLiteral("/test/slow-load"));
        // The answer itself is not used; the request only provides the wait.
        co_await api->authedGet(url, token);
        // Has to come before anything else after the wait, since this may no longer exist.
        if (!self)
            co_return;
        // Opened after the wait and not before it: what the user typed meanwhile stays an edit,
        // and only what fill writes is absorbed. The scope ends with the coroutine, right after
        // fill.
        HydrationScope hydrating(*this);
        fill(*this);
    }

    QLineEdit *a;
    QLineEdit *b;
    QStringList tanks;

private:
    bool m_tracking;
};

} // namespace

class HydrationTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        localapi::ScriptedAnswer slow;
        slow.method = "GET";
        slow.path = "/test/slow-load";
        slow.status = 200;
        slow.body = "{}";
        // Long enough for the test to type before the answer is there.
        slow.delay = std::chrono::milliseconds(150);
        // Some tests load twice, so the answer must not be used up by the first request.
        slow.times = -1;
        server->script(slow);
    }

    // Starts the load, lets the user act while it waits, and waits for its end.
    void loadWhile(
        TestEditor &editor, const std::function<void(TestEditor &)> &fill,
        const std::function<void()> &meanwhile = [] {})
    {
        std::optional<bool> done;
        // A QCoro task starts running at once, so the request is on its way before meanwhile acts.
        // The task is kept in a local until it has ended.
        auto task = finished(editor.load(api.get(), token, fill), &done);
        meanwhile();
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
    }

    // Turns the end of a task into a flag that waitUntil can poll. The flag must outlive the
    // coroutine, which writes through the pointer. If the awaited task throws, the flag stays
    // empty and the wait fails.
    static QCoro::Task<void> finished(QCoro::Task<void> task, std::optional<bool> *done)
    {
        co_await std::move(task);
        *done = true;
    }
};

TEST_F(HydrationTest, LoadedValuesAfterTheWaitAreNoEdits)
{
    TestEditor editor(true);
    editor.a->setText(QStringLiteral("summary"));
    // The baseline holds "summary" and an empty second text. The load then changes both and adds a
    // row, and none of it may look like typing.
    editor.captureEditBaseline();
    loadWhile(editor, [](TestEditor &e) {
        e.a->setText(QStringLiteral("Blue Hole"));
        e.b->setText(QStringLiteral("18"));
        e.tanks = {QStringLiteral("12 l air")};
    });
    EXPECT_EQ(editor.b->text(), QStringLiteral("18"));
    EXPECT_FALSE(editor.hasUnsavedEdits()) << "the slice after the resumed wait was absorbed";
    // This key did not exist when the baseline was taken; the load brought it in.
    EXPECT_EQ(editor.editBaseline().value(QStringLiteral("tank.0")), QStringLiteral("12 l air"));

    editor.b->setText(QStringLiteral("18,0"));
    EXPECT_FALSE(editor.hasUnsavedEdits()) << "18,0 is the same depth as 18";
    editor.b->setText(QStringLiteral("19"));
    EXPECT_TRUE(editor.hasUnsavedEdits());
}

TEST_F(HydrationTest, AnEditSurvivesALoadOfAnotherFieldAndALoadOfItsOwnFieldClearsIt)
{
    TestEditor editor(true);
    editor.captureEditBaseline();
    // The user types into one field while the load fills the other. Only the loaded field moves
    // into the baseline, so the typed one still differs from it.
    loadWhile(
        editor, [](TestEditor &e) { e.b->setText(QStringLiteral("Dahab")); },
        [&] { QTest::keyClicks(editor.a, QStringLiteral("my note")); });
    EXPECT_EQ(editor.a->text(), QStringLiteral("my note"));
    EXPECT_TRUE(editor.hasUnsavedEdits()) << "the typed text is still an edit";

    // Now the load writes over the typed note and its baseline together, which ends that edit. The
    // other field reads "Dahab North" against a baseline of "Dahab" until the text is put back.
    loadWhile(
        editor, [](TestEditor &e) { e.a->setText(QStringLiteral("from the server")); },
        [&] { QTest::keyClicks(editor.b, QStringLiteral(" North")); });
    EXPECT_TRUE(editor.hasUnsavedEdits()) << "B was typed into while A loaded";
    editor.b->setText(QStringLiteral("Dahab"));
    EXPECT_FALSE(editor.hasUnsavedEdits()) << "the load took over A's edit";
}

TEST_F(HydrationTest, ASliceThatThrowsAfterWritingIsStillAbsorbed)
{
    TestEditor editor(true);
    editor.captureEditBaseline();
    // The exception reaches the caller, but "half" is already in the field and therefore has to be
    // in the baseline too.
    EXPECT_THROW(editor.absorbHydration([&] {
        editor.a->setText(QStringLiteral("half"));
        throw std::runtime_error("lookup failed");
    }),
        std::runtime_error);
    EXPECT_FALSE(editor.hasUnsavedEdits());
    // The result of the callable is passed through.
    EXPECT_EQ(editor.absorbHydration([&] { return 7; }), 7);
}

TEST_F(HydrationTest, AClosedEditorsLateLoadTouchesNothing)
{
    auto *editor = new TestEditor(true);
    editor->captureEditBaseline();
    std::optional<bool> done;
    auto task = finished(
        editor->load(api.get(), token, [](TestEditor &) { ADD_FAILURE() << "filled a closed editor"; }), &done);
    // Deleted before the event loop runs again, so the load resumes without its editor. It must
    // still end, or the wait below would fail.
    delete editor;
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));

    // An editor closed by its own slice is not read at the end of the slice.
    auto *closing = new TestEditor(true);
    closing->captureEditBaseline();
    // The callable destroys the object whose method is running, so that method may not touch its
    // members afterwards.
    closing->absorbHydration([&] { delete closing; });
}

TEST_F(HydrationTest, WithoutTrackingNothingCountsAndNothingIsAbsorbed)
{
    TestEditor editor(false);
    editor.a->setText(QStringLiteral("summary"));
    editor.captureEditBaseline();
    // Capturing does nothing without tracking, and the load below adds nothing either.
    EXPECT_TRUE(editor.editBaseline().isEmpty());
    loadWhile(editor, [](TestEditor &e) { e.b->setText(QStringLiteral("18")); });
    EXPECT_TRUE(editor.editBaseline().isEmpty());
    QTest::keyClicks(editor.a, QStringLiteral(" typed"));
    EXPECT_FALSE(editor.hasUnsavedEdits());
}

TEST_F(HydrationTest, ARemovedRowIsAnEditAndARowTheLoadRemovedIsNot)
{
    TestEditor editor(true);
    editor.tanks = {QStringLiteral("12 l air"), QStringLiteral("7 l nitrox 32")};
    editor.captureEditBaseline();
    // tank.1 is now only in the baseline. A comparison that walked through the current fields
    // alone would miss it.
    editor.tanks.removeLast(); // the user deletes the last tank
    EXPECT_TRUE(editor.hasUnsavedEdits()) << "the removed tank would be dropped without asking";

    editor.tanks = {QStringLiteral("12 l air"), QStringLiteral("7 l nitrox 32")};
    EXPECT_FALSE(editor.hasUnsavedEdits());
    loadWhile(editor, [](TestEditor &e) { e.tanks = {QStringLiteral("15 l air")}; });
    EXPECT_FALSE(editor.hasUnsavedEdits()) << "the load's removal left the baseline too";
    // The load has to drop old keys as well as store new ones; a leftover tank.1 would look like a
    // row the user removed.
    EXPECT_FALSE(editor.editBaseline().contains(QStringLiteral("tank.1")));
}
