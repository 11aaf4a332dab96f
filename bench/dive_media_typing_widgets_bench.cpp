// One character typed into the notes field of the dive editor while its
// media pane holds six pending photos of about 5 MB each, against the same
// character typed into the same editor and pane without photos, in one run.
// Typing must neither encode the photos nor decode them again: the ratio
// stays near 1. The second pair types into the whole editor page in its
// narrow layout, whose photo header shows the hero as well.

#include "api/http_api.h"
#include "auth/sign_in_clock.h"
#include "features/dive_edit/dive_editor_form.h"
#include "features/dive_edit/dive_media_pane.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "interleaved_ratio.h"
#include "offline/offline_engine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextEdit>

#include <memory>

namespace {

// A PNG of noise, which does not compress: about 5 MB.
QByteArray bigPhoto(quint32 seed)
{
    QImage image(1300, 1000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

void typeOne(QWidget *edit)
{
    for (const auto &[key, text] :
        {std::pair{Qt::Key_A, QStringLiteral("a")}, std::pair{Qt::Key_Backspace, QString()}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit, &release);
        QCoreApplication::sendPostedEvents();
    }
}

QWidget *notesIn(QWidget &root)
{
    for (QWidget *candidate : root.findChildren<QWidget *>()) {
        if (candidate->objectName() == QLatin1String("dive-notes")
            && (qobject_cast<QTextEdit *>(candidate) || qobject_cast<QPlainTextEdit *>(candidate)
                || candidate->inherits("QLineEdit")))
            return candidate;
    }
    return root.findChild<QWidget *>(QStringLiteral("dive-notes"));
}

// Lets the window lay out and paint, then focuses its notes field (none when missing).
QWidget *settleAndFocusNotes(QWidget &root)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget *notes = notesIn(root);
    if (notes)
        notes->setFocus();
    return notes;
}

// One character typed into an editor without photos (the anchor) and into
// one with six, interleaved in one run; usable says whether both are fit.
template <typename E> void measureTyping(benchmark::State &state, const char *unfit, bool (*usable)(const E &))
{
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    E without(api, 0);
    E with(api, 6);
    if (!without.notes || !with.notes || !usable(without) || !usable(with)) {
        state.SkipWithError(unfit);
        return;
    }
    QWidget *bare = without.notes;
    QWidget *loaded = with.notes;
    bench::measureAgainstAnchor(
        state, 20, [bare] { typeOne(bare); }, [loaded] { typeOne(loaded); });
}

QList<PendingMedia> photos(int count)
{
    QList<PendingMedia> out;
    for (int i = 0; i < count; ++i)
        out << PendingMedia{
            std::nullopt, QStringLiteral("photo-%1.png").arg(i), bigPhoto(quint32(i + 1)), QStringLiteral("image/png")};
    return out;
}

struct Editor
{
    Editor(HttpKestrovaneApi &api, int count)
        : state(api, Session{}, DiveEditorArgs{}, SignInClock::system())
    {
        state.level = QStringLiteral("advanced");
        state.pendingMedia = photos(count);
        auto *row = new QHBoxLayout(&window);
        pane = new DiveMediaPane(state, api, &window);
        row->addWidget(pane, 1);
        form = new DiveEditorForm(state, &window);
        row->addWidget(form, 1);
        form->refresh();
        window.resize(1400, 2400);
        window.show();
        notes = settleAndFocusNotes(window);
    }

    DiveEditorState state;
    QWidget window;
    DiveMediaPane *pane = nullptr;
    DiveEditorForm *form = nullptr;
    QWidget *notes = nullptr;
};

void BM_DiveNotesTypingWithSixPhotos(benchmark::State &state)
{
    measureTyping<Editor>(state, "no notes field", [](const Editor &) { return true; });
}
BENCHMARK(BM_DiveNotesTypingWithSixPhotos)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The editor page below 1100 px: the form scrolls under the photo header.
struct NarrowEditor
{
    NarrowEditor(HttpKestrovaneApi &api, int count)
        : page(api, Session{}, DiveEditorArgs{}, {}, std::nullopt, SignInClock::system())
    {
        page.resize(1000, 2400);
        page.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        DiveEditorState &s = page.state();
        s.hydrating = false;
        s.level = QStringLiteral("advanced");
        s.pendingMedia = photos(count);
        s.notify();
        notes = settleAndFocusNotes(page);
    }

    NewDivePage page;
    QWidget *notes = nullptr;
};

void BM_NarrowEditorNotesTypingWithSixPhotos(benchmark::State &state)
{
    measureTyping<NarrowEditor>(
        state, "no narrow editor with a notes field", [](const NarrowEditor &e) { return !e.page.isWide(); });
}
BENCHMARK(BM_NarrowEditorNotesTypingWithSixPhotos)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace
