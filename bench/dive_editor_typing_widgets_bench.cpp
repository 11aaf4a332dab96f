// One character typed into the depth field of the dive editor's form at the
// professional level (every group built and shown), against the same
// character typed into a bare line edit whose text one label shows, in the
// same run. Each keystroke is a '1' and a Backspace, delivered as key events,
// with the posted layout and update work flushed after each: typing must
// never create or rebuild widgets, so the ratio stays small.

#include "api/http_api.h"
#include "auth/sign_in_clock.h"
#include "features/dive_edit/dive_editor_form.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "interleaved_ratio.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

void typeOne(QLineEdit *edit)
{
    for (const auto &[key, text] :
        {std::pair{Qt::Key_1, QStringLiteral("1")}, std::pair{Qt::Key_Backspace, QString()}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit, &release);
        QCoreApplication::sendPostedEvents();
    }
}

void BM_DiveFormDepthTyping(benchmark::State &state)
{
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    DiveEditorState editor(api, Session{}, DiveEditorArgs{}, SignInClock::system());
    editor.level = QStringLiteral("professional");
    QWidget formWindow;
    auto *column = new QVBoxLayout(&formWindow);
    auto *form = new DiveEditorForm(editor, &formWindow);
    column->addWidget(form);
    form->refresh();
    formWindow.resize(600, 3000);
    formWindow.show();
    QCoreApplication::sendPostedEvents();
    QLineEdit *depth = formWindow.findChild<QLineEdit *>(QStringLiteral("dive-depth"));
    if (!depth) {
        state.SkipWithError("no depth field");
        return;
    }
    depth->setFocus();

    QWidget bareWindow;
    auto *bareColumn = new QVBoxLayout(&bareWindow);
    auto *bare = new QLineEdit(&bareWindow);
    auto *label = new QLabel(&bareWindow);
    bareColumn->addWidget(bare);
    bareColumn->addWidget(label);
    QObject::connect(bare, &QLineEdit::textEdited, label, &QLabel::setText);
    bareWindow.show();
    QCoreApplication::sendPostedEvents();

    const int widgetsBefore = int(formWindow.findChildren<QWidget *>().size());
    bench::measureAgainstAnchor(
        state, 20, [bare] { typeOne(bare); }, [depth] { typeOne(depth); });
    state.counters["widgets_created"] = double(formWindow.findChildren<QWidget *>().size() - widgetsBefore);
}
BENCHMARK(BM_DiveFormDepthTyping)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace
