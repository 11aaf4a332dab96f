// One character typed into the notes field of the dive editor while its
// media pane holds six pending photos of about 5 MB each, against the same
// character typed into the same editor and pane without photos, in one run.
// Typing must neither encode the photos nor decode them again: the ratio
// stays near 1.

#include "api/http_api.h"
#include "auth/sign_in_clock.h"
#include "data/dive_editor_state.h"
#include "features/dive_edit/dive_editor_form.h"
#include "features/dive_edit/dive_media_pane.h"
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

struct Editor
{
    Editor(HttpKestrovaneApi &api, int photos)
        : state(api, Session{}, DiveEditorArgs{}, SignInClock::system())
    {
        state.level = QStringLiteral("advanced");
        for (int i = 0; i < photos; ++i)
            state.pendingMedia << PendingMedia{std::nullopt, QStringLiteral("photo-%1.png").arg(i),
                bigPhoto(quint32(i + 1)), QStringLiteral("image/png")};
        auto *row = new QHBoxLayout(&window);
        pane = new DiveMediaPane(state, api, &window);
        row->addWidget(pane, 1);
        form = new DiveEditorForm(state, &window);
        row->addWidget(form, 1);
        form->refresh();
        window.resize(1400, 2400);
        window.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QWidget *candidate : window.findChildren<QWidget *>()) {
            if (candidate->objectName() == QLatin1String("dive-notes")
                && (qobject_cast<QTextEdit *>(candidate) || qobject_cast<QPlainTextEdit *>(candidate)
                    || candidate->inherits("QLineEdit"))) {
                notes = candidate;
                break;
            }
        }
        if (!notes)
            notes = window.findChild<QWidget *>(QStringLiteral("dive-notes"));
        if (notes)
            notes->setFocus();
    }

    DiveEditorState state;
    QWidget window;
    DiveMediaPane *pane = nullptr;
    DiveEditorForm *form = nullptr;
    QWidget *notes = nullptr;
};

void BM_DiveNotesTypingWithSixPhotos(benchmark::State &state)
{
    OfflineEngine offline;
    HttpKestrovaneApi api(offline);
    Editor without(api, 0);
    Editor with(api, 6);
    if (!without.notes || !with.notes) {
        state.SkipWithError("no notes field");
        return;
    }
    QWidget *bare = without.notes;
    QWidget *loaded = with.notes;
    bench::measureAgainstAnchor(
        state, 20, [bare] { typeOne(bare); }, [loaded] { typeOne(loaded); });
}
BENCHMARK(BM_DiveNotesTypingWithSixPhotos)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace
